// What the stand-in's routines behind the sparse matrix handle share: blocks from the core's allocator, and the record
// of their calls.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/scalar.h"
#include "frame/core/services.h"

namespace ryn::standin {

/// A block of `count` elements, at least one, from the core's allocator, which the library will free.
template <class T>
T* core_array(std::int64_t count) {
  return static_cast<T*>(ryn_serv_malloc(sizeof(T) * static_cast<std::size_t>(std::max<std::int64_t>(count, 1)), 64));
}

/// Conjugates complex values; real ones stay as they are.
template <class T>
void conjugate(std::vector<T>& values) {
  if constexpr (is_complex<T>) {
    for (auto& x : values) x = conj(x);
  }
}

/// Adds a call to those that `take_sparse_calls` hands out.
void record_sparse_call(std::string routine, std::vector<std::int64_t> arguments);

}  // namespace ryn::standin
