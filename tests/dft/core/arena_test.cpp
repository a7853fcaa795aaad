// Arena mode and measure mode.
#include "dft/core/dimensions.h"
#include "dft/core/memory.h"
#include "support/legacy.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

using namespace dft;

/// The mode is chosen once in a process. This program chooses arenas before any test runs, and keeps their table aside.
const MemoryServices arena_mode = [] {
  const MemoryServices heap_mode = dft_memory;
  const AllocationContext context{};
  // Passing a context, even an empty one, is what selects arenas here.
  dft_install_memory_services(&context);
  // Returns the arena table and puts the heap table back, so that tests outside the Arenas fixture
  // run on the heap.
  return std::exchange(dft_memory, heap_mode);
}();

class Arenas : public ::testing::Test {
 protected:
  ~Arenas() override { dft_memory = heap_mode; }

  static std::ptrdiff_t bytes_from(const void* start, const Arena& arena) {
    // Subtracts as integers, because a measuring arena starts from a null cursor and points into
    // no array. For such an arena, bytes_from(nullptr, arena) is the total counted.
    return reinterpret_cast<std::intptr_t>(arena.cursor) - reinterpret_cast<std::intptr_t>(start);
  }

  // Declared first, so the arena table is in force before the other members are set up. The
  // destructor puts the heap table back.
  const MemoryServices heap_mode = std::exchange(dft_memory, arena_mode);
  Guarded<unsigned char> memory{8192};
  Arena arena{memory.data(), 1};
  // Null cursors and no real memory: these arenas only add up sizes.
  Arena counted[3] = {};
  AllocationContext real{&arena};
  AllocationContext measuring{&counted[0], &counted[1], &counted[2], 1};
};

TEST_F(Arenas, HandOutMultiplesOf64Bytes) {
  EXPECT_EQ(dft_memory.allocate(1, 4096, &arena), &memory[0]);
  // Three elements of 10 bytes clear exactly 30 bytes, but the cursor moves on by 64, to 128.
  EXPECT_EQ(dft_memory.zeroed_allocate(3, 10, 64, &arena), &memory[64]);
  EXPECT_EQ(std::ranges::count(memory, 0), 30);
  arena.real_memory = 0;
  // Without real memory the result is null, yet the 65 bytes still move the cursor by 128, to 256.
  // The next call gets only the cursor, not the arena, and so does return an address.
  EXPECT_EQ(dft_memory.zeroed_allocate(65, 1, 64, &arena), nullptr);
  EXPECT_EQ(dft_memory.aligned_allocate(64, 64, &arena.cursor), &memory[256]);
  EXPECT_EQ(bytes_from(memory.data(), arena), 320);
}

TEST_F(Arenas, RefuseWithoutAnArenaAndStayChosen) {
  const auto d = create_descriptor<float>({4}, &real);
  EXPECT_EQ(static_cast<void*>(d.get()), memory.data());
  Descriptor* copy = nullptr;
  // The copy is asked for without a context. In arena mode that is refused, and the empty request
  // list at the end shows that the heap was not tried instead.
  EXPECT_EQ(d->methods->copy(d.get(), &copy), status_no_memory);
  EXPECT_EQ(create_descriptor<float>({4}), nullptr);
  EXPECT_EQ(work_block<float>(1), nullptr);
  EXPECT_TRUE(standin::take_requests().empty());
}

TEST_F(Arenas, MeasuringReusesTheDescriptorAndCountsTheContext) {
  const auto owner = create_descriptor<ComplexD>({100}, &real);
  Descriptor* d = owner.get();
  const Dimension* const records = d->dims.records;
  // d already points to a descriptor, and a measuring creation fills that one again: the length
  // becomes 1000 while the descriptor and its records stay where they were.
  ASSERT_EQ(ryn_dft_avx_dfti_create_dc1d(&d, 1000, &measuring), status_ok);
  EXPECT_EQ(std::tuple(d, d->dims.records, d->dims[0].length), std::tuple(owner.get(), records, 1000));
  const auto for_descriptor = bytes_from(nullptr, counted[0]);
  EXPECT_GT(for_descriptor, std::ptrdiff_t{sizeof(Descriptor)});

  ASSERT_EQ(commit_legacy<ComplexD>(*d), status_ok);
  // A measured commit ends as committed but leaves no compute function and no context, so its
  // result is the sizes, not a usable transform.
  EXPECT_EQ(std::tuple(d->state, d->compute_forward, d->qpo_ctx_z), std::tuple(State::committed, nullptr, nullptr));
  EXPECT_GT(bytes_from(nullptr, counted[0]), for_descriptor);
  EXPECT_GT(d->max_work_bytes, 0U);
  EXPECT_EQ(bytes_from(nullptr, counted[2]), round_up<std::ptrdiff_t>(d->max_work_bytes, 64));
}

TEST_F(Arenas, MeasuringListsCountTheirArraysAndKeepThoseTheyHave) {
  Dimension given[3] = {{2, 1, 1}, {3, 2, 2}, {4, 6, 6}};
  const DimensionList source{3, given};
  Dimension kept[6] = {};
  DimensionList list{1, kept};
  ASSERT_EQ(dft_copy_dims(list, source, OutputStrides::own, &measuring), status_ok);
  EXPECT_EQ(std::tuple(list.record_count, list.records, kept[2]), std::tuple(3, kept, given[2]));

  DimensionList empty{};
  // With no array of its own the list gets its count but null records, and the status reports the
  // lack of memory.
  EXPECT_EQ(dft_copy_dims(empty, source, OutputStrides::own, &measuring), status_no_memory);
  EXPECT_EQ(std::tuple(empty.record_count, empty.records), std::tuple(3, nullptr));
  EXPECT_EQ(dft_init_dims(list, 5, &measuring), status_ok);
  EXPECT_EQ(std::tuple(list.record_count, list.records), std::tuple(5, kept));
  // Joining lists does not keep the array: records becomes null even though kept has room for six.
  EXPECT_EQ(dft_concat_dims(list, source, source, &measuring), status_no_memory);
  EXPECT_EQ(std::tuple(list.record_count, list.records), std::tuple(6, nullptr));
  // The copies of 3 records count 64 bytes each, the lists of 5 and 6 records 128 each, also where
  // an array was already there.
  EXPECT_EQ(bytes_from(nullptr, counted[0]), 64 + 64 + 128 + 128);

  counted[0].cursor = nullptr;
  // Measuring without a first arena counts nothing, but a list with its own array is still filled.
  const AllocationContext uncounted{nullptr, nullptr, nullptr, 1};
  list = {1, kept};
  EXPECT_EQ(dft_copy_dims(list, source, OutputStrides::from_input, &uncounted), status_ok);
  EXPECT_EQ(list[2], (Dimension{4, 6, 6}));
  EXPECT_EQ(bytes_from(nullptr, counted[0]), 0);
}

// The arena that only measures yields no table, which ends the commit as a refusal would, once the bytes are counted.
TEST_F(Arenas, MeasuringCountsTheRadix2TableAndStops) {
  const auto d = create_descriptor<float>({2, 1 << 16}, &real);
  // Released from its owner because it is chained to d below; the call under test clears that
  // link.
  Descriptor* const second = create_descriptor<float>({1 << 16}, &real).release();
  // With no list of nodes the commit succeeds without accepting, which leaves d to the legacy
  // core.
  d->backend_list = nullptr;
  ASSERT_EQ(commit(*d), status_ok);
  d->next_dimension = second;
  d->alloc_ctx = second->alloc_ctx = &measuring;
  second->first_length = 1 << 16;
  second->length_order = 16;
  EXPECT_EQ(legacy_core_md<float>(d.get()), status_no_memory);
  // More than 12 bytes for each of the 65536 points must have been counted before the refusal.
  EXPECT_GT(bytes_from(nullptr, counted[0]), 12 << 16);
  EXPECT_EQ(std::tuple(d->next_dimension, d->r2_table_c, d->state), std::tuple(nullptr, nullptr, State::uncommitted));
}

}  // namespace
}  // namespace ryn::test
