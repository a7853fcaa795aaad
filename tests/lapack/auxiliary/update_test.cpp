// The scaled trapezoid updates and the packed complex symmetric rank-1 update against their plain loops, bit for bit.
#include <cmath>
#include <limits>

#include "ryn/lapack_auxiliary.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

// The choice by element type lets one typed test cover the real and complex routines in both
// precisions.
template <class T>
constexpr auto lacpy2 = by_type<T>(ryn_lapack_ps_avx_slacpy2, ryn_lapack_ps_avx_dlacpy2, ryn_lapack_ps_avx_clacpy2,
                                   ryn_lapack_ps_avx_zlacpy2);
template <class T>
constexpr auto lacpy3 = by_type<T>(ryn_lapack_ps_avx_slacpy3, ryn_lapack_ps_avx_dlacpy3, ryn_lapack_ps_avx_clacpy3,
                                   ryn_lapack_ps_avx_zlacpy3);

/// The rows of column j that the trapezoid selects.
std::pair<Index, Index> selected(char uplo, Index m, Index j) {
  // Setting bit 0x20 turns an ASCII capital into its small letter. For a 3 by 5 matrix the upper
  // choice takes 1, 2, 3, 3 and 3 rows, and the lower one takes none from column 3 on, where the
  // range is empty.
  return (uplo | 0x20) == 'u' ? std::pair<Index, Index>{0, std::min(j + 1, m)} : std::pair<Index, Index>{j, m};
}

template <class T>
class Trapezoids : public ::testing::Test {};
TYPED_TEST_SUITE(Trapezoids, AllTypes);

TYPED_TEST(Trapezoids, UpdateOnlyTheSelectedElements) {
  using T = TypeParam;
  Random random;
  const T alpha = random.uniform<T>();
  const T beta = random.uniform<T>();
  // Wide and tall shapes cut the triangle off at the last row or the last column, and those with a
  // zero size must leave B as it was.
  const std::vector<std::pair<Int, Int>> shapes = {{3, 5}, {5, 3}, {1, 1}, {4, 4}, {17, 17}, {18, 2}, {0, 3}, {3, 0}};
  for (const char uplo : {'U', 'u', 'L', 'l'}) {
    for (const auto& [m, n] : shapes) {
      SCOPED_TRACE(describe(uplo, "m", m, "n", n));
      const Int lda = m + 1;
      const Int ldb = m + 3;
      // The extra element keeps the arrays from being empty when n is 0.
      const std::vector<T> a = random.uniform<T>(lda * std::max(n, 0) + 1);
      std::vector<T> full = random.uniform<T>(ldb * std::max(n, 0) + 1);
      std::vector<T> packed;
      // The NaN must stay NaN after the update, whatever beta is, so a routine that overwrote B
      // without reading it would be caught.
      if (!full.empty()) full[0] = from_real<T>(std::numeric_limits<RealOf<T>>::quiet_NaN());  // survives beta
      std::vector<T> expected_full = full;
      for (Index j = 0; j < n; ++j) {
        for (auto [i, end] = selected(uplo, m, j); i < end; ++i) {
          // The packed copy takes the value from full, not from expected_full, so it holds B
          // before the update.
          packed.push_back(full[i + j * ldb]);
          T& b = expected_full[i + j * ldb];
          b = beta * b + alpha * a[i + j * lda];
        }
      }
      std::vector<T> expected_packed;
      // The packed array has no gaps: p simply runs on from one column to the next, while the full
      // array restarts at j * ldb.
      for (Index j = 0, p = 0; j < n; ++j) {
        for (auto [i, end] = selected(uplo, m, j); i < end; ++i, ++p) {
          expected_packed.push_back(beta * packed[p] + alpha * a[i + j * lda]);
        }
      }
      const Guarded<T> b(full);
      const Guarded<T> bp(packed);
      lacpy2<T>(&uplo, &m, &n, Guarded<T>(a).data(), &lda, &alpha, b.data(), &ldb, &beta);
      lacpy3<T>(&uplo, &m, &n, Guarded<T>(a).data(), &lda, &alpha, bp.data(), &beta);
      // The whole array is compared, so a write outside the trapezoid or into the padding rows
      // fails as well.
      EXPECT_TRUE(same_bits(b, expected_full));
      EXPECT_TRUE(same_bits(bp, expected_packed));
    }
  }
}

TYPED_TEST(Trapezoids, OtherLettersDoNothing) {
  using T = TypeParam;
  const Int m = 3;
  const Int n = 3;
  const T scalar = one<T>;
  for (const char uplo : {'F', 'A', 'N', ' '}) {
    // The array has no elements, so any access for one of these letters would be out of bounds.
    const Guarded<T> nothing(0);
    lacpy2<T>(&uplo, &m, &n, nothing.data(), &m, &scalar, nothing.data(), &m, &scalar);
    lacpy3<T>(&uplo, &m, &n, nothing.data(), &m, &scalar, nothing.data(), &scalar);
  }
}

TEST(Packed, RankOneUpdateMatchesThePlainLoop) {
  Random random;
  const ComplexF alpha = random.uniform<ComplexF>();
  // The letter x stands for any other letter: the expected loop treats whatever is not U or u as
  // lower.
  for (const char uplo : {'U', 'u', 'L', 'x'}) {
    for (const Int incx : {1, 2, -1, -2, 0}) {
      for (const Int n : {1, 2, 3, 8, 9, 10, 17, 18}) {
        SCOPED_TRACE(describe(uplo, "incx", incx, "n", n));
        std::vector<ComplexF> values = random.uniform<ComplexF>(n);
        // A zero element, with a negative zero in it, makes the loop skip a whole column, which
        // keeps the bits of that column unchanged.
        if (n > 2) values[2] = {0.0F, -0.0F};
        const std::vector<ComplexF> x = spread(values, incx == 0 ? 1 : incx);
        std::vector<ComplexF> expected = random.uniform<ComplexF>(n * (n + 1) / 2);
        const Guarded<ComplexF> ap(expected);
        ryn_lapack_ps_avx_cspr(&uplo, &n, &alpha, Guarded<ComplexF>(x).data(), &incx, ap.data());
        // For incx = 0 each index reads the same stored value, so the expected result uses
        // values[0] throughout.
        const auto element = [&](Index i) { return incx == 0 ? values[0] : values[i]; };
        const bool upper = (uplo | 0x20) == 'u';
        // kk is the packed start of column j. For n = 3 the columns start at 0, 1 and 3 in the
        // upper form and at 0, 3 and 5 in the lower one. The step uses j before it is raised, so
        // the order of the two updates matters.
        for (Index j = 0, kk = 0; j < n; kk += upper ? j + 1 : n - j, ++j) {
          if (is_zero(element(j))) continue;
          // Neither factor is conjugated, as the matrix is symmetric and not Hermitian.
          const ComplexF t = alpha * element(j);
          for (Index i = upper ? 0 : j; i < (upper ? j + 1 : n); ++i) {
            ComplexF& target = expected[kk + (upper ? i : i - j)];
            target = target + element(i) * t;
          }
        }
        EXPECT_TRUE(same_bits(ap, expected));
      }
    }
  }
}

TEST(Packed, RankOneUpdateWritesNothingForNoOrderOrZeroAlpha) {
  const ComplexF one_value = {1, 0};
  // The last case has a valid order, but its alpha is zero with a negative zero part, which must
  // still count as zero.
  for (const auto& [n, alpha] : {std::pair<Int, ComplexF>{0, one_value}, {-3, one_value}, {4, {0.0F, -0.0F}}}) {
    const Guarded<ComplexF> ap(0);
    const Int incx = 1;
    ryn_lapack_ps_avx_cspr("U", &n, &alpha, &one_value, &incx, ap.data());
  }
}

}  // namespace
}  // namespace ryn::test
