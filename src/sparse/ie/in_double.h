// Steps that run in double precision whatever the precision of the data, and the quotients of this layer.
#pragma once

#include "common/quotient.h"
#include "common/vec_math.h"

namespace ryn::sparse {

/// At most four reals, or two complex numbers, in double precision.
template <class T, int N>
RYN_INLINE auto in_double(Vec<T, N> v) {
  if constexpr (!is_single<T>) {
    return v;
  } else if constexpr (is_complex<T>) {
    return as_complex(widen(v.parts()));
  } else {
    return widen(v);
  }
}

/// The inverse of `in_double`.
template <class T, class Double, int N>
RYN_INLINE Vec<T, N> rounded_to(Vec<Double, N> v) {
  if constexpr (is_single<T>) {
    return {narrow(v.parts()).raw};
  } else {
    return v;
  }
}

/// x * conj(d) times the reciprocal of |d|^2, in double precision and without scaling.
template <class R>
RYN_INLINE Complex<R> divide_by_reciprocal(Complex<R> x, Complex<R> d) {
  const ComplexD numerator{x.re, x.im};
  const ComplexD divisor{d.re, d.im};
  const ComplexD result = numerator * conj(divisor) * (1 / (divisor.re * divisor.re + divisor.im * divisor.im));
  return {static_cast<R>(result.re), static_cast<R>(result.im)};
}

/// x / d for a diagonal entry d. Unlike `quotient`, double complex stays in double precision.
template <class T>
RYN_INLINE T divide(T x, T d) {
  if constexpr (std::is_same_v<T, ComplexD>) {
    return divide_by_reciprocal(x, d);
  } else {
    return quotient(x, d);
  }
}

}  // namespace ryn::sparse
