// Steps that run in double precision whatever the precision of the data. The quotients of this layer are those of
// `quotient_in_double`, and `quotient_by_conjugate_in_double` where a single complex quotient takes the same form as a
// double complex one.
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

/// `quotient_by_conjugate` in double precision, rounded to the precision of the data.
template <class R>
RYN_INLINE Complex<R> quotient_by_conjugate_in_double(Complex<R> x, Complex<R> d) {
  const ComplexD result = quotient_by_conjugate(ComplexD{x.re, x.im}, ComplexD{d.re, d.im});
  return {static_cast<R>(result.re), static_cast<R>(result.im)};
}

}  // namespace ryn::sparse
