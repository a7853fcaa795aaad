// Memory that shows when it is misused: NaN where nothing may be read, guard cells where nothing may be written.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/scalar.h"

namespace ryn::test {

/// All bits set: a NaN in every floating-point type, and -1 in an integer.
template <class T>
T poison() {
  T value;
  std::memset(&value, 0xFF, sizeof value);
  return value;
}

/// Poisoned bytes between two guards. The current test fails if a guard has changed when they are destroyed; under
/// AddressSanitizer, also if one is read.
class GuardedBytes {
 public:
  GuardedBytes(std::size_t size, std::size_t offset);
  GuardedBytes(GuardedBytes&&) = default;
  ~GuardedBytes();

  void* data() const { return data_; }

 private:
  std::vector<unsigned char> storage_;
  unsigned char* data_;
  std::size_t size_;
};

/// An array between guard cells that starts `offset` bytes past a 64-byte boundary.
template <class T>
class Guarded {
 public:
  /// n poisoned elements.
  explicit Guarded(Index n, std::size_t offset = 0) : bytes_(n * sizeof(T), offset), size_(n) {}

  explicit Guarded(const std::vector<T>& values, std::size_t offset = 0) : Guarded(std::ssize(values), offset) {
    std::copy(values.begin(), values.end(), data());
  }

  T* data() const { return static_cast<T*>(bytes_.data()); }
  Index size() const { return size_; }
  T* begin() const { return data(); }
  T* end() const { return data() + size_; }
  T& operator[](Index i) const { return data()[i]; }
  std::vector<T> values() const { return {begin(), end()}; }

 private:
  GuardedBytes bytes_;
  Index size_;
};

/// Where element i of a BLAS vector argument lies.
inline Index place(Index i, Index n, Index increment) {
  return increment < 0 ? (i - (n - 1)) * increment : i * increment;
}

/// `values` laid out as a BLAS vector argument, with poison between them.
template <class T>
std::vector<T> spread(const std::vector<T>& values, Index increment) {
  const Index n = std::ssize(values);
  std::vector<T> spaced(n == 0 ? 0 : (n - 1) * std::abs(increment) + 1, poison<T>());
  for (Index i = 0; i < n; ++i) spaced[place(i, n, increment)] = values[i];
  return spaced;
}

}  // namespace ryn::test
