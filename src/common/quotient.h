// The complex quotients. They differ in their last bits and at the ends of the range, so a routine names the one it
// uses. The 80-bit forms run at whatever precision the caller's x87 control word selects; only their range matters.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/inline.h"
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

/// x / d for any type: real types divide, complex ones by `quotient_by_divisions`.
template <class T>
T quotient_dividing(T x, T d) {
  if constexpr (is_complex<T>) {
    return quotient_by_divisions(x, d);
  } else {
    return x / d;
  }
}

/// x conj(d) times the reciprocal of |d|^2, in the precision of the data and without scaling.
template <class R>
RYN_INLINE Complex<R> quotient_by_conjugate(Complex<R> x, Complex<R> d) {
  return x * conj(d) * (1 / (d.re * d.re + d.im * d.im));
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

/// The same, except that double complex stays in double precision, by `quotient_by_conjugate`.
template <class T>
RYN_INLINE T quotient_in_double(T x, T d) {
  if constexpr (std::is_same_v<T, ComplexD>) {
    return quotient_by_conjugate(x, d);
  } else {
    return quotient(x, d);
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

namespace detail {
/// The factor that brings an operand of a division away from the ends of the range.
template <class R>
R into_range(Complex<R> z) {
  static_assert(std::is_same_v<R, double>, "the bounds are those of double");
  const R size = std::max(std::abs(z.re), std::abs(z.im));
  if (size >= std::numeric_limits<R>::max() / 2) return 0.5;
  return size <= 0x1p-143 ? 0x1p107 : 1;
}

/// (a + i b) / (c + i d) for |d| <= |c|, even if their ratio underflows.
template <class R>
Complex<R> divide_ordered(R a, R b, R c, R d) {
  const R ratio = d / c;
  const R reciprocal = 1 / (c + d * ratio);
  if (ratio != 0) return Complex<R>{a + b * ratio, b - a * ratio} * reciprocal;
  return Complex<R>{a + d * (b / c), b - d * (a / c)} * reciprocal;
}
}  // namespace detail

/// x / y by the robust form of Smith's method, for double: both operands are first scaled away from the ends of the
/// range, and a ratio that underflows is not multiplied by.
template <class R>
Complex<R> quotient_by_scaled_smith(Complex<R> x, Complex<R> y) {
  const R x_factor = detail::into_range(x);
  const R y_factor = detail::into_range(y);
  const auto [a, b] = x_factor * x;
  const auto [c, d] = y_factor * y;
  const bool ordered = std::abs(y.im) <= std::abs(y.re);
  return (y_factor / x_factor) *
         (ordered ? detail::divide_ordered(a, b, c, d) : conj(detail::divide_ordered(b, a, d, c)));
}

}  // namespace ryn
