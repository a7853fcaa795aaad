// The band products and solves: exact results on integers against the dense matrix, with poison in every unused
// corner of the band, and the orders of the sums that decide the last bits.
#include "blas/level2/models.h"
#include "ryn/level2_band.h"

namespace ryn::test {
namespace {

template <class T>
constexpr auto gbmv = by_type<T>(ryn_blas_avx_sgbmv, ryn_blas_avx_dgbmv, nullptr, nullptr);

/// A general band between guards, with poison wherever it must not be read.
template <class T>
struct GeneralBand {
  GeneralBand(Random& random, Int rows, Int columns, Int sub, Int super, std::size_t offset, bool exact)
      : m(rows), n(columns), kl(sub), ku(super), ld(kl + ku + 2), a(std::vector<T>(ld * n + 1, poison<T>()), offset) {
    for (Index j = 0; j < n; ++j) {
      for (Index i = std::max<Index>(0, j - ku); i < std::min<Index>(m, j + kl + 1); ++i) {
        *at(i, j) = exact ? random.small<T>() : random.uniform<T>();
      }
    }
  }

  T* at(Index i, Index j) const { return &a[ku + i - j + j * ld]; }
  bool stored(Index i, Index j) const { return i >= j - ku && i <= j + kl; }
  T element(Index i, Index j) const { return stored(i, j) ? *at(i, j) : T{}; }

  Dense dense(bool transposed) const {
    return Dense::generate(transposed ? n : m, transposed ? m : n,
                           [&](Index i, Index j) { return wide(transposed ? element(j, i) : element(i, j)); });
  }

  Int m;
  Int n;
  Int kl;
  Int ku;
  Int ld;
  Guarded<T> a;
};

template <class T>
class RealBand : public ::testing::Test {};
TYPED_TEST_SUITE(RealBand, RealTypes);

TYPED_TEST(RealBand, GeneralProductIsExactOnIntegers) {
  using T = TypeParam;
  Random random;
  const std::vector<std::array<Int, 4>> shapes = {{1, 1, 0, 0},    {40, 40, 0, 0},   {37, 29, 3, 20}, {29, 70, 18, 2},
                                                  {80, 45, 40, 1}, {50, 50, 33, 33}, {6, 30, 1, 2}};
  for (const auto& [m, n, kl, ku] : shapes) {
    for (const char trans : {'N', 'T', 'C'}) {
      for (const auto& [incx, incy] : {std::pair{1, 1}, {2, -1}, {-3, 2}}) {
        SCOPED_TRACE(describe(m, n, kl, ku, trans, incx, incy));
        const GeneralBand<T> band(random, m, n, kl, ku, 0, true);
        const Dense a = band.dense(trans != 'N');
        const auto x = random.small<T>(a.columns);
        const auto y = random.small<T>(a.rows);
        const T alpha = 2;
        for (const T beta : {T{0}, T{1}, T{-3}}) {
          Guarded<T> ys(spread(beta == 0 ? std::vector<T>(a.rows, poison<T>()) : y, incy));
          const Guarded<T> xs(spread(x, incx));
          gbmv<T>(&trans, &band.m, &band.n, &band.kl, &band.ku, &alpha, band.a.data(), &band.ld, xs.data(), &incx,
                  &beta, ys.data(), &incy);
          EXPECT_TRUE(same_values(ys.values(), spread(exact_product(alpha, a, x, beta, y), incy)));
        }
      }
    }
  }
}

}  // namespace
}  // namespace ryn::test
