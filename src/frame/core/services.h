// The core's general services: memory, error reports, locks, and what it knows of the processor.
// Any of them may be called from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/core/import.h"

namespace ryn {

// Aligned blocks, or null. A block goes back to the partner of the routine that gave it; null is accepted.
RYN_CORE void* ryn_serv_allocate(std::size_t bytes, Int alignment);
RYN_CORE void ryn_serv_deallocate(void* block);
RYN_CORE void* ryn_serv_malloc(std::size_t bytes, Int alignment);
RYN_CORE void* ryn_serv_calloc(std::size_t count, std::size_t size, Int alignment);
RYN_CORE void ryn_serv_free(void* block);

/// Nonzero when `block` is unusable. The second form then also warns, naming `routine`; the symmetric and Hermitian
/// products and updates follow the name with its length, an `Int`, which the others leave out.
RYN_CORE Int ryn_serv_check_ptr(const void* block, const char* routine);
RYN_CORE Int ryn_serv_check_ptr_and_warn(const void* block, const char* routine, ...);

/// Copies `bytes` bytes to a destination with room for `room`; 0 when done.
RYN_CORE Int ryn_serv_memcpy_unbounded_s(void* destination, std::size_t room, const void* source, std::size_t bytes);
RYN_CORE Int ryn_serv_memmove_s(void* destination, std::size_t room, const void* source, std::size_t bytes);

/// Reports argument number `position` of `routine` as illegal, and returns.
RYN_CORE void ryn_serv_xerbla(const char* routine, const Int* position, Int routine_length);

/// Nonzero when both texts begin with the same letter, in either case.
RYN_CORE Int ryn_serv_lsame(const char* a, const char* b, Int a_length, Int b_length);

/// The core's answer whether `option` begins with `letter`, in either case: one call of the core, for the routines
/// that ask it rather than look at the letter themselves (`is_letter` and the decoders beside it).
inline bool core_says(const char* option, const char* letter) { return ryn_serv_lsame(option, letter, 1, 1) != 0; }

/// An exclusive lock on a word that starts as zero.
RYN_CORE void ryn_serv_lock(Int* word);
RYN_CORE void ryn_serv_unlock(Int* word);

inline constexpr Int avx_processor_class = 6;

RYN_CORE Int ryn_serv_cpu_detect();
RYN_CORE Int ryn_serv_cpuisbulldozer();

/// Asked with 1, answers 1 unless results must be reproducible across processors.
RYN_CORE Int ryn_serv_cbwr_get(Int what);

/// Whether a kernel that has a reproducible path must take it.
inline bool reproducible_mode() { return ryn_serv_cbwr_get(1) != 1; }

struct CacheInfo {
  std::int64_t known;  ///< 0 when the core has no information.
  std::int64_t reserved[2];
  std::int64_t bytes;
  std::int64_t reserved_tail;
};
static_assert(sizeof(CacheInfo) == 40 && offsetof(CacheInfo, bytes) == 24);

RYN_CORE void ryn_serv_cache_info(CacheInfo* info);

/// A cache size in bytes, or 0 when unknown; `which` is 0 or 1.
RYN_CORE Int ryn_serv_get_cache_size(Int which);

}  // namespace ryn
