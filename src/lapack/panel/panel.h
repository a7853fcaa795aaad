// What the panel kernels share: the panel of nb columns at one edge of a triangle, and the placement of the arrays,
// which decides between the loop variants of the kernels that have more than one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "common/options.h"
#include "common/vec.h"
#include "common/views.h"

namespace ryn::lapack::panel {

/// How many elements lie from `x` up to the next multiple of 16 bytes, or -1 if that is no whole number of elements.
template <class T>
int alignment_class(const T* x) {
  const auto bytes = static_cast<int>((16 - reinterpret_cast<std::uintptr_t>(x) % 16) % 16);
  return bytes % static_cast<int>(sizeof(T)) == 0 ? bytes / static_cast<int>(sizeof(T)) : -1;
}

/// The elements in 16 bytes: the period of the alignment classes.
template <class T>
inline constexpr int elements_in_16_bytes = 16 / sizeof(T);

/// The class that all the arrays share, if they do and every leading dimension keeps their columns in it; else -1.
template <class T>
int common_class(std::initializer_list<const T*> arrays, std::initializer_list<Index> leading_dimensions) {
  const int first = alignment_class(*arrays.begin());
  const bool shared = std::ranges::all_of(arrays, [&](const T* x) { return alignment_class(x) == first; });
  const bool kept = std::ranges::all_of(leading_dimensions, [](Index ld) { return ld % elements_in_16_bytes<T> == 0; });
  return first >= 0 && shared && kept ? first : -1;
}

/// (k - r) mod E: the rows from row r up to the first whose elements lie on a 16-byte boundary, in class k.
template <class T>
constexpr Index rows_to_boundary(int k, Index r) {
  constexpr int e = elements_in_16_bytes<T>;
  return ((k - r) % e + e) % e;
}

/// The panel's columns, clamped to the matrix: the last nb of the upper triangle or the first nb of the lower.
struct Panel {
  Uplo uplo;
  Index n;
  Index nb;

  constexpr bool upper() const { return uplo == Uplo::upper; }
};

}  // namespace ryn::lapack::panel
