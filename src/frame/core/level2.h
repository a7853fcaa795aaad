// The core's public level-2 BLAS, with the arguments of the kernels in ryn/level2.h. After them comes the length of
// each option's text, which is 1.
#pragma once

#include "frame/core/import.h"

namespace ryn {

// Computes y := alpha * op(A) * x + beta * y with A stored by columns, element (i, j) at a[i + j *
// lda]. m and n describe A, not op(A): with m = 2 and n = 3, x has 3 elements and y has 2 for N,
// but x has 2 and y has 3 for T. When beta is 0, y need not be set beforehand.
RYN_CORE void ryn_blas_sgemv(const char* trans, const Int* m, const Int* n, const float* alpha, const float* a,
                             const Int* lda, const float* x, const Int* incx, const float* beta, float* y,
                             const Int* incy, Int trans_length);
RYN_CORE void ryn_blas_dgemv(const char* trans, const Int* m, const Int* n, const double* alpha, const double* a,
                             const Int* lda, const double* x, const Int* incx, const double* beta, double* y,
                             const Int* incy, Int trans_length);
// For complex data T and C differ, since C also conjugates A; for real data they give the same
// result.
RYN_CORE void ryn_blas_cgemv(const char* trans, const Int* m, const Int* n, const ComplexF* alpha, const ComplexF* a,
                             const Int* lda, const ComplexF* x, const Int* incx, const ComplexF* beta, ComplexF* y,
                             const Int* incy, Int trans_length);
RYN_CORE void ryn_blas_zgemv(const char* trans, const Int* m, const Int* n, const ComplexD* alpha, const ComplexD* a,
                             const Int* lda, const ComplexD* x, const Int* incx, const ComplexD* beta, ComplexD* y,
                             const Int* incy, Int trans_length);

// Adds alpha * x * y^T to A, so x has m elements and y has n. There is no option text, and so no
// length at the end.
RYN_CORE void ryn_blas_sger(const Int* m, const Int* n, const float* alpha, const float* x, const Int* incx,
                            const float* y, const Int* incy, float* a, const Int* lda);
RYN_CORE void ryn_blas_dger(const Int* m, const Int* n, const double* alpha, const double* x, const Int* incx,
                            const double* y, const Int* incy, double* a, const Int* lda);
RYN_CORE void ryn_blas_cgeru(const Int* m, const Int* n, const ComplexF* alpha, const ComplexF* x, const Int* incx,
                             const ComplexF* y, const Int* incy, ComplexF* a, const Int* lda);
RYN_CORE void ryn_blas_zgeru(const Int* m, const Int* n, const ComplexD* alpha, const ComplexD* x, const Int* incx,
                             const ComplexD* y, const Int* incy, ComplexD* a, const Int* lda);
// Here y is the conjugated vector, whereas the c dot products conjugate x. With alpha = 1, x = (1)
// and y = (i), geru adds i and gerc adds -i.
RYN_CORE void ryn_blas_cgerc(const Int* m, const Int* n, const ComplexF* alpha, const ComplexF* x, const Int* incx,
                             const ComplexF* y, const Int* incy, ComplexF* a, const Int* lda);
RYN_CORE void ryn_blas_zgerc(const Int* m, const Int* n, const ComplexD* alpha, const ComplexD* x, const Int* incx,
                             const ComplexD* y, const Int* incy, ComplexD* a, const Int* lda);

// One vector serves both sides, so A is square and stays symmetric. Only the triangle that uplo
// names is updated; the other keeps its contents.
RYN_CORE void ryn_blas_ssyr(const char* uplo, const Int* n, const float* alpha, const float* x, const Int* incx,
                            float* a, const Int* lda, Int uplo_length);
RYN_CORE void ryn_blas_dsyr(const char* uplo, const Int* n, const double* alpha, const double* x, const Int* incx,
                            double* a, const Int* lda, Int uplo_length);

}  // namespace ryn
