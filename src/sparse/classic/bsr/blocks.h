// Views of a BSR matrix and of its blocks. The order of the blocks is a `Size`: an Index, or a Constant in the paths
// that are unrolled for one order.
#pragma once

#include <cstdint>

#include "common/inline_lambda.h"
#include "common/sweep.h"
#include "ryn/spblas/bsr.h"
#include "sparse/classic/range.h"
#include "sparse/classic/variant.h"

namespace ryn::classic::bsr {

constexpr bool contains(std::string_view name, std::string_view word) {
  return name.find(word) != std::string_view::npos;
}

/// The base of a kernel whose name has no digit for it.
constexpr int base_of(std::string_view name) { return contains(name, "cspblas") ? 0 : 1; }

template <class Size>
inline constexpr bool is_fixed = !std::is_integral_v<Size>;

/// Calls body(i) for i = 0, Step, ... as long as a whole step fits into `size`.
template <int Step = 1, class Size, class Body>
RYN_INLINE void repeat(Size size, Body&& body) {
  if constexpr (is_fixed<Size>) {
    unrolled<Size::value / Step>([&](auto k) RYN_INLINE_LAMBDA { body(k * Step); });
  } else {
    for (Index i = 0; i <= size - Step; i += Step) body(i);
  }
}

/// A square block. Its lines, which are contiguous, are its rows or its columns.
template <class T, bool ByRows, class Size = Index>
struct Block {
  const T* data;
  Size size;

  const T* line(Index l) const { return data + l * size; }
  const T& operator()(Index r, Index c) const { return ByRows ? line(r)[c] : line(c)[r]; }
  Strided<const T> diagonal() const { return {data, size + 1}; }
  Block<T, !ByRows, Size> transposed() const { return {data, size}; }

  auto row(Index r) const { return transposed().column(r); }
  auto column(Index c) const {
    if constexpr (ByRows) {
      return Strided(data + c, size);
    } else {
      return line(c);
    }
  }

  /// The places of line l that lie in a triangle; a unit triangle lacks the diagonal.
  Range in_triangle(Index l, Uplo uplo, Diag diag) const {
    const Index gap = diag == Diag::unit ? 1 : 0;
    return (uplo == Uplo::upper) == ByRows ? Range{l + gap, size} : Range{0, l + 1 - gap};
  }

  Range strictly_inside(Index l, Uplo uplo) const { return in_triangle(l, uplo, Diag::unit); }
};

template <class T, int Base, class Size = Index>
struct Bsr {
  const T* values;
  const Int* columns;
  const Int* starts;
  const Int* ends;
  Size size;
  Index origin;                ///< What `starts` holds for position 0.
  std::uint32_t first_column;  ///< What `columns` holds for block column 0; it wraps.

  Range row(Index i) const { return {starts[i] - origin, ends[i] - origin}; }
  Index column(Index p) const { return static_cast<Int>(columns[p] - first_column); }
  Block<T, Base == 0, Size> block(Index p) const { return {values + p * size * size, size}; }

  /// The part of a vector that the block at position p multiplies.
  template <class Element>
  Element* part(Element* x, Index p) const {
    return x + column(p) * size;
  }

  /// The matrix whose block row and block column 0 are number i of this one.
  Bsr from_diagonal(Index i) const {
    return {values, columns, starts + i, ends + i, size, origin, first_column + static_cast<std::uint32_t>(i)};
  }

  template <int N>
  Bsr<T, Base, Constant<N>> fixed(Constant<N> order) const {
    return {values, columns, starts, ends, order, origin, first_column};
  }
};

/// The arguments that describe a matrix. They are read only by `view`, once a kernel knows that it has work to do.
template <class T>
struct BsrArguments {
  const Int* lb;
  const T* values;
  const Int* columns;
  const Int* starts;
  const Int* ends;
  const Int* shift = nullptr;

  template <int Base>
  Bsr<T, Base> view() const {
    const std::uint32_t by = shift == nullptr ? 0 : *shift;
    return {values, columns, starts, ends, *lb, starts[0], Base == 0 ? by : 1 - by};
  }
};

/// Calls body(a), with the order of the blocks as a Constant if it is one of `Orders`.
template <int... Orders, class T, int Base, class Body>
void with_fixed_order(Bsr<T, Base> a, Body body) {
  if (!with_constant<Orders...>(a.size, [&](auto order) { body(a.fixed(order)); })) body(a);
}

/// Visits the blocks of one triangle in storage order: inside(block, i, j) off the diagonal and on_diagonal(block, i)
/// on it. i and j are the block's first row and column, in elements.
template <class Matrix, class Inside, class OnDiagonal>
RYN_INLINE void visit_triangle(Matrix a, Range rows, Uplo uplo, Inside inside, OnDiagonal on_diagonal) {
  for (const Index i : rows) {
    for (const Index p : a.row(i)) {
      const Index j = a.column(p);
      if (j == i) {
        on_diagonal(a.block(p), i * a.size);
      } else if ((j < i) == (uplo == Uplo::lower)) {
        inside(a.block(p), i * a.size, j * a.size);
      }
    }
  }
}

}  // namespace ryn::classic::bsr
