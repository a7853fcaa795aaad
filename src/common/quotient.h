// The complex quotients. They differ in their last bits and at the ends of the range, so a routine names the one it
// uses. The 80-bit forms run at whatever precision the caller's x87 control word selects; only their range matters.
#pragma once

#include <cmath>

#include "common/scalar.h"

namespace ryn {

namespace detail {
/// x / d as x * conj(d) over |d|^2, both in the next wider format, where neither can overflow.
template <class R>
struct WideFraction {
  using W = Wider<R>;

  WideFraction(Complex<R> x, Complex<R> d)
      : numerator{W{x.re} * d.re + W{x.im} * d.im, W{x.im} * d.re - W{x.re} * d.im},
        denominator(W{d.re} * d.re + W{d.im} * d.im) {}

  static Complex<R> rounded(Complex<W> value) { return {static_cast<R>(value.re), static_cast<R>(value.im)}; }

  Complex<W> numerator;
  W denominator;
};
}  // namespace detail

/// x / d in the next wider format, with a division for each part.
template <class R>
Complex<R> quotient_by_divisions(Complex<R> x, Complex<R> d) {
  const detail::WideFraction<R> fraction(x, d);
  return fraction.rounded(fraction.numerator / fraction.denominator);
}

/// x / d in the next wider format, both parts multiplied by one reciprocal of |d|^2.
template <class R>
Complex<R> quotient_by_reciprocal(Complex<R> x, Complex<R> d) {
  const detail::WideFraction<R> fraction(x, d);
  return fraction.rounded(fraction.numerator * (1 / fraction.denominator));
}

/// The library's usual x / d: real types divide, single complex goes through double by two divisions, and double
/// complex through the 80-bit format by one reciprocal.
template <class T>
T quotient(T x, T d) {
  if constexpr (!is_complex<T>) {
    return x / d;
  } else if constexpr (is_single<T>) {
    return quotient_by_divisions(x, d);
  } else {
    return quotient_by_reciprocal(x, d);
  }
}

/// x / d by Smith's method, in the precision of the data.
template <class R>
Complex<R> quotient_by_smith(Complex<R> x, Complex<R> d) {
  if (std::abs(d.re) >= std::abs(d.im)) {
    const R ratio = d.im / d.re;
    return Complex<R>{x.re + ratio * x.im, x.im - ratio * x.re} / (d.re + ratio * d.im);
  }
  const R ratio = d.re / d.im;
  return Complex<R>{x.im + ratio * x.re, ratio * x.im - x.re} / (d.im + ratio * d.re);
}

}  // namespace ryn
