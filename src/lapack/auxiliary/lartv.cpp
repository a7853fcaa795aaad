// Vectors of plane rotations: rotation i acts on the pair (x_i, y_i) alone,
//   (x_i, y_i) := (c_i x_i + s_i y_i, c_i y_i - conj(s_i) x_i).
// With unit increments the pairs are taken a vector at a time; otherwise strictly in order, each pair stored before the
// next is read, so that repeated positions see the earlier rotations.
#include "common/sweep.h"
#include "ryn/lapack_auxiliary.h"

namespace ryn::lapack::auxiliary {
namespace {

/// The real cosines c_i .. c_{i+N-1}, each as both parts of a lane when T is complex.
template <class T, int N>
RYN_INLINE Vec<T, N> cosines(const RealOf<T>* c, Width<N> width) {
  if constexpr (is_complex<T>) {
    return Vec<T, N>::generate([&](int k) { return T{c[k], c[k]}; });
  } else {
    return load(c, width);
  }
}

/// c x with a real c in every lane, lane by lane.
template <class T, int N>
RYN_INLINE Vec<T, N> scale(Vec<T, N> c, Vec<T, N> x) {
  if constexpr (is_complex<T>) {
    return as_complex(c.parts() * x.parts());
  } else {
    return c * x;
  }
}

template <class T>
RYN_FLATTEN void rotate_contiguous(Index n, T* x, T* y, const RealOf<T>* c, const T* s) {
  sweep<T>(0, n, [&](Index i, auto width) {
    const auto ci = cosines<T>(c + i, width);
    const auto si = load(s + i, width);
    const auto xi = load(x + i, width);
    const auto yi = load(y + i, width);
    store(x + i, scale(ci, xi) + si * yi);
    store(y + i, scale(ci, yi) - conj(si) * xi);
  });
}

template <class T>
void rotate_in_order(Index n, Strided<T> x, Strided<T> y, ConstStrided<RealOf<T>> c, ConstStrided<T> s) {
  for (Index i = 0; i < n; ++i) {
    const T xi = x[i];
    const T yi = y[i];
    x[i] = c[i] * xi + s[i] * yi;
    y[i] = c[i] * yi - conj(s[i]) * xi;
  }
}

template <class T>
void lartv(const Int* n, T* x, const Int* incx, T* y, const Int* incy, const RealOf<T>* c, const T* s,
           const Int* incc) {
  if (*n <= 0) return;
  if (*incx == 1 && *incy == 1 && *incc == 1) {
    rotate_contiguous(*n, x, y, c, s);
  } else {
    rotate_in_order<T>(*n, {x, *incx}, {y, *incy}, {c, *incc}, {s, *incc});
  }
}

}  // namespace
}  // namespace ryn::lapack::auxiliary

namespace ryn {

using lapack::auxiliary::lartv;

RYN_API void ryn_lapack_ps_avx_slartv(const Int* n, float* x, const Int* incx, float* y, const Int* incy,
                                      const float* c, const float* s, const Int* incc) {
  lartv(n, x, incx, y, incy, c, s, incc);
}

RYN_API void ryn_lapack_ps_avx_dlartv(const Int* n, double* x, const Int* incx, double* y, const Int* incy,
                                      const double* c, const double* s, const Int* incc) {
  lartv(n, x, incx, y, incy, c, s, incc);
}

RYN_API void ryn_lapack_ps_avx_clartv(const Int* n, ComplexF* x, const Int* incx, ComplexF* y, const Int* incy,
                                      const float* c, const ComplexF* s, const Int* incc) {
  lartv(n, x, incx, y, incy, c, s, incc);
}

RYN_API void ryn_lapack_ps_avx_zlartv(const Int* n, ComplexD* x, const Int* incx, ComplexD* y, const Int* incy,
                                      const double* c, const ComplexD* s, const Int* incc) {
  lartv(n, x, incx, y, incy, c, s, incc);
}

}  // namespace ryn
