// The one-dimensional nodes for interleaved data.
#include "dft/nodes/complex_problem.h"
#include "dft/nodes/mixed_radix.h"
#include "dft/nodes/real_nodes.h"

namespace ryn::test {
namespace {

using namespace dft;
using standin::Request;

// Tests each one-dimensional node for its results, for the shapes it takes or declines, for its
// memory and for its threads. A shape normally goes through the full list of nodes, and taker
// tells which one accepted it. Where an earlier node might take the shape, backend_list is cut
// down to a single node before the commit. Memory is checked by emptying the log of requests and
// reading it again after the step in question. The Bluestein tests have helpers for complex and
// for real data, as the real nodes need a descriptor of their own.
template <class R>
class OneDimensionalNodes : public ::testing::Test {};
TYPED_TEST_SUITE(OneDimensionalNodes, RealTypes);

TYPED_TEST(OneDimensionalNodes, MixedRadixServesEveryPassCountAndGroupSize) {
  for (const Int n : {7, 64, 30, 280}) {
    for (const Int count : {1, 2, 3, 5, 7, 10}) {
      // Leaves the counts 1, 2 and 10 for 280 points.
      if (n == 280 && count > 2 && count < 10) continue;
      const Side in = side_by_side(count + 1, 2);
      // Even counts run in place without scales. Odd ones run out of place with other strides and
      // a different scale for each direction.
      const Shape shape = count % 2 == 0 ? Shape{{n}, count, in} : Shape{{n}, count, in, side_by_side(11, 3), 0.5, 3};
      Problem<TypeParam>(shape).expect_served_by(NODE_1D(mixed_radix));
    }
  }
}

/// Strides that are powers of two make the passes copy their rows.
TYPED_TEST(OneDimensionalNodes, MixedRadixHasTheSameBitsAtEveryStride) {
  // One full group and a last one with a single transform, so both kinds are compared.
  constexpr Int count = group_width<TypeParam> + 1;
  for (const Int n : {256, 400, 512, 4096}) {
    std::vector<Complex<TypeParam>> expected;
    for (const Int stride : {count, 32, 256}) {
      // Drops only 4096 points at stride 256; at stride 32 they span 131072 values and stay.
      if (n * stride > 150000) continue;
      const Problem<TypeParam> problem({{n}, count, side_by_side(stride), {}, 0.3});
      ASSERT_EQ(problem.taker(), NODE_1D(mixed_radix));
      std::vector<Complex<TypeParam>> results;
      ASSERT_EQ(problem.compute(Direction::forward, &results), 0);
      // The first stride supplies the reference for the others.
      if (expected.empty()) expected = results;
      EXPECT_TRUE(same_bits(results, expected)) << n << " at " << stride;
    }
  }
}

TYPED_TEST(OneDimensionalNodes, MixedRadixAllocatesOnlyLongWorkAreas) {
  constexpr Int width = group_width<TypeParam>;
  const auto requests = [](const Shape& shape) {
    const Problem<TypeParam> problem(shape);
    EXPECT_EQ(problem.taker(), NODE_1D(mixed_radix));
    // Drops the requests of the commit, so that only those of the computation are returned.
    standin::take_requests();
    problem.expect_right(Direction::forward);
    return standin::take_requests();
  };
  EXPECT_TRUE(requests({{252}, 3, side_by_side(3)}).empty());
  // The work area takes 64 bytes a point: 256 * 64 = 16384. At 252 points it would be 16128 bytes
  // and needs no request, and the out of place transform of 280 points makes none either.
  EXPECT_EQ(requests({{256}, 3, side_by_side(width)}), (std::vector<Request>{{16384, 4096}}));
  EXPECT_TRUE(requests({{280}, 3, side_by_side(3), side_by_side(width)}).empty());
}

TYPED_TEST(OneDimensionalNodes, MixedRadixMeasuresWithoutCommitting) {
  const Problem<TypeParam> problem({{280}, 2, side_by_side(2)});
  // In this mode the commit reports its requests and the node still counts as the taker, but the
  // descriptor stays uncommitted and gets no plan.
  AllocationContext context{.measure_mode = 1};
  problem->alloc_ctx = &context;
  standin::take_requests();
  EXPECT_EQ(problem.taker(), NODE_1D(mixed_radix));
  constexpr std::size_t point = sizeof(Complex<TypeParam>);
  // 280 is 8 * 7 * 5. The second pass needs 8 * (7 - 1) factors and the third 56 * (5 - 1), since
  // the first factor of each set is 1. The work area comes last.
  const std::vector<Request> expected = {
      {sizeof(MixedRadixPlan<TypeParam>), 64}, {8 * 6 * point, 4096}, {56 * 4 * point, 4096}, {280 * 64, 4096}};
  EXPECT_EQ(standin::take_requests(), expected);
  EXPECT_TRUE(problem->state == State::uncommitted && problem->plan == nullptr);
}

TYPED_TEST(OneDimensionalNodes, MixedRadixServesTheLegacyDrivers) {
  const Problem<TypeParam> problem({{8}, 1, side_by_side(1)});
  ASSERT_EQ(problem.taker(), NODE_1D(mixed_radix));
  std::vector<Complex<TypeParam>> x(8), y(8);
  // A single 1 at index 2 turns bin 1 by 2 / 8 of a circle, which is -i forward and +i backward,
  // so the comparison can be exact.
  x[2] = {1, 0};
  for (const auto& [routine, sign] : {std::pair{problem->dim_forward_c, -1},
                                      {problem->dim_forward_z, -1},
                                      {problem->dim_backward_c, 1},
                                      {problem->dim_backward_z, 1}}) {
    EXPECT_EQ(routine(x.data(), y.data(), &*problem, nullptr), 0);
    EXPECT_EQ(y[1].im, sign);
  }
}

/// More threads than groups make teams, of which some members have nothing to do.
TYPED_TEST(OneDimensionalNodes, ConcurrentThreadsChangeNoBit) {
  using R = TypeParam;
  for (const Int n : {16, 30, 280}) {
    // Makes two groups, so five threads are more than there are groups.
    const Int count = group_width<R> + 3;
    expect_same_bits_on<R>({{n}, count, side_by_side(count), {}, 1, 0.3}, NODE_1D(mixed_radix), {1, 2, 5});
  }
  expect_same_bits_on<R>({{96}, 12}, NODE_1D(len96), {1, 2, 4});
  expect_same_bits_on<R>({{168}, 3}, NODE_1D(len168), {1, 2, 4});
  expect_same_bits_on<R>({{50}, 10}, NODE_1D(qpo), {1, 4});
}

TYPED_TEST(OneDimensionalNodes, FixedLengthsAndContexts) {
  using P = Problem<TypeParam>;
  P({{96}, 4}).expect_served_by(NODE_1D(len96));
  // The last points are at 95 * 3 = 285 and 95 * 2 = 190 from the first, within the distances of
  // 300 and 200.
  P({{96}, 8, {{3}, 300, 1}, Side{{2}, 200, 5}}).expect_served_by(NODE_1D(len96));
  P({{168}}).expect_served_by(NODE_1D(len168));
  P({{168}, 3, {{1}, 200, 1}, Side{{1}, 170, 2}}).expect_served_by(NODE_1D(len168));
  P({{96}}).expect_served_by(NODE_1D(qpo));
  // Two transforms are enough for the fixed length node in double precision but not in single.
  P({{96}, 2}).expect_served_by(is_single<TypeParam> ? NODE_1D(qpo) : NODE_1D(len96));
  P({{168}, 1, {}, {}, 1, 1.0 / 168}).expect_served_by(NODE_1D(qpo));
  P({{20}, 3, {{1}, 22}, Side{{1}, 25}, 1.0 / 20}).expect_served_by(NODE_1D(qpo));
}

TYPED_TEST(OneDimensionalNodes, DeclineWhatTheyCannotServe) {
  const std::pair<const BackendNode*, Shape> cases[] = {
      {NODE_1D(mixed_radix), {{20}, 2, side_by_side(2)}},
      {NODE_1D(mixed_radix), {{16}, 2, side_by_side(2), Side{}}},
      {NODE_1D(len96), {{96}, 4, {}, {}, 1, 0.5}},
      {NODE_1D(len168), {{168}, 1, {{2}}}},
      {NODE_1D(len168), {{168}, 2, {{1}, 167}, Side{}}},
      {NODE_1D(qpo), {{4097}}},
      {NODE_1D(qpo), {{8}, 1, {}, Side{.offset = 1}}},
      {NODE_1D(qpo), {{8}, 1, {}, {}, 0.5}},
      {NODE_1D(bluestein), {{1024}}},
      {NODE_1D(bluestein), {{6}, 1, {{2}}}},
  };
  for (const auto& [node, shape] : cases) {
    const Problem<TypeParam> problem(shape);
    const BackendNode* const list[] = {node, nullptr};
    problem->backend_list = list;
    // The list has no second node to fall back on, so a refusal ends the commit with 3 and without
    // an owner.
    EXPECT_EQ(commit(*problem), 3) << shape.lengths[0];
    EXPECT_EQ(problem->owner, nullptr);
  }
  for (const auto& [node, n] : {std::pair{NODE_1D(len96), 96}, {NODE_1D(len168), 168}, {NODE_1D(qpo), 8}}) {
    const Problem<TypeParam> problem({{n}, 4});
    ASSERT_EQ(problem.taker(), node);
    problem->flags |= flag_four_step_child;
    // The node took this very shape a moment ago; the flag alone turns its answer from 0 into 100.
    EXPECT_EQ(node->commit(node, &*problem), 100);
  }
}

TYPED_TEST(OneDimensionalNodes, FixedLengthsReportAMissingArray) {
  for (const Int n : {96, 168}) {
    const Problem<TypeParam> problem({{n}, 4, {}, Side{.offset = 1}});
    ASSERT_NE(problem.taker(), nullptr);
    // One point is enough, because the missing array must be noticed before anything is read or
    // written.
    Complex<TypeParam> x;
    EXPECT_EQ(problem->compute_forward(&*problem, nullptr, &x, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(problem->compute_forward(&*problem, &x, nullptr, nullptr, nullptr, nullptr), 3);
  }
}

TYPED_TEST(OneDimensionalNodes, ThreadRules) {
  const auto threads_for = [](Shape shape) {
    shape.threads = 4;
    const Problem<TypeParam> problem(shape);
    problem->thread_limit = 600;
    OwnServices services(*problem);
    services.cache_size = [](Int) { return 1 << 20; };
    EXPECT_NE(problem.taker(), nullptr);
    return problem->threads_used;
  };
  constexpr Int width = group_width<TypeParam>;
  // width + 1 transforms form two groups, and a thread beyond the second would have no group.
  EXPECT_EQ(threads_for({{64}, width + 1, side_by_side(9)}), 2);
  EXPECT_EQ(threads_for({{64}, 16 * width, side_by_side(128)}), 4);
  // One group more than in the line above lifts the count past the four threads asked for, to one
  // thread a group.
  EXPECT_EQ(threads_for({{64}, 17 * width, side_by_side(136)}), 17);
  EXPECT_EQ(threads_for({{4096}}), 1);
  EXPECT_EQ(threads_for({{16}, 4 * width}), 1);
  EXPECT_EQ(threads_for({{4096}, 2 * width}), 4);
  // Four times the transforms of the line above raise the count from 4 to 512, still below the
  // limit of 600.
  EXPECT_EQ(threads_for({{4096}, 8 * width}), 512);
}

/// The core's node stands before Bluestein's, and might take what these tests offer.
template <const BackendNode& Node>
constexpr const BackendNode* only[] = {&Node, nullptr};

// The plus signs turn the arrays into pointers, which stay valid because the lists have static
// storage.
template <class R>
constexpr auto bluestein_list = by_precision<R>(+only<dft_node_bluestein_sc1d>, +only<dft_node_bluestein_dc1d>);

template <class R>
void expect_bluestein(const Shape& shape) {
  const Problem<R> problem(shape);
  problem->backend_list = bluestein_list<R>;
  problem.expect_served_by(bluestein_list<R>[0]);
}

template <class R>
void expect_real_bluestein(Int n, Int threads) {
  standin::settings().threads = threads;
  const auto d = create_descriptor<R>({n});
  d->backend_list = by_precision<R>(+only<dft_node_bluestein_sr1d>, +only<dft_node_bluestein_dr1d>);
  d->placement = Placement::not_in_place;
  // With the storage that a new descriptor has, the node declines. The same descriptor must commit
  // once the storage is changed.
  EXPECT_EQ(commit(*d), 3);
  d->conjugate_even_storage = Storage::complex_complex;
  // Undoes the factor n of a forward and a backward transform, so that back can be compared with x
  // itself.
  d->backward_scale = 1.0 / n;
  ASSERT_EQ(commit(*d), 0);

  const Guarded<R> x(Random().uniform<R>(n));
  const Guarded<Complex<R>> half(n / 2 + 1);
  ASSERT_EQ(d->compute_forward(d.get(), x.data(), half.data(), nullptr, nullptr, nullptr), 0);
  std::vector<Wide> bins = test::dft(widened(x), -1);
  // Real input makes the upper bins conjugates of the lower, so only n / 2 + 1 are kept: 4 for n =
  // 6 and 19 for n = 37.
  bins.resize(half.size());
  EXPECT_TRUE(close(half, bins, 12 * epsilon<R>));
  const Guarded<R> back(n);
  ASSERT_EQ(d->compute_backward(d.get(), half.data(), back.data(), nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(close(back, x, 12 * epsilon<R>));
}

TYPED_TEST(OneDimensionalNodes, BluesteinServesComplexAndRealData) {
  expect_bluestein<TypeParam>({{3}});
  expect_bluestein<TypeParam>({{100}, 3, {{1}, 107, 1}, Side{{1}, 109, 2}, 0.25, 3});
  for (const Int n : {3, 6, 37, 100}) expect_real_bluestein<TypeParam>(n, 1);
}

TYPED_TEST(OneDimensionalNodes, BluesteinStepsRunOnConcurrentThreads) {
  expect_bluestein<TypeParam>({.lengths = {37}, .count = 2, .threads = 4});
  expect_real_bluestein<TypeParam>(70, 3);
}

TYPED_TEST(OneDimensionalNodes, BluesteinRefusesTablesBeyondTheAddressSpace) {
  for (const Int n : {(1 << 26) + 1, (1 << 30) + 1, -3}) {
    const Problem<TypeParam> problem({{n}});
    problem->backend_list = bluestein_list<TypeParam>;
    standin::take_requests();
    EXPECT_EQ(commit(*problem), 1);
    // The commit gives up after one request, and the plan pointer must not be left set.
    EXPECT_EQ(standin::take_requests().size(), 1U);
    EXPECT_EQ(problem->plan, nullptr);
  }
}

}  // namespace
}  // namespace ryn::test
