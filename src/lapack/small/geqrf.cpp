// geqrf: QR factorisation by a Householder reflector for each column, unblocked.
#include "lapack/machine.h"
#include "lapack/small/safe_range.h"
#include "lapack/small/vectors.h"
#include "ryn/lapack_small.h"

namespace ryn::lapack::small {
namespace {

/// The diagonal element of R for a column that starts with `alpha`, and below it has the norm `below`.
template <class T>
RYN_INLINE RealOf<T> diagonal_of(T alpha, RealOf<T> below) {
  if constexpr (is_complex<T>) {
    const RealOf<T> largest = std::max({std::abs(alpha.re), std::abs(alpha.im), below});
    const auto square = [=](RealOf<T> part) { return (part / largest) * (part / largest); };
    if (largest == 0) return against_sign_of(alpha.re, abs1(alpha) + below);
    return against_sign_of(alpha.re, largest * std::sqrt((square(alpha.re) + square(alpha.im)) + square(below)));
  } else {
    return against_sign_of(alpha, safe_hypot(alpha, below));
  }
}

/// Divides the n elements of a column by `tiny` until its diagonal element `beta` is no smaller than that, and computes
/// `beta` again. Returns how often it divided.
template <class T>
[[gnu::noinline, gnu::cold]] int magnify(Index n, T* column, RealOf<T> tiny, RealOf<T>& beta) {
  const RealOf<T> factor = 1 / tiny;
  int times = 0;
  for (; std::abs(beta) < tiny; ++times) {
    scale(n, factor, column);
    beta *= factor;
  }
  beta = diagonal_of(column[0], safe_norm(n - 1, column + 1));
  return times;
}

/// Replaces the rows of a column from j on by the diagonal element of R and the tail of its reflector. Returns tau.
template <class Order, class T>
RYN_INLINE T generate_reflector(Order m, Index j, T* column) {
  using R = RealOf<T>;
  const R below = safe_norm(m, j + 1, m, column);
  if (below == 0 && imag_part(column[j]) == 0) return T{};
  R beta = diagonal_of(column[j], below);
  const R safe_minimum = lamch<T>("s");
  const R tiny = safe_minimum / lamch<T>("e");
  int magnifications = std::abs(beta) < tiny ? magnify(m - j, column + j, tiny, beta) : 0;

  const T alpha = column[j];
  T tau;
  if constexpr (is_complex<T>) {
    tau = T{beta - alpha.re, -alpha.im} / beta;
    scale_rows(m, j + 1, m, short_reciprocal(T{alpha.re - beta, alpha.im}), column);
  } else {
    tau = (beta - alpha) / beta;
    divide_rows(m, j + 1, m, alpha - beta, column);
  }
  for (; magnifications > 0; --magnifications) beta *= tiny;
  column[j] = from_real<T>(beta);
  return tau;
}

/// w := B^H v, for the columns B to the right of j and the reflector v in column j. Each sum runs down its rows in
/// order, so real ones share a vector with their neighbours; only long double-precision columns have partial sums, for
/// their whole blocks of sixteen rows.
template <class Order, class T>
RYN_INLINE void project(Order m, Order n, Matrix<T> a, Index j, T* w) {
  const T* const v = a.column(j);
  if constexpr (is_complex<T>) {
    for_up(n, j + 1, n, [&](Index k) {
      T sum{};
      for_up(m, j, m, [&](Index i) {
        const T b = a(i, k);
        sum = {(sum.re + b.re * v[i].re) + b.im * v[i].im, (sum.im + b.re * v[i].im) - b.im * v[i].re};
      });
      w[k - j - 1] = sum;
    });
  } else {
    Index rest = j;
    if (!is_fixed<Order> && !is_single<T> && m - j >= SixteenSums<T>::size) {
      // The blocks go a column at a time; the rows after them are added in the sums that neighbours share.
      constexpr Index block = SixteenSums<T>::size;
      rest = j + (m - j) / block * block;
      for (Index k = j + 1; k < n; ++k) w[k - j - 1] = dot(rest - j, &a(j, k), v + j);
    }
    for_rows<T, Anchor::top>(n, j + 1, n, [&](Index k, auto width) {
      auto sum = rest == j ? decltype(load(w, width)){} : load(w + (k - j - 1), width);
      for_up(m, rest, m, [&](Index i) { sum += v[i] * load(a.row(i) + k, width); });
      store(w + (k - j - 1), sum);
    });
  }
}

/// -conj(tau) * conj(w): the multiple of the reflector that a column gains.
template <class T>
RYN_INLINE T gain(T tau, T w) {
  if constexpr (is_complex<T>) {
    return {-tau.re * w.re + tau.im * w.im, tau.im * w.re + tau.re * w.im};
  } else {
    return -tau * w;
  }
}

/// Applies the reflector of column j to the columns to its right, even if it is the identity.
template <class Order, class T>
RYN_INLINE void apply_reflector(Order m, Order n, Matrix<T> a, Index j, T tau, T* w) {
  const T diagonal = std::exchange(a(j, j), one<T>);
  project(m, n, a, j, w);
  for_strips<T>(m, j, m, [&](Index i, auto width) {
    const auto v = load(&a(i, j), width);
    for_up(n, j + 1, n, [&](Index k) { store(&a(i, k), load(&a(i, k), width) + gain(tau, w[k - j - 1]) * v); });
  });
  a(j, j) = diagonal;
}

template <class Order, class T>
[[gnu::noinline]] RYN_FLATTEN void factorise(Order m, Order n, Matrix<T> a, T* tau, T* work) {
  for_up(n, 0, std::min<Index>(m, n), [&](Index j) {
    const T factor = generate_reflector(m, j, a.column(j));
    tau[j] = factor;
    if (j + 1 < n) apply_reflector(m, n, a, j, factor, work);
  });
}

template <class T>
void geqrf(Index m, Index n, Matrix<T> a, T* tau, T* work, Int lwork, Int* info) {
  *info = 0;
  if (lwork != -1) {
    if (m == n && n <= 0) return;
    with_shape<1, 2, 3, 4, 5>(m, n, [&](auto rows, auto columns) { factorise(rows, columns, a, tau, work); });
  }
  work[0] = from_real<T>(std::max<Index>(1, n));
}

}  // namespace
}  // namespace ryn::lapack::small

namespace ryn {

namespace small = lapack::small;

RYN_API void ryn_lapack_ps_avx_sgeqrf_small(const Int* m, const Int* n, float* a, const Int* lda, float* tau,
                                            float* work, const Int* lwork, Int* info) {
  small::geqrf(*m, *n, Matrix(a, *lda), tau, work, *lwork, info);
}

RYN_API void ryn_lapack_ps_avx_dgeqrf_small(const Int* m, const Int* n, double* a, const Int* lda, double* tau,
                                            double* work, const Int* lwork, Int* info) {
  small::geqrf(*m, *n, Matrix(a, *lda), tau, work, *lwork, info);
}

RYN_API void ryn_lapack_ps_avx_cgeqrf_small(const Int* m, const Int* n, ComplexF* a, const Int* lda, ComplexF* tau,
                                            ComplexF* work, const Int* lwork, Int* info) {
  small::geqrf(*m, *n, Matrix(a, *lda), tau, work, *lwork, info);
}

RYN_API void ryn_lapack_ps_avx_zgeqrf_small(const Int* m, const Int* n, ComplexD* a, const Int* lda, ComplexD* tau,
                                            ComplexD* work, const Int* lwork, Int* info) {
  small::geqrf(*m, *n, Matrix(a, *lda), tau, work, *lwork, info);
}

}  // namespace ryn
