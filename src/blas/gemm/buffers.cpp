// The block sizes of a product, and the buffers that its packed blocks go to.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "blas/gemm/kernel.h"
#include "common/sizes.h"
#include "frame/core/services.h"

namespace ryn::blas {
namespace {

// Chooses how large the blocks of m, n and k are, sizes the packing buffers for them, and carves
// those buffers out of one allocation. The three steps share the descriptor and build on each
// other: the block sizes must stand before get_bufs_size runs, and get_bufs relies on the byte
// counts and alignments which that leaves behind. The exported functions at the end bind the
// templates to the four element types, so that they can fill the routine slots of a descriptor.
constexpr Int page_exponent = 12;
constexpr Int panel_exponent = 7;
constexpr Int block_alignment = 128;

/// The blocks of k decide where sums are cut, and so their last bits. Between one and two full blocks, k is halved.
constexpr Int k_block_for(Int k, Int unroll) {
  // With an unroll of 4, a k of 100 gives 128, 300 gives 152 (so blocks of 152 and 148 rather than
  // 256 and 44), and 600 gives 256.
  constexpr Int full = 256;
  if (k < full) return round_up(std::max(k, full / 2), unroll);
  return k > full && k < 2 * full ? round_up(k / 2, unroll) : full;
}

// The record starts zeroed, so if the service reports nothing, `known` stays 0 and the larger
// sizes apply. A cache of exactly 4 MiB still counts as small. The larger sizes come to 5120 bytes
// for one column of a block in each type, such as 1280 floats or 640 doubles.
template <class T>
Int m_block_for_cache() {
  constexpr std::int64_t small_cache = 4 << 20;
  CacheInfo cache{};
  ryn_serv_cache_info(&cache);
  return cache.known != 0 && cache.bytes <= small_cache ? by_type<T>(768, 384, 320, 160)
                                                        : by_type<T>(1280, 640, 640, 320);
}

// Fills only the sizes that are 0, so whatever a caller has set is kept.
template <class T>
void get_blks_size(const Int* n, const Int* k, GemmExtents& block) {
  constexpr GemmExtents unroll = gemm_unroll<T>;
  constexpr Int widest = by_type<T>(5000, 5000, 5000, 2000);
  if (block.k == 0) block.k = k_block_for(*k, unroll.k);
  if (block.m == 0) block.m = m_block_for_cache<T>();
  // The clamp keeps a tiny n at one full panel at least, and the rounding makes the block a whole
  // number of panels: with an unroll of 4, an n of 3 gives 4 and an n of 10 gives 12.
  if (block.n == 0) block.n = round_up(std::clamp(*n, unroll.n, widest), unroll.n);
}

struct BufferSet {
  bool a = false;
  bool b = false;
  bool panel = false;
};

constexpr std::optional<BufferSet> buffers_of(GemmBufferKind kind) {
  switch (kind) {
    case GemmBufferKind::all: return BufferSet{.a = true, .b = true, .panel = true};
    case GemmBufferKind::a: return BufferSet{.a = true};
    case GemmBufferKind::b: return BufferSet{.b = true};
    case GemmBufferKind::a_b: return BufferSet{.a = true, .b = true};
    case GemmBufferKind::b_panel: return BufferSet{.b = true, .panel = true};
    case GemmBufferKind::a_panel: return BufferSet{.a = true, .panel = true};
    case GemmBufferKind::panel: return BufferSet{.panel = true};
  }
  // Reached by a value outside the enumeration, which a caller of the exported functions can pass.
  // Both users turn it into a return of 1.
  return std::nullopt;
}

/// A size too large for its field becomes one that no allocator grants.
Int saturated(CheckedSize size) { return static_cast<Int>(std::min<std::size_t>(size.value(), INT32_MAX)); }

// Sets strides, byte counts and alignments, and allocates nothing. Returns 1 for an unknown kind
// or clip, before anything in the descriptor is changed.
template <class T>
Int get_bufs_size(GemmBufferKind kind, GemmClip clip, const Int* m, const Int* n, const Int* k,
                  GemmDescriptor<T>& descriptor) {
  const auto wanted = buffers_of(kind);
  if (!wanted || (clip != GemmClip::to_problem && clip != GemmClip::none)) return 1;

  constexpr GemmExtents unroll = gemm_unroll<T>;
  // Packed panels are always full, so the clipped extent is rounded up to the unroll: a block of
  // 640 for a problem of 10 and an unroll of 4 takes 12. A negative extent counts as 0.
  const auto padded = [clip](Int block, const Int* problem, Int unit) {
    const Int extent = clip == GemmClip::to_problem ? std::min(block, *problem) : block;
    return round_up<std::size_t>(std::max(extent, 0), unit);
  };
  const CheckedSize depth = padded(descriptor.block.k, k, unroll.k);
  const auto set_size = [depth](auto& buffer, CheckedSize width, Int alignment_exponent) {
    // The slack is what lets the blocked product start packed B 64 bytes into its buffer.
    buffer.bytes = saturated(bytes_of<T>(width, depth) + gemm_buffer_slack);
    buffer.alignment_exponent = alignment_exponent;
  };
  if (wanted->a) {
    // One panel holds unroll.m rows over the whole padded depth, so the stride is the distance in
    // elements from one panel to the next. B does the same with unroll.n columns.
    descriptor.a.panel_stride = saturated(depth * unroll.m);
    set_size(descriptor.a, padded(descriptor.block.m, m, unroll.m), page_exponent);
  }
  if (wanted->b) {
    descriptor.b.panel_stride = saturated(depth * unroll.n);
    set_size(descriptor.b, padded(descriptor.block.n, n, unroll.n), page_exponent);
  }
  if (wanted->panel) set_size(descriptor.panel, CheckedSize(unroll.n) * descriptor.panel_multiplier, panel_exponent);
  return 0;
}

// Needs get_bufs_size to have run for the same kind. Returns 1 for an unknown kind and for `a_b`.
// A failed allocation returns 0 with a null block and leaves the data pointers as they were, so
// callers have to test the block and not only the result.
template <class T>
Int get_bufs(GemmBufferKind kind, void*& block, GemmDescriptor<T>& descriptor) {
  block = nullptr;
  const auto wanted = buffers_of(kind);
  if (!wanted || kind == GemmBufferKind::a_b) return 1;

  const auto alignment = [](const auto& buffer) { return std::size_t{1} << buffer.alignment_exponent; };
  // Aligning a buffer skips less than one alignment; the second one is spare.
  const auto room = [&](bool needed, const auto& buffer) {
    return needed ? CheckedSize(buffer.bytes) + 2 * alignment(buffer) : CheckedSize(0);
  };
  const CheckedSize total =
      room(wanted->a, descriptor.a) + room(wanted->panel, descriptor.panel) + room(wanted->b, descriptor.b);
  if (!total.overflowed()) block = ryn_serv_allocate(total.value(), block_alignment);
  if (block == nullptr) return 0;

  auto* next = static_cast<std::byte*>(block);
  const auto place = [&](auto& buffer) {
    // The negated address, masked, is the distance to the next boundary: from 4224 to a 4096-byte
    // boundary it is 3968, and from an aligned address it is 0.
    next += -reinterpret_cast<std::uintptr_t>(next) & (alignment(buffer) - 1);
    buffer.data = reinterpret_cast<T*>(next);
    next += buffer.bytes;
  };
  if (wanted->a) place(descriptor.a);
  if (wanted->panel) place(descriptor.panel);
  // This gap of 256 bytes is paid for by the room of B: with up to 4095 more to reach a page
  // boundary, it stays below the 8192 counted there.
  if (kind == GemmBufferKind::b_panel) next += 2 * alignment(descriptor.panel);
  if (wanted->b) place(descriptor.b);
  return 0;
}

}  // namespace
}  // namespace ryn::blas

namespace ryn {

// The m of the problem goes unused, as the block of rows depends only on the element type and the
// cache.
RYN_API void ryn_blas_avx_sgemm_get_blks_size(const Int*, const Int* n, const Int* k,
                                              GemmDescriptor<float>* descriptor) {
  blas::get_blks_size<float>(n, k, descriptor->block);
}

RYN_API void ryn_blas_avx_dgemm_get_blks_size(const Int*, const Int* n, const Int* k,
                                              GemmDescriptor<double>* descriptor) {
  blas::get_blks_size<double>(n, k, descriptor->block);
}

RYN_API void ryn_blas_avx_cgemm_get_blks_size(const Int*, const Int* n, const Int* k,
                                              GemmDescriptor<ComplexF>* descriptor) {
  blas::get_blks_size<ComplexF>(n, k, descriptor->block);
}

RYN_API void ryn_blas_avx_zgemm_get_blks_size(const Int*, const Int* n, const Int* k,
                                              GemmDescriptor<ComplexD>* descriptor) {
  blas::get_blks_size<ComplexD>(n, k, descriptor->block);
}

RYN_API Int ryn_blas_avx_sgemm_get_bufs_size(GemmBufferKind kind, GemmClip clip, const Int* m, const Int* n,
                                             const Int* k, GemmDescriptor<float>* descriptor) {
  return blas::get_bufs_size(kind, clip, m, n, k, *descriptor);
}

RYN_API Int ryn_blas_avx_dgemm_get_bufs_size(GemmBufferKind kind, GemmClip clip, const Int* m, const Int* n,
                                             const Int* k, GemmDescriptor<double>* descriptor) {
  return blas::get_bufs_size(kind, clip, m, n, k, *descriptor);
}

RYN_API Int ryn_blas_avx_cgemm_get_bufs_size(GemmBufferKind kind, GemmClip clip, const Int* m, const Int* n,
                                             const Int* k, GemmDescriptor<ComplexF>* descriptor) {
  return blas::get_bufs_size(kind, clip, m, n, k, *descriptor);
}

RYN_API Int ryn_blas_avx_zgemm_get_bufs_size(GemmBufferKind kind, GemmClip clip, const Int* m, const Int* n,
                                             const Int* k, GemmDescriptor<ComplexD>* descriptor) {
  return blas::get_bufs_size(kind, clip, m, n, k, *descriptor);
}

RYN_API Int ryn_blas_avx_sgemm_get_bufs(GemmBufferKind kind, void** block, GemmDescriptor<float>* descriptor) {
  return blas::get_bufs(kind, *block, *descriptor);
}

RYN_API Int ryn_blas_avx_dgemm_get_bufs(GemmBufferKind kind, void** block, GemmDescriptor<double>* descriptor) {
  return blas::get_bufs(kind, *block, *descriptor);
}

RYN_API Int ryn_blas_avx_cgemm_get_bufs(GemmBufferKind kind, void** block, GemmDescriptor<ComplexF>* descriptor) {
  return blas::get_bufs(kind, *block, *descriptor);
}

RYN_API Int ryn_blas_avx_zgemm_get_bufs(GemmBufferKind kind, void** block, GemmDescriptor<ComplexD>* descriptor) {
  return blas::get_bufs(kind, *block, *descriptor);
}

// Takes the block that get_bufs returned, not the data pointer of a buffer, which may lie further
// inside it.
RYN_API void ryn_blas_avx_sgemm_free_bufs(void* block) { ryn_serv_deallocate(block); }
RYN_API void ryn_blas_avx_dgemm_free_bufs(void* block) { ryn_serv_deallocate(block); }
RYN_API void ryn_blas_avx_cgemm_free_bufs(void* block) { ryn_serv_deallocate(block); }
RYN_API void ryn_blas_avx_zgemm_free_bufs(void* block) { ryn_serv_deallocate(block); }

}  // namespace ryn
