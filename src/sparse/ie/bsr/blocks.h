// BSR matrices and their blocks. Kernels take a block in strips of rows, one row to a lane, so that every order of
// summation along the rows is vectorised in either layout.
//
// A size is an Index, or a Constant for the block sizes that have straight-line code.
#pragma once

#include <bit>

#include "common/inline_lambda.h"
#include "common/sweep.h"
#include "sparse/ie/codes.h"

namespace ryn::sparse::bsr {

template <class Size>
inline constexpr bool is_fixed = !std::is_integral_v<Size>;

/// Sizes 2 and 3 have orders of summation of their own.
template <class Size>
inline constexpr bool is_small = std::is_same_v<Size, Constant<2>> || std::is_same_v<Size, Constant<3>>;

/// Calls body(size), with a Constant if the size is among `Fixed`.
template <int... Fixed, class Body>
RYN_INLINE void with_size(Index size, Body&& body) {
  if (!with_constant<Fixed...>(size, body)) body(size);
}

/// Calls body(layout) with the Constant that a flag of the interface stands for.
template <class Body>
RYN_INLINE void with_layout(bool by_columns, Body&& body) {
  if (by_columns) return body(constant<Layout::column_major>);
  body(constant<Layout::row_major>);
}

/// Calls body(k) for k = 0 to count - 1.
template <class Size, class Body>
RYN_INLINE void repeat(Size count, Body&& body) {
  if constexpr (is_fixed<Size>) {
    unrolled<Size::value>(body);
  } else {
    for (Index k = 0; k < count; ++k) body(k);
  }
}

/// The height of the next strip when that many rows are left.
template <class T>
constexpr int strip_height(unsigned rows_left) {
  return std::min<int>(lanes_of<T>, std::bit_floor(rows_left));
}

/// Covers the rows with calls of body(first row, width).
template <class T, int First = 0, class Size, class Body>
RYN_INLINE void for_each_strip(Size rows, Body&& body) {
  if constexpr (!is_fixed<Size>) {
    sweep<T>(0, rows, body);
  } else if constexpr (First < Size::value) {
    constexpr int height = strip_height<T>(Size::value - First);
    body(Index{First}, Width<height>{});
    for_each_strip<T, First + height>(rows, body);
  }
}

/// One value for each row of a block, in registers. They start as zeros.
template <class T, int Rows, int First = 0>
struct RowSums {
  static constexpr int height = strip_height<T>(Rows - First);

  Vec<T, height> strip{};
  RowSums<T, Rows, First + height> rest;

  /// Calls body(first row, vector) for each strip.
  template <class Body>
  RYN_INLINE void for_each(Body&& body) {
    body(Index{First}, strip);
    rest.for_each(body);
  }
};

template <class T, int Rows>
struct RowSums<T, Rows, Rows> {
  template <class Body>
  RYN_INLINE void for_each(Body&&) {}
};

/// A block, or any dense matrix, whose rows or columns lie `ld` elements apart.
template <class T, Layout Storage>
struct Block {
  const T* data;
  Index ld;

  RYN_INLINE const T& operator()(Index r, Index k) const {
    return Storage == Layout::row_major ? data[r * ld + k] : data[r + k * ld];
  }

  /// N elements of column k, from row r on.
  template <int N>
  RYN_INLINE Vec<T, N> column(Index r, Index k) const {
    if constexpr (Storage == Layout::column_major || N == 1) {
      return Vec<T, N>::load(&(*this)(r, k));
    } else {
      return join(column<N / 2>(r, k), column<N / 2>(r + N / 2, k));
    }
  }

  /// The same of columns k and k + 1. By rows, that takes half the loads of gathering each.
  template <int N>
  RYN_INLINE std::array<Vec<T, N>, 2> column_pair(Index r, Index k) const {
    if constexpr (Storage == Layout::column_major || N == 1 || sizeof(T) == 16) {
      return {column<N>(r, k), column<N>(r, k + 1)};
    } else if constexpr (N == 2) {
      auto p = rows<0>(r, k), q = rows<1>(r, k);
      return {shuffle<0, 2>(p, q), shuffle<1, 3>(p, q)};
    } else if constexpr (sizeof(T) == 8) {
      auto p = rows<0, 2>(r, k), q = rows<1, 3>(r, k);
      return {shuffle<0, 4, 2, 6>(p, q), shuffle<1, 5, 3, 7>(p, q)};
    } else if constexpr (N == 4) {
      auto p = rows<0, 1>(r, k), q = rows<2, 3>(r, k);
      return {shuffle<0, 2, 4, 6>(p, q), shuffle<1, 3, 5, 7>(p, q)};
    } else {
      auto p = join(rows<0, 1>(r, k), rows<4, 5>(r, k)), q = join(rows<2, 3>(r, k), rows<6, 7>(r, k));
      return {shuffle<0, 2, 8, 10, 4, 6, 12, 14>(p, q), shuffle<1, 3, 9, 11, 5, 7, 13, 15>(p, q)};
    }
  }

 private:
  /// Columns k and k + 1 of one or two rows, counted from r.
  template <int... Offsets>
  RYN_INLINE auto rows(Index r, Index k) const {
    if constexpr (sizeof...(Offsets) == 1) {
      return Vec<T, 2>::load(&(*this)((r + ... + Offsets), k));
    } else {
      return join(rows<Offsets>(r, k)...);
    }
  }
};

template <class T>
using BlockByRows = Block<T, Layout::row_major>;

/// A matrix that is read one element at a time, and whose layout therefore need not be a constant.
template <class T>
struct AnyBlock {
  const T* data;
  Index row_step;
  Index column_step;

  static AnyBlock of(const T* data, Index ld, bool by_columns) {
    return {data, by_columns ? 1 : ld, by_columns ? ld : 1};
  }

  const T& operator()(Index r, Index k) const { return data[r * row_step + k * column_step]; }
  AnyBlock transposed() const { return {data, column_step, row_step}; }
  AnyBlock from_column(Index k) const { return {data + k * column_step, row_step, column_step}; }
};

/// The arrays of a matrix. Its members speak of positions and block columns that count from 0.
template <class T>
struct BsrMatrix {
  const Int* row_start;
  const Int* row_end;
  const Int* col_index;
  const T* values;
  Index base = 0;

  Index begin(Index i) const { return row_start[i] - base; }
  Index end(Index i) const { return row_end[i] - base; }
  Index column(Index position) const { return col_index[position] - base; }
  const T* block(Index position, Index size) const { return values + position * size * size; }

  /// Calls body(block column, elements) for the blocks at the positions [from, to).
  template <class Body>
  RYN_INLINE void for_each_block(Index from, Index to, Index size, Body&& body) const {
    for (Index p = from; p < to; ++p) body(column(p), block(p, size));
  }

  template <class Body>
  RYN_INLINE void for_each_in_row(Index i, Index size, Body&& body) const {
    for_each_block(begin(i), end(i), size, body);
  }
};

/// y := alpha * x.
template <class T, class Size>
RYN_INLINE void scale_into(Size n, T alpha, const T* x, T* y) {
  for_each_strip<T>(n, [&](Index r, auto width) RYN_INLINE_LAMBDA { store(y + r, alpha * load(x + r, width)); });
}

/// y := beta * y; a beta of zero clears it unread.
template <class T, class Size>
RYN_INLINE void scale_or_clear(Size n, T beta, T* y) {
  if (!is_zero(beta)) return scale_into(n, beta, y, y);
  for_each_strip<T>(n, [&](Index r, auto width) RYN_INLINE_LAMBDA { store(y + r, Vec<T, width>{}); });
}

}  // namespace ryn::sparse::bsr
