// Norms of a symmetric or Hermitian matrix of which one triangle is stored: the largest magnitude, the one norm (equal
// to the infinity norm) and the Frobenius norm. Each column of the triangle is swept once; the one norm adds every
// off-diagonal term to its column's sum and to its row's entry of `work`, each rounded once. The orders of the column
// sums and the rounding points of the complex moduli are part of the results. A Hermitian routine takes the absolute
// real part of a diagonal element and never reads its imaginary part.
#include <algorithm>
#include <utility>

#include "common/options.h"

#include "frame/core/lapack.h"
#include "lapack/auxiliary/magnitude.h"
#include "lapack/auxiliary/norm_option.h"
#include "ryn/lapack_auxiliary.h"

namespace ryn::lapack::auxiliary {
namespace {

/// The diagonal term of column j, unrounded.
template <bool Hermitian, class T>
WideMagnitude<T> diagonal_term(T x) {
  if constexpr (Hermitian) {
    return std::abs(real_part(x));
  } else {
    return wide_magnitude(x);
  }
}

/// The rows of column j that the triangle holds off the diagonal, as [first, end).
inline std::pair<Index, Index> off_diagonal(Uplo uplo, Index n, Index j) {
  return uplo == Uplo::upper ? std::pair<Index, Index>{0, j} : std::pair<Index, Index>{j + 1, n};
}

/// The largest magnitude; a column whose magnitudes sum to NaN ends the sweep with that NaN.
template <bool Hermitian, class T>
RYN_FLATTEN WideMagnitude<T> largest_magnitude(Uplo uplo, Index n, ConstMatrix<T> a) {
  using R = RealOf<T>;
  using V = Vec<R>;
  R value = 0;
  for (Index j = 0; j < n; ++j) {
    const auto [first, end] = off_diagonal(uplo, n, j);
    const T* x = a.column(j);
    V largest = V::broadcast(value);
    V sum{};
    Index i = first;
    for (; i + V::lanes <= end; i += V::lanes) {
      const V terms = magnitudes(x + i, Width<V::lanes>{});
      largest = max(terms, largest);
      sum += terms;
    }
    R column_sum = static_cast<R>(diagonal_term<Hermitian>(x[j]));
    value = std::max(value, column_sum);
    for (; i < end; ++i) {
      const R term = magnitude(x[i]);
      value = std::max(value, term);
      column_sum += term;
    }
    for (int k = 0; k < V::lanes; ++k) {
      value = std::max(value, largest[k]);
      column_sum += sum[k];
    }
    if (std::isnan(column_sum)) return column_sum;
  }
  return value;
}

/// The terms of a column: their magnitudes, each also added to its row's entry of `work`.
template <class T>
auto row_terms(const T* x, RealOf<T>* work) {
  return [=](Index i, auto width) {
    const auto terms = magnitudes(x + i, width);
    store(work + i, load(work + i, width) + terms);
    return terms;
  };
}

/// The column sum from s0 over rows [first, end): blocks of 16 in two 8-lane sums (four lanes for double), then one
/// group of 8 (groups of 4), each folded by halving onto the sum so far, then one term at a time.
template <class T>
RYN_FLATTEN auto column_sum(Index first, Index end, const T* x, RealOf<T>* work, WideMagnitude<T> s0) {
  const auto terms = row_terms(x + first, work + first);
  if constexpr (std::is_same_v<T, double>) {
    return lane_sum<InBlocksOf<16, Tree<4, 2, 1>>, Tree<2, 1>>(end - first, terms, s0);
  } else {
    return lane_sum<InBlocksOf<16, Tree<8, 4, 2, 1>>, Tree<4, 2, 1>>(end - first, terms, RealOf<T>(s0));
  }
}

/// Double complex: groups of 4 moduli rounded to double in one 4-lane sum that starts at s0, then the last terms with
/// their 80-bit moduli onto the sum, which stays in the 80-bit format.
RYN_FLATTEN long double column_sum(Index first, Index end, const ComplexD* x, double* work, long double s0) {
  using V = Vec<double, 4>;
  Index i = first;
  long double s = s0;
  if (end - first >= 4) {
    V p = V::first_lane(static_cast<double>(s0));
    const auto terms = row_terms(x, work);
    for (; i + 4 <= end; i += 4) p += terms(i, Width<4>{});
    s = fold_halves(p);
  }
  for (; i < end; ++i) {
    const long double term = wide_magnitude(x[i]);
    work[i] = static_cast<double>(work[i] + term);
    s = s + term;
  }
  return s;
}

template <bool Hermitian, class T>
auto one_norm(Uplo uplo, Index n, ConstMatrix<T> a, RealOf<T>* work) {
  using R = RealOf<T>;
  using W = WideMagnitude<T>;
  using Value = decltype(column_sum(0, 0, a.data, work, W{}));
  if (uplo == Uplo::upper) {
    for (Index j = 0; j < n; ++j) {
      const auto s = column_sum(0, j, a.column(j), work, W{});
      work[j] = static_cast<R>(W(s) + diagonal_term<Hermitian>(a(j, j)));
    }
    Value value = 0;
    for (Index i = 0; i < n; ++i) {
      if (std::isnan(work[i])) return Value(work[i]);
      value = std::max<Value>(value, work[i]);
    }
    return value;
  }
  if (n <= 0) return Value(0);
  std::fill(work, work + n, R(0));
  Value value = 0;
  for (Index j = 0; j < n; ++j) {
    const W s0 = diagonal_term<Hermitian>(a(j, j)) + W(work[j]);
    const Value s = column_sum(j + 1, n, a.column(j), work, std::is_same_v<T, ComplexD> ? s0 : W(R(s0)));
    if (std::isnan(s)) return s;
    value = std::max(value, s);
  }
  return value;
}

/// The off-diagonal part twice by the core's scaled sums of squares, then the diagonal, by the core for a symmetric
/// matrix and here for a Hermitian one.
template <bool Hermitian, class T>
auto frobenius_norm(Uplo uplo, const Int* n, ConstMatrix<T> a) {
  using R = RealOf<T>;
  using W = std::conditional_t<std::is_same_v<T, ComplexD>, long double, R>;
  const auto lassq = by_type<T>(ryn_lapack_slassq, ryn_lapack_dlassq, ryn_lapack_classq, ryn_lapack_zlassq);
  const Int unit = 1;
  R scale = 0;
  R sumsq = 1;
  for (Index j = 0; j < *n; ++j) {
    const auto [first, end] = off_diagonal(uplo, *n, j);
    const Int count = end - first;
    if (count > 0) lassq(&count, &a(first, j), &unit, &scale, &sumsq);
  }
  sumsq = 2 * sumsq;
  if constexpr (!Hermitian) {
    const Int diagonal_step = a.ld + 1;
    lassq(n, a.data, &diagonal_step, &scale, &sumsq);
    return W(scale) * std::sqrt(W(sumsq));
  } else {
    W wide_scale = scale;
    W wide_sumsq = sumsq;
    for (Index i = 0; i < *n; ++i) {
      W t = real_part(a(i, i));
      if (t == 0) continue;
      t = std::abs(t);
      if (t > wide_scale) {
        const W r = wide_scale / t;
        wide_sumsq = (wide_sumsq * r) * r + 1;
        wide_scale = t;
      } else {
        const W q = t / wide_scale;
        wide_sumsq = wide_sumsq + q * q;
      }
    }
    return wide_scale * std::sqrt(wide_sumsq);
  }
}

template <class Result, bool Hermitian, class T>
Result lansy(const char* norm, const char* uplo, const Int* n, const T* a, const Int* lda, RealOf<T>* work) {
  if (*n == 0) return 0;
  const ConstMatrix<T> matrix(a, *lda);
  const auto triangle = [uplo] { return core_says(uplo, "U") ? Uplo::upper : Uplo::lower; };
  switch (symmetric_norm_of(norm)) {
    case Norm::max_abs: return Result(largest_magnitude<Hermitian, T>(triangle(), *n, matrix));
    case Norm::one: return Result(one_norm<Hermitian, T>(triangle(), *n, matrix, work));
    case Norm::frobenius: return Result(frobenius_norm<Hermitian, T>(triangle(), n, matrix));
    default: return 0;
  }
}

}  // namespace
}  // namespace ryn::lapack::auxiliary

namespace ryn {

using lapack::auxiliary::lansy;

/// The complex lansy returns double whatever its element type; lanhe returns the element's own precision.
#define RYN_ENTRY(name, Result, T, hermitian)                                                                          \
  RYN_API Result name(const char* norm, const char* uplo, const Int* n, const T* a, const Int* lda, RealOf<T>* work) { \
    return lansy<Result, hermitian>(norm, uplo, n, a, lda, work);                                                      \
  }
RYN_ENTRY(ryn_lapack_ps_avx_xslansy, float, float, false)
RYN_ENTRY(ryn_lapack_ps_avx_xdlansy, double, double, false)
RYN_ENTRY(ryn_lapack_ps_avx_xclansy, double, ComplexF, false)
RYN_ENTRY(ryn_lapack_ps_avx_xzlansy, double, ComplexD, false)
RYN_ENTRY(ryn_lapack_ps_avx_xclanhe, float, ComplexF, true)
RYN_ENTRY(ryn_lapack_ps_avx_xzlanhe, double, ComplexD, true)
#undef RYN_ENTRY

}  // namespace ryn
