// The shape of the kernels of each element type, and the routines that pack panels and multiply them.
#pragma once

#include "common/options.h"
#include "common/vec.h"
#include "ryn/gemm_kernel.h"

namespace ryn::blas {

/// In every type, one step of an A panel fills a register, and one step of a B panel is this many reals.
inline constexpr int reals_per_b_step = 4;

template <class T>
inline constexpr GemmExtents gemm_unroll = {lanes_of<T>, reals_per_b_step / parts_of<T>, 4};

/// The name under which the core warns of a refused allocation.
template <class T>
inline constexpr const char* gemm_name = by_type<T>("SGEMM", "DGEMM", "CGEMM", "ZGEMM");

/// The bytes that this library's buffer sizes leave beyond each packed block.
inline constexpr Int gemm_buffer_slack = 512;

/// Packs alpha * op(A). The product is formed also when alpha is one.
template <class T, Op Operation>
void gemm_copy_a(RYN_GEMM_COPY_PARAMETERS(T));

/// Packs op(B).
template <class T, Op Operation>
void gemm_copy_b(RYN_GEMM_COPY_PARAMETERS(T));

/// See GemmKernelDriver.
template <class T>
void gemm_kernel_driver(const char* transa, const char* transb, const Int* m, const Int* n, const Int* k,
                        const T* alpha, const T* a, const Int* a_stride, const T* b, const Int* b_stride, const T* beta,
                        T* c, const Int* ldc, T* panel_buffer, GemmBForm b_form);

}  // namespace ryn::blas
