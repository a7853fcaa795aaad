// Products of a fixed shape, by code that the core generates. The object that owns such code is called a jitter.
#pragma once

#include "ryn/gemm.h"

/// What is fixed in a generated product, after its layout.
#define RYN_JIT_PARAMETERS(T)                                                                                       \
  const char *transa, const char *transb, const Int *m, const Int *n, const Int *k, const T *alpha, const Int *lda, \
      const Int *ldb, const T *beta, const Int *ldc

namespace ryn {

struct Jitter;

/// Computes the product of a jitter on the given matrices.
using JitKernel = void(Jitter* jitter, const void* a, const void* b, void* c);

/// Has the core make a jitter for the layout 'C' (by columns) or 'R' (by rows), and returns the core's status: 0 when
/// code was generated, 2 when there is nothing to destroy.
RYN_API Int ryn_blas_avx_jit_create_xsgemm(Jitter** jitter, const char* layout, RYN_JIT_PARAMETERS(float));
RYN_API Int ryn_blas_avx_jit_create_xdgemm(Jitter** jitter, const char* layout, RYN_JIT_PARAMETERS(double));
RYN_API Int ryn_blas_avx_jit_create_xcgemm(Jitter** jitter, const char* layout, RYN_JIT_PARAMETERS(ComplexF));
RYN_API Int ryn_blas_avx_jit_create_xzgemm(Jitter** jitter, const char* layout, RYN_JIT_PARAMETERS(ComplexD));

/// The same with the layout folded into transa: 'O', 'U' and 'V' stand for 'N', 'T' and 'C' by rows.
RYN_API Int ryn_blas_avx_ryn_jit_create_sgemm(Jitter** jitter, RYN_JIT_PARAMETERS(float));
RYN_API Int ryn_blas_avx_ryn_jit_create_dgemm(Jitter** jitter, RYN_JIT_PARAMETERS(double));
RYN_API Int ryn_blas_avx_ryn_jit_create_cgemm(Jitter** jitter, RYN_JIT_PARAMETERS(ComplexF));
RYN_API Int ryn_blas_avx_ryn_jit_create_zgemm(Jitter** jitter, RYN_JIT_PARAMETERS(ComplexD));

/// The kernel of a jitter; null for null.
RYN_API JitKernel* ryn_blas_avx_ryn_jit_get_sgemm_ptr(const Jitter* jitter);
RYN_API JitKernel* ryn_blas_avx_ryn_jit_get_dgemm_ptr(const Jitter* jitter);
RYN_API JitKernel* ryn_blas_avx_ryn_jit_get_cgemm_ptr(const Jitter* jitter);
RYN_API JitKernel* ryn_blas_avx_ryn_jit_get_zgemm_ptr(const Jitter* jitter);

/// Destroys a jitter, if there is one, and returns 0; or returns 2 if it is not one of a gemm.
RYN_API Int ryn_blas_avx_ryn_jit_destroy(Jitter* jitter);

/// A gemm by a kernel from the core's cache, generated on first use; by the core's gemm if none can be had.
RYN_API void ryn_blas_avx_ryn_sgemm_jit(RYN_GEMM_PARAMETERS(float));
RYN_API void ryn_blas_avx_ryn_dgemm_jit(RYN_GEMM_PARAMETERS(double));
RYN_API void ryn_blas_avx_ryn_cgemm_jit(RYN_GEMM_PARAMETERS(ComplexF));
RYN_API void ryn_blas_avx_ryn_zgemm_jit(RYN_GEMM_PARAMETERS(ComplexD));

}  // namespace ryn
