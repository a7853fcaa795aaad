// Panels of triangles, and the placements of arrays that choose the loop variants of the panel kernels.
#pragma once

#include "ryn/lapack_panel.h"
#include "support/testing.h"

namespace ryn::test {

/// Whether element (i, j) of an n x n matrix lies in the panel of nb columns of the upper or lower triangle.
inline bool in_panel(bool upper, Index n, Index nb, Index i, Index j) {
  return upper ? j >= n - nb && i <= j : j < nb && i >= j;
}

/// Elements of T in 16 bytes.
template <class T>
inline constexpr Index period = sizeof(T) >= 16 ? 1 : 16 / sizeof(T);

/// The byte offset past a 64-byte boundary at which an array of T starts in alignment class k.
template <class T>
std::size_t offset_of_class(int k) {
  return (16 - k * sizeof(T)) % 16;
}

/// Where the arrays of a call lie: the matrix (A), the operand (x, or B of the rank-2k updates) and the result (y, or
/// C), and whether the leading dimensions keep every column in the class of the first.
struct Placement {
  std::size_t matrix = 0;
  std::size_t operand = 0;
  std::size_t result = 0;
  bool keeps_class = true;

  friend std::ostream& operator<<(std::ostream& out, const Placement& p) {
    return out << "offsets " << p.matrix << ' ' << p.operand << ' ' << p.result << (p.keeps_class ? "" : " odd ld");
  }

  /// A leading dimension for order n, with some rows to spare.
  template <class T>
  Index ld(Index n) const {
    const Index kept = (n + period<T> - 1) / period<T> * period<T> + period<T>;
    return keeps_class || period<T> == 1 ? kept : kept + 1;
  }

  /// The alignment class shared by all arrays, if the leading dimension keeps it; else -1.
  template <class T>
  int common_class() const {
    const auto class_of = [](std::size_t offset) {
      const std::size_t bytes = (16 - offset % 16) % 16;
      return bytes % sizeof(T) == 0 ? static_cast<int>(bytes / sizeof(T)) : -1;
    };
    const int k = class_of(matrix);
    return k >= 0 && class_of(operand) == k && class_of(result) == k && (keeps_class || period<T> == 1) ? k : -1;
  }
};

/// Every alignment class shared by all arrays, and placements that break the sharing or the leading dimension.
template <class T>
std::vector<Placement> placements() {
  std::vector<Placement> all;
  for (int k = 0; k < period<T>; ++k) {
    const std::size_t offset = offset_of_class<T>(k);
    all.push_back({offset, offset, offset});
  }
  const std::size_t other = sizeof(T) == 16 ? 8 : sizeof(T);  // another class, or none
  all.push_back({0, other, 0});
  all.push_back({0, 0, other});
  all.push_back({other, 0, 0});
  if (period < T >> 1) all.push_back({0, 0, 0, false});
  return all;
}

inline constexpr Int panel_orders[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 17, 20, 35};

/// Panel widths to try for an order: one, a few, and all columns.
inline std::vector<Int> panel_widths(Int n) {
  std::vector<Int> widths;
  for (const Int nb : {1, 2, 3, 4, 5, 8, 9, n}) {
    if (nb <= n && std::find(widths.begin(), widths.end(), nb) == widths.end()) widths.push_back(nb);
  }
  return widths;
}

/// A value of T with the given parts; the imaginary part is dropped for real data.
template <class T>
T value_of(double re, double im = 0) {
  if constexpr (is_complex<T>) {
    return {static_cast<RealOf<T>>(re), static_cast<RealOf<T>>(im)};
  } else {
    return static_cast<T>(re);
  }
}

}  // namespace ryn::test
