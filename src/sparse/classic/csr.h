// Four-array CSR as the classic kernels receive it, and sums over one of its rows.
#pragma once

#include "common/lane_sum.h"
#include "sparse/classic/range.h"
#include "sparse/classic/variant.h"

namespace ryn::classic {

/// Entries of one row. The size of an empty row may be negative.
template <class T>
struct SparseRow {
  const T* values;
  const Int* columns;
  Index size;
  Int base;

  /// The column of entry k, counted from 0.
  Index column(Index k) const { return Index{columns[k]} - base; }

  /// The elements of `x` at the columns of the entries.
  template <class Element>
  Indexed<Element> pick(Element* x) const {
    return {x, columns, base};
  }

  SparseRow before(Index k) const { return {values, columns, k, base}; }
  SparseRow from(Index k) const { return {values + k, columns + k, size - k, base}; }
};

/// Positions count from the start of row 0; the base applies to the columns alone.
template <class T>
struct Csr {
  const T* values;
  const Int* columns;
  const Int* starts;
  const Int* ends;

  SparseRow<T> row(Index i, Int base) const {
    const Index offset = Index{starts[i]} - starts[0];
    return {values + offset, columns + offset, Index{ends[i]} - starts[i], base};
  }
};

/// The terms value * x[column] of a row, for `lane_sum`.
template <bool Conjugate, class T>
RYN_INLINE auto row_terms(SparseRow<T> row, const T* x) {
  return [=](Index k, auto width) {
    return conj_if<Conjugate>(load(row.values + k, width)) * load(row.pick(x) + k, width);
  };
}

/// row . x in the order that the two-pass products and the upper solves share.
template <Variant V, class T>
RYN_INLINE T staged_row_dot(SparseRow<T> row, const T* x) {
  const auto terms = row_terms<V.conjugates()>(row, x);
  if constexpr (V.type == 's' && V.base == 0) {
    return lane_sum<InBlocksOf<32, Tree<8, 4, 2, 1>>, Tree<4, 2, 1>>(row.size, terms);
  } else if constexpr (V.type == 's') {
    return lane_sum<Tree<8, 16, 4, 2, 1>, Tree<4, 2, 1>>(row.size, terms);
  } else if constexpr (V.type == 'd') {
    return lane_sum<Tree<2, 4, 1>>(row.size, terms);
  } else if constexpr (V.type == 'c') {
    return lane_sum<InBlocksOf<16, Tree<2, 1>>, Tree<2, 1>>(row.size, terms);
  } else if constexpr (V.base == 0 && V.conjugates()) {
    return lane_sum<InBlocksOf<8, Tree<1>>, Tree<1>>(row.size, terms);
  } else {
    return lane_sum<InBlocksOf<8, Tree<1>>>(row.size, terms);
  }
}

/// y[column] += factor * value for each entry in turn, so that repeated columns add up.
template <bool Conjugate, class T>
RYN_INLINE void scatter_row(SparseRow<T> row, T factor, T* y) {
  constexpr Width<1> single;
  const Indexed<T> targets = row.pick(y);
#pragma GCC unroll 2
  for (Index k = 0; k < row.size; ++k) {
    store(targets + k, load(targets + k, single) + factor * conj_if<Conjugate>(load(row.values + k, single)));
  }
}

/// The first entry of row i that is not left of the diagonal, or the size of the row.
template <class T>
RYN_INLINE Index first_not_left(SparseRow<T> row, Index i) {
  Index k = 0;
  while (k < row.size && row.columns[k] < i + row.base) ++k;
  return k;
}

/// A row as a solve sees it.
template <class T>
struct SplitRow {
  SparseRow<T> inside;  ///< The entries strictly inside the triangle.
  T diagonal;           ///< As stored, or zero if there is no entry to take for it. Not read for a unit triangle.
};

/// Splits row i of a triangle at the first entry, coming from the other triangle's end, that is not in the other
/// triangle. A non-unit solve takes that entry for the diagonal without looking at its column again.
template <class T>
RYN_INLINE SplitRow<T> split_at_diagonal(Variant v, SparseRow<T> row, Index i) {
  Index k = row.size - 1;
  if (v.lower()) {
    while (k >= 0 && row.columns[k] > i + row.base) --k;
  } else {
    k = first_not_left(row, i);
  }
  if (k < 0 || k >= row.size) return {row.before(0), T{}};
  if (v.unit() && row.column(k) != i) return {v.lower() ? row.before(k + 1) : row.from(k), T{}};
  return {v.lower() ? row.before(k) : row.from(k + 1), v.unit() ? T{} : row.values[k]};
}

}  // namespace ryn::classic
