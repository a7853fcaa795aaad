// Complex matrices taken apart into real ones, so that real products can do the work of a complex one.
#pragma once

#include "ryn/types.h"

#define RYN_GEMM3M_COPY_PARAMETERS(R) \
  Int m, Int n, const Complex<R>*x, Int ldx, Int first_row, Int first_column, R *re, R *im, R *sum

namespace ryn {

/// Writes the real parts, the imaginary parts and their sums of an m x n block of op(X) as three matrices of leading
/// dimension m. The last letter names op.
RYN_API void ryn_blas_avx_cgemm3m_copyan(RYN_GEMM3M_COPY_PARAMETERS(float));
RYN_API void ryn_blas_avx_cgemm3m_copyat(RYN_GEMM3M_COPY_PARAMETERS(float));
RYN_API void ryn_blas_avx_cgemm3m_copyac(RYN_GEMM3M_COPY_PARAMETERS(float));
RYN_API void ryn_blas_avx_cgemm3m_copybn(RYN_GEMM3M_COPY_PARAMETERS(float));
RYN_API void ryn_blas_avx_cgemm3m_copybt(RYN_GEMM3M_COPY_PARAMETERS(float));
RYN_API void ryn_blas_avx_cgemm3m_copybc(RYN_GEMM3M_COPY_PARAMETERS(float));
RYN_API void ryn_blas_avx_zgemm3m_copyan(RYN_GEMM3M_COPY_PARAMETERS(double));
RYN_API void ryn_blas_avx_zgemm3m_copyat(RYN_GEMM3M_COPY_PARAMETERS(double));
RYN_API void ryn_blas_avx_zgemm3m_copyac(RYN_GEMM3M_COPY_PARAMETERS(double));
RYN_API void ryn_blas_avx_zgemm3m_copybn(RYN_GEMM3M_COPY_PARAMETERS(double));
RYN_API void ryn_blas_avx_zgemm3m_copybt(RYN_GEMM3M_COPY_PARAMETERS(double));
RYN_API void ryn_blas_avx_zgemm3m_copybc(RYN_GEMM3M_COPY_PARAMETERS(double));

/// Writes the parts of alpha * op(B) as two matrices of leading dimension `ld`. An alpha of one is not multiplied.
RYN_API void ryn_blas_avx_dzgemm_copyb(const char* trans, const Int* rows, const Int* columns, const ComplexD* b,
                                       const Int* ldb, double* re, double* im, const Int* ld, const ComplexD* alpha);

/// Writes the parts of C as two matrices of leading dimension `ld`.
RYN_API void ryn_blas_avx_scgemm_copyc_fwd(const Int* m, const Int* n, const ComplexF* c, const Int* ldc, float* re,
                                           float* im, const Int* ld);
RYN_API void ryn_blas_avx_dzgemm_copyc_fwd(const Int* m, const Int* n, const ComplexD* c, const Int* ldc, double* re,
                                           double* im, const Int* ld);

/// Puts them together again.
RYN_API void ryn_blas_avx_scgemm_copyc_bwd(const Int* m, const Int* n, ComplexF* c, const Int* ldc, const float* re,
                                           const float* im, const Int* ld);
RYN_API void ryn_blas_avx_dzgemm_copyc_bwd(const Int* m, const Int* n, ComplexD* c, const Int* ldc, const double* re,
                                           const double* im, const Int* ld);

}  // namespace ryn
