// Integer dot products of a sparse vector, or of a block of rows, with the rows of A that its own indices name.
#include <algorithm>

#include "graph/intersect.h"

namespace ryn::graph {
namespace {

template <class P, class I, class V>
RYN_FLATTEN void vector_dots(Line<I, const V*> x, Compressed<P, I, const V*> a, i32* y) {
  for (Index i = 0; i < x.size; ++i) {
    const auto row = a.line(x.indices[i]);
    i32 sum = 0;
    intersect(x, row, [&](Index p, Index q) { sum = plus_in_common_type(sum, times(row.values[q], x.values[p])); });
    y[i] = sum;
  }
}

/// A block of rows: their columns, and their values by columns without gaps.
template <class I, class V>
struct Block {
  Line<I> columns;
  Matrix<const V> dense;

  Index rows() const { return dense.ld; }
};

/// sums[r] := row r of the block . `row`. One intersection serves all rows.
template <class I, class V>
[[gnu::noinline]] RYN_FLATTEN void block_times_row(Block<I, V> block, Line<I, const V*> row, i32* sums) {
  std::fill_n(sums, block.rows(), 0);
  intersect(block.columns, row, [=](Index p, Index q) {
    const V factor = row.values[q];
    const V* column = block.dense.column(p);
    sweep_quads(block.rows(), [=](Index r, auto width) {
      const auto product = times(repeated(factor, width), fetch(column + r, width));
      put(sums + r, plus_in_common_type(fetch(sums + r, width), product));
    });
  });
}

/// The output rows of a block. Each is searched from its cursor, which stays just after the last entry written.
template <class P, class I>
struct OutputRows {
  Compressed<P, I> pattern;
  i32* values;
  I* cursors;

  /// Does nothing if row r lacks the column.
  void store(Index r, I column, i32 value) const {
    const Line<I> row = pattern.line(r);
    const I* end = row.indices + row.size;
    const I* place = std::find(row.indices + cursors[r], end, column);
    if (place == end) return;
    values[place - pattern.indices] = value;
    cursors[r] = static_cast<I>(place - row.indices + 1);
  }
};

template <class P, class I, class V>
void block_dots(Block<I, V> block, Compressed<P, I, const V*> a, i32* sums, OutputRows<P, I> c) {
  std::fill_n(c.cursors, block.rows(), 0);
  for (Index p = 0; p < block.columns.size; ++p) {
    const I column = block.columns.indices[p];
    const auto row = a.line(column);
    if (row.size == 0) continue;
    block_times_row(block, row, sums);
    for (Index r = 0; r < block.rows(); ++r) c.store(r, column, sums[r]);
  }
}

}  // namespace

#define RYN_VECTOR_DOTS(name, P, I, V, ...)                                                          \
  RYN_API Int name(i64 n, const I* x_idx, const V* x_values, const P* a_row_ptr, const I* a_col_idx, \
                   const V* a_values, i32* y) {                                                      \
    vector_dots<P, I, V>({x_idx, x_values, count_of(n)}, {a_row_ptr, a_col_idx, a_values}, y);       \
    return 0;                                                                                        \
  }

#define RYN_BLOCK_DOTS(name, P, I, V, ...)                                                                            \
  RYN_API Int name(i64 ncolumns, i64 nrows, const I* columns, const V* dense, const P* a_row_ptr, const I* a_col_idx, \
                   const V* a_values, I* cursors, i32* sums, const P* c_row_ptr, const I* c_col_idx, i32* c_values) { \
    const Block<I, V> block{{columns, {}, count_of(ncolumns)}, {dense, count_of(nrows)}};                             \
    block_dots<P, I, V>(block, {a_row_ptr, a_col_idx, a_values}, sums, {{c_row_ptr, c_col_idx}, c_values, cursors});  \
    return 0;                                                                                                         \
  }

RYN_GRAPH_FAMILY(RYN_VECTOR_DOTS, ryn_graph_plus_times_int32_sparse_dot)
RYN_GRAPH_FAMILY(RYN_BLOCK_DOTS, ryn_graph_plus_times_int32_vbsr_sparse_dot)

}  // namespace ryn::graph
