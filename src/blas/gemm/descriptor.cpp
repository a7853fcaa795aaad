// The constant record of each type's kernel, and the routines that clear a descriptor and fill it from that record.
#include "blas/gemm/gemm.h"
#include "blas/gemm/kernel.h"

namespace ryn::blas {
namespace {

// Holds one constant record per element type with all that a descriptor needs to drive a product:
// tile sizes, thresholds, supported paths, routines and the kernel driver. get_kernel copies such
// a record into a descriptor, and gemm_descriptor hands out a descriptor filled that way at
// compile time. Neither chooses block sizes: these come from set_blks_size, or from the
// get_blks_size slot when gemm_par finds one of them 0. The exported functions give callers the
// same steps for each type.
template <class T>
struct KernelInfo {
  GemmExtents unroll = gemm_unroll<T>;
  // get_bufs_size makes the panel buffer this many times unroll.n wide.
  Int panel_multiplier = 1;
  // The blocked product compares m, n and k with these, on the paths that have a small test, to
  // decide whether the unblocked product takes over.
  GemmExtents threshold = gemm_unroll<T>;
  /// The paths that read B as stored work too, but slowly, so callers are steered away from them.
  Int supported_paths =
      Int(GemmPath::standard) | Int(GemmPath::packed_a) | Int(GemmPath::packed_b) | Int(GemmPath::packed_both);
  GemmRoutines<T> routines;
  GemmKernelDriver<T>* kernel_driver = gemm_kernel_driver<T>;
};

constexpr Int kernel_count = 1;
// Has to stay below kernel_count, because the get_optimal_kernel functions drop the result of
// get_kernel.
constexpr Int optimal_kernel = 0;
constexpr Int interface_version = 1;

// The three copies in each list stand in the order that slot_of in the blocked product counts: as
// stored, transposed, conjugated. Conjugation changes nothing in a real matrix, so the third
// repeats the second.
constexpr GemmRoutines<float> single_routines = {
    ryn_blas_avx_sgemm_get_blks_size,
    ryn_blas_avx_sgemm_get_bufs_size,
    ryn_blas_avx_sgemm_get_bufs,
    {gemm_copy_a<float, Op::none>, gemm_copy_a<float, Op::transpose>, gemm_copy_a<float, Op::transpose>},
    {gemm_copy_b<float, Op::none>, gemm_copy_b<float, Op::transpose>, gemm_copy_b<float, Op::transpose>},
};

// The blocked product compares the B copies of a caller's descriptor with these by address, to
// tell whether B is packed by this library's own routine.
constexpr GemmRoutines<double> double_routines = {
    ryn_blas_avx_dgemm_get_blks_size,
    ryn_blas_avx_dgemm_get_bufs_size,
    ryn_blas_avx_dgemm_get_bufs,
    {ryn_blas_avx_dgemm_copyan, ryn_blas_avx_dgemm_copyat, ryn_blas_avx_dgemm_copyat},
    {ryn_blas_avx_dgemm_copybn, ryn_blas_avx_dgemm_copybt, ryn_blas_avx_dgemm_copybt},
};

// Complex types need a third copy of their own, since conjugating changes the values.
constexpr GemmRoutines<ComplexF> single_complex_routines = {
    ryn_blas_avx_cgemm_get_blks_size,
    ryn_blas_avx_cgemm_get_bufs_size,
    ryn_blas_avx_cgemm_get_bufs,
    {gemm_copy_a<ComplexF, Op::none>, gemm_copy_a<ComplexF, Op::transpose>, gemm_copy_a<ComplexF, Op::conj_transpose>},
    {gemm_copy_b<ComplexF, Op::none>, gemm_copy_b<ComplexF, Op::transpose>, gemm_copy_b<ComplexF, Op::conj_transpose>},
};

constexpr GemmRoutines<ComplexD> double_complex_routines = {
    ryn_blas_avx_zgemm_get_blks_size,
    ryn_blas_avx_zgemm_get_bufs_size,
    ryn_blas_avx_zgemm_get_bufs,
    {ryn_blas_avx_zgemm_copyan, ryn_blas_avx_zgemm_copyat, ryn_blas_avx_zgemm_copyac},
    {ryn_blas_avx_zgemm_copybn, ryn_blas_avx_zgemm_copybt, ryn_blas_avx_zgemm_copybc},
};

// Only the routines have to be picked by type here; the other members take their defaults, which
// already depend on T.
template <class T>
constexpr KernelInfo<T> kernel_info[kernel_count] = {
    {.routines = by_type<T>(single_routines, double_routines, single_complex_routines, double_complex_routines)}};

// Keeps the threshold and the panel multiplier and returns every other field to its default, so
// the routines and the driver have to be filled again before a product.
template <class T>
void zero_desc(GemmDescriptor<T>& descriptor) {
  descriptor = {.threshold = descriptor.threshold, .panel_multiplier = descriptor.panel_multiplier};
}

// Returns 1 and leaves the descriptor alone for an index out of range; with one kernel, only 0 is
// valid. Block sizes and buffers are not touched, so sizes set earlier survive. It is constexpr so
// that gemm_descriptor can run it at compile time.
template <class T>
constexpr Int get_kernel(Int index, GemmDescriptor<T>& descriptor) {
  if (index < 0 || index >= kernel_count) return 1;
  const KernelInfo<T>& info = kernel_info<T>[index];
  descriptor.kernel_index = index;
  descriptor.unroll = info.unroll;
  descriptor.panel_multiplier = info.panel_multiplier;
  descriptor.threshold = info.threshold;
  descriptor.supported_paths = info.supported_paths;
  descriptor.routines = info.routines;
  descriptor.kernel_driver = info.kernel_driver;
  return 0;
}

}  // namespace

// Returns a copy, because gemm_par writes block sizes and buffers into the descriptor it is given.
template <class T>
GemmDescriptor<T> gemm_descriptor() {
  static constexpr GemmDescriptor<T> filled = [] {
    GemmDescriptor<T> descriptor{};
    get_kernel(optimal_kernel, descriptor);
    return descriptor;
  }();
  return filled;
}

// The body is visible only here, so the types that other sources use are instantiated explicitly.
template GemmDescriptor<float> gemm_descriptor();
template GemmDescriptor<double> gemm_descriptor();
template GemmDescriptor<ComplexF> gemm_descriptor();
template GemmDescriptor<ComplexD> gemm_descriptor();

}  // namespace ryn::blas

namespace ryn {

RYN_API Int ryn_blas_avx_sgemm_api_support() { return blas::interface_version; }
RYN_API Int ryn_blas_avx_dgemm_api_support() { return blas::interface_version; }
RYN_API Int ryn_blas_avx_cgemm_api_support() { return blas::interface_version; }
RYN_API Int ryn_blas_avx_zgemm_api_support() { return blas::interface_version; }
RYN_API Int ryn_blas_avx_get_kernel_api_version() { return blas::interface_version; }
RYN_API Int ryn_blas_avx_get_bkernel_api_version() { return blas::interface_version; }
RYN_API Int ryn_blas_avx_get_ikernel_api_version() { return blas::interface_version; }

RYN_API void ryn_blas_avx_sgemm_num_kernels(Int* count) { *count = blas::kernel_count; }
RYN_API void ryn_blas_avx_dgemm_num_kernels(Int* count) { *count = blas::kernel_count; }
RYN_API void ryn_blas_avx_cgemm_num_kernels(Int* count) { *count = blas::kernel_count; }
RYN_API void ryn_blas_avx_zgemm_num_kernels(Int* count) { *count = blas::kernel_count; }

RYN_API void ryn_blas_avx_sgemm_zero_desc(GemmDescriptor<float>* descriptor) { blas::zero_desc(*descriptor); }
RYN_API void ryn_blas_avx_dgemm_zero_desc(GemmDescriptor<double>* descriptor) { blas::zero_desc(*descriptor); }
RYN_API void ryn_blas_avx_cgemm_zero_desc(GemmDescriptor<ComplexF>* descriptor) { blas::zero_desc(*descriptor); }
RYN_API void ryn_blas_avx_zgemm_zero_desc(GemmDescriptor<ComplexD>* descriptor) { blas::zero_desc(*descriptor); }

RYN_API Int ryn_blas_avx_sgemm_get_kernel(Int index, GemmDescriptor<float>* descriptor) {
  return blas::get_kernel(index, *descriptor);
}

RYN_API Int ryn_blas_avx_dgemm_get_kernel(Int index, GemmDescriptor<double>* descriptor) {
  return blas::get_kernel(index, *descriptor);
}

RYN_API Int ryn_blas_avx_cgemm_get_kernel(Int index, GemmDescriptor<ComplexF>* descriptor) {
  return blas::get_kernel(index, *descriptor);
}

RYN_API Int ryn_blas_avx_zgemm_get_kernel(Int index, GemmDescriptor<ComplexD>* descriptor) {
  return blas::get_kernel(index, *descriptor);
}

// There is no result to report, as the optimal index is within range.
RYN_API void ryn_blas_avx_sgemm_get_optimal_kernel(GemmDescriptor<float>* descriptor) {
  blas::get_kernel(blas::optimal_kernel, *descriptor);
}

RYN_API void ryn_blas_avx_dgemm_get_optimal_kernel(GemmDescriptor<double>* descriptor) {
  blas::get_kernel(blas::optimal_kernel, *descriptor);
}

RYN_API void ryn_blas_avx_cgemm_get_optimal_kernel(GemmDescriptor<ComplexF>* descriptor) {
  blas::get_kernel(blas::optimal_kernel, *descriptor);
}

RYN_API void ryn_blas_avx_zgemm_get_optimal_kernel(GemmDescriptor<ComplexD>* descriptor) {
  blas::get_kernel(blas::optimal_kernel, *descriptor);
}

// A size of 0 leaves the choice to the library: after {0, 0, 192}, gemm_par keeps 192 for k and
// has m and n filled in. Buffers are sized from these values, so set them before get_bufs_size.
RYN_API void ryn_blas_avx_sgemm_set_blks_size(Int m, Int n, Int k, GemmDescriptor<float>* descriptor) {
  descriptor->block = {m, n, k};
}

RYN_API void ryn_blas_avx_dgemm_set_blks_size(Int m, Int n, Int k, GemmDescriptor<double>* descriptor) {
  descriptor->block = {m, n, k};
}

RYN_API void ryn_blas_avx_cgemm_set_blks_size(Int m, Int n, Int k, GemmDescriptor<ComplexF>* descriptor) {
  descriptor->block = {m, n, k};
}

RYN_API void ryn_blas_avx_zgemm_set_blks_size(Int m, Int n, Int k, GemmDescriptor<ComplexD>* descriptor) {
  descriptor->block = {m, n, k};
}

}  // namespace ryn
