// Matrix products row by row, by Gustavson's method: one pass counts the columns of each row of C, and a second fills
// the rows. Both tell the columns a row already has by a marker for each column, which never needs clearing.
#include <cstring>
#include <utility>

#include "graph/compressed.h"
#include "graph/sort.h"

namespace ryn::graph {
namespace {

/// A column is in row i when its marker is i + 1.
template <class P, class I>
void count_rows(i64 first, i64 end, Compressed<P, I> a, Compressed<P, I> b, P* counts, i64* markers) {
  for (i64 i = first; i < end; ++i) {
    const i64 stamp = i + 1;
    const Line<I> a_row = a.line(i);
    Index count = 0;
    if (a_row.size > 0) {
      const Line<I> b_row = b.line(a_row.indices[0]);
      for (Index q = 0; q < b_row.size; ++q) markers[b_row.indices[q]] = stamp;
      count = b_row.size;
    }
    for (Index p = 1; p < a_row.size; ++p) {
      const Line<I> b_row = b.line(a_row.indices[p]);
      for (Index q = 0; q < b_row.size; ++q) count += std::exchange(markers[b_row.indices[q]], stamp) != stamp;
    }
    counts[i + 1] = static_cast<P>(count);
  }
}

/// A row of C as it is filled. A column is in it when its marker is at least `threshold`; the excess is its place. A
/// result type of bl stands for any-pair, where every value is 1.
template <class I, class R>
struct OutputRow {
  static constexpr bool pattern_only = std::same_as<R, bl>;

  I* indices;
  R* values;
  Index size;
  i64* markers;
  i64 threshold;
  Index filled = 0;

  /// Whether no further product can change the row.
  bool settled() const { return pattern_only && filled >= size; }

  /// Starts the row as `factor` times a row of B, without asking the markers.
  template <class Factor, class ValueView>
  RYN_INLINE void start(Factor factor, Line<I, ValueView> b_row) {
    sweep_quads(b_row.size, [&](Index q, auto width) {
      put(indices + q, fetch(b_row.indices + q, width));
      unrolled<width>([&](auto k) { markers[b_row.indices[q + k]] = threshold + q + k; });
      if constexpr (pattern_only) {
        std::memset(values + q, 1, width);
      } else {
        put(values + q, times(repeated(factor, width), convert<R>(fetch(b_row.values + q, width))));
      }
    });
    filled = b_row.size;
  }

  /// Adds `factor` times a row of B. The first product of a column is stored as it is, not added to zero.
  template <class Factor, class ValueView>
  RYN_INLINE void add(Factor factor, Line<I, ValueView> b_row) {
    for (Index q = 0; q < b_row.size && !settled(); ++q) {
      const I column = b_row.indices[q];
      const i64 marker = markers[column];
      R product = 1;
      if constexpr (!pattern_only) product = times(factor, convert<R>(b_row.values[q]));
      if (marker < threshold) {
        indices[filled] = column;
        values[filled] = product;
        markers[column] = threshold + filled++;
      } else if constexpr (!pattern_only) {
        values[marker - threshold] = plus(product, values[marker - threshold]);
      }
    }
  }

  void sort_by_column() const {
    if constexpr (pattern_only) {
      sort(size, indices, NoValues{});
    } else {
      sort(size, indices, as_words(values));
    }
  }
};

/// The arrays of C, and the markers of its columns.
template <class P, class I, class R>
struct Product {
  const P* pointers;
  I* indices;
  R* values;
  i64* markers;
  i64 marker_base;

  OutputRow<I, R> row(i64 i) const {
    const P start = pointers[i];
    return {indices + start, values + start, line_length(pointers + i), markers, marker_base + start};
  }
};

/// Plus-first and plus-second are plus-times with the values of the other operand ignored.
template <class A, class B, class P, class I, class R>
RYN_FLATTEN void fill_rows(i64 first, i64 end, A a, B b, Product<P, I, R> c) {
  for (i64 i = first; i < end; ++i) {
    const auto a_row = a.line(i);
    OutputRow<I, R> row = c.row(i);
    if (a_row.size > 0) row.start(convert<R>(a_row.values[0]), b.line(a_row.indices[0]));
    for (Index p = 1; p < a_row.size && !row.settled(); ++p) {
      row.add(convert<R>(a_row.values[p]), b.line(a_row.indices[p]));
    }
    row.sort_by_column();
  }
}

}  // namespace

#define RYN_COUNT_ROWS(name, P, I, ...)                                                                                \
  RYN_API Int name(i64 first, i64 end, const P* a_row_ptr, const I* a_col_idx, const P* b_row_ptr, const I* b_col_idx, \
                   P* counts, i64* markers) {                                                                          \
    count_rows<P, I>(first, end, {a_row_ptr, a_col_idx}, {b_row_ptr, b_col_idx}, counts, markers);                     \
    return 0;                                                                                                          \
  }

#define RYN_FILL_ROWS(name, P, I, V, R, a_use, b_use)                                                                  \
  RYN_API Int name(i64 first, i64 end, const P* a_row_ptr, const I* a_col_idx, const V* a_values, const P* b_row_ptr,  \
                   const I* b_col_idx, const V* b_values, const P* c_row_ptr, I* c_col_idx, R* c_values, i64* markers, \
                   i64 marker_base) {                                                                                  \
    fill_rows(first, end, Compressed{a_row_ptr, a_col_idx, values_if<a_use>(a_values)},                                \
              Compressed{b_row_ptr, b_col_idx, values_if<b_use>(b_values)},                                            \
              Product<P, I, R>{c_row_ptr, c_col_idx, c_values, markers, marker_base});                                 \
    return 0;                                                                                                          \
  }

using enum Values;

RYN_GRAPH_FAMILY(RYN_COUNT_ROWS, ryn_graph_mxm_gus_phase1)
RYN_GRAPH_FAMILY(RYN_FILL_ROWS, ryn_graph_mxm_gus_phase2_plus_times_fp32, fp32, stored, stored)
RYN_GRAPH_FAMILY(RYN_FILL_ROWS, ryn_graph_mxm_gus_phase2_plus_times_i32, i32, stored, stored)
RYN_GRAPH_FAMILY(RYN_FILL_ROWS, ryn_graph_mxm_gus_phase2_plus_times_i64, i64, stored, stored)
RYN_GRAPH_FAMILY(RYN_FILL_ROWS, ryn_graph_mxm_gus_phase2_plus_first_fp32, fp32, stored, ignored)
RYN_GRAPH_FAMILY(RYN_FILL_ROWS, ryn_graph_mxm_gus_phase2_plus_second_fp32, fp32, ignored, stored)
RYN_GRAPH_FAMILY(RYN_FILL_ROWS, ryn_graph_mxm_gus_phase2_any_pair_bl, bl, ignored, ignored)

}  // namespace ryn::graph
