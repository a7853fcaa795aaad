// Arithmetic on counts, sizes and addresses.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "common/inline.h"
#include "common/scalar.h"

namespace ryn {

// For n >= 0 and unit > 0.

template <std::integral I>
constexpr I ceil_div(I n, std::type_identity_t<I> unit) {
  return n / unit + (n % unit != 0);
}

template <std::integral I>
constexpr I round_up(I n, std::type_identity_t<I> unit) {
  return ceil_div(n, unit) * unit;
}

template <std::integral I>
constexpr I round_down(I n, std::type_identity_t<I> unit) {
  return n - n % unit;
}

/// A size that cannot wrap: once a term is negative or a result too large for an address, it stays `overflowed`.
class CheckedSize {
 public:
  template <std::integral I>
  constexpr CheckedSize(I value) : overflowed_(__builtin_add_overflow(value, 0, &value_)) {}

  constexpr bool overflowed() const { return overflowed_; }

  /// The size; after an overflow the largest there is, which no allocator grants.
  constexpr std::size_t value() const { return overflowed_ ? std::numeric_limits<std::size_t>::max() : value_; }

  friend constexpr CheckedSize operator+(CheckedSize a, CheckedSize b) {
    a.overflowed_ |= __builtin_add_overflow(a.value_, b.value_, &a.value_) || b.overflowed_;
    return a;
  }

  friend constexpr CheckedSize operator*(CheckedSize a, CheckedSize b) {
    a.overflowed_ |= __builtin_mul_overflow(a.value_, b.value_, &a.value_) || b.overflowed_;
    return a;
  }

 private:
  std::size_t value_ = 0;
  bool overflowed_;
};

/// The bytes of an array of T with the given extents.
template <class T, class... Extents>
constexpr CheckedSize bytes_of(Extents... extents) {
  return (CheckedSize(sizeof(T)) * ... * CheckedSize(extents));
}

/// How many bytes `address` lies past a multiple of `alignment`.
inline std::size_t misalignment(const void* address, std::size_t alignment = 32) {
  return reinterpret_cast<std::uintptr_t>(address) % alignment;
}

/// Whether stepping from `x` by whole elements ever reaches a vector boundary.
template <class T>
bool can_align(const T* x) {
  return misalignment(x, sizeof(T)) == 0;
}

/// How many whole elements lie between `x` and the next multiple of `alignment`.
template <class T>
Index elements_to_alignment(const T* x, std::size_t alignment = 32) {
  return static_cast<Index>((alignment - misalignment(x, alignment)) % alignment / sizeof(T));
}

/// How many of the `count` elements from `lead` on a sum takes singly, so that its vectors start on a 32-byte boundary
/// with at least `need` elements left for them: all of them if no boundary can be reached or too few would be left.
template <class T>
RYN_INLINE Index peel_to_boundary(const T* lead, Index count, Index need = 0) {
  if (count < need || !can_align(lead)) return count;
  const Index peel = elements_to_alignment(lead);
  return count - peel < need ? count : peel;
}

/// The first multiple of `alignment` at or after `x`.
template <class T>
T* align_up(T* x, std::size_t alignment) {
  return reinterpret_cast<T*>(round_up(reinterpret_cast<std::uintptr_t>(x), alignment));
}

}  // namespace ryn
