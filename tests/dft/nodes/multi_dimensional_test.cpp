// The nodes of two to four dimensions for interleaved data.
#include <string>

#include "dft/codelets/columns.h"
#include "dft/nodes/complex_problem.h"
#include "dft/nodes/plane_codelets.h"
#include "dft/nodes/separable.h"
#include "qpo/codelets/codelets.h"

namespace ryn::test {
namespace {

using namespace dft;

// Checks which node takes a shape, that its results are right, and that threads, caches and
// failures are handled as planned. Most tests build a Problem, let its commit choose a node, and
// then either compare the transform with the expected one or look into the committed plan. Where a
// rule depends on the machine, the services of the descriptor are replaced before the commit,
// because the thread count is fixed there. Other tests replace a child's routine after the commit
// to see how its status travels up. The last tests cover the single precision codelet node.
template <class R>
class MultiDimensionalNodes : public ::testing::Test {};
TYPED_TEST_SUITE(MultiDimensionalNodes, RealTypes);

TYPED_TEST(MultiDimensionalNodes, SmallSquaresAndCubes) {
  using P = Problem<TypeParam>;
  for (const Int n : {2, 3, 5, 8, 15, 16, 32}) {
    P({{n, n}, 1, {.offset = 1}}).expect_served_by(NODE_MD(small_square));
    // The row strides of 40 and 33 leave a gap even for the longest rows of 32 points.
    P({{n, n}, 2, {{1, 40}, 0, 1}, Side{{1, 33}, 0, 2}}).expect_served_by(NODE_MD(small_square));
  }
  P({{8, 8, 8}}).expect_served_by(NODE_MD(small_cube));
  // The output has its planes 7 apart inside rows that are 55 apart. The last point of a transform
  // is at 6 + 6 * 55 + 6 * 7 = 378, below the distance of 400.
  P({{7, 7, 7}, 2, {{1, 8, 60}}, Side{{1, 55, 7}, 400, 3}}).expect_served_by(NODE_MD(small_cube));
}

/// The scales are applied once. 17 has no mixed-radix plan, and 19 columns leave a remainder of every block.
TYPED_TEST(MultiDimensionalNodes, PassesOfChildren) {
  using P = Problem<TypeParam>;
  P({{16, 24}}).expect_served_by(NODE_MD(2d));
  // The two scales differ, so using one for the wrong direction would show.
  P({{19, 18}, 3, {{1, 20}, 400, 1}, Side{{1, 23}, 0, 2}, 0.5, 3}).expect_served_by(NODE_MD(2d));
  P({{19, 9, 10}, 1, {{1, 20, 190}, 0, 1}, Side{.offset = 2}, 0.5, 3}).expect_served_by(NODE_MD(3d));
  P({{17, 9, 17}, 2}).expect_served_by(NODE_MD(3d));
  P({{17, 9, 9, 10}, 1, {{1, 18}}, Side{}, 0.5, 3}).expect_served_by(NODE_MD(4d));
}

TYPED_TEST(MultiDimensionalNodes, ThresholdsDecideTheNode) {
  const auto takes = [](const BackendNode* node, Shape shape, Int threads = 1) {
    shape.threads = threads;
    return Problem<TypeParam>(shape).taker() == node;
  };
  EXPECT_TRUE(takes(NODE_MD(small_cube), {{16, 16, 16}}));
  // One transform on two threads leaves the small cube node at 16 points a side. A batch of two
  // gives each thread a whole cube and stays there, as does a side of 15.
  EXPECT_TRUE(takes(NODE_MD(3d), {{16, 16, 16}}, 2));
  EXPECT_TRUE(takes(NODE_MD(small_cube), {{32, 32, 32}, 2}, 2));
  EXPECT_TRUE(takes(NODE_MD(small_cube), {{15, 15, 15}}, 2));
  // The small square node takes 16 by 16 without a scale; a forward scale moves it to this node.
  EXPECT_TRUE(takes(NODE_MD(2d), {{16, 16}, 1, {}, {}, 0.5}));
  EXPECT_FALSE(takes(NODE_MD(2d), {{15, 16}}));
  EXPECT_FALSE(takes(NODE_MD(2d), {{16, 20}}));
  EXPECT_FALSE(takes(NODE_MD(2d), {{16, 24}, 1, {{2}}}));
  EXPECT_FALSE(takes(NODE_MD(3d), {{16, 16, 9}}));
  EXPECT_FALSE(takes(NODE_MD(3d), {{17, 17, 8}}));
  // The output planes lie 17 apart inside rows 153 apart, an order that the small cube node
  // accepts but this one does not.
  EXPECT_FALSE(takes(NODE_MD(3d), {{17, 9, 9}, 1, {}, Side{{1, 153, 17}}}));
  EXPECT_FALSE(takes(NODE_MD(4d), {{15, 9, 9, 9}}));
  EXPECT_TRUE(takes(NODE_MD(4d), {{16, 9, 9, 9}}));
  EXPECT_TRUE(takes(NODE_MD(4d), {{9, 9, 9, 9}}, 2));
}

TYPED_TEST(MultiDimensionalNodes, ChildrenAreTaggedAndThreadsCapped) {
  const Problem<TypeParam> problem({.lengths = {2 * line_block<Complex<TypeParam>> - 1, 10, 17}, .threads = 16});
  ASSERT_EQ(problem.taker(), NODE_MD(3d));
  EXPECT_EQ(problem->threads_used, 10);
  const auto& plan = plan_of<SeparablePlan>(*problem);
  const auto tag = [](const Child& child) { return std::string((*child).name_tag, 10); };
  EXPECT_EQ(tag(plan.all_rows), "3D_C2C|1db");
  EXPECT_EQ(tag(plan.last_columns), "3D_C2C|2dt");
  // The literal has nine characters, so a length of ten takes in its closing null. The tag must
  // end there, while the other two fill all ten places.
  EXPECT_EQ(tag(plan.outer[0].single), std::string("3D_C2C|3d", 10));
  EXPECT_FALSE(plan.outer[0].block);
  EXPECT_EQ((*plan.all_rows).threads_used, 1);
}

TYPED_TEST(MultiDimensionalNodes, TwoDimensionalThreadsAndJobsFollowTheCaches) {
  const auto threads_and_jobs = [](Int side, Int count) {
    // The doubled first length makes up for the smaller single precision values: a side of 18 is
    // 18 * 18 * 16 = 5184 bytes in both precisions.
    const Problem<TypeParam> problem(
        {.lengths = {side * by_precision<TypeParam>(2, 1), side}, .count = count, .threads = 4});
    OwnServices services(*problem);
    services.cache_size = [](Int level) { return std::array{1 << 17, 1 << 15, 1 << 18}[level]; };
    // No worker runs. The job count comes back as the status of compute_forward, which is why null
    // arrays will do.
    services.gang_parallel_for = [](GangForm, Int, Int jobs, GangWorker, void*) { return jobs; };
    problem->thread_limit = 200;
    EXPECT_EQ(problem.taker(), NODE_MD(2d));
    return std::pair{problem->threads_used, problem->compute_forward(&*problem, nullptr, nullptr, {}, {}, {})};
  };
  EXPECT_EQ(threads_and_jobs(18, 3), std::pair(1, 3));
  EXPECT_EQ(threads_and_jobs(64, 3), std::pair(4, 2));
  EXPECT_EQ(threads_and_jobs(64, 8), std::pair(128, 8));
  if (narrow_addresses) {
    const Problem<TypeParam> beyond({.lengths = {2048 * by_precision<TypeParam>(2, 1), 2048}, .count = 64});
    EXPECT_EQ(commit(*beyond), 1);  // 2^32 bytes.
  } else {
    // A transform has 2048 * 2048 * 16 = 2^26 bytes and 64 of them 2^32, which would be 0 in 32
    // bits. The thread count stops at the limit of 200.
    EXPECT_EQ(threads_and_jobs(2048, 64), std::pair(200, 1));  // 2^32 bytes.
  }
}

/// The bytes of 32 transforms are a multiple of 2^32. Only thread 0 runs, and fails before it reads anything. With
/// 32-bit addresses the commit refuses them.
TYPED_TEST(MultiDimensionalNodes, CacheRulesHoldBeyondFourGigabytes) {
  const Problem<TypeParam> problem({.lengths = {256, 256, 256}, .count = 32, .threads = 32});
  OwnServices services(*problem);
  services.cache_size = [](Int) { return 1 << 30; };
  if (narrow_addresses) {
    EXPECT_EQ(commit(*problem), 1);
    return;
  }
  ASSERT_EQ(problem.taker(), NODE_MD(3d));
  services.crew_parallel_for = [](Int threads, CrewWorker worker, void* context) {
    // Thread 0 finds the other threads already counted as arrived, so it passes the barrier alone
    // instead of waiting for ever.
    TeamRecord all_arrived{.arrival_count = threads - 1};
    const Int status = worker(&all_arrived, 0, threads, context);
    EXPECT_EQ(all_arrived.release_count, threads - 1);  // Whole transforms would need no barrier.
    return status;
  };
  (*plan_of<SeparablePlan>(*problem).all_rows).compute_forward = [](Descriptor*, auto...) { return 7; };
  Complex<TypeParam> never_read;
  // The 7 comes from the row child, so its status has survived the barrier. Only the address of
  // the single point is used.
  EXPECT_EQ(problem->compute_forward(&*problem, &never_read, nullptr, nullptr, nullptr, nullptr), 7);
}

/// A small cache makes gangs; a large one, with enough transforms, gives whole ones to each thread. Barriers are kept
/// few, since each may cost a time slice on a busy machine.
TYPED_TEST(MultiDimensionalNodes, ConcurrentThreadsChangeNoBit) {
  using R = TypeParam;
  expect_same_bits_on<R>({{5, 5}, 5}, NODE_MD(small_square), {1, 4});
  expect_same_bits_on<R>({{19, 9, 10}, 4}, NODE_MD(3d), {1, 3});
  expect_same_bits_on<R>({{17, 9, 9, 9}}, NODE_MD(4d), {1, 3});
  // Room for three planes of 19 by 9 points, fewer than the ten planes of the transform below.
  standin::settings().cache_bytes = 3 * 19 * 9 * sizeof(Complex<R>);
  expect_same_bits_on<R>({{20, 16}, 3, {}, Side{}}, NODE_MD(2d), {1, 4});
  expect_same_bits_on<R>({{19, 9, 10}}, NODE_MD(3d), {1, 5});
  standin::settings().cache_bytes = 0;
  expect_same_bits_on<R>({{20, 16}, 2}, NODE_MD(2d), {1, 5});
  // 19 threads outnumber both the 9 rows and the 10 planes.
  expect_same_bits_on<R>({{35, 9, 10}, 1, {}, Side{}}, NODE_MD(3d), {1, 19});
}

TYPED_TEST(MultiDimensionalNodes, AFailedChildStrandsNoConcurrentMember) {
  standin::settings().cache_bytes = 1000;
  for (Shape shape : {Shape{{17, 16}, 3}, Shape{{17, 9, 9}}, Shape{{17, 9, 9, 9}}}) {
    shape.threads = 2;
    const Problem<TypeParam> problem(shape);
    ASSERT_NE(problem.taker(), nullptr);
    // Forces two members whatever the commit chose. If the one that fails left without reaching
    // its barriers, the other would wait and the test would hang.
    problem->threads_used = 2;
    (*plan_of<SeparablePlan>(*problem).last_columns).compute_forward = [](Descriptor*, auto...) { return 42; };
    EXPECT_EQ(problem.compute(Direction::forward), 42);
  }
}

/// Rows of eight points are transformed several at a time.
TYPED_TEST(MultiDimensionalNodes, SmallSquareHasTheBitsOfTheRowCodelet) {
  using T = Complex<TypeParam>;
  const Problem<TypeParam> problem({{8, 8}});
  ASSERT_EQ(problem.taker(), NODE_MD(small_square));
  for (const Direction direction : {Direction::forward, Direction::backward}) {
    std::vector<T> results;
    ASSERT_EQ(problem.compute(direction, &results), 0);
    // A new Random repeats the values that compute started from, so the results can be compared
    // bit by bit.
    std::vector<T> x = Random().uniform<T>(64);
    const auto& rows = qpo::Codelets<TypeParam, qpo::Kind::interleaved>::qpo_dft_codelet_table;
    const auto& columns = *by_precision<T>(&dft_column_tables_c, &dft_column_tables_z);
    // Index 7 selects eight points. Rows must come before columns, as in the node, because the
    // other order may round differently.
    for (Index j = 0; j < 8; ++j) rows.unscaled(qpo_direction(direction), 7)(&x[8 * j], &x[8 * j]);
    for (Index k = 0; k < 8; ++k) columns.remainder[direction][7](&x[k], 8, &x[k], 8, 1);
    EXPECT_TRUE(same_bits(results, x));
  }
}

TEST(CodeletNode, ServesMultiplesOfEight) {
  // The second output runs backwards: row 7 begins at 170 - 7 * 24 = 2, so no index falls below
  // zero.
  for (const Shape& shape : {Shape{{8, 64}}, Shape{{24, 8}, 1, {{1, 32}, 0, 1}, Side{{1, -24}, 0, 170}},
                             Shape{{16, 136}, 1, {.offset = 3}}}) {
    Problem<float>(shape).expect_served_by(&dft_node_2d_codelet_scmd);
  }
  // These have, in turn, a second transform, a length of 12 and a row stride of 12.
  for (const Shape& shape : {Shape{{8, 16}, 2, {{1, 8}, 130}}, Shape{{8, 12}}, Shape{{8, 16}, 1, {{1, 12}}}}) {
    EXPECT_NE(Problem<float>(shape).taker(), &dft_node_2d_codelet_scmd);
  }
}

TEST(CodeletNode, IgnoresTheOutputOffsetInPlace) {
  const Problem<float> problem({{8, 16}, 1, {.offset = 5}});
  problem->out_offset = 0;
  problem.expect_served_by(&dft_node_2d_codelet_scmd);
}

TEST(CodeletNode, ConcurrentThreadsAgreeAndReportAFailedTransform) {
  expect_same_bits_on<float>({{24, 8}}, &dft_node_2d_codelet_scmd, {1, 5});
  for (const auto axis : {&CodeletPlan::row, &CodeletPlan::column}) {
    const Problem<float> problem({.lengths = {24, 136}, .threads = 2});
    ASSERT_EQ(problem.taker(), &dft_node_2d_codelet_scmd);
    // A negated kind makes the codelet reject its context, first for the rows and then for the
    // columns. It is put back before the problem releases the plan.
    Int& kind = const_cast<Int&>((plan_of<CodeletPlan>(*problem).*axis).context.get()->kind);
    kind = -kind;
    EXPECT_EQ(problem.compute(Direction::forward), 7);
    kind = -kind;
  }
}

}  // namespace
}  // namespace ryn::test
