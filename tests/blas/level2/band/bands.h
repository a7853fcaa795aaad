// What the tests of the band products and solves share: the routines by type, bands between guards with poison in
// every unused corner, and the stages of their sums.
#pragma once

#include "blas/level2/models.h"
#include "ryn/level1.h"
#include "ryn/level2_band.h"
#include "support/quotients.h"

namespace ryn::test {

template <class T>
constexpr auto gbmv = by_type<T>(ryn_blas_avx_sgbmv, ryn_blas_avx_dgbmv, ryn_blas_avx_cgbmv, ryn_blas_avx_zgbmv);
template <class T>
constexpr auto sbmv = by_type<T>(ryn_blas_avx_ssbmv, ryn_blas_avx_dsbmv, nullptr, nullptr);
template <class T>
constexpr auto hbmv = by_type<T>(nullptr, nullptr, ryn_blas_avx_chbmv, ryn_blas_avx_zhbmv);
template <class T>
constexpr auto tbmv = by_type<T>(ryn_blas_avx_stbmv, ryn_blas_avx_dtbmv, ryn_blas_avx_ctbmv, ryn_blas_avx_ztbmv);
template <class T>
constexpr auto tbsv = by_type<T>(ryn_blas_avx_stbsv, ryn_blas_avx_dtbsv, ryn_blas_avx_ctbsv, ryn_blas_avx_ztbsv);

inline constexpr bool exact = true;

template <class T>
T element(Random& random, bool integer) {
  return integer ? random.small<T>() : random.uniform<T>();
}

/// The stages of a sum in blocks of 16 spread over `vectors` accumulators, then, if `short_stage`, one vector.
template <class T>
Stages blocks(Index vectors, bool short_stage = false) {
  Stages result = {stage<T>(16, vectors)};
  if (short_stage) result.push_back(stage<T>(lanes<T>));
  return result;
}

/// The accumulator for each group of a block of 16.
template <class T>
constexpr Index by_group = 16 / lanes<T>;

template <class T>
class RealBand : public ::testing::Test {};

/// One triangle of a band between guards, with poison in every unused corner and, for a unit diagonal, on it.
template <class T>
struct Band {
  Band(Random& random, char triangle, Int order, Int off_diagonals, std::size_t offset, bool integer,
       bool unit_diagonal = false)
      : uplo(triangle), n(order), k(off_diagonals), ld(k + 2), a(std::vector<T>(ld * n + 1, poison<T>()), offset) {
    for (Index j = 0; j < n; ++j) {
      for (Index i = first(j); i < end(j); ++i) *at(i, j) = element<T>(random, integer);
      if (!unit_diagonal) *at(j, j) = integer ? T(random.integer(0, 1) == 0 ? -1 : 1) : T{4} + random.uniform<T>();
    }
  }

  bool upper() const { return uplo == 'U'; }
  Index first(Index j) const { return upper() ? std::max<Index>(0, j - k) : j + 1; }
  Index end(Index j) const { return upper() ? j : std::min<Index>(n, j + k + 1); }
  T* at(Index i, Index j) const { return &a[(upper() ? k + i - j : i - j) + j * ld]; }
  bool stored(Index i, Index j) const { return upper() ? i <= j && j - i <= k : i >= j && i - j <= k; }

  /// The element (i, j) of the whole matrix: mirrored if symmetric, zero outside the triangle if not.
  Wide whole(Index i, Index j, bool symmetric, bool unit_diagonal = false) const {
    if (i == j && unit_diagonal) return 1;
    if (stored(i, j)) return wide(*at(i, j));
    return symmetric && stored(j, i) ? wide(*at(j, i)) : 0;
  }

  char uplo;
  Int n;
  Int k;
  Int ld;
  Guarded<T> a;
};

/// (n, k) pairs that reach every schedule: no band, k = 1, k >= n, odd and even ranges, blocks and short stages.
inline const std::vector<std::pair<Int, Int>> band_shapes = {{1, 0},   {7, 0},   {9, 1},   {30, 29}, {20, 40},
                                                             {45, 33}, {70, 21}, {81, 40}, {64, 17}, {20, 17}};

}  // namespace ryn::test
