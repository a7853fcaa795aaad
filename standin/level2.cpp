// The core's level-2 BLAS: each routine is the kernel of the same name.
#include "frame/core/level2.h"

#include "ryn/level2.h"
#include "standin/library.h"

namespace ryn {

// Forwards twelve matrix-vector and rank-one update calls to the kernel library. The pointers go
// on as they came, so a kernel reads sizes, scalars and strides from the caller's own variables,
// and nothing is checked or copied on the way. RYN_LIBRARY keeps a separate static pointer at each
// use: the first call of a routine looks its kernel up by name, which ends the process if it is
// missing, and later calls go straight through the pointer.
RYN_CORE void ryn_blas_sgemv(const char* trans, const Int* m, const Int* n, const float* alpha, const float* a,
                             const Int* lda, const float* x, const Int* incx, const float* beta, float* y,
                             const Int* incy, Int) {
  // The unnamed last Int is the length that a Fortran caller passes for the character argument;
  // the kernel takes none, so it stops here. The pointer has the kernel's declared type, so a
  // wrong number of arguments fails to compile, but swapping incx and incy would not.
  RYN_LIBRARY(ryn_blas_avx_xsgemv)(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

RYN_CORE void ryn_blas_dgemv(const char* trans, const Int* m, const Int* n, const double* alpha, const double* a,
                             const Int* lda, const double* x, const Int* incx, const double* beta, double* y,
                             const Int* incy, Int) {
  RYN_LIBRARY(ryn_blas_avx_xdgemv)(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

RYN_CORE void ryn_blas_cgemv(const char* trans, const Int* m, const Int* n, const ComplexF* alpha, const ComplexF* a,
                             const Int* lda, const ComplexF* x, const Int* incx, const ComplexF* beta, ComplexF* y,
                             const Int* incy, Int) {
  RYN_LIBRARY(ryn_blas_avx_xcgemv)(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

RYN_CORE void ryn_blas_zgemv(const char* trans, const Int* m, const Int* n, const ComplexD* alpha, const ComplexD* a,
                             const Int* lda, const ComplexD* x, const Int* incx, const ComplexD* beta, ComplexD* y,
                             const Int* incy, Int) {
  RYN_LIBRARY(ryn_blas_avx_xzgemv)(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

// Without a character argument there is no trailing length to drop.
RYN_CORE void ryn_blas_sger(const Int* m, const Int* n, const float* alpha, const float* x, const Int* incx,
                            const float* y, const Int* incy, float* a, const Int* lda) {
  RYN_LIBRARY(ryn_blas_avx_xsger)(m, n, alpha, x, incx, y, incy, a, lda);
}

RYN_CORE void ryn_blas_dger(const Int* m, const Int* n, const double* alpha, const double* x, const Int* incx,
                            const double* y, const Int* incy, double* a, const Int* lda) {
  RYN_LIBRARY(ryn_blas_avx_xdger)(m, n, alpha, x, incx, y, incy, a, lda);
}

RYN_CORE void ryn_blas_cgeru(const Int* m, const Int* n, const ComplexF* alpha, const ComplexF* x, const Int* incx,
                             const ComplexF* y, const Int* incy, ComplexF* a, const Int* lda) {
  // This kernel takes y as it is, while the one in ryn_blas_cgerc conjugates it: with alpha = 1, x
  // = 1 and y = i, this one adds i to the element of a and the other adds -i.
  RYN_LIBRARY(ryn_blas_avx_xcgeru)(m, n, alpha, x, incx, y, incy, a, lda);
}

RYN_CORE void ryn_blas_zgeru(const Int* m, const Int* n, const ComplexD* alpha, const ComplexD* x, const Int* incx,
                             const ComplexD* y, const Int* incy, ComplexD* a, const Int* lda) {
  RYN_LIBRARY(ryn_blas_avx_xzgeru)(m, n, alpha, x, incx, y, incy, a, lda);
}

RYN_CORE void ryn_blas_cgerc(const Int* m, const Int* n, const ComplexF* alpha, const ComplexF* x, const Int* incx,
                             const ComplexF* y, const Int* incy, ComplexF* a, const Int* lda) {
  RYN_LIBRARY(ryn_blas_avx_xcgerc)(m, n, alpha, x, incx, y, incy, a, lda);
}

RYN_CORE void ryn_blas_zgerc(const Int* m, const Int* n, const ComplexD* alpha, const ComplexD* x, const Int* incx,
                             const ComplexD* y, const Int* incy, ComplexD* a, const Int* lda) {
  RYN_LIBRARY(ryn_blas_avx_xzgerc)(m, n, alpha, x, incx, y, incy, a, lda);
}

RYN_CORE void ryn_blas_ssyr(const char* uplo, const Int* n, const float* alpha, const float* x, const Int* incx,
                            float* a, const Int* lda, Int) {
  // uplo picks the one triangle of a that is updated; the other keeps its old contents, so a
  // caller must not read a as a full symmetric matrix afterwards.
  RYN_LIBRARY(ryn_blas_avx_xssyr)(uplo, n, alpha, x, incx, a, lda);
}

RYN_CORE void ryn_blas_dsyr(const char* uplo, const Int* n, const double* alpha, const double* x, const Int* incx,
                            double* a, const Int* lda, Int) {
  RYN_LIBRARY(ryn_blas_avx_xdsyr)(uplo, n, alpha, x, incx, a, lda);
}

}  // namespace ryn
