// The magnitudes that the norms add and compare: the absolute value of a real, and the modulus of a complex element
// without scaling, in a format whose exponent range is wider than the data's so that no square can overflow or
// underflow: double for single complex data, the 80-bit format for double complex data.
#pragma once

#include <cmath>

#include "common/lane_sum.h"
#include "common/vec_math.h"

namespace ryn::lapack::auxiliary {

/// The type in which a magnitude of T is formed before it is rounded to the precision of T.
template <class T>
using WideMagnitude = std::conditional_t<is_complex<T>, Wider<RealOf<T>>, RealOf<T>>;

/// |x|, or the modulus of x unrounded. A NaN in either part gives a NaN, also beside an infinity.
template <class T>
WideMagnitude<T> wide_magnitude(T x) {
  if constexpr (is_complex<T>) {
    using W = WideMagnitude<T>;
    const W re = x.re;
    const W im = x.im;
    return std::sqrt(re * re + im * im);
  } else {
    return std::abs(x);
  }
}

/// |x|, or the modulus of x rounded to the precision of T.
template <class T>
RealOf<T> magnitude(T x) {
  return static_cast<RealOf<T>>(wide_magnitude(x));
}

/// The rounded magnitudes of x[0], ..., x[N - 1].
template <class T, int N>
RYN_INLINE Vec<RealOf<T>, N> magnitudes(const T* x, Width<N> width) {
  if constexpr (!is_complex<T>) {
    return abs(load(x, width));
  } else if constexpr (is_single<T> && N > 4) {
    return join(magnitudes(x, Width<N / 2>{}), magnitudes(x + N / 2, Width<N / 2>{}));
  } else if constexpr (is_single<T>) {
    using W = Vec<double, N>;
    const W re = W::generate([&](int k) { return double(x[k].re); });
    const W im = W::generate([&](int k) { return double(x[k].im); });
    return narrow(sqrt(re * re + im * im));
  } else {
    return Vec<double, N>::generate([&](int k) { return magnitude(x[k]); });
  }
}

}  // namespace ryn::lapack::auxiliary
