// Sliced storage. A slice holds `height` consecutive rows as slice columns of one entry for each row; shorter rows are
// padded with zeros, which are multiplied like entries. A row's sum runs over the slice columns in order, so vectors
// go across the rows, and neither the height nor the size of a tile changes a result.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sparse/ie/rows.h"

namespace ryn::sparse {

template <class T>
struct Slice {
  const T* values = nullptr;
  const Int* columns = nullptr;
  Index height = 0;  ///< The distance between slice columns, also in a slice that has fewer rows.
  Index width = 0;   ///< The number of slice columns.
};

/// Hands out the slices that follow each other in two arrays.
template <class T>
struct SliceCursor {
  const T* values;
  const Int* columns;

  /// The next slice. One of width 0 or less takes no room.
  RYN_INLINE Slice<T> take(Index height, Index width) {
    const Slice<T> slice{values, columns, height, std::max<Index>(width, 0)};
    values += slice.width * height;
    columns += slice.width * height;
    return slice;
  }
};

/// The slices of one call: `count` of them, of which the highest has only `tail_rows` rows if that is positive.
struct SliceRun {
  Index height;
  Index count;
  Index tail_rows;

  bool has_tail() const { return tail_rows > 0; }
  bool is_tail(Index s) const { return has_tail() && s == count - 1; }
  Index rows_of(Index s) const { return is_tail(s) ? tail_rows : height; }
};

/// The elements of x at N columns. Loads are what limits a sliced product, so the columns are read two at a time.
template <int N, class T>
RYN_INLINE Vec<T, N> gather(const T* x, const Int* columns) {
  if constexpr (N == 1) {
    return Vec<T, 1>::load(x + columns[0]);
  } else if constexpr (N == 2) {
    std::uint64_t pair;
    std::memcpy(&pair, columns, sizeof pair);
    const Int both[] = {static_cast<Int>(pair), static_cast<Int>(pair >> 32)};
    return load(Indexed(x, both), Width<2>{});
  } else {
    return join(gather<N / 2>(x, columns), gather<N / 2>(x, columns + N / 2));
  }
}

/// The running sums of `Rows` consecutive rows, in registers.
template <class T, int Rows>
struct Tile : PartialSums<T, Rows> {
  /// Calls visit(i, sums) for each register, i being the first of its rows within the tile.
  template <class Visit>
  RYN_INLINE void for_each(Visit visit) {
    unrolled<Tile::registers>([&](auto k) RYN_INLINE_LAMBDA { visit(Index{k * Tile::lanes}, this->sums[k]); });
  }

  RYN_INLINE void load_from(const T* y) {
    for_each([=](Index i, auto& sums) { sums = load(y + i, Width<Tile::lanes>{}); });
  }

  RYN_INLINE void store_to(T* y) {
    for_each([=](Index i, auto sums) { store(y + i, sums); });
  }

  /// Adds, or subtracts, the products of the rows of `slice` from `row` on with x.
  template <bool Subtract = false>
  RYN_INLINE void add_slice(Slice<T> slice, Index row, const T* x) {
    for (Index k = row, end = slice.width * slice.height; k < end; k += slice.height) {
      if constexpr (Rows * sizeof(T) >= 64) {
        prefetch_ahead(slice.values + k);
        prefetch_ahead(slice.columns + k);
      }
      for_each([&](Index i, auto& sums) RYN_INLINE_LAMBDA {
        const auto product =
            load(slice.values + k + i, Width<Tile::lanes>{}) * gather<Tile::lanes>(x, slice.columns + k + i);
        sums = Subtract ? sums - product : sums + product;
      });
    }
  }
};

/// Covers the rows [0, rows) with calls of body(first row, a cleared tile).
template <class T, class Body>
RYN_INLINE void for_each_tile(Index rows, Body body) {
  constexpr int tallest = 8;
  Index row = 0;
  for (; row <= rows - tallest; row += tallest) body(row, Tile<T, tallest>{});
  sweep_rest<tallest / 2>(row, rows,
                          [&](Index first, auto height) RYN_INLINE_LAMBDA { body(first, Tile<T, height>{}); });
}

/// A product with a square matrix that is split into two sliced parts and a diagonal, any of which may be left out.
/// Each row adds the first part, then the second, then its diagonal term.
template <class T>
struct SplitProduct {
  const T* x;  ///< Whole.
  T* y;        ///< This and the next two are indexed by row.
  const T* x_rows;
  const T* diagonal;  ///< Null: no diagonal term.
  bool adds_to_y;

  /// Computes the rows [top, top + rows), which are those of the two slices.
  RYN_INLINE void multiply(Index top, Index rows, Slice<T> first, Slice<T> second) const {
    for_each_tile<T>(rows, [&](Index row, auto tile) RYN_INLINE_LAMBDA {
      if (adds_to_y) tile.load_from(y + top + row);
      tile.add_slice(first, row, x);
      tile.add_slice(second, row, x);
      if (diagonal != nullptr) tile.add(top + row, products(diagonal, x_rows));
      tile.store_to(y + top + row);
    });
  }
};

/// How a slice's rows usually enter a dot product: in the lanes of one register, complex ones two vectors to a step.
template <class T>
inline constexpr auto slice_dot_order = by_type<T>(Order<Tree<4, 2, 1>>{}, Order<Tree<2, 1>>{},
                                                   Order<InBlocksOf<8, Tree<2, 1>>>{}, Order<InBlocksOf<4, Tree<1>>>{});

}  // namespace ryn::sparse
