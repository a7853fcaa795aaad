// Blocks from the core, and copying and filling them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "qpo/types.h"

namespace ryn::qpo {

/// A block on a 64-byte boundary. Null if the core refuses it; also, without asking the core, if `bytes` is not
/// positive or does not fit in an Int.
void* qpo_malloc(std::int64_t bytes);

template <class T>
T* qpo_malloc(std::int64_t count) {
  return static_cast<T*>(qpo_malloc(count * std::int64_t{sizeof(T)}));
}

void qpo_free(void* block);

struct FreeBlock {
  void operator()(void* block) const { qpo_free(block); }
};

/// A block from `qpo_malloc` that is freed on every path out of its scope.
template <class T = std::byte>
using OwnedBlock = std::unique_ptr<T[], FreeBlock>;

/// The checks of the vector routines: first that no array is null, then that the count is positive.
template <class... T>
Status check_vectors(Int count, const T*... arrays) {
  if ((... || !arrays)) return qpo_status_null_pointer;
  return count < 1 ? qpo_status_bad_size : qpo_status_ok;
}

/// Sets bytes to the low byte of `value`. Beyond both 2 MiB and the core's largest cache, the stores bypass the cache;
/// they are complete on return.
void qpo_fill_bytes_stream(Int value, void* destination, std::size_t bytes);

inline Status qpo_fill_bytes(Int value, void* destination, Int bytes) {
  const Status status = check_vectors(bytes, destination);
  if (status == qpo_status_ok) qpo_fill_bytes_stream(value, destination, bytes);
  return status;
}

inline Status qpo_zero_bytes(void* destination, Int bytes) { return qpo_fill_bytes(0, destination, bytes); }

template <class T>
Status qpo_zero(T* destination, Int count) {
  const Status status = check_vectors(count, destination);
  if (status == qpo_status_ok) qpo_fill_bytes_stream(0, destination, count * sizeof(T));
  return status;
}

/// The arrays must not overlap.
template <class T>
Status qpo_copy(const T* source, T* destination, Int count) {
  const Status status = check_vectors(count, source, destination);
  if (status == qpo_status_ok) std::memcpy(destination, source, count * sizeof(T));
  return status;
}

inline Status qpo_copy_bytes(const void* source, void* destination, Int bytes) {
  return qpo_copy(static_cast<const std::byte*>(source), static_cast<std::byte*>(destination), bytes);
}

}  // namespace ryn::qpo
