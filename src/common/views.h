// Views of vectors and matrices in the caller's memory. They own nothing and are passed by value. A vector view is
// used like a pointer, `x[i]` and `x + i`, so a kernel written for one also takes a plain pointer.
#pragma once

#include <type_traits>

#include "common/scalar.h"

namespace ryn {

/// A vector whose element i is data[i * step]. The step may be negative or zero.
template <class T>
struct Strided {
  T* data;
  Index step;

  constexpr Strided(T* first, Index distance) : data(first), step(distance) {}
  constexpr operator Strided<const T>() const { return {data, step}; }

  // The analyzer cannot see that a view of a block is used only once the core has found the block non-null.
  // NOLINTNEXTLINE(clang-analyzer-core.uninitialized.UndefReturn)
  constexpr T& operator[](Index i) const { return data[i * step]; }
  constexpr Strided operator+(Index i) const { return {data + i * step, step}; }

  constexpr bool contiguous() const { return step == 1; }

  /// The first n elements, last one first.
  constexpr Strided reversed(Index n) const { return {n > 0 ? data + (n - 1) * step : data, -step}; }
};

/// The vector argument (x, increment) of the BLAS: a negative increment starts at the far end.
template <class T>
constexpr Strided<T> walk(T* x, Index n, Index increment) {
  return increment < 0 ? Strided(x, -increment).reversed(n) : Strided(x, increment);
}

/// The vector argument of a routine that ignores the sign of the increment.
template <class T>
constexpr Strided<T> walk_forward(T* x, Index increment) {
  return {x, increment < 0 ? -increment : increment};
}

/// A vector whose element i is data[positions[i] - base].
template <class T, class Position = Int>
struct Indexed {
  T* data;
  const Position* positions;
  Index base;

  constexpr Indexed(T* dense, const Position* where, Index first = 0) : data(dense), positions(where), base(first) {}

  constexpr T& operator[](Index i) const { return (data - base)[positions[i]]; }
  constexpr Indexed operator+(Index i) const { return {data, positions + i, base}; }
};

/// A matrix stored by columns, `ld` elements apart.
template <class T>
struct Matrix {
  T* data;
  Index ld;

  constexpr Matrix(T* first, Index leading_dimension) : data(first), ld(leading_dimension) {}
  constexpr operator Matrix<const T>() const { return {data, ld}; }

  // As for Strided.
  // NOLINTNEXTLINE(clang-analyzer-core.uninitialized.UndefReturn)
  constexpr T& operator()(Index i, Index j) const { return data[i + j * ld]; }
  constexpr T* column(Index j) const { return data + j * ld; }
  constexpr Strided<T> row(Index i) const { return {data + i, ld}; }
  constexpr Strided<T> diagonal() const { return {data, ld + 1}; }

  /// The matrix that starts at element (i, j).
  constexpr Matrix block(Index i, Index j) const { return {data + i + j * ld, ld}; }
};

/// Views that are only read. As parameters they take no part in deducing T, so they also accept writable views.
template <class T>
using ConstStrided = std::type_identity_t<Strided<const T>>;
template <class T>
using ConstMatrix = std::type_identity_t<Matrix<const T>>;

/// The element type of a pointer or a vector view.
template <class View>
using ElementOfView = std::remove_cvref_t<decltype(std::declval<View>()[0])>;

}  // namespace ryn
