// The table through which the transform layer gets all its memory: from the core's heap, or from the caller's arenas.
#pragma once

#include <cstddef>
#include <memory>

#include "common/sizes.h"
#include "ryn/dft_descriptor.h"

namespace ryn::dft {

/// The heap ignores the last argument of each allocation. An arena ignores the alignment, rounds sizes up to 64 bytes
/// and frees nothing; without an arena, it refuses.
struct MemoryServices {
  /// Takes back a block of the next two, or null.
  void (*free)(void* block);
  void* (*zeroed_allocate)(std::size_t count, std::size_t size, Int alignment, Arena* arena);
  void* (*allocate)(std::size_t bytes, Int alignment, Arena* arena);
  /// For work buffers. In arena mode it hands out `*cursor` whether or not memory stands behind it.
  void* (*aligned_allocate)(std::size_t bytes, Int alignment, void** cursor);
  /// Takes back a block of `aligned_allocate`, or null.
  void (*deallocate)(void* block);
};

extern MemoryServices dft_memory;

/// The first call in the process chooses the mode for good: arenas if there is a context, else the heap.
void dft_install_memory_services(const AllocationContext* context);

inline constexpr Int record_alignment = 64;
inline constexpr Int page_alignment = 4096;

inline Arena* service_arg_of(const AllocationContext* context) {
  return context != nullptr ? context->service_arg : nullptr;
}

inline bool is_measuring(const AllocationContext* context) { return context != nullptr && context->measure_mode == 1; }

/// Counts `bytes` in a measuring arena. A block that comes back goes back at once, so that a measuring run keeps none
/// when the heap is in force; an arena frees nothing, and its cursor has moved all the same.
inline void reserve(std::size_t bytes, Int alignment, Arena* arena) {
  dft_memory.free(dft_memory.allocate(bytes, alignment, arena));
}

struct Deallocate {
  void operator()(void* block) const { dft_memory.deallocate(block); }
};

/// The work memory of one computation.
template <class T>
using WorkBlock = std::unique_ptr<T[], Deallocate>;

/// `count` uninitialised elements, or null.
template <class T>
WorkBlock<T> work_block(CheckedSize count, Int alignment = page_alignment, void** cursor = nullptr) {
  const CheckedSize bytes = bytes_of<T>(count);
  if (bytes.overflowed()) return nullptr;
  return WorkBlock<T>(static_cast<T*>(dft_memory.aligned_allocate(bytes.value(), alignment, cursor)));
}

}  // namespace ryn::dft
