// The machinery under the blocked matrix products: the descriptor that configures one, and the routines that fill it.
//
// A packed block of op(A) is a row of panels of `unroll.m` rows each, one of op(B) of `unroll.n` columns each. A panel
// holds the values of one step of k together, step after step, and is filled up with zeros to its full width and to a
// multiple of `unroll.k` steps. Panels start one panel stride apart. A packed A includes alpha.
#pragma once

#include <cstddef>

#include "ryn/types.h"

/// The parameters of a routine that packs a block of op(A) or op(B) of the given extents. Only those for A read alpha.
#define RYN_GEMM_COPY_PARAMETERS(T) \
  const Int *rows, const Int *columns, const T *source, const Int *ld, T *panels, const Int *stride, const T *alpha

namespace ryn {

/// The loop structures of a blocked product. Each is one bit, so that they can form a set.
enum class GemmPath : Int {
  automatic = 0,
  standard = 2,            ///< Packs B, then A, block by block.
  stored_b = 4,            ///< Packs A, and reads B where it is.
  packed_a = 8,            ///< A is packed already. Only the first block of k is added.
  packed_a_stored_b = 16,  ///< The same, and B is read where it is.
  packed_b = 32,           ///< B is packed already. Only the first block of k is added.
  packed_both = 64,        ///< One call of the kernel driver, which only asks whether beta is zero.
  interleaved_a = 128,     ///< Uses each panel of A as soon as it is packed.
  interleaved_b = 256,     ///< Uses each panel of B as soon as it is packed.
};

/// How the kernel driver finds B. Any value but `packed` counts as `stored`.
enum class GemmBForm : Int { packed = 2, stored = 3 };

/// Which buffers are wanted. `a_b` can be sized, but not allocated.
enum class GemmBufferKind : Int { all = 100, a, b, a_b, b_panel, a_panel, panel };

/// Whether buffers are sized for no more than the problem needs, or for whole blocks.
enum class GemmClip : Int { to_problem = 107, none = 108 };

struct GemmExtents {
  Int m;
  Int n;
  Int k;
};

template <class T>
struct GemmBuffer {
  T* data;
  Int panel_stride;  ///< In elements.
  Int bytes;
  Int alignment_exponent;
};

/// Scratch for the kernel driver. This library's kernels need none, but callers provide for it.
template <class T>
struct GemmPanelBuffer {
  T* data;
  Int bytes;
  Int alignment_exponent;
};

template <class T>
using GemmCopy = void(RYN_GEMM_COPY_PARAMETERS(T));

/// C := A * B if beta is zero, else C += A * B, for a packed A. With a packed B, k is the padded depth; a stored B is
/// read by transb, with `b_stride` as its leading dimension. transa, alpha and the panel buffer are not read.
template <class T>
using GemmKernelDriver = void(const char* transa, const char* transb, const Int* m, const Int* n, const Int* k,
                              const T* alpha, const T* a, const Int* a_stride, const T* b, const Int* b_stride,
                              const T* beta, T* c, const Int* ldc, T* panel_buffer, GemmBForm b_form);

template <class T>
struct GemmDescriptor;

/// The routines that prepare a blocked product; see the exports of the same names.
template <class T>
struct GemmRoutines {
  void (*get_blks_size)(const Int* m, const Int* n, const Int* k, GemmDescriptor<T>* descriptor);
  Int (*get_bufs_size)(GemmBufferKind kind, GemmClip clip, const Int* m, const Int* n, const Int* k,
                       GemmDescriptor<T>* descriptor);
  Int (*get_bufs)(GemmBufferKind kind, void** block, GemmDescriptor<T>* descriptor);
  GemmCopy<T>* copy_a[3];  ///< For 'N', 'T' and 'C'.
  GemmCopy<T>* copy_b[3];
  Int reserved[2];
};

/// All that one blocked product needs to know. It lies in the caller's storage, and belongs to one thread.
template <class T>
struct GemmDescriptor {
  Int reserved_head;
  Int kernel_index;
  Int supported_paths;  ///< A set of GemmPath.
  Int reserved;
  GemmExtents block;  ///< 0: not chosen yet.
  GemmExtents unroll;
  GemmExtents threshold;  ///< Problems up to these extents are not worth packing.
  GemmBuffer<T> a;
  GemmBuffer<T> b;
  GemmRoutines<T> routines;
  Int panel_multiplier;
  GemmKernelDriver<T>* kernel_driver;
  GemmPanelBuffer<T> panel;
};

static_assert(sizeof(void*) != 4 ||
              (sizeof(GemmDescriptor<double>) == 37 * 4 && offsetof(GemmDescriptor<double>, block) == 4 * 4 &&
               offsetof(GemmDescriptor<double>, a) == 13 * 4 && offsetof(GemmDescriptor<double>, routines) == 21 * 4 &&
               offsetof(GemmDescriptor<double>, kernel_driver) == 33 * 4));

/// The version of this interface, and whether a type supports it: always 1.
RYN_API Int ryn_blas_avx_sgemm_api_support();
RYN_API Int ryn_blas_avx_dgemm_api_support();
RYN_API Int ryn_blas_avx_cgemm_api_support();
RYN_API Int ryn_blas_avx_zgemm_api_support();
RYN_API Int ryn_blas_avx_get_kernel_api_version();
RYN_API Int ryn_blas_avx_get_bkernel_api_version();
RYN_API Int ryn_blas_avx_get_ikernel_api_version();

/// Stores how many kernels there are to choose from: 1.
RYN_API void ryn_blas_avx_sgemm_num_kernels(Int* count);
RYN_API void ryn_blas_avx_dgemm_num_kernels(Int* count);
RYN_API void ryn_blas_avx_cgemm_num_kernels(Int* count);
RYN_API void ryn_blas_avx_zgemm_num_kernels(Int* count);

/// Clears all of a descriptor but its thresholds and its panel multiplier.
RYN_API void ryn_blas_avx_sgemm_zero_desc(GemmDescriptor<float>* descriptor);
RYN_API void ryn_blas_avx_dgemm_zero_desc(GemmDescriptor<double>* descriptor);
RYN_API void ryn_blas_avx_cgemm_zero_desc(GemmDescriptor<ComplexF>* descriptor);
RYN_API void ryn_blas_avx_zgemm_zero_desc(GemmDescriptor<ComplexD>* descriptor);

/// Enters a kernel's constants and routines, and returns 0; or returns 1 if there is no such kernel.
RYN_API Int ryn_blas_avx_sgemm_get_kernel(Int index, GemmDescriptor<float>* descriptor);
RYN_API Int ryn_blas_avx_dgemm_get_kernel(Int index, GemmDescriptor<double>* descriptor);
RYN_API Int ryn_blas_avx_cgemm_get_kernel(Int index, GemmDescriptor<ComplexF>* descriptor);
RYN_API Int ryn_blas_avx_zgemm_get_kernel(Int index, GemmDescriptor<ComplexD>* descriptor);

/// The same for the best kernel.
RYN_API void ryn_blas_avx_sgemm_get_optimal_kernel(GemmDescriptor<float>* descriptor);
RYN_API void ryn_blas_avx_dgemm_get_optimal_kernel(GemmDescriptor<double>* descriptor);
RYN_API void ryn_blas_avx_cgemm_get_optimal_kernel(GemmDescriptor<ComplexF>* descriptor);
RYN_API void ryn_blas_avx_zgemm_get_optimal_kernel(GemmDescriptor<ComplexD>* descriptor);

/// Stores the block sizes as given.
RYN_API void ryn_blas_avx_sgemm_set_blks_size(Int m, Int n, Int k, GemmDescriptor<float>* descriptor);
RYN_API void ryn_blas_avx_dgemm_set_blks_size(Int m, Int n, Int k, GemmDescriptor<double>* descriptor);
RYN_API void ryn_blas_avx_cgemm_set_blks_size(Int m, Int n, Int k, GemmDescriptor<ComplexF>* descriptor);
RYN_API void ryn_blas_avx_zgemm_set_blks_size(Int m, Int n, Int k, GemmDescriptor<ComplexD>* descriptor);

/// Chooses those block sizes that are still 0, from the problem and the size of the cache.
RYN_API void ryn_blas_avx_sgemm_get_blks_size(const Int* m, const Int* n, const Int* k,
                                              GemmDescriptor<float>* descriptor);
RYN_API void ryn_blas_avx_dgemm_get_blks_size(const Int* m, const Int* n, const Int* k,
                                              GemmDescriptor<double>* descriptor);
RYN_API void ryn_blas_avx_cgemm_get_blks_size(const Int* m, const Int* n, const Int* k,
                                              GemmDescriptor<ComplexF>* descriptor);
RYN_API void ryn_blas_avx_zgemm_get_blks_size(const Int* m, const Int* n, const Int* k,
                                              GemmDescriptor<ComplexD>* descriptor);

/// Enters the strides, sizes and alignments of the buffers of a kind. Returns 0, or 1 for an unknown kind or clip.
RYN_API Int ryn_blas_avx_sgemm_get_bufs_size(GemmBufferKind kind, GemmClip clip, const Int* m, const Int* n,
                                             const Int* k, GemmDescriptor<float>* descriptor);
RYN_API Int ryn_blas_avx_dgemm_get_bufs_size(GemmBufferKind kind, GemmClip clip, const Int* m, const Int* n,
                                             const Int* k, GemmDescriptor<double>* descriptor);
RYN_API Int ryn_blas_avx_cgemm_get_bufs_size(GemmBufferKind kind, GemmClip clip, const Int* m, const Int* n,
                                             const Int* k, GemmDescriptor<ComplexF>* descriptor);
RYN_API Int ryn_blas_avx_zgemm_get_bufs_size(GemmBufferKind kind, GemmClip clip, const Int* m, const Int* n,
                                             const Int* k, GemmDescriptor<ComplexD>* descriptor);

/// Allocates one block for the buffers of a kind, and enters their addresses. Returns 1 for a kind it does not serve,
/// and otherwise 0, also when the block is null.
RYN_API Int ryn_blas_avx_sgemm_get_bufs(GemmBufferKind kind, void** block, GemmDescriptor<float>* descriptor);
RYN_API Int ryn_blas_avx_dgemm_get_bufs(GemmBufferKind kind, void** block, GemmDescriptor<double>* descriptor);
RYN_API Int ryn_blas_avx_cgemm_get_bufs(GemmBufferKind kind, void** block, GemmDescriptor<ComplexF>* descriptor);
RYN_API Int ryn_blas_avx_zgemm_get_bufs(GemmBufferKind kind, void** block, GemmDescriptor<ComplexD>* descriptor);

/// Gives that block back.
RYN_API void ryn_blas_avx_sgemm_free_bufs(void* block);
RYN_API void ryn_blas_avx_dgemm_free_bufs(void* block);
RYN_API void ryn_blas_avx_cgemm_free_bufs(void* block);
RYN_API void ryn_blas_avx_zgemm_free_bufs(void* block);

/// C := beta * C. A beta of zero stores zeros without reading C; one is multiplied like any other value.
RYN_API void ryn_blas_avx_sgemm_mscale(const Int* m, const Int* n, const float* beta, float* c, const Int* ldc);
RYN_API void ryn_blas_avx_dgemm_mscale(const Int* m, const Int* n, const double* beta, double* c, const Int* ldc);
RYN_API void ryn_blas_avx_cgemm_mscale(const Int* m, const Int* n, const ComplexF* beta, ComplexF* c, const Int* ldc);
RYN_API void ryn_blas_avx_zgemm_mscale(const Int* m, const Int* n, const ComplexD* beta, ComplexD* c, const Int* ldc);

/// Pack alpha * op(A) or op(B); the last letter names op. Those of single precision are reached through a descriptor.
RYN_API void ryn_blas_avx_dgemm_copyan(RYN_GEMM_COPY_PARAMETERS(double));
RYN_API void ryn_blas_avx_dgemm_copyat(RYN_GEMM_COPY_PARAMETERS(double));
RYN_API void ryn_blas_avx_dgemm_copybn(RYN_GEMM_COPY_PARAMETERS(double));
RYN_API void ryn_blas_avx_dgemm_copybt(RYN_GEMM_COPY_PARAMETERS(double));
RYN_API void ryn_blas_avx_zgemm_copyan(RYN_GEMM_COPY_PARAMETERS(ComplexD));
RYN_API void ryn_blas_avx_zgemm_copyat(RYN_GEMM_COPY_PARAMETERS(ComplexD));
RYN_API void ryn_blas_avx_zgemm_copyac(RYN_GEMM_COPY_PARAMETERS(ComplexD));
RYN_API void ryn_blas_avx_zgemm_copybn(RYN_GEMM_COPY_PARAMETERS(ComplexD));
RYN_API void ryn_blas_avx_zgemm_copybt(RYN_GEMM_COPY_PARAMETERS(ComplexD));
RYN_API void ryn_blas_avx_zgemm_copybc(RYN_GEMM_COPY_PARAMETERS(ComplexD));

}  // namespace ryn
