// Work memory from the core, given back on every path out of its scope.
#pragma once

#include <utility>

#include "common/sizes.h"
#include "frame/core/services.h"

namespace ryn {

/// An uninitialised array from one of the core's allocator pairs. It is false when the core refused it or its size
/// overflowed; what happens then is the caller's decision.
template <class T, auto Allocate, auto Release>
class ScopedBlock {
 public:
  ScopedBlock() = default;

  ScopedBlock(CheckedSize count, Int alignment) {
    const CheckedSize bytes = bytes_of<T>(count);
    if (!bytes.overflowed()) data_ = static_cast<T*>(Allocate(bytes.value(), alignment));
  }

  ScopedBlock(ScopedBlock&& other) noexcept : data_(other.release()) {}

  ScopedBlock& operator=(ScopedBlock&& other) noexcept {
    std::swap(data_, other.data_);
    return *this;
  }

  ~ScopedBlock() {
    if (data_ != nullptr) Release(data_);
  }

  explicit operator bool() const { return data_ != nullptr; }
  T* data() const { return data_; }
  // The analyzer cannot see that a block is used only once the core has found it non-null.
  // NOLINTNEXTLINE(clang-analyzer-core.uninitialized.UndefReturn)
  T& operator[](Index i) const { return data_[i]; }

  /// Hands the block on to a record that will free it.
  T* release() { return std::exchange(data_, nullptr); }

 private:
  T* data_ = nullptr;
};

template <class T>
using Scratch = ScopedBlock<T, ryn_serv_allocate, ryn_serv_deallocate>;

template <class T>
using MallocScratch = ScopedBlock<T, ryn_serv_malloc, ryn_serv_free>;

}  // namespace ryn
