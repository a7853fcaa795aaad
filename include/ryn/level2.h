// Level-2 BLAS on matrices in full storage.
//
// Every argument is passed by address, and none is checked. Matrices are stored by columns; of a symmetric, Hermitian
// or triangular one only the triangle named by `uplo` is touched, and a unit diagonal is not read. A negative increment
// walks its vector from the far end. A beta of zero clears y without reading it, and with an alpha of zero neither A
// nor x is read. Any letter but U means lower, any but N a unit diagonal, and any but N and T the conjugate transpose.
//
// The last bits of gemv, trmv and trsv depend on the addresses of the data unless the core is in its reproducible mode.
#pragma once

#include "ryn/types.h"

namespace ryn {

/// y := alpha * op(A) * x + beta * y for an m by n matrix A. If m or n is 0, y is not even scaled. With incy = 0 the
/// one element of y is multiplied by beta once for each element it stands for, and receives all their terms.
RYN_API void ryn_blas_avx_xsgemv(const char* trans, const Int* m, const Int* n, const float* alpha, const float* a,
                                 const Int* lda, const float* x, const Int* incx, const float* beta, float* y,
                                 const Int* incy);
RYN_API void ryn_blas_avx_xdgemv(const char* trans, const Int* m, const Int* n, const double* alpha, const double* a,
                                 const Int* lda, const double* x, const Int* incx, const double* beta, double* y,
                                 const Int* incy);
RYN_API void ryn_blas_avx_xcgemv(const char* trans, const Int* m, const Int* n, const ComplexF* alpha,
                                 const ComplexF* a, const Int* lda, const ComplexF* x, const Int* incx,
                                 const ComplexF* beta, ComplexF* y, const Int* incy);
RYN_API void ryn_blas_avx_xzgemv(const char* trans, const Int* m, const Int* n, const ComplexD* alpha,
                                 const ComplexD* a, const Int* lda, const ComplexD* x, const Int* incx,
                                 const ComplexD* beta, ComplexD* y, const Int* incy);

/// y1 := alpha * A * x1 + beta * y1 and y2 := alpha * A^H * x2 + beta * y2. If m or n is 0, neither is scaled.
RYN_API void ryn_blas_avx_sgem2vu(const Int* m, const Int* n, const float* alpha, const float* a, const Int* lda,
                                  const float* x1, const Int* incx1, const float* x2, const Int* incx2,
                                  const float* beta, float* y1, const Int* incy1, float* y2, const Int* incy2);
RYN_API void ryn_blas_avx_dgem2vu(const Int* m, const Int* n, const double* alpha, const double* a, const Int* lda,
                                  const double* x1, const Int* incx1, const double* x2, const Int* incx2,
                                  const double* beta, double* y1, const Int* incy1, double* y2, const Int* incy2);
RYN_API void ryn_blas_avx_cgem2vc(const Int* m, const Int* n, const ComplexF* alpha, const ComplexF* a, const Int* lda,
                                  const ComplexF* x1, const Int* incx1, const ComplexF* x2, const Int* incx2,
                                  const ComplexF* beta, ComplexF* y1, const Int* incy1, ComplexF* y2, const Int* incy2);
RYN_API void ryn_blas_avx_zgem2vc(const Int* m, const Int* n, const ComplexD* alpha, const ComplexD* a, const Int* lda,
                                  const ComplexD* x1, const Int* incx1, const ComplexD* x2, const Int* incx2,
                                  const ComplexD* beta, ComplexD* y1, const Int* incy1, ComplexD* y2, const Int* incy2);

/// A := alpha * x * y^T + A. A column whose element of y is zero is left alone; by cgeru only if both increments are 1
/// and it is the first of a whole group of four columns.
RYN_API void ryn_blas_avx_xsger(const Int* m, const Int* n, const float* alpha, const float* x, const Int* incx,
                                const float* y, const Int* incy, float* a, const Int* lda);
RYN_API void ryn_blas_avx_xdger(const Int* m, const Int* n, const double* alpha, const double* x, const Int* incx,
                                const double* y, const Int* incy, double* a, const Int* lda);
RYN_API void ryn_blas_avx_xcgeru(const Int* m, const Int* n, const ComplexF* alpha, const ComplexF* x, const Int* incx,
                                 const ComplexF* y, const Int* incy, ComplexF* a, const Int* lda);
RYN_API void ryn_blas_avx_xzgeru(const Int* m, const Int* n, const ComplexD* alpha, const ComplexD* x, const Int* incx,
                                 const ComplexD* y, const Int* incy, ComplexD* a, const Int* lda);

/// A := alpha * x * y^H + A. A column whose element of y is zero is left alone.
RYN_API void ryn_blas_avx_xcgerc(const Int* m, const Int* n, const ComplexF* alpha, const ComplexF* x, const Int* incx,
                                 const ComplexF* y, const Int* incy, ComplexF* a, const Int* lda);
RYN_API void ryn_blas_avx_xzgerc(const Int* m, const Int* n, const ComplexD* alpha, const ComplexD* x, const Int* incx,
                                 const ComplexD* y, const Int* incy, ComplexD* a, const Int* lda);

/// y := alpha * A * x + beta * y for a symmetric or Hermitian A. The imaginary parts of its diagonal are ignored.
RYN_API void ryn_blas_avx_xssymv(const char* uplo, const Int* n, const float* alpha, const float* a, const Int* lda,
                                 const float* x, const Int* incx, const float* beta, float* y, const Int* incy);
RYN_API void ryn_blas_avx_xdsymv(const char* uplo, const Int* n, const double* alpha, const double* a, const Int* lda,
                                 const double* x, const Int* incx, const double* beta, double* y, const Int* incy);
RYN_API void ryn_blas_avx_chemv(const char* uplo, const Int* n, const ComplexF* alpha, const ComplexF* a,
                                const Int* lda, const ComplexF* x, const Int* incx, const ComplexF* beta, ComplexF* y,
                                const Int* incy);
RYN_API void ryn_blas_avx_zhemv(const char* uplo, const Int* n, const ComplexD* alpha, const ComplexD* a,
                                const Int* lda, const ComplexD* x, const Int* incx, const ComplexD* beta, ComplexD* y,
                                const Int* incy);

/// Adds to y what the stored columns `first` to `last` (counted from 1) give to alpha * A * x. This touches y(1..last)
/// for the upper triangle and y(first..n) for the lower; if `clear` is 1, those are zeroed first.
RYN_API void ryn_blas_avx_xssymv_kernel(const char* uplo, const Int* n, const Int* first, const Int* last,
                                        const float* alpha, const float* a, const Int* lda, const float* x,
                                        const Int* clear, float* y);
RYN_API void ryn_blas_avx_xdsymv_kernel(const char* uplo, const Int* n, const Int* first, const Int* last,
                                        const double* alpha, const double* a, const Int* lda, const double* x,
                                        const Int* clear, double* y);

/// A := alpha * x * x^T + A on one triangle. A column whose element of x is zero is left alone.
RYN_API void ryn_blas_avx_xssyr(const char* uplo, const Int* n, const float* alpha, const float* x, const Int* incx,
                                float* a, const Int* lda);
RYN_API void ryn_blas_avx_xdsyr(const char* uplo, const Int* n, const double* alpha, const double* x, const Int* incx,
                                double* a, const Int* lda);

/// The same on n adjacent columns, which have `offset` rows besides those of their diagonal block. `a` is the first
/// stored element of the first of them, and x the n + offset elements from its row on. No upper column is skipped.
RYN_API void ryn_blas_avx_xssyr_in_thread(const char* uplo, const Int* n, const float* alpha, const float* x,
                                          const Int* incx, float* a, const Int* lda, const Int* offset);
RYN_API void ryn_blas_avx_xdsyr_in_thread(const char* uplo, const Int* n, const double* alpha, const double* x,
                                          const Int* incx, double* a, const Int* lda, const Int* offset);

/// A := alpha * x * x^H + A on one triangle. Unless alpha is zero, the whole diagonal becomes real.
RYN_API void ryn_blas_avx_cher(const char* uplo, const Int* n, const float* alpha, const ComplexF* x, const Int* incx,
                               ComplexF* a, const Int* lda);
RYN_API void ryn_blas_avx_zher(const char* uplo, const Int* n, const double* alpha, const ComplexD* x, const Int* incx,
                               ComplexD* a, const Int* lda);

/// A := alpha * x * y^T + alpha * y * x^T + A on one triangle. A column whose elements of x and y are both zero is left
/// alone.
RYN_API void ryn_blas_avx_xssyr2(const char* uplo, const Int* n, const float* alpha, const float* x, const Int* incx,
                                 const float* y, const Int* incy, float* a, const Int* lda);
RYN_API void ryn_blas_avx_xdsyr2(const char* uplo, const Int* n, const double* alpha, const double* x, const Int* incx,
                                 const double* y, const Int* incy, double* a, const Int* lda);

/// The same on a slice of columns, given as for the rank-1 update.
RYN_API void ryn_blas_avx_xssyr2_in_thread(const char* uplo, const Int* n, const float* alpha, const float* x,
                                           const Int* incx, const float* y, const Int* incy, float* a, const Int* lda,
                                           const Int* offset);
RYN_API void ryn_blas_avx_xdsyr2_in_thread(const char* uplo, const Int* n, const double* alpha, const double* x,
                                           const Int* incx, const double* y, const Int* incy, double* a, const Int* lda,
                                           const Int* offset);

/// A := alpha * x * y^H + conj(alpha) * y * x^H + A on one triangle. Unless alpha is zero, the whole diagonal becomes
/// real.
RYN_API void ryn_blas_avx_cher2(const char* uplo, const Int* n, const ComplexF* alpha, const ComplexF* x,
                                const Int* incx, const ComplexF* y, const Int* incy, ComplexF* a, const Int* lda);
RYN_API void ryn_blas_avx_zher2(const char* uplo, const Int* n, const ComplexD* alpha, const ComplexD* x,
                                const Int* incx, const ComplexD* y, const Int* incy, ComplexD* a, const Int* lda);

/// x := op(A) * x for a triangular A.
RYN_API void ryn_blas_avx_xstrmv(const char* uplo, const char* trans, const char* diag, const Int* n, const float* a,
                                 const Int* lda, float* x, const Int* incx);
RYN_API void ryn_blas_avx_xdtrmv(const char* uplo, const char* trans, const char* diag, const Int* n, const double* a,
                                 const Int* lda, double* x, const Int* incx);
RYN_API void ryn_blas_avx_xctrmv(const char* uplo, const char* trans, const char* diag, const Int* n, const ComplexF* a,
                                 const Int* lda, ComplexF* x, const Int* incx);
RYN_API void ryn_blas_avx_xztrmv(const char* uplo, const char* trans, const char* diag, const Int* n, const ComplexD* a,
                                 const Int* lda, ComplexD* x, const Int* incx);

/// The same for the k adjacent elements x of a longer vector. They depend on n elements, of which they are the first if
/// op(A) is upper triangular and otherwise the last; `inputs` is a contiguous copy of those, and `a` the corner of the
/// k by n panel of op(A) that multiplies them.
RYN_API void ryn_blas_avx_xstrmv_in_thread(const char* uplo, const char* trans, const char* diag, const Int* n,
                                           const float* a, const Int* lda, float* x, const Int* incx, const Int* k,
                                           const float* inputs);
RYN_API void ryn_blas_avx_xdtrmv_in_thread(const char* uplo, const char* trans, const char* diag, const Int* n,
                                           const double* a, const Int* lda, double* x, const Int* incx, const Int* k,
                                           const double* inputs);
RYN_API void ryn_blas_avx_xctrmv_in_thread(const char* uplo, const char* trans, const char* diag, const Int* n,
                                           const ComplexF* a, const Int* lda, ComplexF* x, const Int* incx,
                                           const Int* k, const ComplexF* inputs);
RYN_API void ryn_blas_avx_xztrmv_in_thread(const char* uplo, const char* trans, const char* diag, const Int* n,
                                           const ComplexD* a, const Int* lda, ComplexD* x, const Int* incx,
                                           const Int* k, const ComplexD* inputs);

/// x := op(A)^-1 * x for a triangular A. A zero on the diagonal is divided by like any other value.
RYN_API void ryn_blas_avx_xstrsv(const char* uplo, const char* trans, const char* diag, const Int* n, const float* a,
                                 const Int* lda, float* x, const Int* incx);
RYN_API void ryn_blas_avx_xdtrsv(const char* uplo, const char* trans, const char* diag, const Int* n, const double* a,
                                 const Int* lda, double* x, const Int* incx);
RYN_API void ryn_blas_avx_xctrsv(const char* uplo, const char* trans, const char* diag, const Int* n, const ComplexF* a,
                                 const Int* lda, ComplexF* x, const Int* incx);
RYN_API void ryn_blas_avx_xztrsv(const char* uplo, const char* trans, const char* diag, const Int* n, const ComplexD* a,
                                 const Int* lda, ComplexD* x, const Int* incx);

}  // namespace ryn
