// The choices of the legacy commit and of its compute routines, and the core's interface on top of them.
#include "support/legacy.h"

#include "frame/core/dfti.h"
#include "support/fourier.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

using namespace ryn::dft;

/// An unknown format stops the commit right after the rules, before it builds a context.
Int threads_for(const std::vector<Int>& lengths, Int count = 1, Int user_threads = 1) {
  const auto d = create_descriptor<float>(lengths);
  d->packed_format = PackedFormat{57};
  d->user_threads = user_threads;
  d->thread_limit = 1000;
  set_batch(*d, count, 0, 0);
  EXPECT_EQ(commit_legacy<float>(*d), status_unsupported);
  EXPECT_EQ(d->state, State::uncommitted);
  return d->threads_used;
}

TEST(ThreadRules, CapBySize) {
  standin::settings().threads = 8;
  EXPECT_EQ(threads_for({1 << 20}), 1) << "one line";
  EXPECT_EQ(threads_for({32, 32}), 1);
  EXPECT_EQ(threads_for({18, 19}), 1);
  EXPECT_EQ(threads_for({19, 19}), 8);
  EXPECT_EQ(threads_for({256, 128}), 8);
  EXPECT_EQ(threads_for({256, 129}), 2 * 2);
  EXPECT_EQ(threads_for({64, 64, 64}), 3 * 7);
  EXPECT_EQ(threads_for({1 << 20}, 2), 1000);
  EXPECT_EQ(threads_for({1 << 20}, 2, 4), 1);
  standin::dft_settings().rules_enabled = false;
  EXPECT_EQ(threads_for({32, 32}), 1000);
  EXPECT_EQ(threads_for({1, 1}), 1);
}

TEST(LegacyCommit, LimitsAndRanks) {
  EXPECT_EQ(commit_legacy<double>(*create_descriptor<double>({(1 << 24) + 2})), status_too_long);
  EXPECT_EQ(commit_legacy<double>(*create_descriptor<double>({1 << 27})), status_too_long);
  EXPECT_EQ(commit_legacy<float>(*create_descriptor<float>({2, 1 << 28})), status_too_long);
  EXPECT_EQ(commit_legacy<ComplexF>(*create_descriptor<ComplexF>({2, (1 << 25) + 1})), status_too_long);
  EXPECT_EQ(commit_legacy<double>(*create_descriptor<double>({2, 2, 2})), status_unsupported);
}

/// Another node may still take a length that is no power of two, and is to find the threads the rules had not lowered.
TEST(LegacyCommit, RealLengthRefusedUnlessAPowerOfTwoKeepsItsThreads) {
  const auto threads_after_refusal = [](Int n) {
    const auto d = create_descriptor<double>({n});
    d->user_threads = 2;
    d->thread_limit = 3;
    EXPECT_EQ(commit_legacy<double>(*d), status_too_long);
    return std::pair(d->threads_used, d->thread_limit);
  };
  EXPECT_EQ(threads_after_refusal((1 << 24) + 2), std::pair(3, 3));
  EXPECT_EQ(threads_after_refusal(1 << 27), std::pair(1, 3));
}

TEST(LegacyCommit, CodeletsServeShortDoubleLengthsThatAreNoPowerOfTwo) {
  const auto routine = [](Int n) {
    const auto d = create_descriptor<ComplexD>({n});
    EXPECT_EQ(commit_legacy<ComplexD>(*d), status_ok);
    EXPECT_NE(d->qpo_ctx_z, nullptr);
    return d->dim_forward_z;
  };
  EXPECT_EQ(routine(16), routine(65));
  EXPECT_NE(routine(15), routine(65));
  EXPECT_NE(routine(63), routine(65));
}

TEST(LegacyCommit, OneDimensionalCoreTransformsEveryDimension) {
  const auto d = create_descriptor<ComplexF>({2, 2});
  ASSERT_EQ(commit_through(*d, legacy_core_1d<ComplexF>), status_ok);
  std::vector<ComplexF> x = {{1}, {2}, {4}, {8}};
  EXPECT_EQ(forward(*d, x.data()), status_ok);
  EXPECT_EQ(x, (std::vector<ComplexF>{{15}, {-5}, {-9}, {3}}));
}

TEST(LegacyCompute, SplitPlanesAreNotServed) {
  const auto d = create_descriptor<ComplexD>({2, 2});
  d->complex_storage = Storage::real_real;
  ASSERT_EQ(commit_legacy<ComplexD>(*d), status_ok);
  EXPECT_EQ(d->array_count, 2);
  EXPECT_EQ(forward(*d, Guarded<double>(4).data(), Guarded<double>(4).data()), status_unsupported);
}

TEST(LegacyCompute, WorkBuffer) {
  const auto d = create_descriptor<ComplexD>({8});
  ASSERT_EQ(commit_legacy<ComplexD>(*d), status_ok);
  d->dim_forward_z = [](const void*, void*, const Descriptor* record, void* work) {
    if (work != nullptr) std::memset(work, 0, record->max_work_bytes);
    return work == nullptr ? -1 : static_cast<Int>(reinterpret_cast<std::uintptr_t>(work) % 4096);
  };
  ComplexD data{};
  for (const auto& [bytes, answer, blocks] : {std::tuple{0, -1, 0U}, {16383, 0, 0U}, {16384, 0, 1U}}) {
    d->max_work_bytes = bytes;
    standin::take_requests();
    EXPECT_EQ(forward(*d, &data), answer);
    EXPECT_EQ(standin::take_requests().size(), blocks);
  }
  standin::refuse_all_allocations();
  EXPECT_EQ(forward(*d, &data), status_no_memory);
}

TEST(LegacyCompute, OneLineOnSeveralThreadsIsLeftToTheParallelRoutine) {
  standin::settings().threads = 4;
  const auto d = create_descriptor<ComplexD>({64});
  d->par_forward_z = [](const void*, void*, const Descriptor*, void*) { return 42; };
  ASSERT_EQ(commit_legacy<ComplexD>(*d), status_ok);
  EXPECT_EQ(d->qpo_ctx_z, nullptr);
  ComplexD data{};
  EXPECT_EQ(forward(*d, &data), status_failed);
  d->cleanup_armed = &data;
  EXPECT_EQ(forward(*d, &data), 42);
}

TEST(LegacyCompute, LongSecondDimensionOfSingleRealDataTakesRadix2) {
  constexpr Int n = 1 << 16;
  const auto d = create_descriptor<float>({3, n});
  d->packed_format = PackedFormat::pack;
  ASSERT_EQ(commit_legacy<float>(*d), status_ok);
  EXPECT_NE(d->next_dimension->r2_table_c, nullptr);
  std::vector<float> x(3 * n);
  x[3 * 5] = 1;
  ASSERT_EQ(forward(*d, x.data()), status_ok);
  for (const Int k : {0, 1, 12345, n - 1})
    EXPECT_LT(std::abs(Wide(x[3 * k + 1], x[3 * k + 2]) - root_of_unity(-5 * k, n)), 1e-6);

  d->release(d.get());
  refuse_each_allocation([&] {
    const Int status = commit_legacy<float>(*d);
    EXPECT_EQ(status, d->state == State::committed ? status_ok : status_no_memory);
    d->release(d.get());
  });
}

constexpr std::uint32_t held_work_bytes = 1 << 20;

/// The work size as the core left it, before a failed commit releases the descriptor.
std::uint32_t work_bytes_after_core = 0;

/// The legacy core, on records of which the second holds a work size already.
template <class T>
Int core_with_work_held(Descriptor* d) {
  if (d->next_dimension != nullptr) d->next_dimension->dim_work_bytes = held_work_bytes;
  const Int status = legacy_core_md<T>(d);
  work_bytes_after_core = d->max_work_bytes;
  return status;
}

/// Whether some commit of a real plane of 3 x n, so placed, that failed had raised the work size to what the second
/// record held.
template <class T>
bool raised_on_failure(Int n, Placement placement) {
  const auto d = create_descriptor<T>({3, n});
  d->packed_format = PackedFormat::pack;
  d->placement = placement;
  bool raised = false;
  refuse_each_allocation([&] {
    work_bytes_after_core = 0;
    const Int status = commit_through(*d, core_with_work_held<T>);
    raised = raised || (status != status_ok && work_bytes_after_core == held_work_bytes);
    d->release(d.get());
  });
  return raised;
}

/// The further dimension of a real transform raises the work size to what its record holds even when its set-up fails,
/// for a single-precision power of two that is not contiguous out of place; otherwise only when it succeeds.
TEST(LegacyCommit, AFailedSetUpOfAFurtherDimensionStillRaisesTheWorkSize) {
  const struct {
    const char* row;
    bool (*raised_on_failure)(Int, Placement);
    Int n;
    Placement placement;
    bool raised;
  } cases[] = {
      {"radix 2", raised_on_failure<float>, 1 << 16, Placement::in_place, true},
      {"a context", raised_on_failure<float>, 1 << 10, Placement::in_place, true},
      {"contiguous out of place", raised_on_failure<float>, 1 << 10, Placement::not_in_place, false},
      {"no power of two", raised_on_failure<float>, 1000, Placement::in_place, false},
      {"double", raised_on_failure<double>, 1 << 10, Placement::in_place, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.raised_on_failure(c.n, c.placement), c.raised) << c.row;
}

/// A core may measure with the heap in force: the mode is the first creation's, and the context is the core's own, read
/// when it is used. Measuring then reserves real blocks, which are not to outlive the commit or the creation.
class MeasuringOnTheHeap : public ::testing::Test {
 protected:
  /// The blocks that a measuring commit of these lengths leaves once the descriptor is gone. A second dimension is
  /// chained by hand, since the core builds its records with the context of the descriptor.
  template <class T>
  std::int64_t blocks_left(
      const std::vector<Int>& lengths, Int expected_status, void (*change)(Descriptor&) = [](Descriptor&) {}) {
    const std::int64_t before = standin::live_blocks();
    {
      context.measure_mode = 0;
      const auto d = create_descriptor<T>(lengths, &context);
      change(*d);
      if (lengths.size() == 1) {
        context.measure_mode = 1;
        EXPECT_EQ(commit_legacy<T>(*d), expected_status);
      } else {
        Descriptor* const second = create_descriptor<T>({lengths[1]}, &context).release();
        d->backend_list = nullptr;
        EXPECT_EQ(commit(*d), status_ok);
        d->next_dimension = second;
        second->first_length = lengths[1];
        context.measure_mode = 1;
        EXPECT_EQ(legacy_core_md<T>(d.get()), expected_status);
      }
      EXPECT_EQ(d->compute_forward, nullptr);
    }
    return standin::live_blocks() - before;
  }

  Arena arenas[3] = {};
  AllocationContext context{&arenas[0], &arenas[1], &arenas[2], 0};
};

TEST_F(MeasuringOnTheHeap, CommitsKeepNoBlock) {
  const auto split = [](Descriptor& d) { d.complex_storage = Storage::real_real; };
  EXPECT_EQ(blocks_left<ComplexD>({1000}, status_ok), 0);
  EXPECT_EQ(blocks_left<ComplexF>({1000}, status_ok, split), 0);
  EXPECT_EQ(blocks_left<double>({1000}, status_ok), 0);
  EXPECT_EQ(blocks_left<float>({8, 6}, status_ok), 0);
  EXPECT_EQ(blocks_left<float>({8, (1 << 25) + 1}, status_too_long), 0);
}

/// A new descriptor has no lists to keep, so the creation fails, having counted them.
TEST_F(MeasuringOnTheHeap, CreationsKeepNoBlock) {
  const std::int64_t before = standin::live_blocks();
  context.measure_mode = 1;
  EXPECT_EQ(create_descriptor<ComplexD>({16, 16}, &context), nullptr);
  EXPECT_EQ(standin::live_blocks(), before);
}

TEST(Dfti, RealPlaneThereAndBack) {
  const Int lengths[] = {3, 4};
  DftiHandle handle = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_md(&handle, Domain::real, 2, lengths), status_ok);
  auto x = Random().uniform<double>(12);
  std::vector<ComplexD> spectrum(12);
  std::vector<double> back(12);
  EXPECT_FALSE(DftiErrorClass(DftiComputeForward(handle, x.data()), 0)) << "not committed";

  DftiSetValue(handle, DftiParameter::placement, Placement::not_in_place);
  DftiSetValue(handle, DftiParameter::packed_format, dfti_complex_format);
  DftiSetValue(handle, DftiParameter::conjugate_even_storage, Storage::complex_complex);
  DftiSetValue(handle, DftiParameter::backward_scale, 1.0 / 12);
  ASSERT_TRUE(DftiErrorClass(DftiCommitDescriptor(handle), 0));
  EXPECT_EQ(DftiComputeForward(handle, x.data(), spectrum.data()), status_ok);
  EXPECT_LT(std::abs(wide(spectrum[1]) - dft_bin(x, 3, -1)), 1e-14) << "the last length is the innermost";
  EXPECT_EQ(DftiComputeBackward(handle, spectrum.data(), back.data()), status_ok);
  EXPECT_TRUE(close(back, x, 1e-15));
  EXPECT_EQ(DftiFreeDescriptor(&handle), status_ok);
}

}  // namespace
}  // namespace ryn::test
