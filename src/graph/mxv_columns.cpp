// Semiring matrix-vector products over a slice of columns, scattered into one thread's partial result.
#include "graph/compressed.h"
#include "graph/semiring.h"

namespace ryn::graph {
namespace {

/// Entries are applied one after another, since a column may name a row twice.
template <class Semiring, class Slice, class V, class R>
RYN_FLATTEN void multiply_columns(i64 first, i64 end, Slice a, const V* x, R* y) {
  // Each column j adds its share to the rows it names, and y is only updated, not cleared. The
  // caller must therefore fill it beforehand, with the semiring's identity for a fresh result: 0
  // for `PlusTimes`, the largest i32 for `MinPlus`.
  const auto scatter = [=](Index j, auto column) {
    const V factor = x[j];
    for (Index k = 0; k < column.size; ++k) {
      // Rows index y directly, so it needs room for the largest row number in the slice, however
      // few columns that has.
      R& sum = y[column.indices[k]];
      // With `PlusTimes`, x[j] = 10 and values 3 and 4 both in row 2, y[2] goes from 0 to 30 to
      // 70. `AnyTimes` ignores the old sum, so the last entry applied to a row wins.
      sum = Semiring::step(sum, column.values[k], factor);
    }
  };
  // An empty column reaches no row, so nothing is written for it, unlike an empty row in a product
  // by rows.
  walk_slice(first, end, a, scatter, [](Index) {});
}

}  // namespace

#define RYN_BY_COLUMNS(name, P, I, V, Semiring, use)                                                       \
  RYN_API Int name(i64 first, i64 end, Semiring::Result* y, const V* x, const V* values, const P* col_ptr, \
                   const I* row_idx) {                                                                     \
    multiply_columns<Semiring>(first, end, Compressed{col_ptr, row_idx, values_if<use>(values)}, x, y);    \
    return 0;                                                                                              \
  }

using enum Values;

RYN_GRAPH_FAMILY(RYN_BY_COLUMNS, ryn_graph_mxv_csc_plus_times_fp32, PlusTimes<fp32>, stored)
RYN_GRAPH_FAMILY(RYN_BY_COLUMNS, ryn_graph_mxv_csc_plus_times_fp32_nomatval, PlusTimes<fp32>, ignored)
RYN_GRAPH_FAMILY(RYN_BY_COLUMNS, ryn_graph_mxv_csc_plus_times_i32, PlusTimes<i32>, stored)
RYN_GRAPH_FAMILY(RYN_BY_COLUMNS, ryn_graph_mxv_csc_plus_times_i32_nomatval, PlusTimes<i32>, ignored)
RYN_GRAPH_FAMILY(RYN_BY_COLUMNS, ryn_graph_mxv_csc_any_times_fp32, AnyTimes<fp32>, stored)
RYN_GRAPH_FAMILY(RYN_BY_COLUMNS, ryn_graph_mxv_csc_any_times_fp32_nomatval, AnyTimes<fp32>, ignored)
RYN_GRAPH_FAMILY(RYN_BY_COLUMNS, ryn_graph_mxv_csc_any_times_i32, AnyTimes<i32>, stored)
RYN_GRAPH_FAMILY(RYN_BY_COLUMNS, ryn_graph_mxv_csc_any_times_i32_nomatval, AnyTimes<i32>, ignored)
RYN_GRAPH_FAMILY(RYN_BY_COLUMNS, ryn_graph_mxv_csc_min_plus_i32, MinPlus, stored)
RYN_GRAPH_FAMILY(RYN_BY_COLUMNS, ryn_graph_mxv_csc_min_plus_i32_nomatval, MinPlus, ignored)

}  // namespace ryn::graph
