// An elementary reflector H = I - tau v v^H of order k applied to C from the left (C := H C, k = m) or from the right
// (C := C H, k = n), unrolled for every order from 1 to 10. A line is a column of C on the left and a row on the right;
// each line is updated on its own by
//   s = a_1 c_1 + ... + a_k c_k, left to right;  c_i := c_i - s t_i,
// with a_i = conj(v_i), t_i = tau v_i on the left and a_i = v_i, t_i = tau conj(v_i) on the right. The lines are taken
// four at a time, one to a lane, so the blocking changes no result. Other orders go to the core's gemv and ger.
#include <string_view>

#include "common/options.h"
#include "common/sweep.h"
#include "frame/core/level2.h"
#include "frame/core/services.h"
#include "ryn/lapack_auxiliary.h"

namespace ryn::lapack::auxiliary {
namespace {

inline constexpr int largest_unrolled_order = 10;
inline constexpr int lines_per_pass = 4;

/// The factors of one call, formed before the loop over the lines.
template <class T, int K>
struct Factors {
  T a[K];
  T t[K];
};

template <class T, int K>
Factors<T, K> factors_of(Side side, const T* v, T tau) {
  Factors<T, K> f;
  for (int i = 0; i < K; ++i) {
    f.a[i] = side == Side::left ? conj(v[i]) : v[i];
    f.t[i] = side == Side::left ? tau * v[i] : tau * conj(v[i]);
  }
  return f;
}

/// The one factor of order 1: 1 - (tau v1) conj(v1), part by part, so that a zero imaginary part gives +0.
template <class T>
T factor_of_order_one(const T* v, T tau) {
  const T p = tau * v[0] * conj(v[0]);
  if constexpr (is_complex<T>) {
    return {1 - p.re, 0 - p.im};
  } else {
    return 1 - p;
  }
}

/// Lines j to j + W - 1. `element(i, j)` is where element i of line j lies, as a pointer or a strided view across the
/// lines.
template <class T, int K, int W, class Element>
RYN_INLINE void reflect_lines(const Factors<T, K>& f, Element element, Index j, Width<W> width) {
  using V = Vec<T, W>;
  V c[K];
  unrolled<K>([&](auto i) { c[i] = load(element(i, j), width); });
  V s = V::broadcast(f.a[0]) * c[0] + V::broadcast(f.a[1]) * c[1];
  unrolled<K - 2>([&](auto i) { s = s + V::broadcast(f.a[i + 2]) * c[i + 2]; });
  unrolled<K>([&](auto i) { store(element(i, j), c[i] - s * V::broadcast(f.t[i])); });
}

template <class T, int W, class Element>
RYN_INLINE void scale_lines(T t, Element element, Index j, Width<W> width) {
  using V = Vec<T, W>;
  store(element(0, j), V::broadcast(t) * load(element(0, j), width));
}

/// All lines, four at a time when `blocked`, then one at a time.
template <class Update>
RYN_INLINE void for_lines(Index lines, bool blocked, Update update) {
  Index j = 0;
  if (blocked) {
    for (; j + lines_per_pass <= lines; j += lines_per_pass) update(j, Width<lines_per_pass>{});
  }
  for (; j < lines; ++j) update(j, Width<1>{});
}

template <int K, class T, class Element>
RYN_FLATTEN void reflect_all(Side side, Index lines, bool blocked, const T* v, T tau, Element element) {
  if constexpr (K == 1) {
    const T t = factor_of_order_one(v, tau);
    for_lines(lines, blocked, [&](Index j, auto width) { scale_lines(t, element, j, width); });
  } else {
    const auto f = factors_of<T, K>(side, v, tau);
    for_lines(lines, blocked, [&](Index j, auto width) { reflect_lines(f, element, j, width); });
  }
}

template <int K, class T>
void reflect_unrolled(Side side, Index m, Index n, const T* v, T tau, Matrix<T> c) {
  if (side == Side::left) {
    // Columns share storage when ldc is 0: each must then see the one before it.
    const auto element = [c](Index i, Index j) { return Strided<T>(&c(i, j), c.ld); };
    reflect_all<K>(side, n, c.ld != 0, v, tau, element);
  } else {
    const auto element = [c](Index i, Index j) { return &c(j, i); };
    reflect_all<K>(side, m, true, v, tau, element);
  }
}

/// H C as C - tau v (C^H v)^H, or C H as C - tau (C v) v^H, by the core.
template <class T>
void reflect_by_core(Side side, const Int* m, const Int* n, const T* v, T tau, T* c, const Int* ldc, T* work) {
  const T minus_tau = -tau;
  const T zero{};
  const Int unit = 1;
  const auto gemv = by_type<T>(ryn_blas_sgemv, ryn_blas_dgemv, ryn_blas_cgemv, ryn_blas_zgemv);
  const auto ger = by_type<T>(ryn_blas_sger, ryn_blas_dger, ryn_blas_cgerc, ryn_blas_zgerc);
  if (side == Side::left) {
    constexpr std::string_view word = is_complex<T> ? "Conjugate transpose" : "Transpose";
    gemv(word.data(), m, n, &one<T>, c, ldc, v, &unit, &zero, work, &unit, word.size());
    ger(m, n, &minus_tau, v, &unit, work, &unit, c, ldc);
  } else {
    constexpr std::string_view word = "No transpose";
    gemv(word.data(), m, n, &one<T>, c, ldc, v, &unit, &zero, work, &unit, word.size());
    ger(m, n, &minus_tau, work, &unit, v, &unit, c, ldc);
  }
}

template <class T>
void larfx(const char* side_letter, const Int* m, const Int* n, const T* v, const T* tau, T* c, const Int* ldc,
           T* work) {
  if (is_zero(*tau)) return;
  const Side side = core_says(side_letter, "L") ? Side::left : Side::right;
  const Int k = side == Side::left ? *m : *n;
  const bool unrolled_order = k >= 1 && k <= largest_unrolled_order;
  if (!unrolled_order) return reflect_by_core(side, m, n, v, *tau, c, ldc, work);
  if ((side == Side::left ? *n : *m) < 1) return;
  with_constant<1, 2, 3, 4, 5, 6, 7, 8, 9, 10>(
      k, [&](auto order) { reflect_unrolled<order()>(side, *m, *n, v, *tau, Matrix<T>(c, *ldc)); });
}

}  // namespace
}  // namespace ryn::lapack::auxiliary

namespace ryn {

RYN_API void ryn_lapack_ps_avx_dlarfx(const char* side, const Int* m, const Int* n, const double* v, const double* tau,
                                      double* c, const Int* ldc, double* work) {
  lapack::auxiliary::larfx(side, m, n, v, tau, c, ldc, work);
}

RYN_API void ryn_lapack_ps_avx_clarfx(const char* side, const Int* m, const Int* n, const ComplexF* v,
                                      const ComplexF* tau, ComplexF* c, const Int* ldc, ComplexF* work) {
  lapack::auxiliary::larfx(side, m, n, v, tau, c, ldc, work);
}

}  // namespace ryn
