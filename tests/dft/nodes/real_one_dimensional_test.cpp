// The real nodes of one dimension.
#include <cmath>
#include <limits>

#include "common/vec.h"
#include "dft/nodes/real_problem.h"

namespace ryn::test {
namespace {

using namespace dft;
using standin::Request;

// Checks four nodes for real transforms of one dimension: which descriptors each takes or
// declines, whether the results are right in both directions, and what is allocated. Many cases go
// through expect_served_by or takes, which build a RealProblem, commit it and look at the owner;
// the former also computes. Two tests commit on one thread and raise the count afterwards, so that
// the choice of node stays out of the comparison. The standin functions record and refuse
// allocations in shared state, so earlier requests are drained right before the step that is
// measured.
template <class R>
class RealOneDimensionalNodes : public ::testing::Test {};
TYPED_TEST_SUITE(RealOneDimensionalNodes, RealTypes);

// Overwrites the imaginary parts of a backward input that a real signal forces to zero: bin 0, and
// bin n / 2 when n is even. For n = 6 these are reals 1 and 7 of the 8 in a row. The results still
// have to match, so a node must not let these values in.
constexpr float junk = 1000;

// The half-length node declines this length and takes the next even one: 8192 against 8194 in
// single precision.
template <class R>
constexpr Int longest_before_half_length = is_single<R> ? 8192 : 4096;

void pack(Descriptor& d) { d.packed_format = PackedFormat::pack; }
void perm(Descriptor& d) { d.packed_format = PackedFormat::perm; }

TYPED_TEST(RealOneDimensionalNodes, ContextServesShortContiguousTransforms) {
  for (const Int n : {1, 2, 7, 30, 101, 4096}) {
    const double root = 1 / std::sqrt(n);
    expect_served_by<TypeParam>(REAL_1D(qpo), {{n}, 1, {}, {}, 1.0 / n, 1}, junk);
    // Both distances exceed what a row needs, and the poison in the gaps shows any stray write.
    // The same root in both directions makes the pair of transforms unitary.
    expect_served_by<TypeParam>(REAL_1D(qpo), {{n}, 2, {{1}, n + 2}, Side{{1}, n + 1}, root, root}, junk);
  }
}

TYPED_TEST(RealOneDimensionalNodes, ContextDeclinesTheRest) {
  using R = TypeParam;
  const BackendNode* const node = REAL_1D(qpo);
  // One reason for each shape: a length above 4096, an offset, a stride of 2, a scale of 0.5 that
  // is neither 1, 1/8 nor 1/sqrt(8), and a batch on two threads.
  expect_declined<R>(
      node, {{{4097}}, {{8}, 1, {{1}, 0, 1}}, {{8}, 1, {{2}}, Side{}}, {{8}, 1, {}, {}, 0.5}, on_threads(2, {{8}, 3})});
  EXPECT_FALSE(takes<R>(node, {{8}}, pack));
  EXPECT_FALSE(takes<R>(node, {{8}}, perm));
  EXPECT_FALSE(takes<R>(node, {{8}}, [](Descriptor& d) { d.flags = flag_four_step_child; }));
  EXPECT_TRUE(takes<R>(node, {{8}}, store_as_reals));
  EXPECT_EQ(threads_chosen<R>(on_threads(8, {{8}})), 1);
}

TYPED_TEST(RealOneDimensionalNodes, ContextCountsCcsDistancesInReals) {
  for (const Direction direction : both_directions) {
    // The spectrum's distance of 5 complex entries is 10 reals, and CCS wants the latter in the
    // descriptor. The problem itself keeps placing rows 5 entries apart, so the check fails if the
    // node takes 10 for a complex distance.
    RealProblem<TypeParam> problem({{6}, 3, {{1}, 5}, Side{}}, direction);
    problem->packed_format = PackedFormat::ccs;
    (direction == Direction::forward ? problem->batch[0].out_stride : problem->batch[0].in_stride) = 10;
    ASSERT_EQ(problem.taker(), REAL_1D(qpo));
    EXPECT_EQ(problem.check(), 0);
  }
}

TYPED_TEST(RealOneDimensionalNodes, ConcurrentContextWorkersHaveBlocksOfTheirOwn) {
  RealProblem<TypeParam> problem(out_of_place({1009}, 5), Direction::forward);
  ASSERT_EQ(problem.taker(), REAL_1D(qpo));
  // Raised only after the commit, since the node declines a batch when it is offered more than one
  // thread.
  standin::settings().threads = problem->threads_used = 3;
  standin::take_requests();
  EXPECT_EQ(problem.check(), 0);
  // One block for each of the three workers, not one for each of the five transforms.
  EXPECT_EQ(standin::take_requests().size(), 3U);
}

TYPED_TEST(RealOneDimensionalNodes, HalfLengthServesOddAndEvenHalves) {
  using R = TypeParam;
  const Int limit = longest_before_half_length<R>;
  const BackendNode* const node = REAL_1D(half_complex);
  // In single precision the halves here are 4097, 4098 and 8192, so an odd, an even and a
  // power-of-two length each reach the half-length step.
  expect_served_by<R>(node, {{limit + 2}, 1, {{1}, 0, 5}, Side{{1}, 0, 3}, 0.5, 3}, junk);
  expect_served_by<R>(node, {{limit + 4}, 1, {{1}, 0, 1}, {}, 3, 0.25}, junk);
  expect_served_by<R>(node, out_of_place({2 * limit}), junk);
  expect_declined<R>(node, {{{limit}}, {{limit + 1}}, {{limit + 2}, 2}, {{limit + 2}, 1, {{2}}, Side{}}});
  EXPECT_FALSE(takes<R>(node, {{limit + 2}}, perm));
}

TYPED_TEST(RealOneDimensionalNodes, ConcurrentPairPassesChangeNoBit) {
  using R = TypeParam;
  for (const Direction direction : both_directions) {
    RealProblem<R> problem({{longest_before_half_length<R> + 12}}, direction);
    ASSERT_EQ(problem.taker(), REAL_1D(half_complex));
    ASSERT_EQ(problem.check(), 0);
    // The random input is made once, in the first check, so both runs transform the same data and
    // may be compared bit by bit.
    const std::vector<R> alone = problem.results();
    standin::settings().threads = problem->threads_used = 3;
    ASSERT_EQ(problem.check(), 0);
    EXPECT_TRUE(same_bits(problem.results(), alone));
  }
}

/// The end of the test finds a block that was left or freed twice.
TYPED_TEST(RealOneDimensionalNodes, HalfLengthFreesItsChildrenWhateverThePlacementHasBecome) {
  const Int n = longest_before_half_length<TypeParam> + 2;
  for (const RealShape& shape : {RealShape{{n}}, out_of_place({n})}) {
    const RealProblem<TypeParam> problem(shape, Direction::forward);
    ASSERT_EQ(problem.taker(), REAL_1D(half_complex));
    // Flipped between the commit and the end of the descriptor's life, so the free has to go by
    // what the commit left behind and not by this field.
    problem->placement = shape.signal ? Placement::in_place : Placement::not_in_place;
  }
}

TYPED_TEST(RealOneDimensionalNodes, InterleavedServesEveryKindOfFactorPair) {
  constexpr Int lanes = lanes_of<TypeParam>;
  for (const Int n : {2, 4, 6, 8, 26, 30, 48, 100, 480, 512}) {
    expect_served_by<TypeParam>(REAL_1D(interleaved), interleaved({n}, lanes), junk);
    expect_served_by<TypeParam>(REAL_1D(interleaved), interleaved({n}, n < 100 ? 2 * lanes : lanes, 0.5, 3), junk);
  }
}

TYPED_TEST(RealOneDimensionalNodes, ConcurrentThreadsTakeWholeGroups) {
  // One group leaves threads without work, and five do not divide evenly among three.
  for (const Int groups : {1, 5}) {
    expect_served_by<TypeParam>(REAL_1D(interleaved), on_threads(3, interleaved({24}, groups * lanes_of<TypeParam>)));
  }
}

TYPED_TEST(RealOneDimensionalNodes, InterleavedTakes97Lengths) {
  using R = TypeParam;
  constexpr Int lanes = lanes_of<R>;
  const BackendNode* const node = REAL_1D(interleaved);
  int taken = 0;
  // The exact total fails when a length is gained or lost, and the range runs well past 512, the
  // longest length computed above.
  for (Int n = 0; n <= 580; ++n) taken += takes<R>(node, interleaved({n}, lanes));
  EXPECT_EQ(taken, 97);
  // The count must fill whole groups of lanes. The next line has a full group, but its transforms
  // lie one after another instead of side by side.
  EXPECT_FALSE(takes<R>(node, interleaved({8}, lanes + lanes / 2)));
  EXPECT_FALSE(takes<R>(node, out_of_place({8}, lanes)));
  EXPECT_FALSE(takes<R>(node, interleaved({8}, lanes), store_as_reals));
  EXPECT_FALSE(takes<R>(node, interleaved({8}, lanes), [](Descriptor& d) { d.placement = Placement::in_place; }));

  // A large factor is found only after the take-over.
  const RealProblem<R> problem(interleaved({34}, lanes), Direction::forward);
  problem->backend_list = nullptr;
  commit(*problem);
  // 34 is 2 times 17. Calling the node directly shows its own status: it declines with itself
  // already stored as owner and no plan kept.
  EXPECT_EQ(node->commit(node, &*problem), status_declined);
  EXPECT_TRUE(problem->owner == node && problem->plan == nullptr);
}

TYPED_TEST(RealOneDimensionalNodes, InterleavedAllocatesOnlyItsTables) {
  RealProblem<TypeParam> problem(interleaved({30}, lanes_of<TypeParam>), Direction::backward);
  standin::take_requests();
  ASSERT_EQ(problem.taker(), REAL_1D(interleaved));
  EXPECT_EQ(problem.check(), 0);
  // Taken after the computation too, so an allocation made there would be a sixth request. In
  // single precision an entry has 8 bytes, which makes the tables 120, 120, 64 and 64 bytes.
  const std::vector<Request> requests = standin::take_requests();
  constexpr std::size_t entry = 2 * sizeof(TypeParam);
  ASSERT_EQ(requests.size(), 5U);
  EXPECT_EQ(std::vector(requests.begin() + 1, requests.end()),
            (std::vector<Request>{{15 * entry, 64}, {15 * entry, 64}, {8 * entry, 64}, {8 * entry, 64}}));
}

TYPED_TEST(RealOneDimensionalNodes, ConcurrentBluesteinEndsTheList) {
  using R = TypeParam;
  const BackendNode* const node = REAL_1D(bluestein);
  const BackendNode* const list[] = {node, nullptr};
  for (const RealShape& shape : {RealShape{{3}}, RealShape{{6}, 3, {{1}, 5, 2}, Side{{1}, 7, 1}, 0.5, 3},
                                 on_threads(3, {{101}, 2, {{1}, 0, 3}})}) {
    for (const Direction direction : both_directions) {
      RealProblem<R> problem(shape, direction);
      EXPECT_TRUE(problem->backend_list[4] == node && problem->backend_list[5] == nullptr);
      // The node is fifth and last on the regular list, so it is put on a list of its own to keep
      // earlier nodes from taking the shape.
      problem->backend_list = list;
      ASSERT_EQ(problem.taker(), node);
      EXPECT_EQ(problem.check(), 0);
    }
  }
  EXPECT_FALSE(takes<R>(node, {{8}}));
  EXPECT_FALSE(takes<R>(node, {{6}}, store_as_reals));

  // The longest lengths whose chirp block has a byte count of 32 bits go on to the child, which is refused memory.
  const Int longest = 1 << (is_single<R> ? 26 : 25);
  for (const Int n : {longest - 1, longest + 1}) {
    const RealProblem<R> problem({{n}}, Direction::forward);
    problem->backend_list = list;
    standin::take_requests();
    standin::refuse_allocations(1, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(commit(*problem), status_no_memory);
    // Both lengths end in the same status, so the number of requests tells them apart: more than
    // one below the limit, at most one above it.
    EXPECT_EQ(standin::take_requests().size() > 1, n < longest) << n;
    EXPECT_EQ(problem->plan, nullptr);
    standin::stop_refusing();
  }
}

TYPED_TEST(RealOneDimensionalNodes, RefusedAllocationsLeaveNothingBehind) {
  using R = TypeParam;
  const RealShape long_shape = out_of_place({2 * longest_before_half_length<R>});
  expect_sound_commits<R>(REAL_1D(qpo), {{30}});
  expect_sound_commits<R>(REAL_1D(half_complex), long_shape);
  expect_sound_commits<R>(REAL_1D(interleaved), interleaved({30}, lanes_of<R>));
  // One failure in each direction: a computation has a single allocation that it cannot do
  // without. The half-length node may have more, hence the lower bound below.
  EXPECT_EQ(count_failed_computations<R>(REAL_1D(qpo), {{1009}}), 2);
  EXPECT_GE(count_failed_computations<R>(REAL_1D(half_complex), out_of_place({longest_before_half_length<R> + 2})), 2);
}

}  // namespace
}  // namespace ryn::test
