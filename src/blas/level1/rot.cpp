// rot and rotm: a 2 x 2 transformation applied to each pair (x[i], y[i]).
#include <utility>

#include "blas/level1/elementwise.h"
#include "ryn/level1.h"

namespace ryn::blas {
namespace {

/// Replaces each pair (t, u) by map(t, u). Should x and y be one location, it keeps the new x.
template <class T, class Map>
void map_pairs(Index n, Strided<T> x, Strided<T> y, Map map) {
  // The map is captured by value and must accept every width the sweep passes, down to a single
  // element.
  for_each_pair(n, x, y, [map](T* xi, T* yi, auto width) {
    // Both elements are loaded before either is stored, so map sees the old t and u for both
    // results.
    const auto [new_x, new_y] = map(load(xi, width), load(yi, width));
    // y is stored first because the later store wins when xi and yi are the same address.
    store(yi, new_y);
    store(xi, new_x);
  });
}

/// The sine is real or of type T.
template <class T, class Sine>
void rot(Index n, Strided<T> x, Strided<T> y, RealOf<T> c, Sine s) {
  // With c = 0.6 and s = 0.8, the pair (3, 4) becomes (5, 0), up to rounding. There is no shortcut
  // for c = 1 and s = 0: the products are still formed, so an infinite y[i] turns x[i] into NaN.
  map_pairs(n, x, y, [=](auto t, auto u) { return std::pair(c * t + s * u, c * u - conj(s) * t); });
}

/// The flag tells which entries of H are implied ones and so neither read nor multiplied.
template <class T>
void rotm(Index n, Strided<T> x, Strided<T> y, const T* param) {
  // This is read before n is tested, so param must be readable even for an empty vector.
  const T flag = param[0];
  // A flag of -2 means the identity: x and y stay untouched and the other entries are not read.
  if (n <= 0 || flag == -2) return;
  if (flag < 0) {
    // H is stored by columns after the flag. With param = {-1, 1, 2, 3, 4}, the pair (10, 1)
    // becomes (13, 24). The entries are copied into the lambda first, so stores to x or y cannot
    // change them midway.
    map_pairs(n, x, y, [h11 = param[1], h21 = param[2], h12 = param[3], h22 = param[4]](auto t, auto u) {
      return std::pair(h11 * t + h12 * u, h21 * t + h22 * u);
    });
  } else if (flag == 0) {
    // Here h11 and h22 are an implied 1. With h21 = 2 and h12 = 3, the pair (10, 1) becomes (13,
    // 21). ModifiedRotation::store in rotg.cpp leaves param[1] and param[4] unwritten for this
    // form, so they must not be used.
    map_pairs(n, x, y,
              [h21 = param[2], h12 = param[3]](auto t, auto u) { return std::pair(t + h12 * u, h21 * t + u); });
  } else {
    // Here h12 is an implied 1 and h21 an implied -1. With h11 = 2 and h22 = 3, the pair (10, 1)
    // becomes (21, -7). Any positive flag ends up here, and so does a NaN, which fails both
    // comparisons above.
    map_pairs(n, x, y,
              [h11 = param[1], h22 = param[4]](auto t, auto u) { return std::pair(h11 * t + u, h22 * u - t); });
  }
}

}  // namespace

}  // namespace ryn::blas

namespace ryn {

RYN_API void ryn_blas_avx_xsrot(const Int* n, float* x, const Int* incx, float* y, const Int* incy, const float* c,
                                const float* s) {
  blas::rot(*n, walk(x, *n, *incx), walk(y, *n, *incy), *c, *s);
}

RYN_API void ryn_blas_avx_xdrot(const Int* n, double* x, const Int* incx, double* y, const Int* incy, const double* c,
                                const double* s) {
  blas::rot(*n, walk(x, *n, *incx), walk(y, *n, *incy), *c, *s);
}

// The sine is real here, so conj in rot has no effect and both parts of each element are turned
// alike.
RYN_API void ryn_blas_avx_xcsrot(const Int* n, ComplexF* x, const Int* incx, ComplexF* y, const Int* incy,
                                 const float* c, const float* s) {
  blas::rot(*n, walk(x, *n, *incx), walk(y, *n, *incy), *c, *s);
}

RYN_API void ryn_blas_avx_xzdrot(const Int* n, ComplexD* x, const Int* incx, ComplexD* y, const Int* incy,
                                 const double* c, const double* s) {
  blas::rot(*n, walk(x, *n, *incx), walk(y, *n, *incy), *c, *s);
}

// With a complex sine the conjugate matters: c = 0 and s = i turn the pair (1, 0) into (0, i).
RYN_API void ryn_blas_avx_xcrot(const Int* n, ComplexF* x, const Int* incx, ComplexF* y, const Int* incy,
                                const float* c, const ComplexF* s) {
  blas::rot(*n, walk(x, *n, *incx), walk(y, *n, *incy), *c, *s);
}

RYN_API void ryn_blas_avx_xzrot(const Int* n, ComplexD* x, const Int* incx, ComplexD* y, const Int* incy,
                                const double* c, const ComplexD* s) {
  blas::rot(*n, walk(x, *n, *incx), walk(y, *n, *incy), *c, *s);
}

RYN_API void ryn_blas_avx_xsrotm(const Int* n, float* x, const Int* incx, float* y, const Int* incy,
                                 const float* param) {
  // param is passed on as a pointer, since how many of its entries are read depends on the flag.
  blas::rotm(*n, walk(x, *n, *incx), walk(y, *n, *incy), param);
}

RYN_API void ryn_blas_avx_xdrotm(const Int* n, double* x, const Int* incx, double* y, const Int* incy,
                                 const double* param) {
  blas::rotm(*n, walk(x, *n, *incx), walk(y, *n, *incy), param);
}

}  // namespace ryn
