// Matrix products in which a factor or the result is symmetric or Hermitian, and is held as one triangle.
//
// The arguments are trusted. Only the triangle named by `uplo` is touched, and only the real parts of a Hermitian
// diagonal are read. A beta of zero overwrites C without reading it. Without memory every routine is only slower.
#pragma once

#include "ryn/types.h"

#define RYN_SYMM_PARAMETERS(T)                                                                                \
  const char *side, const char *uplo, const Int *m, const Int *n, const T *alpha, const T *a, const Int *lda, \
      const T *b, const Int *ldb, const T *beta, T *c, const Int *ldc

#define RYN_SYRK_PARAMETERS(T, Factor)                                                                              \
  const char *uplo, const char *trans, const Int *n, const Int *k, const Factor *alpha, const T *a, const Int *lda, \
      const Factor *beta, T *c, const Int *ldc

#define RYN_SYR2K_PARAMETERS(T, Beta)                                                                          \
  const char *uplo, const char *trans, const Int *n, const Int *k, const T *alpha, const T *a, const Int *lda, \
      const T *b, const Int *ldb, const Beta *beta, T *c, const Int *ldc

#define RYN_GEMMT_PARAMETERS(T)                                                                                     \
  const char *uplo, const char *transa, const char *transb, const Int *n, const Int *k, const T *alpha, const T *a, \
      const Int *lda, const T *b, const Int *ldb, const T *beta, T *c, const Int *ldc

namespace ryn {

/// C := alpha * A * B + beta * C (side 'L') or alpha * B * A + beta * C, with A symmetric and C m x n.
RYN_API void ryn_blas_avx_xssymm(RYN_SYMM_PARAMETERS(float));
RYN_API void ryn_blas_avx_xdsymm(RYN_SYMM_PARAMETERS(double));
RYN_API void ryn_blas_avx_xcsymm(RYN_SYMM_PARAMETERS(ComplexF));
RYN_API void ryn_blas_avx_xzsymm(RYN_SYMM_PARAMETERS(ComplexD));

/// The same with A Hermitian.
RYN_API void ryn_blas_avx_xchemm(RYN_SYMM_PARAMETERS(ComplexF));
RYN_API void ryn_blas_avx_xzhemm(RYN_SYMM_PARAMETERS(ComplexD));

/// C := alpha * op(A) * op(A)^T + beta * C, with op(A) n x k: A for the letter 'N', and A^T for any other. A may be
/// null when alpha is zero.
RYN_API void ryn_blas_avx_xssyrk(RYN_SYRK_PARAMETERS(float, float));
RYN_API void ryn_blas_avx_xdsyrk(RYN_SYRK_PARAMETERS(double, double));
RYN_API void ryn_blas_avx_xcsyrk(RYN_SYRK_PARAMETERS(ComplexF, ComplexF));
RYN_API void ryn_blas_avx_xzsyrk(RYN_SYRK_PARAMETERS(ComplexD, ComplexD));

/// The same with conjugate transposes. The diagonal of C is made real, unless beta is one and there is nothing to add.
RYN_API void ryn_blas_avx_xcherk(RYN_SYRK_PARAMETERS(ComplexF, float));
RYN_API void ryn_blas_avx_xzherk(RYN_SYRK_PARAMETERS(ComplexD, double));

/// C := alpha * op(A) * op(B)^T + alpha * op(B) * op(A)^T + beta * C, with op as in syrk.
RYN_API void ryn_blas_avx_xssyr2k(RYN_SYR2K_PARAMETERS(float, float));
RYN_API void ryn_blas_avx_xdsyr2k(RYN_SYR2K_PARAMETERS(double, double));
RYN_API void ryn_blas_avx_xcsyr2k(RYN_SYR2K_PARAMETERS(ComplexF, ComplexF));
RYN_API void ryn_blas_avx_xzsyr2k(RYN_SYR2K_PARAMETERS(ComplexD, ComplexD));

/// C := alpha * op(A) * op(B)^H + conj(alpha) * op(B) * op(A)^H + beta * C, with op and the diagonal as in herk.
RYN_API void ryn_blas_avx_xcher2k(RYN_SYR2K_PARAMETERS(ComplexF, float));
RYN_API void ryn_blas_avx_xzher2k(RYN_SYR2K_PARAMETERS(ComplexD, double));

/// One triangle of the n x n product C := alpha * op(A) * op(B) + beta * C, with the letters of gemm.
RYN_API void ryn_blas_avx_xsgemmt(RYN_GEMMT_PARAMETERS(float));
RYN_API void ryn_blas_avx_xdgemmt(RYN_GEMMT_PARAMETERS(double));
RYN_API void ryn_blas_avx_xcgemmt(RYN_GEMMT_PARAMETERS(ComplexF));
RYN_API void ryn_blas_avx_xzgemmt(RYN_GEMMT_PARAMETERS(ComplexD));

}  // namespace ryn
