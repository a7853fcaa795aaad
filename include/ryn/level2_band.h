// Level-2 BLAS on band matrices.
//
// Every argument is passed by address, and none is checked. A band matrix is stored by columns as in the reference
// BLAS: column j of a general band holds rows j - ku to j + kl, with A(i, j) at a[ku + i - j + j * lda]; a symmetric
// or triangular band holds one triangle, its diagonal in band row k (upper) or 0 (lower). Any letter but U means
// lower, any but N a transpose (for real data, T and C are the same) and a unit diagonal, which is not read. A negative
// increment walks its vector from the far end, and an increment of 0 makes every element the first one.
//
// No element of x is tested for zero, so an infinity in A meets a zero of x. The last bits of sbmv, hbmv, tbmv, tbsv
// and zgbmv depend on the addresses of the data unless the core is in its reproducible mode; those of the other gbmv
// never do.
#pragma once

#include "ryn/types.h"

namespace ryn {

/// y := alpha * op(A) * x + beta * y for an m by n band matrix with kl sub- and ku super-diagonals. If m or n is 0, y
/// is not touched. A beta of 0 clears y unread, and with an alpha of 0 neither A, x, kl nor ku is read.
RYN_API void ryn_blas_avx_sgbmv(const char* trans, const Int* m, const Int* n, const Int* kl, const Int* ku,
                                const float* alpha, const float* a, const Int* lda, const float* x, const Int* incx,
                                const float* beta, float* y, const Int* incy);
RYN_API void ryn_blas_avx_dgbmv(const char* trans, const Int* m, const Int* n, const Int* kl, const Int* ku,
                                const double* alpha, const double* a, const Int* lda, const double* x, const Int* incx,
                                const double* beta, double* y, const Int* incy);
RYN_API void ryn_blas_avx_cgbmv(const char* trans, const Int* m, const Int* n, const Int* kl, const Int* ku,
                                const ComplexF* alpha, const ComplexF* a, const Int* lda, const ComplexF* x,
                                const Int* incx, const ComplexF* beta, ComplexF* y, const Int* incy);
RYN_API void ryn_blas_avx_zgbmv(const char* trans, const Int* m, const Int* n, const Int* kl, const Int* ku,
                                const ComplexD* alpha, const ComplexD* a, const Int* lda, const ComplexD* x,
                                const Int* incx, const ComplexD* beta, ComplexD* y, const Int* incy);

/// y := alpha * A * x + beta * y for a symmetric band matrix with k off-diagonals on each side.
RYN_API void ryn_blas_avx_ssbmv(const char* uplo, const Int* n, const Int* k, const float* alpha, const float* a,
                                const Int* lda, const float* x, const Int* incx, const float* beta, float* y,
                                const Int* incy);
RYN_API void ryn_blas_avx_dsbmv(const char* uplo, const Int* n, const Int* k, const double* alpha, const double* a,
                                const Int* lda, const double* x, const Int* incx, const double* beta, double* y,
                                const Int* incy);

/// y := alpha * A * x + beta * y for a Hermitian band matrix with k off-diagonals on each side. The imaginary parts of
/// its diagonal are not read.
RYN_API void ryn_blas_avx_chbmv(const char* uplo, const Int* n, const Int* k, const ComplexF* alpha, const ComplexF* a,
                                const Int* lda, const ComplexF* x, const Int* incx, const ComplexF* beta, ComplexF* y,
                                const Int* incy);
RYN_API void ryn_blas_avx_zhbmv(const char* uplo, const Int* n, const Int* k, const ComplexD* alpha, const ComplexD* a,
                                const Int* lda, const ComplexD* x, const Int* incx, const ComplexD* beta, ComplexD* y,
                                const Int* incy);

/// x := op(A) * x for a triangular band matrix with k off-diagonals. The conjugate transpose conjugates the diagonal
/// too. The transposed upper products of ctbmv from order 500 on, and its lower product of A, do not depend on the
/// mode; nor do those of ztbmv from order 128 on (900 for the upper product of A).
RYN_API void ryn_blas_avx_stbmv(const char* uplo, const char* trans, const char* diag, const Int* n, const Int* k,
                                const float* a, const Int* lda, float* x, const Int* incx);
RYN_API void ryn_blas_avx_dtbmv(const char* uplo, const char* trans, const char* diag, const Int* n, const Int* k,
                                const double* a, const Int* lda, double* x, const Int* incx);
RYN_API void ryn_blas_avx_ctbmv(const char* uplo, const char* trans, const char* diag, const Int* n, const Int* k,
                                const ComplexF* a, const Int* lda, ComplexF* x, const Int* incx);
RYN_API void ryn_blas_avx_ztbmv(const char* uplo, const char* trans, const char* diag, const Int* n, const Int* k,
                                const ComplexD* a, const Int* lda, ComplexD* x, const Int* incx);

/// Solves op(A) * x = b in place for a triangular band matrix with k off-diagonals. The diagonal is divided by
/// without a test, so a zero on it gives infinities or NaN; single complex divides in double precision. A diagonal
/// matrix (k = 0) is conjugated by ctbsv for the letters C and c alone, and its transposed solves from order 500 on do
/// not depend on the mode. ztbsv divides in the 80-bit format, and its result never depends on the mode.
RYN_API void ryn_blas_avx_stbsv(const char* uplo, const char* trans, const char* diag, const Int* n, const Int* k,
                                const float* a, const Int* lda, float* x, const Int* incx);
RYN_API void ryn_blas_avx_dtbsv(const char* uplo, const char* trans, const char* diag, const Int* n, const Int* k,
                                const double* a, const Int* lda, double* x, const Int* incx);
RYN_API void ryn_blas_avx_ctbsv(const char* uplo, const char* trans, const char* diag, const Int* n, const Int* k,
                                const ComplexF* a, const Int* lda, ComplexF* x, const Int* incx);
RYN_API void ryn_blas_avx_ztbsv(const char* uplo, const char* trans, const char* diag, const Int* n, const Int* k,
                                const ComplexD* a, const Int* lda, ComplexD* x, const Int* incx);

}  // namespace ryn
