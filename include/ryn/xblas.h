// Matrix-vector products in a precision of the caller's choice, up to twice that of a double.
//
// Each result is fixed to the bit: one sum for each output, with its terms in rising order. A routine with "2" in its
// name takes its vector as head_x + tail_x, and sums the two parts apart. Matrices are stored by columns. A bad
// argument, such as an unknown precision, a short leading dimension or a zero increment, leaves y as it is.
#pragma once

#include "ryn/types.h"

#define RYN_XBLAS_GEMV const Int *trans, const Int *m, const Int *n
#define RYN_XBLAS_GBMV const Int *trans, const Int *m, const Int *n, const Int *kl, const Int *ku
#define RYN_XBLAS_SYMV const Int *uplo, const Int *n

/// What follows the shape of the matrix, for a whole and for a split vector.
#define RYN_XBLAS_OPERANDS(T)                                                                                    \
  const T *alpha, const T *a, const Int *lda, const T *x, const Int *incx, const T *beta, T *y, const Int *incy, \
      const Int *prec
#define RYN_XBLAS_SPLIT_OPERANDS(T)                                                                                   \
  const T *alpha, const T *a, const Int *lda, const T *head_x, const T *tail_x, const Int *incx, const T *beta, T *y, \
      const Int *incy, const Int *prec

namespace ryn {

namespace xblas {

/// The codes of `trans`, `uplo` and `prec`.
inline constexpr Int no_transpose = 111;
inline constexpr Int transpose = 112;
inline constexpr Int conj_transpose = 113;
inline constexpr Int upper = 121;
inline constexpr Int lower = 122;
inline constexpr Int prec_single = 211;  ///< Double data are never narrowed.
inline constexpr Int prec_double = 212;
inline constexpr Int prec_indigenous = 213;  ///< Double, also for single data.
inline constexpr Int prec_extra = 214;       ///< Pairs of doubles.

}  // namespace xblas

/// y := alpha * op(A) * x + beta * y for an m x n matrix A, with n at least 1. Neither A nor x is read when alpha is
/// zero, and y is not read when beta is zero.
RYN_API void ryn_xblas_avx_blas_sgemv_x(RYN_XBLAS_GEMV, RYN_XBLAS_OPERANDS(float));
RYN_API void ryn_xblas_avx_blas_dgemv_x(RYN_XBLAS_GEMV, RYN_XBLAS_OPERANDS(double));
RYN_API void ryn_xblas_avx_blas_cgemv_x(RYN_XBLAS_GEMV, RYN_XBLAS_OPERANDS(ComplexF));
RYN_API void ryn_xblas_avx_blas_zgemv_x(RYN_XBLAS_GEMV, RYN_XBLAS_OPERANDS(ComplexD));
RYN_API void ryn_xblas_avx_blas_sgemv2_x(RYN_XBLAS_GEMV, RYN_XBLAS_SPLIT_OPERANDS(float));
RYN_API void ryn_xblas_avx_blas_dgemv2_x(RYN_XBLAS_GEMV, RYN_XBLAS_SPLIT_OPERANDS(double));
RYN_API void ryn_xblas_avx_blas_cgemv2_x(RYN_XBLAS_GEMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexF));
RYN_API void ryn_xblas_avx_blas_zgemv2_x(RYN_XBLAS_GEMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexD));

/// The same for a band with kl < m diagonals below the main one and ku < n above it. Zeros are multiplied like any
/// other value, except that alpha 0 with beta 1 does nothing.
RYN_API void ryn_xblas_avx_blas_sgbmv_x(RYN_XBLAS_GBMV, RYN_XBLAS_OPERANDS(float));
RYN_API void ryn_xblas_avx_blas_dgbmv_x(RYN_XBLAS_GBMV, RYN_XBLAS_OPERANDS(double));
RYN_API void ryn_xblas_avx_blas_cgbmv_x(RYN_XBLAS_GBMV, RYN_XBLAS_OPERANDS(ComplexF));
RYN_API void ryn_xblas_avx_blas_zgbmv_x(RYN_XBLAS_GBMV, RYN_XBLAS_OPERANDS(ComplexD));
RYN_API void ryn_xblas_avx_blas_sgbmv2_x(RYN_XBLAS_GBMV, RYN_XBLAS_SPLIT_OPERANDS(float));
RYN_API void ryn_xblas_avx_blas_dgbmv2_x(RYN_XBLAS_GBMV, RYN_XBLAS_SPLIT_OPERANDS(double));
RYN_API void ryn_xblas_avx_blas_cgbmv2_x(RYN_XBLAS_GBMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexF));
RYN_API void ryn_xblas_avx_blas_zgbmv2_x(RYN_XBLAS_GBMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexD));

/// The same for a symmetric A held as one triangle. A zero beta is multiplied, unless alpha is 1 and x is not split.
RYN_API void ryn_xblas_avx_blas_ssymv_x(RYN_XBLAS_SYMV, RYN_XBLAS_OPERANDS(float));
RYN_API void ryn_xblas_avx_blas_dsymv_x(RYN_XBLAS_SYMV, RYN_XBLAS_OPERANDS(double));
RYN_API void ryn_xblas_avx_blas_csymv_x(RYN_XBLAS_SYMV, RYN_XBLAS_OPERANDS(ComplexF));
RYN_API void ryn_xblas_avx_blas_zsymv_x(RYN_XBLAS_SYMV, RYN_XBLAS_OPERANDS(ComplexD));
RYN_API void ryn_xblas_avx_blas_ssymv2_x(RYN_XBLAS_SYMV, RYN_XBLAS_SPLIT_OPERANDS(float));
RYN_API void ryn_xblas_avx_blas_dsymv2_x(RYN_XBLAS_SYMV, RYN_XBLAS_SPLIT_OPERANDS(double));
RYN_API void ryn_xblas_avx_blas_csymv2_x(RYN_XBLAS_SYMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexF));
RYN_API void ryn_xblas_avx_blas_zsymv2_x(RYN_XBLAS_SYMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexD));

/// The same for a Hermitian A, of whose diagonal only the real parts are read.
RYN_API void ryn_xblas_avx_blas_chemv_x(RYN_XBLAS_SYMV, RYN_XBLAS_OPERANDS(ComplexF));
RYN_API void ryn_xblas_avx_blas_zhemv_x(RYN_XBLAS_SYMV, RYN_XBLAS_OPERANDS(ComplexD));
RYN_API void ryn_xblas_avx_blas_chemv2_x(RYN_XBLAS_SYMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexF));
RYN_API void ryn_xblas_avx_blas_zhemv2_x(RYN_XBLAS_SYMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexD));

}  // namespace ryn
