// Level-2 BLAS on matrices of which one triangle is packed: column after column without gaps, column j of the upper
// triangle holding rows 1 to j and column j of the lower one rows j to n.
//
// Every argument is passed by address, and none is checked. A negative increment walks its vector from the far end,
// and an increment of 0 makes every element the first. A beta of zero clears y without reading it, and with an alpha
// of zero neither A nor x is read. Any letter but U means lower, any but N a unit diagonal, whose elements are not
// read; for real data any letter but N means the transpose, for complex data any but N and T the conjugate transpose.
// Of a Hermitian diagonal only the real parts are read. No product or solve skips a zero element of x.
//
// The last bits of the real spmv with unit increments follow the addresses of the data unless the core is in its
// reproducible mode; those of the other routines never do.
#pragma once

#include "ryn/types.h"

namespace ryn {

/// y := alpha * A * x + beta * y for a symmetric or Hermitian A. With incy = 0 the one element of y is multiplied by
/// beta once for each element it stands for, and receives all their terms.
RYN_API void ryn_blas_avx_sspmv(const char* uplo, const Int* n, const float* alpha, const float* ap, const float* x,
                                const Int* incx, const float* beta, float* y, const Int* incy);
RYN_API void ryn_blas_avx_dspmv(const char* uplo, const Int* n, const double* alpha, const double* ap, const double* x,
                                const Int* incx, const double* beta, double* y, const Int* incy);
RYN_API void ryn_blas_avx_chpmv(const char* uplo, const Int* n, const ComplexF* alpha, const ComplexF* ap,
                                const ComplexF* x, const Int* incx, const ComplexF* beta, ComplexF* y, const Int* incy);
RYN_API void ryn_blas_avx_zhpmv(const char* uplo, const Int* n, const ComplexD* alpha, const ComplexD* ap,
                                const ComplexD* x, const Int* incx, const ComplexD* beta, ComplexD* y, const Int* incy);

/// A := alpha * x * x^T + A on one triangle. A column whose element of x is zero is left alone.
RYN_API void ryn_blas_avx_sspr(const char* uplo, const Int* n, const float* alpha, const float* x, const Int* incx,
                               float* ap);
RYN_API void ryn_blas_avx_dspr(const char* uplo, const Int* n, const double* alpha, const double* x, const Int* incx,
                               double* ap);

/// A := alpha * x * x^H + A on one triangle. A column whose element of x is zero is left alone but for the imaginary
/// part of its diagonal: unless n or alpha is zero, the whole diagonal becomes real.
RYN_API void ryn_blas_avx_chpr(const char* uplo, const Int* n, const float* alpha, const ComplexF* x, const Int* incx,
                               ComplexF* ap);
RYN_API void ryn_blas_avx_zhpr(const char* uplo, const Int* n, const double* alpha, const ComplexD* x, const Int* incx,
                               ComplexD* ap);

/// A := alpha * x * y^T + alpha * y * x^T + A on one triangle. A column whose elements of x and y are both zero is
/// left alone.
RYN_API void ryn_blas_avx_sspr2(const char* uplo, const Int* n, const float* alpha, const float* x, const Int* incx,
                                const float* y, const Int* incy, float* ap);
RYN_API void ryn_blas_avx_dspr2(const char* uplo, const Int* n, const double* alpha, const double* x, const Int* incx,
                                const double* y, const Int* incy, double* ap);

/// A := alpha * x * y^H + conj(alpha) * y * x^H + A on one triangle, with columns left alone as by spr2 and the
/// diagonal made real as by hpr.
RYN_API void ryn_blas_avx_chpr2(const char* uplo, const Int* n, const ComplexF* alpha, const ComplexF* x,
                                const Int* incx, const ComplexF* y, const Int* incy, ComplexF* ap);
RYN_API void ryn_blas_avx_zhpr2(const char* uplo, const Int* n, const ComplexD* alpha, const ComplexD* x,
                                const Int* incx, const ComplexD* y, const Int* incy, ComplexD* ap);

/// x := op(A) * x for a triangular A.
RYN_API void ryn_blas_avx_stpmv(const char* uplo, const char* trans, const char* diag, const Int* n, const float* ap,
                                float* x, const Int* incx);
RYN_API void ryn_blas_avx_dtpmv(const char* uplo, const char* trans, const char* diag, const Int* n, const double* ap,
                                double* x, const Int* incx);
RYN_API void ryn_blas_avx_ctpmv(const char* uplo, const char* trans, const char* diag, const Int* n, const ComplexF* ap,
                                ComplexF* x, const Int* incx);
RYN_API void ryn_blas_avx_ztpmv(const char* uplo, const char* trans, const char* diag, const Int* n, const ComplexD* ap,
                                ComplexD* x, const Int* incx);

/// x := op(A)^-1 * x for a triangular A. A zero on a stored diagonal is divided by, and gives infinities or NaNs.
RYN_API void ryn_blas_avx_stpsv(const char* uplo, const char* trans, const char* diag, const Int* n, const float* ap,
                                float* x, const Int* incx);
RYN_API void ryn_blas_avx_dtpsv(const char* uplo, const char* trans, const char* diag, const Int* n, const double* ap,
                                double* x, const Int* incx);
RYN_API void ryn_blas_avx_ctpsv(const char* uplo, const char* trans, const char* diag, const Int* n, const ComplexF* ap,
                                ComplexF* x, const Int* incx);
RYN_API void ryn_blas_avx_ztpsv(const char* uplo, const char* trans, const char* diag, const Int* n, const ComplexD* ap,
                                ComplexD* x, const Int* incx);

}  // namespace ryn
