// The real nodes of two and three dimensions.
#include "common/vec.h"
#include "dft/nodes/real_problem.h"

namespace ryn::test {
namespace {

using namespace dft;

// Runs real transforms of two and three dimensions against their expected results and checks when
// each node declines, how many threads it picks and what it allocates. A RealShape gives the side
// of the complex values first and the real side second; without sides the transform is in place.
// Helpers such as expect_served_by commit a shape and compare its results, while RealProblem is
// used where a test must act between the commit and the computation. Settings like cache_bytes
// have to be set before the commit, which chooses the threads.
template <class R>
class RealMultiDimensionalNodes : public ::testing::Test {};
TYPED_TEST_SUITE(RealMultiDimensionalNodes, RealTypes);

/// Out of place, with offsets and with gaps between the rows and between the planes.
RealShape padded(std::vector<Int> lengths, Int count = 1) {
  // At least two lengths are needed, since the plane stride uses the second. For 38 by 9 by 10 the
  // complex rows are 21 apart and the planes 21 * 9 + 6 = 195.
  const auto side = [&](Int row_stride, Int offset) {
    Side result{{1, row_stride, row_stride * lengths[1] + 6}, 0, offset};
    // Drops the plane stride when there are only two lengths.
    result.strides.resize(lengths.size());
    return result;
  };
  // A complex row has n / 2 + 1 values, so its stride leaves one unused place; a real row leaves
  // four.
  return {lengths, count, side(lengths[0] / 2 + 2, 5), side(lengths[0] + 4, 3)};
}

TYPED_TEST(RealMultiDimensionalNodes, SmallSquaresAndCubes) {
  // Takes each size from 1 to 16 and then 32, the only larger square served; 17 is declined in the
  // next test.
  for (Int n = 1; n <= 32; n = n == 16 ? 32 : n + 1) {
    expect_served_by<TypeParam>(REAL_MD(small_square), {{n, n}});
    expect_served_by<TypeParam>(REAL_MD(small_square), padded({n, n}, 2));
  }
  for (const Int n : {1, 2, 5, 6, 11}) {
    expect_served_by<TypeParam>(REAL_MD(small_cube), {{n, n, n}, 2});
    expect_served_by<TypeParam>(REAL_MD(small_cube), padded({n, n, n}));
  }
  expect_served_by<TypeParam>(REAL_MD(small_cube), out_of_place({32, 32, 32}));
}

TYPED_TEST(RealMultiDimensionalNodes, SmallNodesDeclineTheRest) {
  using R = TypeParam;
  expect_declined<R>(REAL_MD(small_square),
                     {{{0, 0}}, {{17, 17}}, {{8, 4}}, {{4, 4, 4}}, {{4, 4}, 1, {}, {}, 1, 2}, interleaved({4, 4}, 2)});
  expect_declined<R>(REAL_MD(small_cube), {{{4, 4, 5}}, on_threads(2, {{16, 16, 16}})});
  EXPECT_FALSE(takes<R>(REAL_MD(small_square), {{4, 4}}, store_as_reals));
  EXPECT_TRUE(takes<R>(REAL_MD(small_cube), on_threads(2, {{15, 15, 15}})));
  // Each thread can have a whole cube here, whereas a single cube of 16 on two threads is declined
  // above.
  EXPECT_TRUE(takes<R>(REAL_MD(small_cube), on_threads(2, {{16, 16, 16}, 2})));
  // No more threads are chosen than there are transforms, even when eight are offered.
  EXPECT_EQ(threads_chosen<R>(on_threads(8, {{4, 4}, 3})), 3);
}

TYPED_TEST(RealMultiDimensionalNodes, ConcurrentThreadsTakeWholeTransforms) {
  using R = TypeParam;
  expect_served_by<R>(REAL_MD(small_square), on_threads(4, padded({5, 5}, 10)));
  // Three threads for two transforms leave one without work.
  expect_served_by<R>(REAL_MD(small_cube), on_threads(3, padded({4, 4, 4}, 2)));
  expect_served_by<R>(REAL_MD(2d_interleaved), on_threads(3, interleaved({8, 6}, 5 * lanes_of<R>)));
}

/// The Nyquist column is alone in its group, shares it, and ends a full one. 17 points have no mixed-radix plan.
TYPED_TEST(RealMultiDimensionalNodes, TwoDimensionsWithEveryKindOfLastGroup) {
  // 16, 18, 22 and 30 real points give 9, 10, 12 and 16 columns: 9 is one past a multiple of
  // eight, and 16 completes one.
  for (const std::vector<Int>& lengths : {std::vector{16, 18}, {18, 16}, {22, 17}, {30, 24}}) {
    for (const RealShape& shape : {RealShape{lengths}, out_of_place(lengths), padded(lengths)}) {
      expect_served_by<TypeParam>(REAL_MD(2d), shape);
    }
  }
}

TYPED_TEST(RealMultiDimensionalNodes, ConcurrentThreadsShareRowsAndColumns) {
  // Three and seven threads divide neither the 16 rows nor the later 18 by seven evenly, so shares
  // of unequal size occur.
  for (const Int threads : {2, 3, 7}) {
    expect_served_by<TypeParam>(REAL_MD(2d), on_threads(threads, {{52, 16}}));
    expect_served_by<TypeParam>(REAL_MD(2d), on_threads(threads, out_of_place({46, 18})));
  }
}

TYPED_TEST(RealMultiDimensionalNodes, TwoDimensionsDeclineTheRest) {
  using R = TypeParam;
  // The arguments are the row strides of the input and the output. Either may be the real side,
  // because the commit does not know the direction.
  const auto with_strides = [](Int in, Int out) { return RealShape{{16, 16}, 1, {{1, out}}, Side{{1, in}}}; };
  expect_declined<R>(REAL_MD(2d), {{{14, 16}},
                                   {{17, 16}},
                                   {{16, 15}},
                                   {{16, 16}, 2},
                                   {{16, 16}, 1, {}, {}, 0.5},
                                   with_strides(9, 17),
                                   with_strides(8, 16),
                                   with_strides(16, 8)});
  EXPECT_FALSE(takes<R>(REAL_MD(2d), {{16, 16}}, store_as_reals));
  // These strides suit only a backward transform, with 9 complex values in and 16 reals out. With
  // 17 instead of 16, as declined above, the real stride is odd.
  EXPECT_TRUE(takes<R>(REAL_MD(2d), with_strides(9, 16)));
}

TYPED_TEST(RealMultiDimensionalNodes, ThreadsAreLimitedByWorkAndCache) {
  using R = TypeParam;
  EXPECT_EQ(threads_chosen<R>(on_threads(64, {{64, 32}})), 1);
  // The count stops at 12, the middle length, far below the 64 threads offered.
  EXPECT_EQ(threads_chosen<R>(on_threads(64, {{16, 12, 10}})), 12);
  standin::settings().cache_bytes = 4096;
  // Double values take twice the bytes, so the same small cache leads to more threads.
  EXPECT_EQ(threads_chosen<R>(on_threads(64, {{64, 32}})), is_single<R> ? 5 : 9);
  // There are only 16 rows to share, which now sets the limit.
  EXPECT_EQ(threads_chosen<R>(on_threads(64, {{512, 16}})), 16);
  // The bytes of this transform are 0 in 32 bits; with 32-bit addresses the commit refuses it.
  EXPECT_EQ(threads_chosen<R>(on_threads(4, {{32768, 32768}})), narrow_addresses ? 0 : 4);
}

/// A commit cannot know the direction, so it takes strides that suit only the forward one.
TYPED_TEST(RealMultiDimensionalNodes, BackwardRefusesOddRealStrides) {
  const std::pair<const BackendNode*, RealShape> cases[] = {
      {REAL_MD(2d), {{18, 16}, 1, {{1, 18}}, Side{{1, 19}}}},
      {REAL_MD(3d), {{18, 9, 9}, 1, {{1, 18}}, Side{{1, 19, 200}}}},
      {REAL_MD(3d), {{18, 9, 9}, 1, {{1, 18}}, Side{{1, 20, 201}}}},
  };
  for (const auto& [node, shape] : cases) {
    RealProblem<TypeParam> problem(shape, Direction::backward);
    ASSERT_EQ(problem.taker(), node);
    EXPECT_EQ(problem.check(), status_bad_value);
    // The refusal must come before the first write, so the results still hold nothing but poison.
    EXPECT_TRUE(same_bits(problem.results(), std::vector(problem.results().size(), poison<TypeParam>())));
  }
}

TYPED_TEST(RealMultiDimensionalNodes, InterleavedBatches) {
  using R = TypeParam;
  constexpr Int lanes = lanes_of<R>;
  const BackendNode* const node = REAL_MD(2d_interleaved);
  expect_served_by<R>(node, interleaved({6, 7}, 2 * lanes, 0.5, 3));
  // 14 real points give 8 columns, and 8 * 32 points at 64 bytes make the 16384 of the request.
  // With 30 rows the area would be 15360 bytes, and no request is made.
  for (const Int rows : {30, 32}) {
    RealProblem<R> problem(interleaved({14, rows}, lanes), Direction::backward);
    ASSERT_EQ(problem.taker(), node);
    standin::take_requests();
    EXPECT_EQ(problem.check(), 0);
    EXPECT_EQ(standin::take_requests(), std::vector(rows == 32 ? 1 : 0, standin::Request{16384, 4096}));
  }
  // These have too long a first length, an odd one, a count that is no multiple of the lanes, a
  // separate output and a third dimension.
  expect_declined<R>(node, {interleaved({514, 8}, lanes), interleaved({7, 8}, lanes), interleaved({8, 8}, lanes + 2),
                            out_of_place({8, 8}, lanes), interleaved({8, 8, 8}, lanes)});
}

TYPED_TEST(RealMultiDimensionalNodes, ThreeDimensions) {
  using R = TypeParam;
  // With and without last columns, blocks of pencils, and full blocks of Nyquist pencils.
  for (const std::vector<Int>& lengths : {std::vector{16, 9, 10}, {14, 18, 9}, {38, 9, 12}, {34, 10, 17}}) {
    RealShape scaled = padded(lengths);
    // Unequal scales would reveal a scale left out, applied twice or taken from the other
    // direction.
    scaled.forward_scale = 0.5;
    scaled.backward_scale = 3;
    expect_served_by<R>(REAL_MD(3d), scaled);
    expect_served_by<R>(REAL_MD(3d), {lengths});
  }
  // Without a cache, blocks of pencils cross the ends of the rows.
  standin::settings().cache_bytes = 0;
  expect_served_by<R>(REAL_MD(3d), out_of_place({18, 13, 9}));
}

/// The forward pencil buffers that a thread count asks for, of a transform whose rows have gaps between them: one for
/// each row in single precision, one for each thread in double.
template <class R>
void expect_pencil_buffers(Int threads, Int cache_bytes) {
  using C = Complex<R>;
  standin::settings().cache_bytes = cache_bytes;
  // The 11 complex values of a row lie in a stride of 12 and the 20 reals in one of 22, which
  // gives the gaps.
  RealProblem<R> problem(on_threads(threads, {{20, 9, 130}, 1, Side{{1, 12, 108}}, Side{{1, 22, 198}}}),
                         Direction::forward);
  ASSERT_EQ(problem.taker(), by_precision<R>(&dft_node_3d_srmd, &dft_node_3d_drmd));
  // Set after the commit, so that the number of buffers does not depend on the threads the node
  // would have chosen.
  problem->threads_used = threads;
  standin::take_requests();
  EXPECT_EQ(problem.check(), 0);
  // 16 pencils of 130 + 8 values in single precision, 8 of 130 + 4 in double.
  const std::size_t bytes = is_single<R> ? 16 * 138 * sizeof(C) : 8 * 134 * sizeof(C);
  // With 9 rows, single precision asks for 9 buffers on one thread or on three. Double asks for 1
  // and 3.
  EXPECT_EQ(standin::take_requests(), std::vector(is_single<R> ? 9 : threads, standin::Request{bytes, 4096}));
}

TYPED_TEST(RealMultiDimensionalNodes, ThreeDimensionsTakePencilBuffers) {
  expect_pencil_buffers<TypeParam>(1, 8 << 20);
}

TYPED_TEST(RealMultiDimensionalNodes, ConcurrentThreadsTakePencilBuffers) { expect_pencil_buffers<TypeParam>(3, 0); }

/// A pencil buffer refused ends the thread's work with status 1: no later row asks for one, nor for anything else.
TYPED_TEST(RealMultiDimensionalNodes, ThreeDimensionsStopAtARefusedPencilBuffer) {
  using R = TypeParam;
  const standin::Request buffer{is_single<R> ? 16 * 138 * sizeof(Complex<R>) : 8 * 134 * sizeof(Complex<R>), 4096};
  RealProblem<R> problem(on_threads(1, {{20, 9, 130}, 1, Side{{1, 12, 108}}, Side{{1, 22, 198}}}), Direction::forward);
  ASSERT_EQ(problem.taker(), by_precision<R>(&dft_node_3d_srmd, &dft_node_3d_drmd));
  problem->threads_used = 1;
  standin::take_requests();
  // A first run without refusals records the order of the requests. The second run must repeat
  // them up to the one refused.
  ASSERT_EQ(problem.check(), 0);
  const std::vector<standin::Request> granted = standin::take_requests();
  // Single precision fails at its fourth buffer, in the middle of the 9 rows. Double has only one
  // buffer to refuse on one thread.
  const std::ptrdiff_t buffers = is_single<R> ? 4 : 1;
  const auto refused =
      std::ranges::find_if(granted, [&, seen = std::ptrdiff_t{0}](const standin::Request& request) mutable {
        return request == buffer && ++seen == buffers;
      });
  ASSERT_NE(refused, granted.end());
  const std::ptrdiff_t position = refused - granted.begin();
  // Lets as many requests through as came before the chosen buffer, so that the buffer is the
  // first to be refused.
  standin::refuse_allocations(position);
  EXPECT_EQ(problem.check(), status_no_memory);
  // One refusal means that nothing was asked for afterwards; any later request would have been
  // refused and counted too.
  EXPECT_EQ(standin::stop_refusing(), 1);
  const std::vector<standin::Request> asked = standin::take_requests();
  // The refused request is logged as well, hence the one added to its position.
  EXPECT_EQ(std::ssize(asked), position + 1);
  EXPECT_EQ(std::ranges::count(asked, buffer), buffers);
}

TYPED_TEST(RealMultiDimensionalNodes, ThreeDimensionsDeclineTheRest) {
  using R = TypeParam;
  const auto with_strides = [](Side in, Side out) { return RealShape{{16, 9, 9}, 1, out, in}; };
  // In the order of the arguments the first declined pair has planes closer together than rows.
  // The next needs 16 * 9 = 144 between planes but has 143, and the last fits only backward, where
  // a real plane stride of 145 is odd.
  expect_declined<R>(REAL_MD(3d), {{{12, 12, 12}},
                                   {{16, 8, 9}},
                                   {{17, 9, 9}},
                                   {{16, 9, 9}, 2},
                                   with_strides({{1, 200, 160}}, {}),
                                   with_strides({{1, 16, 143}}, {}),
                                   with_strides({{1, 9}}, {{1, 16, 145}})});
  // The same cube is declined on one thread and taken on two.
  EXPECT_TRUE(takes<R>(REAL_MD(3d), on_threads(2, {{12, 12, 12}})));
  // Unlike the node for two dimensions, this one accepts this storage.
  EXPECT_TRUE(takes<R>(REAL_MD(3d), {{16, 9, 9}}, store_as_reals));
  EXPECT_FALSE(takes<R>(REAL_MD(3d), {{16, 9, 9}}, [](Descriptor& d) { d.complex_storage = Storage::real_real; }));
}

/// Many threads share planes and rows; a small cache has a gang take plane after plane.
TYPED_TEST(RealMultiDimensionalNodes, ConcurrentGangsShareThePlanes) {
  using R = TypeParam;
  expect_served_by<R>(REAL_MD(3d), on_threads(3, {{38, 9, 10}}));
  // 19 threads are more than the 9 planes or the 9 rows of a plane.
  expect_served_by<R>(REAL_MD(3d), on_threads(19, out_of_place({38, 9, 9})));
  // As many bytes as four planes of 38 by 9 reals, while the transform has ten planes.
  standin::settings().cache_bytes = 2 * 38 * 9 * 2 * sizeof(R);
  expect_served_by<R>(REAL_MD(3d), on_threads(5, padded({38, 9, 10})));
}

TYPED_TEST(RealMultiDimensionalNodes, RefusedAllocationsLeaveNothingBehind) {
  using R = TypeParam;
  expect_sound_commits<R>(REAL_MD(2d), {{18, 16}});
  expect_sound_commits<R>(REAL_MD(2d_interleaved), interleaved({8, 6}, lanes_of<R>));
  expect_sound_commits<R>(REAL_MD(3d), {{18, 9, 9}});
}

/// The children of columns of 256 points allocate their work areas.
TYPED_TEST(RealMultiDimensionalNodes, FailuresOfChildrenAreReported) {
  using R = TypeParam;
  // The bounds are minimums, so further allocations in the children do not break the test.
  EXPECT_GE(count_failed_computations<R>(REAL_MD(2d), {{16, 256}}), 4);
  EXPECT_GE(count_failed_computations<R>(REAL_MD(2d_interleaved), interleaved({2, 256}, lanes_of<R>)), 4);
  EXPECT_GE(count_failed_computations<R>(REAL_MD(3d), {{10, 9, 128}}), 2);
}

TYPED_TEST(RealMultiDimensionalNodes, ConcurrentMembersDoNotWaitForOneThatFailed) {
  using R = TypeParam;
  // The threads then work together on one transform, and a failing member that missed a barrier
  // would leave the other waiting.
  standin::settings().cache_bytes = 1024;
  EXPECT_GE(count_failed_computations<R>(REAL_MD(2d), on_threads(2, {{32, 256}})), 4);
  EXPECT_GE(count_failed_computations<R>(REAL_MD(3d), on_threads(2, {{10, 256, 9}})), 18);
}

}  // namespace
}  // namespace ryn::test
