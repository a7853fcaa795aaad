// The building blocks of the copy routines: squares of elements held in registers, and the ways to cover a matrix
// with them.
#pragma once

#include <array>

#include "common/sweep.h"
#include "common/transpose.h"
#include "trans/operation.h"

namespace ryn::trans {

inline constexpr std::size_t cache_line_bytes = 64;

/// The side of a tile: two squares, so that each of its columns fills a cache line.
template <class T>
inline constexpr Index tile_side = cache_line_bytes / sizeof(T);

/// The columns of an N x N block.
template <class T, int N>
using Square = std::array<Vec<T, N>, std::size_t{N}>;

template <class T, int N>
RYN_INLINE auto load_square(Matrix<T> a, Width<N> width) {
  Square<std::remove_const_t<T>, N> square;
  unrolled<N>([&](auto k) { square[k] = load(a.column(k), width); });
  return square;
}

template <class T, int N>
RYN_INLINE auto load_transposed(Matrix<T> a, Width<N> width) {
  auto square = load_square(a, width);
  transpose(square);
  return square;
}

template <class T, int N, class Map>
RYN_INLINE void store_square(Matrix<T> b, const Square<T, N>& square, Map map) {
  unrolled<N>([&](auto k) { store(b.column(k), map(square[k])); });
}

namespace detail {
/// Covers what squares of side N reach beyond the leading part `done`, and leaves the rest to smaller ones.
template <int N, class Body>
RYN_INLINE void cover_beyond(Extent done, Extent extent, Body& body) {
  const Extent reach{extent.rows & -N, extent.cols & -N};
  for (Index j = reach.rows == done.rows ? done.cols : 0; j < reach.cols; j += N) {
    for (Index i = j < done.cols ? done.rows : 0; i < reach.rows; i += N) body(i, j, Width<N>{});
  }
  if constexpr (N > 1) cover_beyond<N / 2>(reach, extent, body);
}
}  // namespace detail

/// Covers a matrix with calls of body(i, j, width), each for the square that starts at (i, j): full registers of T as
/// far as they fit, narrower ones along the edges.
template <class T, class Body>
RYN_INLINE void cover_with_squares(Extent extent, Body&& body) {
  detail::cover_beyond<lanes_of<T>>({0, 0}, extent, body);
}

/// Calls leaf(i, j, part) for the parts of a matrix that result from halving the longer side again and again, which
/// suits every level of cache at once. The cuts fall between tiles.
template <class T, class Leaf>
void by_halving(Extent extent, const Leaf& leaf, Index i = 0, Index j = 0) {
  constexpr Index leaf_side = 32;
  while (extent.rows > leaf_side || extent.cols > leaf_side) {
    if (extent.cols > extent.rows) {
      const Index half = round_down(extent.cols / 2, tile_side<T>);
      by_halving<T>({extent.rows, half}, leaf, i, j);
      j += half;
      extent.cols -= half;
    } else {
      const Index half = round_down(extent.rows / 2, tile_side<T>);
      by_halving<T>({half, extent.cols}, leaf, i, j);
      i += half;
      extent.rows -= half;
    }
  }
  leaf(i, j, extent);
}

/// b := map(a) transposed, for a matrix that is small or narrow. The extent is that of a.
template <class T, class Map>
RYN_FLATTEN void transpose_by_squares(Extent extent, ConstMatrix<T> a, Matrix<T> b, Map map) {
  cover_with_squares<T>(extent, [&](Index i, Index j, auto width) {
    store_square(b.block(j, i), load_transposed(a.block(i, j), width), map);
  });
}

/// y := map(x), first element first. Contiguous vectors may overlap if y does not start after x.
template <class T, class Map>
RYN_INLINE void map_vector(Index n, ConstStrided<T> x, Strided<T> y, Map map) {
  if (x.contiguous() && y.contiguous()) {
    sweep_aligned<4>(y.data, n, [&](Index i, auto width) { store(y.data + i, map(load(x.data + i, width))); });
  } else {
    for (Index i = 0; i < n; ++i) store(y + i, map(load(x + i, Width<1>{})));
  }
}

}  // namespace ryn::trans
