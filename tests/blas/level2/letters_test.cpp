// The routines on matrices in full storage look at their option letters themselves: on no path, in either mode, do
// they compare one through the core.
#include <algorithm>

#include "ryn/level2.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

template <class T>
constexpr auto gemv = by_type<T>(ryn_blas_avx_xsgemv, ryn_blas_avx_xdgemv, ryn_blas_avx_xcgemv, ryn_blas_avx_xzgemv);
// The complex slots hold the Hermitian products, so one table serves both kinds: the argument list
// is the same for all four.
template <class T>
constexpr auto symmetric_product = by_type<T>(ryn_blas_avx_xssymv, ryn_blas_avx_xdsymv, ryn_blas_avx_chemv,
                                              ryn_blas_avx_zhemv);
// cher and zher take a real alpha where xssyr and xdsyr take one of type T, which is why the test
// keeps real_alpha beside alpha.
template <class T>
constexpr auto rank_1 = by_type<T>(ryn_blas_avx_xssyr, ryn_blas_avx_xdsyr, ryn_blas_avx_cher, ryn_blas_avx_zher);
template <class T>
constexpr auto rank_2 = by_type<T>(ryn_blas_avx_xssyr2, ryn_blas_avx_xdsyr2, ryn_blas_avx_cher2, ryn_blas_avx_zher2);
template <class T>
constexpr auto trmv = by_type<T>(ryn_blas_avx_xstrmv, ryn_blas_avx_xdtrmv, ryn_blas_avx_xctrmv, ryn_blas_avx_xztrmv);
template <class T>
constexpr auto trsv = by_type<T>(ryn_blas_avx_xstrsv, ryn_blas_avx_xdtrsv, ryn_blas_avx_xctrsv, ryn_blas_avx_xztrsv);

template <class T>
class LetterTest : public ::testing::Test {};

TYPED_TEST_SUITE(LetterTest, AllTypes);

TYPED_TEST(LetterTest, FullStorageRoutinesCompareNoLetterThroughTheCore) {
  using T = TypeParam;
  Random random;
  const T alpha = random.uniform<T>();
  const T beta = random.uniform<T>();
  const RealOf<T> real_alpha = random.uniform<RealOf<T>>();
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const Int n : {0, -1, 1, 20, 300}) {
      // A leading dimension must be at least 1 even when n is 0 or -1, so size stops at 1; the
      // operands are then never empty either.
      const Int size = std::max<Int>(n, 1);
      const auto a = random.uniform<T>(size * size);
      for (const Int inc : {1, -1, 2}) {
        // With inc = 2 a vector spans 1 + (n - 1) * 2 elements: 599 of the 600 here for n = 300.
        const auto x = random.uniform<T>(size * 2);
        auto y = random.uniform<T>(size * 2);
        // The rank updates write to this copy, so the products and solves keep reading an
        // unchanged a.
        auto updated = a;
        // Each option is tried in upper case, in lower case and with a letter outside the standard
        // ones.
        for (const char uplo : {'U', 'l', 'X'}) {
          for (const char trans : {'N', 't', 'C', 'Q'}) {
            for (const char diag : {'n', 'U', 'Z'}) {
              SCOPED_TRACE(describe(reproducible, n, inc, uplo, trans, diag));
              // Taking the letters here drops what earlier calls left, so the check below speaks
              // only of these six calls.
              standin::take_letters();
              gemv<T>(&trans, &n, &n, &alpha, a.data(), &size, x.data(), &inc, &beta, y.data(), &inc);
              symmetric_product<T>(&uplo, &n, &alpha, a.data(), &size, x.data(), &inc, &beta, y.data(), &inc);
              if constexpr (is_complex<T>) {
                rank_1<T>(&uplo, &n, &real_alpha, x.data(), &inc, updated.data(), &size);
              } else {
                rank_1<T>(&uplo, &n, &alpha, x.data(), &inc, updated.data(), &size);
              }
              rank_2<T>(&uplo, &n, &alpha, x.data(), &inc, y.data(), &inc, updated.data(), &size);
              trmv<T>(&uplo, &trans, &diag, &n, a.data(), &size, y.data(), &inc);
              trsv<T>(&uplo, &trans, &diag, &n, a.data(), &size, y.data(), &inc);
              EXPECT_EQ(standin::take_letters(), "");
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace ryn::test
