// Which option letters the band and packed routines compare through the core, and in which order, on every path: the
// single-complex band solve compares trans with T and diag with N, then uplo with U for a transposed band; the double
// complex one compares diag with N where it solves a lower band without transposition below order 400, before it
// looks at a negative order; the Hermitian band products compare uplo once the matrix is needed. Every other routine
// looks at its letters itself and asks the core nothing.
#include <string>

#include "blas/level2/band/bands.h"
#include "ryn/level2_packed.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

template <class T>
constexpr auto tpsv = by_type<T>(ryn_blas_avx_stpsv, ryn_blas_avx_dtpsv, ryn_blas_avx_ctpsv, ryn_blas_avx_ztpsv);
template <class T>
constexpr auto tpmv = by_type<T>(ryn_blas_avx_stpmv, ryn_blas_avx_dtpmv, ryn_blas_avx_ctpmv, ryn_blas_avx_ztpmv);
// For the complex types the Hermitian product fills this slot. It does compare uplo through the
// core, so the tests below treat real and complex T apart wherever they call symmetric_band.
template <class T>
constexpr auto symmetric_band = by_type<T>(ryn_blas_avx_ssbmv, ryn_blas_avx_dsbmv, ryn_blas_avx_chbmv,
                                           ryn_blas_avx_zhbmv);
template <class T>
constexpr auto packed_product = by_type<T>(ryn_blas_avx_sspmv, ryn_blas_avx_dspmv, ryn_blas_avx_chpmv,
                                           ryn_blas_avx_zhpmv);
// The complex entries take a real alpha, so a caller has to pass RealOf<T> for them and cannot
// hand over one alpha of type T for all four.
template <class T>
constexpr auto packed_rank_1 = by_type<T>(ryn_blas_avx_sspr, ryn_blas_avx_dspr, ryn_blas_avx_chpr, ryn_blas_avx_zhpr);
template <class T>
constexpr auto packed_rank_2 = by_type<T>(ryn_blas_avx_sspr2, ryn_blas_avx_dspr2, ryn_blas_avx_chpr2,
                                          ryn_blas_avx_zhpr2);

// The last letter of each list names no option. solve_letters tests uplo for U and trans for N
// alone, so X counts as lower and Q as transposed there.
constexpr char uplos[] = {'U', 'u', 'l', 'X'};
constexpr char transes[] = {'N', 'n', 'T', 't', 'C', 'Q'};
constexpr char diags[] = {'N', 'n', 'u', 'Z'};
// The neighbours 399 and 400, and 499 and 500, lie on both sides of the two limits in
// solve_letters. An order of 0 expects no comparison for any type, while -1 still expects some for
// the complex ones.
const Int orders[] = {0, -1, 1, 5, 20, 399, 400, 499, 500};
const Int increments[] = {1, -1, 2};

/// Whether `option` is `letter` or its lower case.
bool either_case(char option, char letter) { return option == letter || option == letter - 'A' + 'a'; }

/// What a triangular band solve compares through the core, each comparison as the caller's letter and the core's.
template <class T>
std::string solve_letters(char uplo, char trans, char diag, Int n, Int k) {
  if (n == 0) return "";
  if constexpr (std::is_same_v<T, ComplexF>) {
    // From order 500 on only the transposed solve falls silent; with trans n and n = 500 the first
    // two pairs are still expected.
    if (!either_case(trans, 'N') && n >= 500) return "";
    // The pairs follow each other in one flat string. For uplo l, trans t, diag u, n = 20 and k =
    // 3 the result is tTuNlU; with k = 0 it ends after tTuN.
    std::string asked = {trans, 'T', diag, 'N'};
    // A negative order keeps the pairs for trans and diag but never gets the one for uplo.
    if (n > 0 && k > 0 && !either_case(trans, 'N')) asked += {uplo, 'U'};
    return asked;
  } else if constexpr (std::is_same_v<T, ComplexD>) {
    // A negative order is below 400 as well, so the plain lower solve compares diag even for n =
    // -1.
    if (either_case(uplo, 'U') || !either_case(trans, 'N') || n >= 400) return "";
    return {diag, 'N'};
  }
  return "";
}

template <class T>
class LetterTest : public ::testing::Test {};

TYPED_TEST_SUITE(LetterTest, AllTypes);

TYPED_TEST(LetterTest, TriangularBandRoutinesCompareTheLettersTheirPathsName) {
  using T = TypeParam;
  Random random;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const Int n : orders) {
      for (const Int k : {0, 3}) {
        const Int lda = k + 1;
        const auto a = random.uniform<T>(lda * std::max<Int>(n, 1));
        for (const Int incx : increments) {
          for (const char uplo : uplos) {
            for (const char trans : transes) {
              for (const char diag : diags) {
                SCOPED_TRACE(describe(reproducible, n, k, incx, uplo, trans, diag));
                // With a step of 2 the last element lies at 2 * (n - 1), so 2 * n elements are
                // enough for each step. Both routines overwrite x, which is why it is drawn anew
                // for each case.
                auto x = random.uniform<T>(std::max<Int>(n, 1) * 2);
                // Taking the letters also clears them. This call drops whatever came before, and
                // the take after tbsv in turn leaves tbmv with an empty record.
                standin::take_letters();
                tbsv<T>(&uplo, &trans, &diag, &n, &k, a.data(), &lda, x.data(), &incx);
                EXPECT_EQ(standin::take_letters(), solve_letters<T>(uplo, trans, diag, n, k));
                tbmv<T>(&uplo, &trans, &diag, &n, &k, a.data(), &lda, x.data(), &incx);
                EXPECT_EQ(standin::take_letters(), "");
              }
            }
          }
        }
      }
    }
  }
}

TYPED_TEST(LetterTest, HermitianBandProductComparesUploOnceTheMatrixIsNeeded) {
  using T = TypeParam;
  // The single-complex product asks with the lower-case letter.
  const char asked = std::is_same_v<T, ComplexF> ? 'u' : 'U';
  Random random;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const Int n : {0, -1, 1, 9, 40}) {
      const Int k = 3;
      const Int lda = k + 1;
      const auto a = random.uniform<T>(lda * std::max<Int>(n, 1));
      const auto x = random.uniform<T>(std::max<Int>(n, 1) * 2);
      for (const Int inc : increments) {
        for (const char uplo : uplos) {
          // Both values of beta are paired with a zero and a nonzero alpha, which shows that beta
          // has no say in whether uplo is compared.
          for (const auto& [alpha, beta] :
               {std::pair{one<T>, one<T>}, std::pair{T{}, one<T>}, std::pair{T{}, T{}}, std::pair{one<T>, T{}}}) {
            SCOPED_TRACE(describe(reproducible, n, inc, uplo, is_zero(alpha), is_one(beta)));
            auto y = random.uniform<T>(std::max<Int>(n, 1) * 2);
            standin::take_letters();
            symmetric_band<T>(&uplo, &n, &k, &alpha, a.data(), &lda, x.data(), &inc, &beta, y.data(), &inc);
            // An order of -1 counts as needing the matrix: the comparison comes before the sign of
            // n matters. Real T never expects a letter, since its slot holds the symmetric
            // product.
            const bool needed = is_complex<T> && n != 0 && !is_zero(alpha);
            EXPECT_EQ(standin::take_letters(), (needed ? std::string{uplo, asked} : ""));
          }
        }
      }
    }
  }
}

TYPED_TEST(LetterTest, OtherBandAndPackedRoutinesLookAtTheirLettersThemselves) {
  using T = TypeParam;
  Random random;
  const T alpha = random.uniform<T>();
  const T beta = random.uniform<T>();
  const RealOf<T> real_alpha = random.uniform<RealOf<T>>();
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const Int n : {0, -1, 1, 20, 500}) {
      const Int size = std::max<Int>(n, 1);
      const Int kl = 2;
      const Int ku = 3;
      // The general band needs kl + ku + 1 = 6 rows for each column. The symmetric band below uses
      // the same storage with kl = 2 and needs only 3 of them.
      const Int lda = kl + ku + 1;
      const auto a = random.uniform<T>(lda * size);
      const auto ap = random.uniform<T>(size * (size + 1) / 2);
      for (const Int inc : increments) {
        const auto x = random.uniform<T>(size * 2);
        auto y = random.uniform<T>(size * 2);
        // The rank updates write into this copy, so ap stays the same matrix for the solve and the
        // products. What piles up in y and in the copy does not matter, because only letters are
        // checked.
        auto updated = ap;
        for (const char uplo : uplos) {
          for (const char trans : transes) {
            for (const char diag : diags) {
              SCOPED_TRACE(describe(reproducible, n, inc, uplo, trans, diag));
              standin::take_letters();
              tpsv<T>(&uplo, &trans, &diag, &n, ap.data(), y.data(), &inc);
              tpmv<T>(&uplo, &trans, &diag, &n, ap.data(), y.data(), &inc);
              gbmv<T>(&trans, &n, &n, &kl, &ku, &alpha, a.data(), &lda, x.data(), &inc, &beta, y.data(), &inc);
              if constexpr (!is_complex<T>) {
                symmetric_band<T>(&uplo, &n, &kl, &alpha, a.data(), &lda, x.data(), &inc, &beta, y.data(), &inc);
              }
              packed_product<T>(&uplo, &n, &alpha, ap.data(), x.data(), &inc, &beta, y.data(), &inc);
              if constexpr (is_complex<T>) {
                packed_rank_1<T>(&uplo, &n, &real_alpha, x.data(), &inc, updated.data());
              } else {
                packed_rank_1<T>(&uplo, &n, &alpha, x.data(), &inc, updated.data());
              }
              packed_rank_2<T>(&uplo, &n, &alpha, x.data(), &inc, y.data(), &inc, updated.data());
              // One check covers all the calls since the letters were last taken, so a failure
              // tells the options but not which routine asked.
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
