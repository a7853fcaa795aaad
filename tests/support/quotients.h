// Complex quotients as the models expect them, each spelled out. They differ in the last bits and at the ends of the
// range, so a model says which one a routine forms.
#pragma once

#include <cmath>
#include <type_traits>

#include "common/scalar.h"

namespace ryn::test {

/// The format in which a complex quotient of R is formed: double for float, the 80-bit format for double.
template <class R>
using WideOf = std::conditional_t<std::is_same_v<R, float>, double, long double>;

/// x / d as x * conj(d) over |d|^2 in the wider format, each part divided by |d|^2, then rounded to R.
template <class R>
Complex<R> divided_in_wider(Complex<R> x, Complex<R> d) {
  using W = WideOf<R>;
  const W re = W{x.re} * d.re + W{x.im} * d.im;
  const W im = W{x.im} * d.re - W{x.re} * d.im;
  const W modulus = W{d.re} * d.re + W{d.im} * d.im;
  return {static_cast<R>(re / modulus), static_cast<R>(im / modulus)};
}

/// The same with both parts multiplied by one reciprocal of |d|^2.
template <class R>
Complex<R> reciprocal_in_wider(Complex<R> x, Complex<R> d) {
  using W = WideOf<R>;
  const W re = W{x.re} * d.re + W{x.im} * d.im;
  const W im = W{x.im} * d.re - W{x.re} * d.im;
  const W reciprocal = 1 / (W{d.re} * d.re + W{d.im} * d.im);
  return {static_cast<R>(re * reciprocal), static_cast<R>(im * reciprocal)};
}

/// x / d by Smith's method in the precision of the data: the smaller part of d over the larger scales the rest.
template <class R>
Complex<R> divided_by_smith(Complex<R> x, Complex<R> d) {
  if (std::abs(d.re) >= std::abs(d.im)) {
    const R ratio = d.im / d.re;
    const R denominator = d.re + ratio * d.im;
    return {(x.re + ratio * x.im) / denominator, (x.im - ratio * x.re) / denominator};
  }
  const R ratio = d.re / d.im;
  const R denominator = d.im + ratio * d.re;
  return {(x.im + ratio * x.re) / denominator, (ratio * x.im - x.re) / denominator};
}

/// x / d for real data, and for complex data by divisions in the wider format.
template <class T>
T divided(T x, T d) {
  if constexpr (is_complex<T>) {
    return divided_in_wider(x, d);
  } else {
    return x / d;
  }
}

/// x / d as most routines form it: real data divide, single complex data by divisions in double, and double complex
/// data by one reciprocal in the 80-bit format.
template <class T>
T usual_quotient(T x, T d) {
  if constexpr (!is_complex<T>) {
    return x / d;
  } else if constexpr (is_single<T>) {
    return divided_in_wider(x, d);
  } else {
    return reciprocal_in_wider(x, d);
  }
}

}  // namespace ryn::test
