// Products whose operands differ in type from their result: real by complex, 8- and 16-bit integers, and bf16.
// Matrices are stored by columns and the arguments are trusted. Parameters without a name are not read.
#pragma once

#include <cstdint>

#include "ryn/types.h"

#define RYN_REAL_COMPLEX_GEMM_PARAMETERS(R)                                                                 \
  const char *transa, const char *transb, const Int *m, const Int *n, const Int *k, const Complex<R>*alpha, \
      const R *a, const Int *lda, const Complex<R>*b, const Int *ldb, const Complex<R>*beta, Complex<R>*c,  \
      const Int *ldc

#define RYN_REAL_COMPLEX_GEMV_PARAMETERS(R)                                                          \
  const char *trans, const Int *m, const Int *n, const Complex<R>*alpha, const R *a, const Int *lda, \
      const Complex<R>*x, const Int *incx, const Complex<R>*beta, Complex<R>*y, const Int *incy

#define RYN_GETBUFS_PARAMETERS(R) \
  const Int *, const Int *, const Int *, void **block, R **c_re, R **c_im, R **b_re, R **b_im

/// The elements of A and both offsets have the type `Signed`, those of B the type `B`.
#define RYN_INTEGER_GEMM_PARAMETERS(Signed, B)                                                           \
  const char *transa, const char *transb, const char *offsetc, const Int *m, const Int *n, const Int *k, \
      const float *alpha, const Signed *a, const Int *lda, const Signed *ao, const B *b, const Int *ldb, \
      const Signed *bo, const float *beta, std::int32_t *c, const Int *ldc, const std::int32_t *co

#define RYN_NARROW_PACK_PARAMETERS                                                                   \
  const char *identifier, const char *trans, const Int *m, const Int *n, const Int *k, const void *, \
      const void *source, const Int *ld, void *destination, const Int *destination_ld

namespace ryn {

/// The upper half of a float.
using Bf16 = std::uint16_t;

/// C := alpha * op(A) * op(B) + beta * C for a real A, with the letters of gemm. Without memory it is only slower.
RYN_API void ryn_blas_avx_xscgemm(RYN_REAL_COMPLEX_GEMM_PARAMETERS(float));
RYN_API void ryn_blas_avx_xdzgemm(RYN_REAL_COMPLEX_GEMM_PARAMETERS(double));

/// Allocates the work block of that product, always of the same size, and places its four panels on page boundaries.
/// The panels mean nothing if the block is null.
RYN_API void ryn_blas_avx_scgemm_getbufs(RYN_GETBUFS_PARAMETERS(float));
RYN_API void ryn_blas_avx_dzgemm_getbufs(RYN_GETBUFS_PARAMETERS(double));
RYN_API void ryn_blas_avx_scgemm_freebufs(void* block);
RYN_API void ryn_blas_avx_dzgemm_freebufs(void* block);

/// C := beta * C. Zero stores zeros without reading C; one is multiplied like any other value.
RYN_API void ryn_blas_avx_scgemm_mscale(const Int* m, const Int* n, const ComplexF* beta, ComplexF* c, const Int* ldc);
RYN_API void ryn_blas_avx_dzgemm_mscale(const Int* m, const Int* n, const ComplexD* beta, ComplexD* c, const Int* ldc);

/// y := alpha * op(A) * x + beta * y for a real m x n matrix A, transposed unless the letter is 'N'.
RYN_API void ryn_blas_avx_scgemv(RYN_REAL_COMPLEX_GEMV_PARAMETERS(float));
RYN_API void ryn_blas_avx_dzgemv(RYN_REAL_COMPLEX_GEMV_PARAMETERS(double));

/// C := alpha * (op(A) + ao) * (op(B) + bo) + beta * C + co, in double, rounded half away from zero and saturated.
/// Only the letter 'T' transposes. `co` holds one offset for each column if `offsetc` is 'R', for each row if it is
/// 'C', and otherwise one for all. Without memory C stays as it is, and the core's pointer check is the only report.
RYN_API void ryn_blas_avx_xgemm_s8u8s32(RYN_INTEGER_GEMM_PARAMETERS(std::int8_t, std::uint8_t));
RYN_API void ryn_blas_avx_xgemm_s16s16s32(RYN_INTEGER_GEMM_PARAMETERS(std::int16_t, std::int16_t));

/// y[i * incy] := alpha * d + beta * y[i * incy] for i < m, with d the dot product of column i of A and the n elements
/// of x. A is signed and x unsigned, or the reverse. Each pair of products is saturated to 16 bits, except when
/// incy is not 1 and there is no memory. With alpha 1 and beta 0 or 1 the result wraps; otherwise it saturates.
RYN_API void ryn_blas_avx_xgemv_s8u8s32(const void*, const void*, const Int* m, const Int* n, const float* alpha,
                                        const void* a, const Int* lda, const void*, const void* x, const void*,
                                        const void*, const float* beta, std::int32_t* y, const Int* incy, const void*,
                                        Int a_unsigned);

/// C := alpha * op(A) * op(B) + beta * C. The letters 'T' and 'C' transpose. Without memory it is only slower.
RYN_API void ryn_blas_avx_xgemm_bf16bf16f32(const char* transa, const char* transb, const void*, const Int* m,
                                            const Int* n, const Int* k, const float* alpha, const Bf16* a,
                                            const Int* lda, const void*, const Bf16* b, const Int* ldb, const void*,
                                            const float* beta, float* c, const Int* ldc);

/// y := alpha * op(A) * x + beta * y for an m x n matrix A, transposed unless the letter is 'N'.
RYN_API void ryn_blas_avx_xgemv_bf16bf16f32(const char* trans, const Int* m, const Int* n, const float* alpha,
                                            const Bf16* a, const Int* lda, const Bf16* x, const Int* incx,
                                            const float* beta, float* y, const Int* incy);

/// The bytes to set aside for operand A (identifier 'A') or B of a product, at most 2147483647.
RYN_API Int ryn_blas_avx_gemm_s8u8s32_pack_get_size(const char* identifier, const Int* m, const Int* n, const Int* k);
RYN_API Int ryn_blas_avx_gemm_s16s16s32_pack_get_size(const char* identifier, const Int* m, const Int* n, const Int* k);
RYN_API Int ryn_blas_avx_gemm_bf16bf16f32_pack_get_size(const char* identifier, const Int* m, const Int* n,
                                                        const Int* k);

/// Writes op(A) (identifier 'A') or op(B) as a plain matrix. Every letter but 'N' transposes.
RYN_API void ryn_blas_avx_xgemm_s8u8s32_pack(RYN_NARROW_PACK_PARAMETERS);
RYN_API void ryn_blas_avx_xgemm_s16s16s32_pack(RYN_NARROW_PACK_PARAMETERS);
RYN_API void ryn_blas_avx_xgemm_bf16bf16f32_pack(RYN_NARROW_PACK_PARAMETERS);

}  // namespace ryn
