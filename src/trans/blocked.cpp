// The blocked transposition. It reads a panel of columns from top to bottom, and writes the result in whole cache
// lines, so that none has to stay in the cache, whatever the leading dimensions.
#include "trans/blocked.h"

#include <algorithm>

#include "trans/kernels.h"

namespace ryn::trans {
namespace {

/// The columns of a that are read side by side. From memory only a few can be followed at once; within the cache it
/// matters more that the columns of b are written in long runs.
template <Stores Kind>
constexpr Index panel_columns = Kind == Stores::streaming ? 16 : 32;

/// The rows of a that are finished before the next are begun. This bounds the pages of b that a panel touches.
template <class T>
constexpr Index band_rows = 16384 / sizeof(T);

template <Stores Kind, class T>
RYN_INLINE void write(T* x, Vec<T> v) {
  if constexpr (Kind == Stores::streaming) {
    _mm256_stream_ps(reinterpret_cast<float*>(x), __m256(v.raw));
  } else {
    v.store(x);
  }
}

/// Transposes two squares that lie side by side into one cache line of each of their columns in b.
template <Stores Kind, class T>
RYN_INLINE void transpose_half_tile(ConstMatrix<T> a, Matrix<T> b) {
  constexpr int lanes = lanes_of<T>;
  const auto left = load_transposed(a, Width<lanes>{});
  const auto right = load_transposed(a.block(0, lanes), Width<lanes>{});
  unrolled<lanes>([&](auto k) {
    write<Kind>(b.column(k), left[k]);
    write<Kind>(b.column(k) + lanes, right[k]);
  });
}

/// Transposes a matrix of whole half tiles.
template <Stores Kind, class T>
RYN_FLATTEN void transpose_panels(Extent extent, ConstMatrix<T> a, Matrix<T> b) {
  for (Index first = 0; first < extent.cols; first += panel_columns<Kind>) {
    const Index end = std::min(first + panel_columns<Kind>, extent.cols);
    for (Index i = 0; i < extent.rows; i += tile_side<T>) {
      const Index lower = i + lanes_of<T>;
      for (Index j = first; j < end; j += tile_side<T>) {
        transpose_half_tile<Kind>(a.block(i, j), b.block(j, i));
        if (lower < extent.rows) transpose_half_tile<Kind>(a.block(lower, j), b.block(j, lower));
      }
    }
  }
  if constexpr (Kind == Stores::streaming) _mm_sfence();
}

template <class T>
void transpose_bands(Extent extent, ConstMatrix<T> a, Matrix<T> b, Stores stores) {
  for (Index i = 0; i < extent.rows; i += band_rows<T>) {
    const Index rows = std::min(band_rows<T>, extent.rows - i);
    const Extent whole{round_down(rows, lanes_of<T>), round_down(extent.cols, tile_side<T>)};
    if (stores == Stores::streaming) {
      transpose_panels<Stores::streaming>(whole, a.block(i, 0), b.block(0, i));
    } else if (whole.rows > 0) {
      transpose_panels<Stores::cached>(whole, a.block(i, 0), b.block(0, i));
    }
    if (whole.cols < extent.cols) {
      transpose_by_squares({rows, extent.cols - whole.cols}, a.block(i, whole.cols), b.block(whole.cols, i), Move{});
    }
    if (whole.rows < rows) {
      const Index rest = i + whole.rows;
      transpose_by_squares({rows - whole.rows, whole.cols}, a.block(rest, 0), b.block(0, rest), Move{});
    }
  }
}

}  // namespace

template <class T>
void transpose_blocked(Extent extent, ConstMatrix<T> a, Matrix<T> b, Stores stores) {
  const bool worth_aligning = extent.cols >= 4 * tile_side<T> && can_align(b.data) && b.ld % tile_side<T> == 0;
  if (!worth_aligning) return transpose_bands(extent, a, b, Stores::cached);

  const Index peel = elements_to_alignment(b.data, cache_line_bytes);
  if (peel > 0) transpose_by_squares({extent.rows, peel}, a, b, Move{});
  transpose_bands({extent.rows, extent.cols - peel}, a.block(0, peel), b.block(peel, 0), stores);
}

template void transpose_blocked(Extent, ConstMatrix<float>, Matrix<float>, Stores);
template void transpose_blocked(Extent, ConstMatrix<double>, Matrix<double>, Stores);
template void transpose_blocked(Extent, ConstMatrix<ComplexF>, Matrix<ComplexF>, Stores);
template void transpose_blocked(Extent, ConstMatrix<ComplexD>, Matrix<ComplexD>, Stores);

}  // namespace ryn::trans
