// Seeded test data, the same on every platform.
#pragma once

#include <cstdint>
#include <vector>

#include "common/scalar.h"

namespace ryn::test {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : state_(seed) {}

  /// From `low` to `high`, both included.
  Int integer(Int low, Int high) { return low + static_cast<Int>(next() % static_cast<std::uint32_t>(high - low + 1)); }

  /// Integer parts from -4 to 4: sums of their products are exact in any order.
  template <class T>
  T small() {
    return element<T>([&] { return integer(-4, 4); });
  }

  /// Parts between -1 and 1 with full significands: every order of summation rounds differently.
  template <class T>
  T uniform() {
    return element<T>([&] {
      const double high = next();
      return (high + next() * 0x1p-32) * 0x1p-31 - 1;
    });
  }

  template <class T>
  std::vector<T> small(Index n) {
    std::vector<T> values(n);
    for (T& value : values) value = small<T>();
    return values;
  }

  template <class T>
  std::vector<T> uniform(Index n) {
    std::vector<T> values(n);
    for (T& value : values) value = uniform<T>();
    return values;
  }

 private:
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005U + 1442695040888963407U;
    return static_cast<std::uint32_t>(state_ >> 32);
  }

  template <class T, class Part>
  static T element(Part part) {
    if constexpr (is_complex<T>) {
      return {static_cast<RealOf<T>>(part()), static_cast<RealOf<T>>(part())};
    } else {
      return static_cast<T>(part());
    }
  }

  std::uint64_t state_;
};

}  // namespace ryn::test
