// The panel kernels of the blocked symmetric and Hermitian reductions: symv, hemv, syr2, her2, syr2k and her2k
// restricted to nb columns at one edge of one triangle of an n x n matrix.
//
// The panel of "U" (or "u") is the last nb columns of the upper triangle, column j holding rows 0 to j; of any other
// letter, the first nb columns of the lower triangle, column j holding rows j to n - 1. Only the first character of
// uplo is read. Every argument is passed by address; the increments, and the trans, alpha and beta of the rank-2k
// updates, are never read and may be invalid. x and y are contiguous. Nothing is checked: n < 1 or nb < 1 (and k < 1)
// return at once, and the caller keeps nb <= n and leading dimensions of at least n.
//
// The matrix-vector and rank-2 kernels ask the core on every call whether results must be reproducible. If not, the
// rounding of their results depends on where the arrays lie; if so, only on the sizes and indices. The rank-2k updates
// do not ask: their diagonal elements may round differently with the placement of the arrays.
#pragma once

#include "ryn/types.h"

namespace ryn {

/// y := alpha S x + beta y, S the symmetric (Hermitian) matrix that agrees with A on the panel and is zero elsewhere.
/// beta = 0 clears y, beta = 1 leaves it; alpha = 0 is no shortcut. Of a Hermitian diagonal only the real part is read.
RYN_API void ryn_lapack_ps_avx_ssymv_nb(const char* uplo, const Int* n, const Int* nb, const float* alpha,
                                        const float* a, const Int* lda, const float* x, const void* incx,
                                        const float* beta, float* y);
RYN_API void ryn_lapack_ps_avx_dsymv_nb(const char* uplo, const Int* n, const Int* nb, const double* alpha,
                                        const double* a, const Int* lda, const double* x, const void* incx,
                                        const double* beta, double* y);
RYN_API void ryn_lapack_ps_avx_chemv_nb(const char* uplo, const Int* n, const Int* nb, const ComplexF* alpha,
                                        const ComplexF* a, const Int* lda, const ComplexF* x, const void* incx,
                                        const ComplexF* beta, ComplexF* y);
RYN_API void ryn_lapack_ps_avx_zhemv_nb(const char* uplo, const Int* n, const Int* nb, const ComplexD* alpha,
                                        const ComplexD* a, const Int* lda, const ComplexD* x, const void* incx,
                                        const ComplexD* beta, ComplexD* y);

/// A := alpha x y^T + alpha y x^T + A on the panel; Hermitian: alpha x y^H + conj(alpha) y x^H + A, and the imaginary
/// parts of the panel's diagonal become +0. Every element of the panel is rewritten, whatever alpha, x and y hold.
RYN_API void ryn_lapack_ps_avx_ssyr2_nb(const char* uplo, const Int* n, const Int* nb, const float* alpha,
                                        const float* x, const void* incx, const float* y, const void* incy, float* a,
                                        const Int* lda);
RYN_API void ryn_lapack_ps_avx_dsyr2_nb(const char* uplo, const Int* n, const Int* nb, const double* alpha,
                                        const double* x, const void* incx, const double* y, const void* incy, double* a,
                                        const Int* lda);
RYN_API void ryn_lapack_ps_avx_cher2_nb(const char* uplo, const Int* n, const Int* nb, const ComplexF* alpha,
                                        const ComplexF* x, const void* incx, const ComplexF* y, const void* incy,
                                        ComplexF* a, const Int* lda);
RYN_API void ryn_lapack_ps_avx_zher2_nb(const char* uplo, const Int* n, const Int* nb, const ComplexD* alpha,
                                        const ComplexD* x, const void* incx, const ComplexD* y, const void* incy,
                                        ComplexD* a, const Int* lda);

/// C := C - A B^T - B A^T on the panel (Hermitian: C - A B^H - B A^H, diagonal included, its imaginary parts kept).
/// A and B are n x k.
RYN_API void ryn_lapack_ps_avx_ssyr2k_nb(const char* uplo, const void* trans, const Int* n, const Int* k, const Int* nb,
                                         const void* alpha, const float* a, const Int* lda, const float* b,
                                         const Int* ldb, const void* beta, float* c, const Int* ldc);
RYN_API void ryn_lapack_ps_avx_dsyr2k_nb(const char* uplo, const void* trans, const Int* n, const Int* k, const Int* nb,
                                         const void* alpha, const double* a, const Int* lda, const double* b,
                                         const Int* ldb, const void* beta, double* c, const Int* ldc);
RYN_API void ryn_lapack_ps_avx_cher2k_nb(const char* uplo, const void* trans, const Int* n, const Int* k, const Int* nb,
                                         const void* alpha, const ComplexF* a, const Int* lda, const ComplexF* b,
                                         const Int* ldb, const void* beta, ComplexF* c, const Int* ldc);
RYN_API void ryn_lapack_ps_avx_zher2k_nb(const char* uplo, const void* trans, const Int* n, const Int* k, const Int* nb,
                                         const void* alpha, const ComplexD* a, const Int* lda, const ComplexD* b,
                                         const Int* ldb, const void* beta, ComplexD* c, const Int* ldc);

}  // namespace ryn
