// The nodes for split storage.
#include "dft/nodes/complex_problem.h"

namespace ryn::test {
namespace {

using namespace dft;

// Checks the nodes that transform data whose real and imaginary parts lie in separate arrays: the
// one for a single dimension, the one that nests over several, and the batch peel on such data.
// The tests cover strides, the number of tasks, equal bits on one and three threads, and repeated
// commits. Those last depend on order, since a second commit on the same descriptor meets the
// context that the first one left.
template <class R>
class SplitNodes : public ::testing::Test {};
TYPED_TEST_SUITE(SplitNodes, RealTypes);

Shape split(Shape shape) {
  shape.split = true;
  return shape;
}

TYPED_TEST(SplitNodes, ServeEveryKindOfStride) {
  const Side contiguous{{1}, 33, 2};
  // Transform j starts at 40 - 2j, so the last of 19 starts at 4 and no index is negative. The
  // stride of 45 is odd and longer than that range, which keeps the transforms apart.
  const Side reversed{{45}, -2, 40};
  for (const Side& in : {contiguous, side_by_side(20, 1), reversed}) {
    // The empty optional means in place.
    for (const auto& out : {std::optional<Side>(), {contiguous}, {side_by_side(19)}, {reversed}}) {
      Problem<TypeParam>(split({{30}, 19, in, out, 0.5, 3})).expect_served_by(NODE_1D(split));
    }
  }
  Problem<TypeParam>(split({{101}, 2, {}, {}, 1.0 / 101})).expect_served_by(NODE_1D(split));
  // A dimension of length 1 adds no work, so the one-dimensional node takes this shape and not the
  // nested one.
  Problem<TypeParam>(split({{1, 8}})).expect_served_by(NODE_1D(split));
}

TYPED_TEST(SplitNodes, AskForTheirOwnTaskCountAndAtLeastOne) {
  const auto tasks_for = [](const Shape& shape) {
    const Problem<TypeParam> problem(split(shape));
    OwnServices services(*problem);
    // Runs no task and returns the count as the status, which the node hands back from the
    // computation. The tests below thus read the count without transforming anything.
    services.parallel_for = [](Int tasks, Worker, void*) { return tasks; };
    EXPECT_EQ(problem.taker(), NODE_1D(split));
    return problem.compute(Direction::forward);
  };
  EXPECT_EQ(tasks_for({{4}, 2}), 1);
  EXPECT_EQ(tasks_for({{8}, 20, side_by_side(20), Side{}}), by_precision<TypeParam>(2, 5));
  EXPECT_EQ(tasks_for({{100}, 7}), 7);
  EXPECT_EQ(tasks_for({{30}, 40, side_by_side(40)}), by_precision<TypeParam>(2, 5));
}

/// A gap after each dimension keeps the batch records of the children apart, so that they are peeled.
TYPED_TEST(SplitNodes, NestOverDimensionsAndBatchRecords) {
  using P = Problem<TypeParam>;
  P(split({{6, 5}, 3, {}, {}, 1.0 / 30})).expect_served_by(&dft_node_split_md);
  P(split({{3, 4, 5}, 2, {{1, 4, 17}, 90, 1}})).expect_served_by(&dft_node_split_md);
  // The input's first dimension is its densest: 3 points at stride 2 fit in 7, 4 rows of 7 in 30,
  // and 5 planes of 30 in 160. The output has the second dimension densest, so the two sides nest
  // in different orders.
  P(split({{3, 4, 5}, 2, {{2, 7, 30}, 160, 1}, Side{{27, 1, 5}, 90, 3}, 0.5, 2})).expect_served_by(&dft_node_split_md);
}

TYPED_TEST(SplitNodes, ConcurrentTasksChangeNoBit) {
  // 53 is prime, so the batch cannot be shared out evenly.
  expect_same_bits_on<TypeParam>(split({{30}, 53, side_by_side(53)}), NODE_1D(split), {1, 3});
  expect_same_bits_on<TypeParam>(split({{40, 12}, 2}), &dft_node_split_md, {1, 3});
}

TYPED_TEST(SplitNodes, KeepTheContextWhileLengthAndScalesStay) {
  const Problem<TypeParam> problem(split({{30}, 2}));
  ASSERT_EQ(problem.taker(), NODE_1D(split));
  standin::take_requests();
  ASSERT_EQ(problem.taker(), NODE_1D(split));
  EXPECT_TRUE(standin::take_requests().empty());
  // A context kept from before would still scale by 1, and the backward results would be wrong.
  problem->backward_scale = 1.0 / 30;
  problem.expect_served_by(NODE_1D(split));
}

/// The new scale, stored directly, needs a new context in the node or in a child.
TYPED_TEST(SplitNodes, AFailedSecondCommitLeavesTheDescriptorUncommitted) {
  for (const BackendNode* node : {NODE_1D(split), &dft_node_split_md, &dft_node_batch_peel}) {
    const bool peels = node == &dft_node_batch_peel;
    const Problem<TypeParam> problem(split(node == &dft_node_split_md ? Shape{{30, 4}, 2} : Shape{{30}, 6}));
    ASSERT_NE(problem.taker(), nullptr);
    Descriptor& d = *problem;
    if (peels) {
      // Splits the batch of 6 into two records, 2 transforms 30 apart and 3 such pairs 60 apart,
      // which reach the same starts from 0 to 150.
      Dimension records[] = {{2, 30, 30}, {3, 60, 60}};
      ASSERT_EQ(dft_copy_dims(d.norm_batch, {2, records}, OutputStrides::own, nullptr), 0);
      ASSERT_EQ(node->commit(node, &d), 0);
    }
    d.forward_scale = 1.0 / 30;
    standin::refuse_all_allocations();
    EXPECT_NE(node->commit(node, &d), 0);
    standin::stop_refusing();
    // No routine of the earlier commit may stay callable, as it would compute with the old scale.
    EXPECT_TRUE(d.state == State::uncommitted && d.compute_forward == nullptr && d.compute_backward == nullptr);
    ASSERT_EQ(node->commit(node, &d), 0);
    problem.expect_right(Direction::forward);
  }
}

}  // namespace
}  // namespace ryn::test
