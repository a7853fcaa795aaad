// The core's BLAS on values and views, for the routines that leave their inner loops to it.
#pragma once

#include <string_view>

#include "common/views.h"
#include "frame/core/level1.h"
#include "frame/core/level2.h"

namespace ryn::lapack::small::core {

/// A vector argument.
template <class T>
struct Vector {
  T* data;
  Int increment;
};

/// The column of `a` from (i, j) down.
template <class T>
Vector<T> down(Matrix<T> a, Index i, Index j) {
  return {a.column(j) + i, 1};
}

/// The row of `a` from (i, j) to the right.
template <class T>
Vector<T> across(Matrix<T> a, Index i, Index j) {
  return {a.column(j) + i, static_cast<Int>(a.ld)};
}

template <class T>
void swap(Int n, Vector<T> x, Vector<T> y) {
  by_type<T>(ryn_blas_sswap, ryn_blas_dswap, ryn_blas_cswap, ryn_blas_zswap)(&n, x.data, &x.increment, y.data,
                                                                             &y.increment);
}

template <class T>
void scal(Int n, RealOf<T> factor, Vector<T> x) {
  by_type<T>(ryn_blas_sscal, ryn_blas_dscal, ryn_blas_csscal, ryn_blas_zdscal)(&n, &factor, x.data, &x.increment);
}

/// The offset of the first element of largest magnitude.
template <class R>
Index iamax(Int n, Vector<R> x) {
  return by_precision<R>(ryn_blas_isamax, ryn_blas_idamax)(&n, x.data, &x.increment) - 1;
}

/// The real part of x^H x.
template <class T>
RealOf<T> squared_norm(Int n, Vector<T> x) {
  if constexpr (is_complex<T>) {
    T sum;
    by_precision<T>(ryn_blas_cdotc, ryn_blas_zdotc)(&sum, &n, x.data, &x.increment, x.data, &x.increment);
    return sum.re;
  } else {
    return by_precision<T>(ryn_blas_sdot, ryn_blas_ddot)(&n, x.data, &x.increment, x.data, &x.increment);
  }
}

/// y := y - op(A) x.
template <class T>
void subtract_gemv(std::string_view trans, Int m, Int n, Matrix<T> a, Vector<T> x, Vector<T> y) {
  const T alpha = -one<T>;
  const Int lda = a.ld;
  const auto gemv = by_type<T>(ryn_blas_sgemv, ryn_blas_dgemv, ryn_blas_cgemv, ryn_blas_zgemv);
  gemv(trans.data(), &m, &n, &alpha, a.data, &lda, x.data, &x.increment, &one<T>, y.data, &y.increment, trans.size());
}

/// A := A - x y^T for a square A.
template <class T>
void subtract_ger(Int n, Vector<T> x, Vector<T> y, Matrix<T> a) {
  const T alpha = -one<T>;
  const Int lda = a.ld;
  const auto ger = by_type<T>(ryn_blas_sger, ryn_blas_dger, ryn_blas_cgeru, ryn_blas_zgeru);
  ger(&n, &n, &alpha, x.data, &x.increment, y.data, &y.increment, a.data, &lda);
}

template <class R>
void syr(const char* uplo, Int n, R alpha, Vector<R> x, Matrix<R> a) {
  const Int lda = a.ld;
  by_precision<R>(ryn_blas_ssyr, ryn_blas_dsyr)(uplo, &n, &alpha, x.data, &x.increment, a.data, &lda, 1);
}

}  // namespace ryn::lapack::small::core
