// Views of sparse matrices in compressed form. A line is a row, or a column if the matrix is stored by columns.
#pragma once

#include <algorithm>

#include "graph/arithmetic.h"

namespace ryn::graph {

/// A count of the interface as a number of elements; a negative one means none.
template <std::integral T>
constexpr Index count_of(T n) {
  return static_cast<Index>(std::max<T>(n, 0));
}

/// The number of entries between pointers[0] and pointers[1]; none unless they rise.
template <class P>
Index line_length(const P* pointers) {
  return count_of(minus(pointers[1], pointers[0]));
}

/// The entries of one line, or of a sparse vector. `ValueView` is a pointer or is used like one.
template <class I, class ValueView = NoValues>
struct Line {
  const I* indices;
  ValueView values;
  Index size;

  /// The `count` entries that follow these.
  Line next(Index count) const { return {indices + size, values + size, count}; }
};

template <class I, class ValueView>
Line(const I*, ValueView, Index) -> Line<I, ValueView>;

/// A matrix whose pointers are absolute positions.
template <class P, class I, class ValueView = NoValues>
struct Compressed {
  const P* pointers;
  const I* indices;
  ValueView values = {};

  Line<I, ValueView> line(i64 i) const {
    const auto start = static_cast<Index>(pointers[i]);
    return {indices + start, values + start, line_length(pointers + i)};
  }
};

template <class P, class I, class ValueView>
Compressed(const P*, const I*, ValueView) -> Compressed<P, I, ValueView>;
template <class P, class I>
Compressed(const P*, const I*) -> Compressed<P, I>;

/// Calls visit(j, line) for the lines of a slice that are not empty, and on_empty(j) for the others, with j from 0. The
/// arrays of `slice` start at its first entry, and its lines follow one another whatever the base of the pointers.
template <class P, class I, class ValueView, class Visit, class OnEmpty>
RYN_INLINE void walk_slice(i64 first, i64 end, Compressed<P, I, ValueView> slice, Visit visit, OnEmpty on_empty) {
  if (first >= end) return;
  const auto lines = static_cast<Index>(minus(end, first));
  Line line{slice.indices, slice.values, 0};
  for (Index j = 0; j < lines; ++j) {
    line = line.next(line_length(slice.pointers + j));
    if (line.size > 0) {
      visit(j, line);
    } else {
      on_empty(j);
    }
  }
}

}  // namespace ryn::graph
