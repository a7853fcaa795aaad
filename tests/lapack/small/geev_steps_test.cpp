// The steps of the eigenvalue driver, on data that its scaling and balancing seldom let through.
#include "lapack/small/geev/steps.h"
#include "problem.h"

namespace ryn::test {
namespace {

using namespace lapack::small;

// Calls the rotation, the 2 by 2 standard form, the QR iteration and the small shifted solve
// directly, and checks each by its defining equation or by known values. Rotations are tried where
// f and g squared would overflow or underflow, and where signs matter: (-1, 1) gives c * f + s * g
// = -sqrt(2), but (-3, 4) gives 5.
TEST(GeevSteps, RotationsOverTheWholeRange) {
  const double half = std::sqrt(0.5);
  const std::array<double, 4> cases[] = {{-3, 0, 1, 0},
                                         {0, -3, 0, 1},
                                         {-1, 1, half, -half},
                                         {-3, 4, -0.6, 0.8},
                                         {1e200, 1e200, half, half},
                                         {3e-300, 4e-300, 0.6, 0.8}};
  for (const auto& [f, g, c, s] : cases) {
    const auto rotation = dgeev_small_lartg(f, g);
    EXPECT_TRUE(close(std::vector{rotation.c, rotation.s}, std::vector{c, s}, 2 * epsilon<double>));
  }
  EXPECT_TRUE(std::isnan(dgeev_small_lartg(INFINITY, 1).c));
}

TEST(GeevSteps, StandardFormsAreSimilarToTheirBlocks) {
  const TwoByTwo blocks[] = {{1, 2, 0, 3},  {1, 0, 2, 3},  {1, 2, -3, 1},        {1, 2, 3, 4},
                             {1, 2, -3, 4}, {1, 1, -1, 3}, {0, 1e-17, 4e-17, 0}, {0, -1e-17, -4e-17, 0}};
  // The loop takes a copy because standardise overwrites the block with its standard form; the
  // original is saved first for the comparison.
  for (TwoByTwo block : blocks) {
    const Dense original = by_rows({{block.a, block.b}, {block.c, block.d}});
    const auto [c, s] = standardise(block);
    const Dense q = by_rows({{c, -s}, {s, c}});
    EXPECT_TRUE(nearly<double>(q * by_rows({{block.a, block.b}, {block.c, block.d}}) * q.op('T'), original));
    // Either the block is upper triangular, with real eigenvalues, or it holds a conjugate pair a
    // ± i sqrt(-b * c), which needs an equal diagonal and off-diagonal elements of opposite sign.
    EXPECT_TRUE(block.c == 0 || (block.a == block.d && block.b * block.c < 0));
  }
}

TEST(GeevSteps, BulgesWhoseSquaresUnderflowDoNotRuinTheSchurForm) {
  // A product of two such elements is 1e-400, which is zero in double.
  const Dense matrix = Wide(1e-200) * by_rows({{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}});
  const Argument<double> h(matrix);
  const Argument<double> z(Dense::identity(4));
  double wr[4];
  double wi[4];
  EXPECT_EQ(dgeev_small_hseqr(4, {0, 4}, {h.data(), h.ld}, wr, wi, Matrix(z.data(), z.ld)), 0);
  EXPECT_TRUE(nearly<double>(z.dense() * h.dense() * z.dense().op('T'), matrix));
}

TEST(GeevSteps, AnIterationThatFailsNamesItsRow) {
  // The zero at (3, 2) splits off the last row, so its eigenvalue 5 is found. The NaNs keep the
  // leading three rows from converging, hence the result 3. The nines below the subdiagonal must
  // be cleared even so.
  const Argument<double> h(by_rows({{1, 2, 3, 4}, {NAN, 2, 3, 4}, {9, NAN, 3, 4}, {9, 9, 0, 5}}));
  double wr[4];
  double wi[4];
  EXPECT_EQ(dgeev_small_hseqr(4, {0, 4}, {h.data(), h.ld}, wr, wi, std::nullopt), 3);
  EXPECT_EQ(wr[3], 5);
  EXPECT_EQ(h(2, 0), 0);
}

TEST(GeevSteps, ShiftedSystemsAreSolvedWithoutOverflow) {
  Random random;
  for (int variant = 0; variant < 160; ++variant) {
    // The low four bits of variant choose the case, and each combination gets ten random systems.
    // Variant 13 is 1101 in binary: order 2, real, transposed, tiny.
    const Index order = 1 + variant % 2;
    const bool complex = (variant & 2) != 0;
    const bool transposed = (variant & 4) != 0;
    const double size = (variant & 8) != 0 ? 1e-300 : 1;
    const auto number = [&](double factor) {
      return factor * ComplexD{random.uniform<double>(), complex ? random.uniform<double>() : 0};
    };
    const Argument<double> a(Wide(2 * size) * random_matrix<double>(order, order, variant));
    const ShiftedSystem system{
        order, {a.data(), a.ld}, transposed, complex, number(size), 0, {number(1e20), number(1e20)}};
    const ShiftedSolution solution = dgeev_small_laln2(system);
    const Dense shifted = a.dense().op(transposed ? 'T' : 'N') + -wide(system.shift) * Dense::identity(order);
    const Dense x = Dense::of(order, 1, solution.x.data(), 2);
    const Dense residual = shifted * x + Wide(-solution.scale) * Dense::of(order, 1, system.b.data(), 2);
    // With a tiny matrix the solution would be near 1e20 / 1e-300 = 1e320, beyond double, so the
    // right side must be scaled down; otherwise the scale stays 1.
    EXPECT_EQ(solution.scale < 1, size < 1);
    EXPECT_GT(solution.scale, 0);
    for (const Wide& r : residual.values)
      EXPECT_LE(std::abs(r), 32 * epsilon<double> * size * solution.bound) << variant;
  }
}

}  // namespace
}  // namespace ryn::test
