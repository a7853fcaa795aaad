// C += alpha * L * R for small dense matrices, with C by columns. A result by rows is computed as its transpose.
#pragma once

#include "sparse/ie/bsr/orders.h"

namespace ryn::sparse::bsr {

/// Where alpha enters: it multiplies each finished sum, or each element of R, whose products then reach C one by one.
enum class AlphaOn { sum, right_factor };

/// A strip of rows in a group of columns.
template <class T, int Rows, int Columns>
using Tile = std::array<Vec<T, Rows>, Columns>;

/// Covers the columns with calls of body(first column, width): groups of four, then one of those that are left.
template <class Size, class Body>
RYN_INLINE void for_each_column_group(Size columns, Body&& body) {
  const Index rest = for_each_group<4>(columns, [&](Index j) RYN_INLINE_LAMBDA { body(j, Width<4>{}); });
  if constexpr (!is_fixed<Size>) {
    with_constant<1, 2, 3>(columns - rest, [&](auto width) RYN_INLINE_LAMBDA { body(rest, width); });
  } else if constexpr (Size::value % 4 != 0) {
    body(rest, Width<Size::value % 4>{});
  }
}

/// Adds to a tile, in order, the products of the rows of `left` from r on with the first columns of `right`.
template <class T, int Rows, std::size_t Columns, class Policy, Layout Storage, class Depth>
RYN_INLINE void add_to_tile(std::array<Vec<T, Rows>, Columns>& tile, Policy policy, Block<T, Storage> left, Index r,
                            AnyBlock<T> right, Depth depth) {
  repeat(depth, [&](Index k) RYN_INLINE_LAMBDA {
    auto column = left.template column<Rows>(r, k);
    unrolled<Columns>([&](auto j) RYN_INLINE_LAMBDA {
      tile[j] += column * policy.factor(Vec<T, Rows>::load_broadcast(&right(k, j)));
    });
  });
}

/// The product of `Columns` columns.
template <AlphaOn Form, int Columns, class T, Layout Storage, class Rows, class Depth>
RYN_INLINE void add_to_columns(Rows rows, Depth depth, T alpha, Block<T, Storage> left, AnyBlock<T> right,
                               Matrix<T> c) {
  for_each_strip<T>(rows, [&](Index r, auto width) RYN_INLINE_LAMBDA {
    Tile<T, width, Columns> tile{};
    if constexpr (Form == AlphaOn::sum) {
      add_to_tile(tile, Adding{}, left, r, right, depth);
      unrolled<Columns>([&](auto j) RYN_INLINE_LAMBDA { store(&c(r, j), load(&c(r, j), width) + alpha * tile[j]); });
    } else {
      unrolled<Columns>([&](auto j) RYN_INLINE_LAMBDA { tile[j] = load(&c(r, j), width); });
      add_to_tile(tile, AddingScaled(alpha), left, r, right, depth);
      unrolled<Columns>([&](auto j) RYN_INLINE_LAMBDA { store(&c(r, j), tile[j]); });
    }
  });
}

template <AlphaOn Form, class T, Layout Storage, class Rows, class Depth, class Columns>
RYN_INLINE void add_product(Rows rows, Depth depth, Columns columns, T alpha, Block<T, Storage> left, AnyBlock<T> right,
                            Matrix<T> c) {
  for_each_column_group(columns, [&](Index j, auto width) RYN_INLINE_LAMBDA {
    add_to_columns<Form, width>(rows, depth, alpha, left, right.from_column(j), c.block(0, j));
  });
}

}  // namespace ryn::sparse::bsr
