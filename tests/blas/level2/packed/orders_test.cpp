// The order of the double-complex packed solve of a lower triangle without transposition, with unit steps: blocks of
// four columns from the top, each row of a block subtracting the solved rows of the block in the order of their
// columns, then the rows below subtracting the block column by column, and the columns left over one at a time.
#include "ryn/level2_packed.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

using T = ComplexD;

T times(T a, T b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
T minus(T a, T b) { return {a.re - b.re, a.im - b.im}; }

/// s / d in the 80-bit format, each part rounded once.
T over(T s, T d) {
  using W = long double;
  const W den = W{d.re} * d.re + W{d.im} * d.im;
  return {static_cast<double>((W{s.re} * d.re + W{s.im} * d.im) / den),
          static_cast<double>((W{s.im} * d.re - W{s.re} * d.im) / den)};
}

std::vector<T> lower_solve(Index n, const std::vector<T>& ap, std::vector<T> x, bool unit) {
  const auto a = [&](Index i, Index j) { return ap[(i - j) + j * (2 * n - j + 1) / 2]; };
  const auto solved = [&](Index j, T s) { return unit ? s : over(s, a(j, j)); };
  Index c = 0;
  for (; c + 4 <= n; c += 4) {
    for (Index r = c; r < c + 4; ++r) {
      T s = x[r];
      for (Index k = c; k < r; ++k) s = minus(s, times(a(r, k), x[k]));
      x[r] = solved(r, s);
    }
    for (Index i = c + 4; i < n; ++i) {
      for (Index k = c; k < c + 4; ++k) x[i] = minus(x[i], times(a(i, k), x[k]));
    }
  }
  for (Index j = c; j < n; ++j) {
    x[j] = solved(j, x[j]);
    for (Index i = j + 1; i < n; ++i) x[i] = minus(x[i], times(a(i, j), x[j]));
  }
  return x;
}

TEST(PackedSolveOrder, DoubleComplexLowerSolveSubtractsABlockInColumnOrder) {
  Random random;
  for (const Index n : {4, 5, 7, 8, 13, 26, 61}) {
    for (const char uplo : {'L', 'x'}) {
      for (const char diag : {'N', 'U'}) {
        for (const char trans : {'N', 'n'}) {
          SCOPED_TRACE(describe(n, uplo, trans, diag));
          auto ap = random.uniform<T>(n * (n + 1) / 2);
          for (Index j = 0; j < n; ++j) ap[j + j * (2 * n - j - 1) / 2].re += 3;
          const auto b = random.uniform<T>(n);
          const Guarded<T> x(b, 16);
          const Int order = static_cast<Int>(n);
          const Int incx = 1;
          ryn_blas_avx_ztpsv(&uplo, &trans, &diag, &order, ap.data(), x.data(), &incx);
          EXPECT_TRUE(same_bits(x, lower_solve(n, ap, b, diag == 'U')));
        }
      }
    }
  }
}

}  // namespace
}  // namespace ryn::test
