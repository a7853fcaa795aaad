// The bit reversal of a large array, tile by tile.
//
// An index is (row, tile, column), the row and the column having as many bits as a tile's side. Its reversal is
// (reversed column, reversed tile, reversed row): each tile is permuted in the work memory and stored at its partner.
#pragma once

#include "qpo/codelets/values.h"
#include "qpo/fft/large_plan.h"
#include "qpo/util/memory.h"

namespace ryn::qpo {

/// Copies `rows` rows of Width elements between two matrices with the given distances between rows.
template <Index Width, class T>
RYN_FLATTEN void copy_rows(const T* from, Index from_stride, T* to, Index to_stride, Index rows) {
  using V = Vec<T>;
  for (; rows > 0; --rows, from += from_stride, to += to_stride) {
    unrolled<Width / V::lanes>([&](auto k) { V::load(from + k * V::lanes).store(to + k * V::lanes); });
  }
}

/// Moves each of the `size` elements of a tile to the reversal of its index. The top and the bottom bit change places,
/// and `swaps` pairs off the bits between them, so two neighbours in each half are handled together.
template <class T>
RYN_FLATTEN void qpo_fft_tile_bitrev(T* tile, Index size, const Int* swaps) {
  using Square = std::array<Vec<T, 2>, 2>;
  T* const upper = tile + size / 2;
  const auto load_turned = [&](Index at) {
    return transposed(Square{Vec<T, 2>::load(tile + at), Vec<T, 2>::load(upper + at)});
  };
  const auto store_square = [&](Index at, Square square) {
    square[0].store(tile + at);
    square[1].store(upper + at);
  };
  for (; swaps[0] != 0; swaps += 2) {
    const Index i = swaps[0] >> 1;
    const Index j = swaps[1] >> 1;
    Square first = load_turned(i);
    store_square(i, load_turned(j));
    store_square(j, first);
  }
  do {
    const Index i = *swaps++ >> 1;
    std::swap(tile[i + 1], upper[i]);
  } while (*swaps != 0);
}

/// Permutes 2^order real or complex elements. `work` has room for two tiles.
template <class T>
void bit_reverse(const T* source, T* destination, Int order, const Int* index_tables, T* work) {
  constexpr Index side = tile_side<RealOf<T>>;
  constexpr Index size = side * side;
  const Index stride = (Index{1} << order) / side;
  const Int* const swaps = index_tables + stride / side;
  const auto fetch = [&](Index offset, T* slot) {
    copy_rows<side>(source + offset, stride, slot, side, side);
    qpo_fft_tile_bitrev(slot, size, swaps);
  };
  const auto put = [&](const T* slot, Index offset) {
    copy_rows<side>(slot, side, destination + offset, stride, side);
  };

  for (Index offset = 0; offset < stride; offset += side) {
    const Index partner = index_tables[offset / side];
    if (source != destination || partner == offset) {
      fetch(partner, work);
      put(work, offset);
    } else if (offset < partner) {
      fetch(offset, work);
      fetch(partner, work + size);
      put(work, partner);
      put(work + size, offset);
    }
  }
}

template <class R>
void permute(const Complex<R>* source, Complex<R>* destination, Int order, const Int* index_tables, R* work) {
  // From this size on, a plain copy and a permutation in place are quicker.
  constexpr Index piece = (64 << 20) / sizeof(Complex<R>);
  const Index n = Index{1} << order;
  if (source != destination && n >= piece) {
    for (Index done = 0; done < n; done += piece) qpo_copy(source + done, destination + done, piece);
    source = destination;
  }
  bit_reverse(source, destination, order, index_tables, as_complex(work));
}

template <class R>
void permute(Split<const R> source, Split<R> destination, Int order, const Int* index_tables, R* work) {
  bit_reverse(source.re, destination.re, order, index_tables, work);
  bit_reverse(source.im, destination.im, order, index_tables, work);
}

}  // namespace ryn::qpo
