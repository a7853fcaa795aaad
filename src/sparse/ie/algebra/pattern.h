// Where the entries of a sparse matrix stand, be they numbers or blocks, and the two ways in which a symmetric product
// finds the upper part of a row of its transposed operand.
#pragma once

#include "common/scalar.h"

namespace ryn::sparse::algebra {

/// The positions or rows [begin, end); none if `end` is not above `begin`.
struct Span {
  Index begin;
  Index end;

  Index size() const { return end > begin ? end - begin : 0; }
};

/// The stored positions and columns count from `base`, those that the functions return from 0.
struct Pattern {
  const Int* row_begin;
  const Int* row_end;
  const Int* columns;
  Index base = 0;

  Span row(Index i) const { return {row_begin[i] - base, row_end[i] - base}; }
  Index column(Index position) const { return columns[position] - base; }

  /// The entries of the sorted row k from column i on. cursor[k] keeps the number of those left of it, so that no
  /// entry is passed twice while i rises.
  Span row_from_column(Index k, Index i, Int* cursor) const {
    Span rest = row(k);
    for (rest.begin += cursor[k]; rest.begin < rest.end && column(rest.begin) < i; ++rest.begin) ++cursor[k];
    return rest;
  }

  /// Row k less one more leading entry at each call. In the exact transpose of a matrix that is walked row by row,
  /// this starts at the diagonal without a search.
  Span row_from_cursor(Index k, Int* cursor) const {
    const Span whole = row(k);
    return {whole.begin + cursor[k]++, whole.end};
  }
};

/// The pattern of the arguments RYN_SPARSE_OPERAND(T, x).
#define RYN_PATTERN_OF(x) \
  ::ryn::sparse::algebra::Pattern { x##_row_start, x##_row_end, x##_col, x##_base }

/// What the symmetric products leave in the marker.
inline constexpr Int symmetric_vacancy = -2;

}  // namespace ryn::sparse::algebra
