/*
 * Pins the exact grouping of additions in the lane-wise summing helpers. Expected values are
 * bracketed by hand and compared with EXPECT_EQ on random doubles, because another grouping can
 * round differently.
 */
#include "common/lane_sum.h"

#include "support/testing.h"

namespace ryn::test {
namespace {

TEST(LaneSum, FollowsItsTreePeelAndStart) {
  Random random;
  for (int trial = 0; trial < 20; ++trial) {
    const auto p = random.uniform<double>(11);
    const auto terms = [&](Index i, auto width) { return load(&p[i], width); };
    // Four registers of two lanes are added as neighbours first, so lane 0 gives (p0 + p2) + (p4 +
    // p6); the two lanes meet last.
    EXPECT_EQ((lane_sum<Tree<2, 4, 1>>(8, terms)), ((p[0] + p[2]) + (p[4] + p[6])) + ((p[1] + p[3]) + (p[5] + p[7])));
    // The start p[10] goes in ahead of p[0], and the odd seventh term is added after the fold.
    EXPECT_EQ((lane_sum<Tree<1, 2>>(7, terms, p[10], 2)), (p[10] + p[0] + p[1] + p[2] + p[3]) + (p[4] + p[5]) + p[6]);
    EXPECT_EQ((lane_sum<InBlocksOf<4, Tree<1>>>(6, terms)), (p[0] + p[2]) + (p[1] + p[3]) + p[4] + p[5]);
    // Four lanes holding p0 to p3 halve to p0 + p2 and p1 + p3; these take p4 and p5 before they
    // meet, and p6 follows alone.
    EXPECT_EQ(halving_sum<4>(7, terms), (p[0] + p[2] + p[4]) + (p[1] + p[3] + p[5]) + p[6]);
    EXPECT_EQ(fold_halves(Vec<double>::load(p.data())), (p[0] + p[2]) + (p[1] + p[3]));
  }
}

TEST(LaneSum, FoldsRegistersIntoTheFirstPlacesOfATree) {
  Random random;
  for (int trial = 0; trial < 20; ++trial) {
    const auto p = random.uniform<double>(4);
    EXPECT_EQ(fold_registers(std::array{p[0], p[1], p[2], p[3]}, Tree<2, 1>{}), (p[0] + p[2]) + (p[1] + p[3]));
    EXPECT_EQ(fold_first_places(std::array{p[0], p[1], p[2], p[3]}, Tree<1, 2>{}), (p[0] + p[1]) + (p[2] + p[3]));
    EXPECT_EQ(fold_first_places(std::array{p[0], p[1], p[2]}, Tree<1, 2>{}), (p[0] + p[1]) + p[2]);
    EXPECT_EQ(fold_first_places(std::array{p[0], p[1], p[2]}, Tree<2, 1>{}), (p[0] + p[2]) + p[1]);
    EXPECT_EQ(fold_first_places(std::array{p[0], p[1]}, Tree<1, 2>{}), p[0] + p[1]);
  }
}

/// Whether fold_registers takes Count registers for the tree.
template <std::size_t Count, class FoldingTree>
constexpr bool folds_registers = requires(std::array<double, Count> s) {
  fold_registers(s, FoldingTree{});
};

// Only fold_first_places leaves places empty, so a fold whose count of registers has gone wrong does not build.
static_assert(folds_registers<4, Tree<2, 1>> && !folds_registers<3, Tree<2, 1>> && !folds_registers<8, Tree<2, 1>>);

}  // namespace
}  // namespace ryn::test
