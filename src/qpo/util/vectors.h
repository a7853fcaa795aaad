// Element-wise arithmetic on vectors of floats or doubles. Null arrays and counts below 1 are refused.
#pragma once

#include "qpo/types.h"

namespace ryn::qpo {

/// A factor of 1 touches nothing, and one of 0 stores +0 whatever the data held.
template <class R>
Status qpo_scale_inplace(R factor, R* data, Int n);

template <class R>
Status qpo_scale_inplace(R factor, Complex<R>* data, Int n) {
  return qpo_scale_inplace(factor, as_reals(data), 2 * n);
}

template <class R>
Status qpo_scale_inplace(R factor, Split<R> data, Int n) {
  if (const Status status = qpo_scale_inplace(factor, data.re, n)) return status;
  return qpo_scale_inplace(factor, data.im, n);
}

/// destination[i] = a[i] b[i]. Arrays that overlap give the result of the plain rising loop.
template <class R>
Status qpo_mul(const Complex<R>* a, const Complex<R>* b, Complex<R>* destination, Int n);

template <class R>
Status qpo_mul_inplace(const Complex<R>* source, Complex<R>* data, Int n) {
  return qpo_mul<R>(source, data, data, n);
}

template <class R>
Status qpo_conj(const Complex<R>* source, Complex<R>* destination, Int n);

/// Multiplies the packed spectrum of `length` reals in `data` by the one in `source`, bin by bin.
template <class R>
Status qpo_mul_packed_inplace(const R* source, R* data, Int length);

}  // namespace ryn::qpo
