// General matrix products, C := alpha * op(A) * op(B) + beta * C, with op(A) m x k and op(B) k x n.
//
// Matrices are stored by columns and the arguments are trusted. The letter 'N' takes a matrix as it is, 'T' its
// transpose, and any other its conjugate transpose. A beta of zero overwrites C without reading it.
#pragma once

#include "ryn/gemm_kernel.h"
#include "ryn/types.h"

/// The thirteen parameters of a gemm, and the same names as arguments.
#define RYN_GEMM_PARAMETERS(T)                                                                                  \
  const char *transa, const char *transb, const Int *m, const Int *n, const Int *k, const T *alpha, const T *a, \
      const Int *lda, const T *b, const Int *ldb, const T *beta, T *c, const Int *ldc
#define RYN_GEMM_ARGUMENTS transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc

/// The parameters of a product with k = 1, whose operands are vectors.
#define RYN_GEMMGER_PARAMETERS(T)                                                                                  \
  const char *transa, const char *transb, const Int *m, const Int *n, const T *alpha, const T *x, const Int *incx, \
      const T *y, const Int *incy, const T *beta, T *c, const Int *ldc

namespace ryn {

/// The whole product. A and B are not read when alpha is zero. Without memory it is only slower.
RYN_API void ryn_blas_avx_xsgemm(RYN_GEMM_PARAMETERS(float));
RYN_API void ryn_blas_avx_xdgemm(RYN_GEMM_PARAMETERS(double));
RYN_API void ryn_blas_avx_xcgemm(RYN_GEMM_PARAMETERS(ComplexF));
RYN_API void ryn_blas_avx_xzgemm(RYN_GEMM_PARAMETERS(ComplexD));

/// One slice of a product, by the given path and the routines of a filled descriptor that no other thread uses.
/// The leading dimension of an operand that is packed already is its panel stride. Returns 0; or 1 for an unknown path,
/// with C untouched, and when a path with a packed operand had to finish without its buffers.
RYN_API Int ryn_blas_avx_xsgemm_par(RYN_GEMM_PARAMETERS(float), GemmPath path, GemmDescriptor<float>* descriptor);
RYN_API Int ryn_blas_avx_xdgemm_par(RYN_GEMM_PARAMETERS(double), GemmPath path, GemmDescriptor<double>* descriptor);
RYN_API Int ryn_blas_avx_xcgemm_par(RYN_GEMM_PARAMETERS(ComplexF), GemmPath path, GemmDescriptor<ComplexF>* descriptor);
RYN_API Int ryn_blas_avx_xzgemm_par(RYN_GEMM_PARAMETERS(ComplexD), GemmPath path, GemmDescriptor<ComplexD>* descriptor);

/// The product from three real products instead of four, once m, n and k all exceed 8. A letter other than 'N', 'T' and
/// 'C' then leaves C as it is.
RYN_API void ryn_blas_avx_xcgemm3m(RYN_GEMM_PARAMETERS(ComplexF));
RYN_API void ryn_blas_avx_xzgemm3m(RYN_GEMM_PARAMETERS(ComplexD));

/// C := alpha * x * y^T + beta * C. Element i of x is x[i * incx] whatever the sign of incx, and likewise of y. A
/// complex vector is conjugated unless its letter is 'N' or 'T'; the real routines do not read the letters.
RYN_API void ryn_blas_avx_xsgemmger(RYN_GEMMGER_PARAMETERS(float));
RYN_API void ryn_blas_avx_xdgemmger(RYN_GEMMGER_PARAMETERS(double));
RYN_API void ryn_blas_avx_xcgemmger(RYN_GEMMGER_PARAMETERS(ComplexF));
RYN_API void ryn_blas_avx_xzgemmger(RYN_GEMMGER_PARAMETERS(ComplexD));

/// The bytes to set aside for operand A (identifier 'A') or B of a product, at most 2147483647.
RYN_API Int ryn_blas_avx_sgemm_pack_get_size(const char* identifier, const Int* m, const Int* n, const Int* k);
RYN_API Int ryn_blas_avx_dgemm_pack_get_size(const char* identifier, const Int* m, const Int* n, const Int* k);

/// Prepares an operand ahead of a product: writes alpha * op(A) (identifier 'A') or alpha * op(B) as a plain matrix.
RYN_API void ryn_blas_avx_xsgemm_pack(const char* identifier, const char* trans, const Int* m, const Int* n,
                                      const Int* k, const float* alpha, const float* source, const Int* ld,
                                      float* destination, const Int* destination_ld);
RYN_API void ryn_blas_avx_xdgemm_pack(const char* identifier, const char* trans, const Int* m, const Int* n,
                                      const Int* k, const double* alpha, const double* source, const Int* ld,
                                      double* destination, const Int* destination_ld);

}  // namespace ryn
