// Products and solves with a triangular matrix A, in place in the m x n matrix B.
//
// A has order m when it stands on the left (side 'L'), and n otherwise. Only its upper (uplo 'U') or lower triangle is
// read, and its diagonal only if that is not unit (diag 'N', not 'U'). op(A) is A, its transpose or its conjugate
// transpose for transa 'N', 'T' and 'C'. The arguments are trusted. An alpha of zero clears B without reading it.
#pragma once

#include "ryn/types.h"

/// The eleven parameters of a triangular operation, and the same names as arguments.
#define RYN_TRIANGULAR_PARAMETERS(T)                                                                    \
  const char *side, const char *uplo, const char *transa, const char *diag, const Int *m, const Int *n, \
      const T *alpha, const T *a, const Int *lda, T *b, const Int *ldb
#define RYN_TRIANGULAR_ARGUMENTS side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb

namespace ryn {

/// B := alpha * op(A) * B, or alpha * B * op(A).
RYN_API void ryn_blas_avx_xstrmm(RYN_TRIANGULAR_PARAMETERS(float));
RYN_API void ryn_blas_avx_xdtrmm(RYN_TRIANGULAR_PARAMETERS(double));
RYN_API void ryn_blas_avx_xctrmm(RYN_TRIANGULAR_PARAMETERS(ComplexF));
RYN_API void ryn_blas_avx_xztrmm(RYN_TRIANGULAR_PARAMETERS(ComplexD));

/// The same for a triangle whose columns are packed without gaps. Without memory it is only slower.
RYN_API void ryn_blas_avx_xsptrmm(const char* side, const char* uplo, const char* transa, const char* diag,
                                  const Int* m, const Int* n, const float* alpha, const float* ap, float* b,
                                  const Int* ldb);
RYN_API void ryn_blas_avx_xdptrmm(const char* side, const char* uplo, const char* transa, const char* diag,
                                  const Int* m, const Int* n, const double* alpha, const double* ap, double* b,
                                  const Int* ldb);

/// B := alpha * op(A)^-1 * B, or alpha * B * op(A)^-1. A subnormal number on the diagonal is handled, slowly; a zero
/// there is not detected, and leaves infinities or NaN.
RYN_API void ryn_blas_avx_xstrsm(RYN_TRIANGULAR_PARAMETERS(float));
RYN_API void ryn_blas_avx_xdtrsm(RYN_TRIANGULAR_PARAMETERS(double));
RYN_API void ryn_blas_avx_xctrsm(RYN_TRIANGULAR_PARAMETERS(ComplexF));
RYN_API void ryn_blas_avx_xztrsm(RYN_TRIANGULAR_PARAMETERS(ComplexD));

}  // namespace ryn
