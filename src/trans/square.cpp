// The square transposition in place: each tile changes places with its mirror image, through registers.
#include "trans/square.h"

#include <algorithm>

#include "frame/core/trans.h"
#include "trans/kernels.h"

namespace ryn::trans {
namespace {

/// Larger orders are offered to the core's threads.
constexpr Index sequential_order = 64;

/// Larger matrices are worked on from two corners at once.
constexpr std::size_t small_bytes = 262144;

/// How far ahead of the work the tiles of a large matrix are fetched.
constexpr Index prefetch_tiles = 2;

/// Exchanges the square at (i, j) with the one at (j, i), transposing and mapping both. They may be the same.
template <class T, int N, class Map>
RYN_INLINE void exchange_squares(Matrix<T> a, Index i, Index j, Width<N> width, Map map) {
  const auto square = load_transposed(a.block(i, j), width);
  const auto mirror = load_transposed(a.block(j, i), width);
  store_square(a.block(j, i), square, map);
  store_square(a.block(i, j), mirror, map);
}

/// Completes the transposition of a matrix of order n whose leading part of order `done` is transposed already. Every
/// other element is mapped once.
template <class T, class Map>
RYN_FLATTEN void transpose_border(Index done, Index n, Matrix<T> a, Map map) {
  for (Index first = done; first < n; first += tile_side<T>) {
    const Index end = std::min(first + tile_side<T>, n);
    cover_with_squares<T>({first, end - first},
                          [&](Index i, Index j, auto width) { exchange_squares(a, i, first + j, width, map); });
    for (Index j = first; j < end; ++j) {
      for (Index i = first; i <= j; ++i) exchange_squares(a, i, j, Width<1>{}, map);
    }
  }
}

/// Exchanges tile (r, c) with tile (c, r), transposing both; or transposes a tile of the diagonal.
template <class T>
RYN_FLATTEN void exchange_tiles(Matrix<T> a, Index r, Index c) {
  constexpr int lanes = lanes_of<T>;
  const Index i = r * tile_side<T>;
  const Index j = c * tile_side<T>;
  exchange_squares(a, i, j, Width<lanes>{}, Move{});
  exchange_squares(a, i + lanes, j, Width<lanes>{}, Move{});
  if (r != c) exchange_squares(a, i, j + lanes, Width<lanes>{}, Move{});
  exchange_squares(a, i + lanes, j + lanes, Width<lanes>{}, Move{});
}

/// Asks for tile (r, c) and its mirror. A walk over tiles touches more columns than the processor can follow by itself.
template <class T>
RYN_INLINE void prefetch_pair(Matrix<T> a, Index r, Index c) {
  const Index i = r * tile_side<T>;
  const Index j = c * tile_side<T>;
  unrolled<tile_side<T>>([&](auto k) { __builtin_prefetch(&a(i, j + k)); });
  unrolled<tile_side<T>>([&](auto k) { __builtin_prefetch(&a(j, i + k)); });
}

/// Transposes the whole tiles of a large matrix. Those on one side of the anti-diagonal are taken together with their
/// images through the centre, which keeps two distant regions of memory busy.
template <class T>
void exchange_from_both_corners(Index tiles, Matrix<T> a) {
  const Index last = tiles - 1;
  for (Index k = 0; k < tiles / 2; ++k) exchange_tiles(a, k, last - k);
  for (Index k = 0; k < tiles / 2; ++k) {
    for (Index j = k + 1; j < last - k; ++j) {
      const Index ahead = std::min(j + prefetch_tiles, last);
      prefetch_pair(a, k, ahead);
      exchange_tiles(a, j, k);
      prefetch_pair(a, last - k, last - ahead);
      exchange_tiles(a, last - k, last - j);
    }
  }
}

/// Transposes bit for bit on this thread. Declines, touching nothing, unless n or the leading dimension is whole tiles.
template <class T>
bool imatcopy_square_t_seq(Index n, Matrix<T> a) {
  if (n % tile_side<T> != 0 && a.ld % tile_side<T> != 0) return false;
  const Index tiles = n / tile_side<T>;
  for (Index k = 0; k < tiles; ++k) exchange_tiles(a, k, k);
  if (bytes_of<T>(n, n).value() > small_bytes) {
    exchange_from_both_corners(tiles, a);
  } else {
    for (Index k = 0; k < tiles; ++k) {
      for (Index j = k + 1; j < tiles; ++j) exchange_tiles(a, j, k);
    }
  }
  transpose_border(tiles * tile_side<T>, n, a, Move{});
  return true;
}

/// One thread's share: the tile rows first, first + step, and so on. A row owns its diagonal tile and the half of the
/// others that follow it cyclically, so every pair has one owner and all rows have nearly the same work.
template <class T>
void imatcopy_square_t_callback(std::size_t n, T* data, std::size_t ld, std::size_t first, std::size_t step) {
  const Matrix<T> a(data, ld);
  const std::size_t tiles = n / tile_side<T>;
  const std::size_t half = tiles / 2;
  for (std::size_t r = first; r < tiles; r += step) {
    const std::size_t last = r + (r < half ? half : tiles - 1 - half);
    for (std::size_t c = r; c <= last; ++c) exchange_tiles(a, r, c < tiles ? c : c - tiles);
  }
}

}  // namespace

template <class T>
void imatcopy_square_t(Index n, T alpha, Matrix<T> a) {
  if (is_one(alpha)) {
    const auto threaded = by_type<T>(ryn_trans_ryn_simatcopy_square_t_par, ryn_trans_ryn_dimatcopy_square_t_par,
                                     ryn_trans_ryn_cimatcopy_square_t_par, ryn_trans_ryn_zimatcopy_square_t_par);
    if (n > sequential_order && threaded(n, a.data, a.ld, imatcopy_square_t_callback<T>) != 0) return;
    if (imatcopy_square_t_seq(n, a)) return;
  }
  transpose_border(0, n, a, Scale<T>(alpha, false));
}

template <class T>
void imatcopy_square_c(Index n, T alpha, Matrix<T> a) {
  transpose_border(0, n, a, Scale<T>(alpha, true));
}

template void imatcopy_square_t(Index, float, Matrix<float>);
template void imatcopy_square_t(Index, double, Matrix<double>);
template void imatcopy_square_t(Index, ComplexF, Matrix<ComplexF>);
template void imatcopy_square_t(Index, ComplexD, Matrix<ComplexD>);

template void imatcopy_square_c(Index, ComplexF, Matrix<ComplexF>);
template void imatcopy_square_c(Index, ComplexD, Matrix<ComplexD>);

}  // namespace ryn::trans
