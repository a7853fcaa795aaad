// Norms of a general m x n matrix: the largest magnitude, the one norm, the infinity norm and the Frobenius norm. The
// column sums of the one norm and the rounding points of the complex moduli are part of the results; the maximum is
// exact, and only needs to let a NaN through.
#include <algorithm>
#include <array>

#include "frame/core/level1.h"
#include "lapack/auxiliary/magnitude.h"
#include "lapack/auxiliary/norm_option.h"
#include "ryn/lapack_auxiliary.h"

namespace ryn::lapack::auxiliary {
namespace {

/// The largest value that `value` or a NaN has been replaced by: a NaN, once taken, stays.
template <class R>
void take_larger(R& value, R candidate) {
  if (candidate > value || std::isnan(candidate)) value = candidate;
}

/// The largest magnitude, or NaN when a magnitude is NaN: the sum of all magnitudes tells, as none is negative. Both
/// are exact in any order, so blocks of 32 entries spread them over several registers.
template <class T>
RYN_FLATTEN RealOf<T> largest_magnitude(Index m, Index n, ConstMatrix<T> a) {
  using R = RealOf<T>;
  using V = Vec<R>;
  constexpr int block = 32;
  constexpr int vectors = block / V::lanes;
  V largest[4] = {};
  V sum[2] = {};
  R tail_largest = 0;
  R tail_sum = 0;
  for (Index j = 0; j < n; ++j) {
    const T* column = a.column(j);
    Index i = 0;
    for (; i + block <= m; i += block) {
      unrolled<vectors>([&](auto q) {
        const V terms = magnitudes(column + i + q * V::lanes, Width<V::lanes>{});
        largest[q % 4] = max(terms, largest[q % 4]);
        sum[q % 2] += terms;
      });
    }
    for (; i + V::lanes <= m; i += V::lanes) {
      const V terms = magnitudes(column + i, Width<V::lanes>{});
      largest[0] = max(terms, largest[0]);
      sum[0] += terms;
    }
    for (; i < m; ++i) {
      const R term = magnitude(column[i]);
      tail_largest = std::max(tail_largest, term);
      tail_sum += term;
    }
  }
  const V all_largest = max(max(largest[0], largest[1]), max(largest[2], largest[3]));
  const V all_sums = sum[0] + sum[1];
  for (int k = 0; k < V::lanes; ++k) {
    tail_largest = std::max(tail_largest, all_largest[k]);
    tail_sum += all_sums[k];
  }
  return std::isnan(tail_sum) ? tail_sum : tail_largest;
}

/// One column sum of the real routines: eight 4-lane sums over blocks of 32, folded, groups of 4 onto the fold, the
/// lanes added as (0 + 2) + (1 + 3), and the last terms summed apart from 0 and added at the end.
template <class R>
RYN_FLATTEN R column_sum(Index m, const R* x) {
  using V = Vec<R, 4>;
  std::array<V, 8> p{};
  Index i = 0;
  for (; i + 32 <= m; i += 32) unrolled<8>([&](auto q) { p[q] += magnitudes(x + i + 4 * q, Width<4>{}); });
  V v = ((p[0] + p[1]) + (p[2] + p[3])) + ((p[4] + p[5]) + (p[6] + p[7]));
  for (; i + 4 <= m; i += 4) v += magnitudes(x + i, Width<4>{});
  const R h = fold_halves(v);
  R t = 0;
  for (; i < m; ++i) t += magnitude(x[i]);
  return h + t;
}

/// Single complex: four 8-lane sums of rounded moduli over blocks of 32, groups of 8 onto their sum, the lanes folded
/// by halving; the last terms unrounded onto a partial sum that is rounded after each, and added in double at the end.
RYN_FLATTEN float column_sum(Index m, const ComplexF* x) {
  using V = Vec<float, 8>;
  std::array<V, 4> p{};
  Index i = 0;
  for (; i + 32 <= m; i += 32) unrolled<4>([&](auto q) { p[q] += magnitudes(x + i + 8 * q, Width<8>{}); });
  V v = (p[0] + p[1]) + (p[2] + p[3]);
  for (; i + 8 <= m; i += 8) v += magnitudes(x + i, Width<8>{});
  const float h = fold_halves(v);
  float t = 0;
  for (; i < m; ++i) t = static_cast<float>(double(t) + wide_magnitude(x[i]));
  return static_cast<float>(double(h) + double(t));
}

/// Double complex: the real order on moduli rounded to double, but groups of 4 go into a sum of their own that starts
/// at the fold, and the last terms are added unrounded in the 80-bit format.
RYN_FLATTEN long double column_sum(Index m, const ComplexD* x) {
  using V = Vec<double, 4>;
  std::array<V, 8> p{};
  Index i = 0;
  for (; i + 32 <= m; i += 32) unrolled<8>([&](auto q) { p[q] += magnitudes(x + i + 4 * q, Width<4>{}); });
  const V v = ((p[0] + p[1]) + (p[2] + p[3])) + ((p[4] + p[5]) + (p[6] + p[7]));
  double h = fold_halves(v);
  if (m - i >= 4) {
    V w = V::first_lane(h);
    for (; i + 4 <= m; i += 4) w += magnitudes(x + i, Width<4>{});
    h = fold_halves(w);
  }
  long double s = h;
  for (; i < m; ++i) s = s + wide_magnitude(x[i]);
  return s;
}

template <class T>
auto one_norm(Index m, Index n, ConstMatrix<T> a) {
  decltype(column_sum(m, a.data)) value = 0;
  for (Index j = 0; j < n; ++j) take_larger(value, column_sum(m, a.column(j)));
  return value;
}

/// work(i) := work(i) + |a(i, j)| for one column, each sum rounded once to the working precision.
template <class T>
RYN_FLATTEN void add_row_terms(Index m, const T* x, RealOf<T>* work) {
  if constexpr (!is_complex<T>) {
    sweep<T>(0, m, [&](Index i, auto width) { store(work + i, load(work + i, width) + magnitudes(x + i, width)); });
  } else if constexpr (is_single<T>) {
    // Rows in groups of four add rounded moduli; the last rows add the double modulus and round once.
    Index i = 0;
    for (; i + 4 <= m; i += 4) store(work + i, load(work + i, Width<4>{}) + magnitudes(x + i, Width<4>{}));
    for (; i < m; ++i) work[i] = static_cast<float>(double(work[i]) + wide_magnitude(x[i]));
  } else {
    for (Index i = 0; i < m; ++i) work[i] = static_cast<double>(work[i] + wide_magnitude(x[i]));
  }
}

template <class T>
RealOf<T> infinity_norm(Index m, Index n, ConstMatrix<T> a, RealOf<T>* work) {
  if (m <= 0) return 0;
  std::fill(work, work + m, RealOf<T>(0));
  for (Index j = 0; j < n; ++j) add_row_terms(m, a.column(j), work);
  RealOf<T> value = 0;
  for (Index i = 0; i < m; ++i) take_larger(value, work[i]);
  return value;
}

/// The scaled sum of squares of the column norms, one call of the core's nrm2 for each column.
template <class T>
RealOf<T> frobenius_norm(Int m, Index n, ConstMatrix<T> a) {
  using R = RealOf<T>;
  using W = std::conditional_t<is_complex<T> && !is_single<T>, long double, R>;
  const Int unit = 1;
  const auto nrm2 = by_type<T>(ryn_blas_xsnrm2, ryn_blas_xdnrm2, ryn_blas_xscnrm2, ryn_blas_xdznrm2);
  R scale = 0;
  R sumsq = 1;
  for (Index j = 0; j < n; ++j) {
    const R y = nrm2(&m, a.column(j), &unit);
    if (y == 0) continue;
    if (y > scale) {
      const W r = W(scale) / y;
      sumsq = static_cast<R>((r * sumsq) * r + 1);
      scale = y;
    } else {
      const W q = W(y) / scale;
      sumsq = static_cast<R>(sumsq + q * q);
    }
  }
  return scale * std::sqrt(sumsq);
}

template <class T>
auto lange(const char* norm, const Int* m, const Int* n, const T* a, const Int* lda, RealOf<T>* work) {
  using Result = std::conditional_t<is_complex<T>, double, RealOf<T>>;
  if (std::min(*m, *n) == 0) return Result(0);
  const ConstMatrix<T> matrix(a, *lda);
  switch (general_norm_of(norm)) {
    case Norm::max_abs: return Result(largest_magnitude<T>(*m, *n, matrix));
    case Norm::one: return Result(one_norm<T>(*m, *n, matrix));
    case Norm::infinity: return Result(infinity_norm<T>(*m, *n, matrix, work));
    case Norm::frobenius: return Result(frobenius_norm<T>(*m, *n, matrix));
    default: return Result(0);
  }
}

}  // namespace
}  // namespace ryn::lapack::auxiliary

namespace ryn {

using lapack::auxiliary::lange;

RYN_API float ryn_lapack_ps_avx_xslange(const char* norm, const Int* m, const Int* n, const float* a, const Int* lda,
                                        float* work) {
  return lange(norm, m, n, a, lda, work);
}

RYN_API double ryn_lapack_ps_avx_xdlange(const char* norm, const Int* m, const Int* n, const double* a, const Int* lda,
                                         double* work) {
  return lange(norm, m, n, a, lda, work);
}

RYN_API double ryn_lapack_ps_avx_xclange(const char* norm, const Int* m, const Int* n, const ComplexF* a,
                                         const Int* lda, float* work) {
  return lange(norm, m, n, a, lda, work);
}

RYN_API double ryn_lapack_ps_avx_xzlange(const char* norm, const Int* m, const Int* n, const ComplexD* a,
                                         const Int* lda, double* work) {
  return lange(norm, m, n, a, lda, work);
}

}  // namespace ryn
