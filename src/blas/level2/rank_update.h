// The kernels of the rank updates: multiples of one or two vectors added to a few columns over one run of rows.
#pragma once

#include "blas/level2/columns.h"

namespace ryn::blas::level2 {

/// columns[k][i] += factors[k] * x[i]. A factor of zero is multiplied like any other.
template <class T, std::size_t W, class X>
RYN_FLATTEN void add_rank1(Layout layout, Run run, std::array<T*, W> columns, std::array<T, W> factors, X x) {
  sweep_run<W == 1 ? 4 : 1>(layout, run, columns[0], [&](Index i, auto width) {
    const auto xs = load(x + i, width);
    unrolled<W>([&](auto k) { store(columns[k] + i, load(columns[k] + i, width) + factors[k] * xs); });
  });
}

/// How an element a takes the two products p and q of a rank-2 update.
enum class Grouping {
  products_first,  ///< (p + q) + a
  chained,         ///< (a + p) + q
};

/// A column of a rank-2 update, with its factors of x and of y.
template <class T>
struct Rank2Column {
  T* data;
  T of_x;
  T of_y;
};

template <Grouping G, class T, std::size_t W, class View>
RYN_FLATTEN void add_rank2(Layout layout, Run run, std::array<Rank2Column<T>, W> columns, View x, View y) {
  sweep_run<W == 1 ? 2 : 1>(layout, run, columns[0].data, [&](Index i, auto width) {
    const auto xs = load(x + i, width);
    const auto ys = load(y + i, width);
    unrolled<W>([&](auto k) {
      const auto a = load(columns[k].data + i, width);
      const auto p = columns[k].of_x * xs;
      const auto q = columns[k].of_y * ys;
      store(columns[k].data + i, G == Grouping::chained ? (a + p) + q : (p + q) + a);
    });
  });
}

/// n adjacent columns of a triangle, which have `offset` rows besides those of their own diagonal block. Rows are
/// counted from the first that any of them holds. With an offset of 0 this is a whole triangle.
struct TriangleSlice {
  Uplo uplo;
  Index n;
  Index offset = 0;

  /// The length of the vectors.
  constexpr Index height() const { return n + offset; }

  constexpr Index diagonal_row(Index j) const { return uplo == Uplo::upper ? offset + j : j; }
  constexpr Run rows(Index j) const { return uplo == Uplo::upper ? Run{0, offset + j + 1} : Run{j, height()}; }
};

}  // namespace ryn::blas::level2
