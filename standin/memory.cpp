// The core's memory services, with the book-keeping that lets tests refuse allocations and find leaks.
//
// Released blocks are kept for reuse, as a production core's memory manager keeps them, so that a call repeated with
// the same sizes touches no fresh page and makes no system call. They are kept in bins by alignment and size class,
// each with its own lock, up to `Settings::keep_at_most` bytes; `reset` and the end of the process give them back.
#include "standin/memory.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "standin/control.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif
#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace ryn::standin {
namespace {

/// Lies just before each block. Nothing the caller may touch lies after one: under AddressSanitizer the rest of its
/// size class is poisoned, so that the smallest overrun is seen.
struct Header {
  Header* next;  ///< The next block of the same bin, while the block is kept.
  std::uint32_t owner;
  std::uint8_t alignment_log2;  ///< The block lies that far into the system's block, which is so aligned.
  std::uint16_t size_class;     ///< Of the system's block, or `exact`.
};

constexpr std::size_t least_alignment = 16;
static_assert(sizeof(Header) <= least_alignment);

constexpr std::uint32_t mark_of(Allocator allocator) { return 0x72796E00U + static_cast<std::uint32_t>(allocator); }

std::atomic<std::int64_t> live_count;
std::atomic<std::int64_t> wrong_count;

struct Refusals {
  std::int64_t to_grant = 0;
  std::int64_t to_refuse = 0;
  std::int64_t refused = 0;
};

std::mutex books;
std::atomic<bool> refusing;
Refusals refusals;
std::vector<Request> requests;

/// Records a request and decides it.
bool grant(Request request) {
  if (!refusing && !settings().watch_memory) return true;
  const std::lock_guard lock(books);
  if (settings().watch_memory) requests.push_back(request);
  if (refusals.to_grant-- > 0 || refusals.refused == refusals.to_refuse) return true;
  ++refusals.refused;
  return false;
}

#ifdef _WIN32
void* system_allocate(std::size_t bytes, std::size_t alignment) { return _aligned_malloc(bytes, alignment); }
void system_release(void* block) { _aligned_free(block); }
#else
void* system_allocate(std::size_t bytes, std::size_t alignment) { return memalign(alignment, bytes); }
void system_release(void* block) { std::free(block); }
#endif

#ifdef __SANITIZE_ADDRESS__
void forbid(void* start, std::size_t bytes) { __asan_poison_memory_region(start, bytes); }
void permit(void* start, std::size_t bytes) { __asan_unpoison_memory_region(start, bytes); }
#else
void forbid(void*, std::size_t) {}
void permit(void*, std::size_t) {}
#endif

// ---- Size classes: four to each doubling, so that a system block is at most a quarter larger than asked.

constexpr int steps_log2 = 2;

/// The class of the smallest system block that holds `bytes`, and at least `least_alignment`.
constexpr int size_class_of(std::size_t bytes) {
  const std::size_t size = std::max(bytes, least_alignment);
  const int octave = std::bit_width(size - 1);  // 2^(octave - 1) < size <= 2^octave
  const int step_log2 = octave - 1 - steps_log2;
  const auto steps = static_cast<int>((size - 1 - (std::size_t{1} << (octave - 1))) >> step_log2);
  return (octave << steps_log2) + steps;
}

constexpr std::size_t bytes_of_class(int size_class) {
  const int octave = size_class >> steps_log2;
  const int steps = (size_class & ((1 << steps_log2) - 1)) + 1;
  return ((std::size_t{1} << steps_log2) + steps) << (octave - 1 - steps_log2);
}

static_assert(bytes_of_class(size_class_of(16)) == 16 && bytes_of_class(size_class_of(17)) == 20);
static_assert(bytes_of_class(size_class_of(4096)) == 4096 && bytes_of_class(size_class_of(4097)) == 5120);

// ---- The kept blocks.

/// No 32-bit process has a larger block to give, and the 64-bit build should refuse the same requests.
constexpr std::size_t largest_block = INT32_MAX;
constexpr std::size_t largest_alignment = std::size_t{1} << 30;

constexpr int largest_kept_alignment_log2 = 12;
constexpr int alignments = largest_kept_alignment_log2 - std::countr_zero(least_alignment) + 1;
constexpr int size_classes = size_class_of(largest_block + (std::size_t{1} << largest_kept_alignment_log2)) + 1;

/// Marks a system block of just the size asked, which is never kept.
constexpr std::uint16_t exact = UINT16_MAX;

struct Bin {
  std::mutex lock;
  Header* first = nullptr;
};

std::array<std::array<Bin, size_classes>, alignments> bins;
std::atomic<std::int64_t> kept_count;
std::atomic<bool> closing;

Bin& bin_of(const Header& header) {
  return bins[header.alignment_log2 - std::countr_zero(least_alignment)][header.size_class];
}

std::byte* start_of(void* block, const Header& header) {
  return static_cast<std::byte*>(block) - (std::size_t{1} << header.alignment_log2);
}

/// The bytes from the block to the end of its system block, if it may be kept.
std::size_t room_of(const Header& header) {
  return header.size_class == exact ? 0 : bytes_of_class(header.size_class) - (std::size_t{1} << header.alignment_log2);
}

Header& header_of(void* block) { return static_cast<Header*>(block)[-1]; }
void* block_of(Header* header) { return header + 1; }

/// Takes a kept block of the bin, or returns null.
void* reuse(int alignment_log2, int size_class) {
  Bin& bin = bins[alignment_log2 - std::countr_zero(least_alignment)][size_class];
  const std::lock_guard lock(bin.lock);
  Header* header = bin.first;
  if (header == nullptr) return nullptr;
  bin.first = header->next;
  kept_count -= static_cast<std::int64_t>(bytes_of_class(size_class));
  return block_of(header);
}

/// Keeps a released block for reuse, if its bin exists and the bound allows.
bool keep(void* block, Header& header) {
  if (closing || header.size_class == exact) return false;
  const auto bytes = static_cast<std::int64_t>(bytes_of_class(header.size_class));
  if (kept_count.fetch_add(bytes) + bytes > settings().keep_at_most) {
    kept_count -= bytes;
    return false;
  }
  forbid(block, room_of(header));
  Bin& bin = bin_of(header);
  const std::lock_guard lock(bin.lock);
  header.next = bin.first;
  bin.first = &header;
  return true;
}

void give_back(void* block, const Header& header) {
  permit(block, room_of(header));
  system_release(start_of(block, header));
}

/// Gives every kept block back to the system.
void give_back_all() {
  for (auto& row : bins) {
    for (Bin& bin : row) {
      const std::lock_guard lock(bin.lock);
      for (Header* header = std::exchange(bin.first, nullptr); header != nullptr;) {
        Header* next = header->next;
        kept_count -= static_cast<std::int64_t>(bytes_of_class(header->size_class));
        give_back(block_of(header), *header);
        header = next;
      }
    }
  }
}

/// Gives the kept blocks back when the process ends; blocks released later go straight back to the system.
struct Closing {
  ~Closing() {
    closing = true;
    give_back_all();
  }
} at_the_end;

/// A fresh system block. What is kept may be what the system lacks, above all in a 32-bit address space, so a failure
/// gives it all back and asks once more.
std::byte* fresh_block(std::size_t bytes, std::size_t alignment) {
  void* start = system_allocate(bytes, alignment);
  if (start == nullptr && kept_count > 0) {
    give_back_all();
    start = system_allocate(bytes, alignment);
  }
  return static_cast<std::byte*>(start);
}

const bool resets = on_reset([] {
  stop_refusing();
  take_requests();
  wrong_count = 0;
  give_back_all();
});

}  // namespace

void* allocate(Allocator allocator, std::size_t bytes, Int alignment) {
  if (!grant({bytes, alignment}) || bytes > largest_block || alignment > Int{largest_alignment}) return nullptr;

  const auto offset = std::bit_ceil(std::max(static_cast<std::size_t>(std::max<Int>(alignment, 0)), least_alignment));
  const int alignment_log2 = std::countr_zero(offset);
  const int size_class = size_class_of(offset + bytes);
  const bool binned = alignment_log2 <= largest_kept_alignment_log2 && size_class < size_classes;
  void* block = binned ? reuse(alignment_log2, size_class) : nullptr;
  // A block too large to keep is not rounded up to its class, so that a 32-bit address space holds as large a block as
  // the system can give.
  const bool keepable =
      block != nullptr || (binned && static_cast<std::int64_t>(bytes_of_class(size_class)) <= settings().keep_at_most);
  if (block == nullptr) {
    std::byte* start = fresh_block(keepable ? bytes_of_class(size_class) : offset + bytes, offset);
    if (start == nullptr) return nullptr;
    block = start + offset;
  }
  header_of(block) = {.next = nullptr,
                      .owner = mark_of(allocator),
                      .alignment_log2 = static_cast<std::uint8_t>(alignment_log2),
                      .size_class = keepable ? static_cast<std::uint16_t>(size_class) : exact};
  if (keepable) {
    permit(block, bytes);
    forbid(static_cast<std::byte*>(block) + bytes, room_of(header_of(block)) - bytes);
  }
  if (settings().watch_memory) std::memset(block, 0xFF, bytes);
  ++live_count;
  return block;
}

void release(Allocator allocator, void* block) {
  if (block == nullptr) return;
  Header& header = header_of(block);
  if (header.owner != mark_of(allocator)) {
    ++wrong_count;
    return;
  }
  header.owner = 0;
  --live_count;
  if (!keep(block, header)) give_back(block, header);
}

std::vector<Request> take_requests() {
  const std::lock_guard lock(books);
  return std::exchange(requests, {});
}

void refuse_allocations(std::int64_t granted, std::int64_t count) {
  const std::lock_guard lock(books);
  refusals = {.to_grant = granted, .to_refuse = count};
  refusing = true;
}

std::int64_t stop_refusing() {
  const std::lock_guard lock(books);
  refusing = false;
  return std::exchange(refusals, {}).refused;
}

std::int64_t live_blocks() { return live_count; }
std::int64_t wrong_releases() { return wrong_count; }
std::int64_t kept_bytes() { return kept_count; }

#ifdef _WIN32
std::int64_t page_faults() { return -1; }
#else
std::int64_t page_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}
#endif

}  // namespace ryn::standin

namespace ryn {

using standin::Allocator;

namespace {
/// A block from `allocate`, or null for a request of zero bytes where the settings ask for it. The request still
/// counts as one, for the record and for refusals.
void* allocate_or_null(Allocator allocator, std::size_t bytes, Int alignment) {
  void* block = standin::allocate(allocator, bytes, alignment);
  if (bytes != 0 || !standin::settings().null_for_no_bytes) return block;
  standin::release(allocator, block);
  return nullptr;
}
}  // namespace

RYN_CORE void* ryn_serv_allocate(std::size_t bytes, Int alignment) {
  return allocate_or_null(Allocator::allocate, bytes, alignment);
}

RYN_CORE void ryn_serv_deallocate(void* block) { standin::release(Allocator::allocate, block); }

RYN_CORE void* ryn_serv_malloc(std::size_t bytes, Int alignment) {
  return allocate_or_null(Allocator::malloc, bytes, alignment);
}

RYN_CORE void* ryn_serv_calloc(std::size_t count, std::size_t size, Int alignment) {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
  void* block = ryn_serv_malloc(bytes, alignment);
  return block != nullptr ? std::memset(block, 0, bytes) : nullptr;
}

RYN_CORE void ryn_serv_free(void* block) { standin::release(Allocator::malloc, block); }

RYN_CORE Int ryn_serv_memmove_s(void* destination, std::size_t room, const void* source, std::size_t bytes) {
  if (destination == nullptr || source == nullptr || bytes > room) return 1;
  std::memmove(destination, source, bytes);
  return 0;
}

RYN_CORE Int ryn_serv_memcpy_unbounded_s(void* destination, std::size_t room, const void* source, std::size_t bytes) {
  return ryn_serv_memmove_s(destination, room, source, bytes);
}

}  // namespace ryn
