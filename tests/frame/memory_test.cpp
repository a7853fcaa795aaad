// The stand-in's memory manager: released blocks are reused, and the controls tests rely on keep their meaning.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

#include "common/sizes.h"
#include "frame/core/services.h"
#include "standin/team.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

// An allocating function with the releasing function that belongs to it, so that one test body can
// serve both.
struct Pair {
  const char* name;
  void* (*allocate)(std::size_t bytes, Int alignment);
  void (*release)(void* block);
};

const Pair pairs[] = {
    {"allocate", ryn_serv_allocate, ryn_serv_deallocate},
    {"malloc", ryn_serv_malloc, ryn_serv_free},
};

TEST(StandinMemory, EachPairReusesWhatItReleased) {
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.name);
    void* block = pair.allocate(300'000, 64);
    ASSERT_NE(block, nullptr);
    pair.release(block);
    // The count is strictly above the bytes asked for, because a kept block is counted with more
    // than its usable part.
    EXPECT_GT(standin::kept_bytes(), 300'000);
    void* again = pair.allocate(300'000, 64);
    EXPECT_EQ(again, block);
    // In the second round this also shows that the pairs share their kept blocks: the block left
    // by the first pair would still be counted here if ryn_serv_malloc had not taken it.
    EXPECT_EQ(standin::kept_bytes(), 0);
    pair.release(again);
  }
  standin::reset();
  EXPECT_EQ(standin::kept_bytes(), 0);
}

TEST(StandinMemory, BlocksKeepTheirAlignmentWhenReused) {
  for (const Int alignment : {0, 1, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192}) {
    for (const std::size_t bytes : {0, 1, 24, 4000, 70'000}) {
      SCOPED_TRACE(describe("alignment", alignment, "bytes", bytes));
      // Alignments below 16, including 0, still yield blocks aligned to 16.
      const auto least = static_cast<std::size_t>(std::max(alignment, 16));
      auto* block = static_cast<unsigned char*>(ryn_serv_malloc(bytes, alignment));
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(misalignment(block, least), 0U);
      std::memset(block, 1, bytes);
      ryn_serv_free(block);
      auto* again = static_cast<unsigned char*>(ryn_serv_malloc(bytes, alignment));
      EXPECT_EQ(misalignment(again, least), 0U);
      // Up to 4096 the block just released must come back. For 8192 the test asks for no more than
      // correct alignment, so a different block is acceptable.
      if (alignment <= 4096) {
        EXPECT_EQ(again, block);
      }
      std::memset(again, 2, bytes);
      ryn_serv_free(again);
    }
  }
}

TEST(StandinMemory, ReusedBlocksAreFilledWithNaN) {
  constexpr Index n = 5000;
  auto* block = static_cast<double*>(ryn_serv_allocate(n * sizeof(double), 64));
  // The zeros make sure that a NaN found later was written on release or reuse and is not left
  // over from the first allocation.
  std::fill_n(block, n, 0.0);
  ryn_serv_deallocate(block);
  // A request of 39,976 bytes still gets the block that was made for 40,000, so reuse does not
  // need equal sizes.
  auto* again = static_cast<double*>(ryn_serv_allocate((n - 3) * sizeof(double), 64));
  ASSERT_EQ(again, block);
  EXPECT_TRUE(std::all_of(again, again + n - 3, [](double x) { return std::isnan(x); }));
  ryn_serv_deallocate(again);
  // The record holds the bytes as they were asked for, without rounding, and reused blocks appear
  // in it like new ones.
  EXPECT_EQ(standin::take_requests(),
            (std::vector<standin::Request>{{n * sizeof(double), 64}, {(n - 3) * sizeof(double), 64}}));
}

TEST(StandinMemory, RefusalsStandWhileBlocksAreKept) {
  ryn_serv_free(ryn_serv_malloc(1000, 64));
  const auto kept = standin::kept_bytes();
  ASSERT_GT(kept, 0);
  // With 1, the first request after this call is granted and the next one gets null, whether or
  // not the memory comes from a kept block.
  standin::refuse_allocations(1);
  void* granted = ryn_serv_malloc(1000, 64);
  EXPECT_NE(granted, nullptr);
  EXPECT_EQ(ryn_serv_malloc(1000, 64), nullptr);
  EXPECT_EQ(standin::stop_refusing(), 1);
  ryn_serv_free(granted);
  // An unchanged total shows that the granted request used the kept block. A fresh one would now
  // be kept beside it and raise the count.
  EXPECT_EQ(standin::kept_bytes(), kept);
  EXPECT_EQ(standin::live_blocks(), 0);
}

TEST(StandinMemory, BlocksPastTheBoundGoBackToTheSystem) {
  // The bound has room for one block of 4000 bytes with its overhead but not for two, so the
  // second release has to go to the system.
  standin::settings().keep_at_most = 6000;
  void* first = ryn_serv_malloc(4000, 16);
  void* second = ryn_serv_malloc(4000, 16);
  ryn_serv_free(first);
  const auto one_block = standin::kept_bytes();
  EXPECT_GT(one_block, 4000);
  ryn_serv_free(second);
  EXPECT_EQ(standin::kept_bytes(), one_block);
  EXPECT_EQ(ryn_serv_malloc(4000, 16), first);
  ryn_serv_free(first);

  standin::settings().keep_at_most = 0;
  // The request takes the block kept under the old bound. Its release then meets the bound of 0,
  // which empties the store. The request for 3000 bytes below repeats this with nothing kept
  // beforehand.
  ryn_serv_free(ryn_serv_malloc(4000, 16));
  EXPECT_EQ(standin::kept_bytes(), 0);
  ryn_serv_free(ryn_serv_malloc(3000, 16));
  EXPECT_EQ(standin::kept_bytes(), 0);
}

TEST(StandinMemory, ConcurrentTeamsNeverShareABlockNorPassTheBound) {
  constexpr Int size = 8;
  constexpr int held = 4;
  // Under the small bound most of what the members release goes back to the system. The reset between the runs also
  // stops the record of requests, so that the second run meets no lock but those of the bins.
  for (const std::int64_t bound : {standin::settings().keep_at_most, std::int64_t{40'000}}) {
    SCOPED_TRACE(bound);
    standin::settings().keep_at_most = bound;
    std::atomic<int> overwritten = 0;
    standin::run_team(size, [&](Int member) {
      // Seeds that differ by member give each one its own sequence of sizes and alignments.
      Random random(member + 1);
      std::array<unsigned char*, held> blocks{};
      std::array<std::size_t, held> sizes{};
      const auto check_and_release = [&](int slot) {
        if (blocks[slot] == nullptr) return;
        // The member filled the block with its own number and has held it for some rounds since. A
        // different byte means that another member was given the same memory in the meantime.
        if (std::any_of(blocks[slot], blocks[slot] + sizes[slot], [&](unsigned char c) { return c != member; })) {
          ++overwritten;
        }
        ryn_serv_deallocate(blocks[slot]);
      };
      for (int round = 0; round < 4000; ++round) {
        const int slot = round % held;
        check_and_release(slot);
        // Sizes run from 64 to 8192 bytes and alignments from 16 to 128, so members compete for
        // blocks of several sizes.
        sizes[slot] = std::size_t{64} << random.integer(0, 7);
        blocks[slot] = static_cast<unsigned char*>(ryn_serv_allocate(sizes[slot], Int{16} << random.integer(0, 3)));
        std::memset(blocks[slot], member, sizes[slot]);
      }
      // The last four blocks are still held when the rounds end. They must be checked too, and
      // released before the kept bytes are compared with the bound.
      for (int slot = 0; slot < held; ++slot) check_and_release(slot);
    });
    EXPECT_EQ(overwritten, 0);
    EXPECT_GT(standin::kept_bytes(), 0);
    EXPECT_LE(standin::kept_bytes(), bound);
    standin::reset();
    EXPECT_EQ(standin::kept_bytes(), 0);
  }
}

TEST(StandinMemory, RequestsBeyondTheLargestBlockAreRefusedAndRecorded) {
  // Adding room for alignment to a size near SIZE_MAX would wrap round to a small number and
  // appear to succeed. The third size is one more than Int can hold, and the last two requests are
  // small but have huge alignments that are not powers of two.
  const standin::Request requests[] = {
      {SIZE_MAX, 16}, {SIZE_MAX - 15, 16}, {std::size_t{INT32_MAX} + 1, 64}, {16, INT32_MAX}, {16, (1 << 30) + 1}};
  for (const standin::Request& request : requests) {
    SCOPED_TRACE(describe("bytes", request.bytes, "alignment", request.alignment));
    EXPECT_EQ(ryn_serv_allocate(request.bytes, request.alignment), nullptr);
    EXPECT_EQ(standin::take_requests(), std::vector<standin::Request>{request});
  }
  // The product of count and size does not fit std::size_t, so the request must fail instead of
  // being cut down.
  EXPECT_EQ(ryn_serv_calloc(SIZE_MAX / 2, 4, 64), nullptr);
  EXPECT_EQ(standin::live_blocks(), 0);
  EXPECT_EQ(standin::kept_bytes(), 0);
}

TEST(StandinMemory, ASecondReleaseOfAKeptBlockIsCaught) {
  void* block = ryn_serv_malloc(1000, 64);
  ryn_serv_free(block);
  const auto kept = standin::kept_bytes();
  // The second release must be counted and otherwise ignored. If the block were stored twice, the
  // two requests below would both receive it and two owners would write to the same memory.
  ryn_serv_free(block);
  EXPECT_EQ(standin::wrong_releases(), 1);
  EXPECT_EQ(standin::kept_bytes(), kept);
  void* first = ryn_serv_malloc(1000, 64);
  void* second = ryn_serv_malloc(1000, 64);
  EXPECT_EQ(first, block);
  EXPECT_NE(second, block);
  ryn_serv_free(first);
  ryn_serv_free(second);
  standin::reset();  // forgets the wrong release
}

#ifdef __SANITIZE_ADDRESS__
TEST(StandinMemory, OnlyTheBytesAskedForMayBeTouched) {
  const auto poisoned = [](const char* byte) { return __asan_address_is_poisoned(byte) != 0; };
  // AddressSanitizer tracks memory in groups of 8 bytes. As 1001 is 125 * 8 + 1, the end falls
  // inside a group, which checks that a partly usable group is marked exactly.
  for (const std::size_t bytes : {1001, 5000, 200'000}) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<char*>(ryn_serv_malloc(bytes, 64));
    EXPECT_FALSE(poisoned(block) || poisoned(block + bytes - 1));
    EXPECT_TRUE(poisoned(block + bytes));
    ryn_serv_free(block);
    EXPECT_TRUE(poisoned(block) && poisoned(block + bytes - 1));
    // The reused block is 9 bytes shorter, so its last usable byte is at bytes - 10. The limit
    // must follow the new request, not the size the block had before.
    auto* again = static_cast<char*>(ryn_serv_malloc(bytes - 9, 64));
    ASSERT_EQ(again, block);
    EXPECT_FALSE(poisoned(again) || poisoned(again + bytes - 10));
    EXPECT_TRUE(poisoned(again + bytes - 9));
    ryn_serv_free(again);
  }
}
#endif

}  // namespace
}  // namespace ryn::test
