/*
 * Checks the compact triangular solver in two ways. The general test multiplies the solution back
 * by the triangle and allows a small rounding error. The others fix the arithmetic itself: they
 * write out the expected formula, in its exact order of operations, and compare the results
 * without tolerance. The solver overwrites its right-hand side, so each test keeps a copy or
 * computes its expectations before the call.
 */
#include "support/compact.h"

namespace ryn::test {
namespace {

template <class T>
constexpr auto trsm = by_type<T>(ryn_blas_avx_xstrsm_compact, ryn_blas_avx_xdtrsm_compact, ryn_blas_avx_xctrsm_compact,
                                 ryn_blas_avx_xztrsm_compact);

template <class T>
class CompactTrsm : public ::testing::Test {};
TYPED_TEST_SUITE(CompactTrsm, AllTypes);

TYPED_TEST(CompactTrsm, SolvesEveryCaseReadingOnlyItsTriangle) {
  using T = TypeParam;
  constexpr Int m = 3, n = 7;
  Random random;
  for (Int options = 0; options < 48; ++options) {
    // The digits of options select the case. For example, 37 gives layout 102, side 141, uplo 122,
    // diag 131 and op 113.
    const Int layout = 101 + options % 2, side = 141 + options / 2 % 2, uplo = 121 + options / 4 % 2;
    const Int diag = 131 + options / 8 % 2, op = 111 + options / 16, format = random.integer(180, 183);
    SCOPED_TRACE(describe(layout, side, uplo, diag, op, format));
    const Int order = side == code::left ? m : n;
    // The diagonal counts as stored only when it is not an implied unit one.
    const auto stored = [&](Int i, Int j) {
      return i == j ? diag == code::non_unit : (i > j) == (uplo == code::lower);
    };
    const CompactBatch<T> a(layout, format, order, order, 2), b(layout, format, m, n, 2), x(layout, format, m, n, 2);
    // Elements the solver must not read are poisoned, so using one would spoil the solution. The
    // diagonal is raised by 3, since a pivot near zero would magnify rounding errors.
    a.fill([&](Int, Int i, Int j) {
      return stored(i, j) ? random.uniform<T>() + from_real<T>(i == j ? 3 : 0) : poison<T>();
    });
    b.fill([&](Int, Int, Int) { return random.uniform<T>(); });
    x.fill([&](Int p, Int i, Int j) { return b.at(p, i, j); });
    const T alpha = random.uniform<T>();

    trsm<T>(layout, side, uplo, op, diag, m, n, alpha, a.data(), a.ld, x.data(), x.ld, format, x.count);
    EXPECT_TRUE(x.gaps_untouched());
    for (const Int p : {0, x.count - 1}) {
      // Poisoned places are replaced by what they stand for: 1 on a unit diagonal, 0 in the other
      // triangle.
      const Dense t = Dense::generate(order, order, [&](Int i, Int j) {
                        return stored(i, j) ? wide(a.at(p, i, j)) : Wide(i == j);
                      }).op(op_letter(op));
      // A right solution satisfies op(A) * X = alpha * B, or X * op(A) = alpha * B, so no second
      // solver is needed.
      const Dense product = side == code::left ? t * x.matrix(p) : x.matrix(p) * t;
      EXPECT_TRUE(close(product.values, (wide(alpha) * b.matrix(p)).values, 32 * epsilon<T>));
    }
  }
}

TYPED_TEST(CompactTrsm, AZeroAlphaClearsAndAnUnknownOptionOnlyScales) {
  using T = TypeParam;
  const CompactBatch<T> b(102, 182, 2, 2, 1);
  // A negative zero counts as zero, and the result must be a positive zero in every bit. The null
  // matrix shows that A is not read.
  trsm<T>(102, 141, 121, 111, 131, 2, 2, -T{}, nullptr, 2, b.data(), b.ld, 182, b.count);
  EXPECT_TRUE(same_bits(std::vector{b.at(1, 1, 1)}, std::vector{T{}}));
  b.fill([](Int, Int, Int) { return one<T>; });
  // Neither 114 as op nor 133 as diag is known, so only alpha takes effect: 1 * 2 * 3 = 6. A is
  // null here too.
  trsm<T>(102, 141, 121, 114, 131, 2, 2, from_real<T>(2), nullptr, 2, b.data(), b.ld, 182, b.count);
  trsm<T>(102, 141, 121, 111, 133, 2, 2, from_real<T>(3), nullptr, 2, b.data(), b.ld, 182, b.count);
  EXPECT_EQ(b.at(1, 1, 0), from_real<T>(6));
}

// With format 0 each 3 by 3 matrix lies in one piece by columns, so l[1] and l[2] are the elements
// below the first diagonal one. Both solves end with unknown 0. The left side subtracts the term
// of unknown 2 first and then divides; the right side subtracts that of unknown 1 first and
// multiplies by the reciprocal. The exact comparison tells these roundings apart.
TEST(CompactTrsmOrder, TheLeftSideDividesAndTheRightSideGathersUpwards) {
  const auto a = Random(1).uniform<double>(9 * 20);
  const auto b = Random(2).uniform<double>(3 * 20);
  auto left = b;
  auto right = b;
  trsm<double>(102, code::left, code::lower, code::transpose, 131, 3, 1, 1, a.data(), 3, left.data(), 3, 0, 20);
  trsm<double>(102, code::right, code::lower, code::no_transpose, 131, 1, 3, 1, a.data(), 3, right.data(), 1, 0, 20);
  for (int p = 0; p < 20; ++p) {
    const double *l = &a[9 * p], *x = &left[3 * p], *y = &right[3 * p];
    EXPECT_EQ(x[0], (b[3 * p] - l[2] * x[2] - l[1] * x[1]) / l[0]);
    EXPECT_EQ(y[0], (b[3 * p] - l[1] * y[1] - l[2] * y[2]) * (1 / l[0]));
  }
}

TEST(CompactTrsmOrder, WideSingleFormatsUseTheEstimateWhichIsNanAtZero) {
  for (const Int format : {181, 182, 183}) {
    const CompactBatch<float> a(102, format, 1, 1, 1), b(102, format, 1, 1, 1);
    a.fill([](Int, Int, Int) { return 0.0F; });
    b.fill([](Int, Int, Int) { return 1.0F; });
    trsm<float>(102, 141, 121, 111, 131, 1, 1, 1, a.data(), a.ld, b.data(), b.ld, format, b.count);
    // A true division gives 1 / 0 = infinity, which is not NaN. NaN arises when an infinite
    // estimate is multiplied by the zero again.
    EXPECT_EQ(std::isnan(b.at(0, 0, 0)), format != 181);
  }
}

template <class T>
class CompactComplexTrsm : public ::testing::Test {};
TYPED_TEST_SUITE(CompactComplexTrsm, ComplexTypes);

/// a * x, or conj(a) * x, part by part.
template <class T>
T product(T a, T x, bool conjugated) {
  // For a = 1 + 2i and x = 3 + 4i this gives 11 - 2i, and the plain product below gives -5 + 10i.
  if (conjugated) return {a.re * x.re + a.im * x.im, a.re * x.im - a.im * x.re};
  return {a.re * x.re - a.im * x.im, a.im * x.re + a.re * x.im};
}

// In format 181 every lane divides by the squared modulus, so the formulas give every bit.
TYPED_TEST(CompactComplexTrsm, TheLeftSideDividesAndTheRightSideMultipliesByAReciprocal) {
  using T = TypeParam;
  Random random;
  for (const Int op : {code::no_transpose, code::transpose, code::conj_transpose}) {
    for (const Int side : {code::left, code::right}) {
      SCOPED_TRACE(describe(op, side));
      const bool conjugated = op == code::conj_transpose;
      const CompactBatch<T> a(102, 181, 1, 1, 1), b(102, 181, 1, 1, 1);
      a.fill([&](Int, Int, Int) { return random.uniform<T>(); });
      b.fill([&](Int, Int, Int) { return random.uniform<T>(); });
      std::vector<T> expected;
      for (Int p = 0; p < b.count; ++p) {
        const T d = a.at(p, 0, 0), x = b.at(p, 0, 0);
        const auto s = d.re * d.re + d.im * d.im;
        if (side == code::left) {
          // Dividing by d means multiplying by its conjugate and then dividing by s. When op
          // already conjugates d, the two conjugations cancel, hence the negated flag.
          const T n = product(d, x, !conjugated);
          expected.push_back({n.re / s, n.im / s});
        } else {
          // Here the reciprocal is rounded before it meets x. For d = 3 + 4i, s is 25 and the
          // reciprocal is 0.12 - 0.16i.
          expected.push_back(product(T{d.re / s, (conjugated ? d.im : -d.im) / s}, x, false));
        }
      }
      trsm<T>(102, side, code::lower, op, code::non_unit, 1, 1, one<T>, a.data(), a.ld, b.data(), b.ld, 181, b.count);
      for (Int p = 0; p < b.count; ++p) EXPECT_TRUE(same_bits(std::vector{b.at(p, 0, 0)}, std::vector{expected[p]}));
    }
  }
}

TYPED_TEST(CompactComplexTrsm, AnUpdateSubtractsTheProductWithTheConjugateForC) {
  using T = TypeParam;
  Random random;
  for (const Int op : {code::no_transpose, code::transpose, code::conj_transpose}) {
    for (const Int side : {code::left, code::right}) {
      SCOPED_TRACE(describe(op, side));
      const bool left = side == code::left;
      // The unknown that is solved second, and the one it depends on.
      const Int later = (op == code::no_transpose) == left ? 1 : 0;
      const CompactBatch<T> a(102, 182, 2, 2, 1), b(102, 182, left ? 2 : 1, left ? 1 : 2, 1);
      // Only the element below the diagonal may be read, as the diagonal is an implied unit one.
      a.fill([&](Int, Int i, Int j) { return i > j ? random.uniform<T>() : poison<T>(); });
      b.fill([&](Int, Int, Int) { return random.uniform<T>(); });
      const auto unknown = [&](Int p, Int k) { return left ? b.at(p, k, 0) : b.at(p, 0, k); };
      std::vector<T> expected;
      for (Int p = 0; p < b.count; ++p) {
        const T y = unknown(p, later);
        // With a unit diagonal and an alpha of one, the unknown solved first equals its right-hand
        // side, so b can be used before the call.
        const T t = product(a.at(p, 1, 0), unknown(p, 1 - later), op == code::conj_transpose);
        expected.push_back({y.re - t.re, y.im - t.im});
      }
      const Int m = b.rows, n = b.columns;
      trsm<T>(102, side, code::lower, op, code::unit, m, n, one<T>, a.data(), a.ld, b.data(), b.ld, 182, b.count);
      for (Int p = 0; p < b.count; ++p)
        EXPECT_TRUE(same_bits(std::vector{unknown(p, later)}, std::vector{expected[p]}));
    }
  }
}

}  // namespace
}  // namespace ryn::test
