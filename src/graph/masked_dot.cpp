// Masked matrix products by dot products: each entry of the mask's pattern receives a row of A times a column of B, or
// is marked for removal by complementing its column index.
#include "graph/intersect.h"

namespace ryn::graph {
namespace {

/// A value array that counts as all ones if it is null.
template <class V>
struct ValuesOrOnes {
  const V* data;

  V operator[](Index i) const { return data != nullptr ? data[i] : V{1}; }
  ValuesOrOnes operator+(Index i) const { return {data != nullptr ? data + i : nullptr}; }
};

template <class R>
struct Dot {
  R sum = 0;
  Index terms = 0;
};

/// Without values the dot product is the number of shared indices.
template <class R, class I>
RYN_INLINE Dot<R> dot(Line<I> a, Line<I> b) {
  const Index terms = intersect(a, b);
  return {static_cast<R>(terms), terms};
}

/// Converts each factor before multiplying, and sums in ascending order of the shared index.
template <class R, class I, class V>
[[gnu::noinline]] RYN_FLATTEN Dot<R> dot(Line<I, ValuesOrOnes<V>> a, Line<I, ValuesOrOnes<V>> b) {
  R sum = 0;
  const Index terms = intersect(
      a, b, [&](Index p, Index q) { sum = plus(sum, times(convert<R>(a.values[p]), convert<R>(b.values[q]))); });
  return {sum, terms};
}

/// Whether the output values hold the values of the mask on entry.
enum class Mask { valued, structural };

/// Which entries are marked.
struct Pruning {
  bool without_terms;
  bool masked_by_zero;

  Pruning(Int enabled, Mask mask) : without_terms(enabled != 0), masked_by_zero(enabled != 0 && mask == Mask::valued) {}
};

/// Where the results of a row go.
template <class I, class R>
struct Output {
  I* indices;
  R* values;

  Output operator+(Index k) const { return {indices + k, values + k}; }
};

/// Computes the entries of one row at the given columns, and returns how many it marked.
template <class I, class ValueView, class B, class R>
Index multiply_row(Line<I, ValueView> a_row, B b, Line<I> columns, Output<I, R> c, Pruning pruning) {
  Index marks = 0;
  for (Index k = 0; k < columns.size; ++k) {
    bool removed = pruning.masked_by_zero && c.values[k] == 0;
    if (!removed) {
      const Dot<R> product = dot<R>(a_row, b.line(columns.indices[k]));
      c.values[k] = product.sum;
      removed = pruning.without_terms && product.terms == 0;
    }
    if (removed) {
      c.indices[k] = ~c.indices[k];
      ++marks;
    }
  }
  return marks;
}

/// The mask has the pattern of A, and `c` starts at the first entry of the range.
template <class Operand, class I, class R>
i64 multiply_aliased(i64 first, i64 end, Operand a, Operand b, Output<I, R> c, Pruning pruning) {
  i64 marks = 0;
  for (i64 i = first; i < end; ++i) {
    const auto a_row = a.line(i);
    marks += multiply_row(a_row, b, Line<I>{a_row.indices, {}, a_row.size}, c, pruning);
    c = c + a_row.size;
  }
  return marks;
}

/// The mask has a pattern of its own. Row numbers have the width of the indices.
template <class Operand, class P, class I, class R>
i64 multiply_masked(i64 first, i64 end, Operand a, Operand b, const P* c_row_ptr, Output<I, R> c, Pruning pruning) {
  if (first >= end) return 0;
  const Compressed<P, I> mask{c_row_ptr, c.indices};
  i64 marks = 0;
  for (i64 i = static_cast<I>(first); i < end; ++i) {
    marks += multiply_row(a.line(i), b, mask.line(i), c + static_cast<Index>(c_row_ptr[i]), pruning);
  }
  return marks;
}

template <Values Use, class P, class I, class V>
auto operand(const P* pointers, const I* indices, [[maybe_unused]] const V* values) {
  if constexpr (Use == Values::stored) {
    return Compressed{pointers, indices, ValuesOrOnes<V>{values}};
  } else {
    return Compressed{pointers, indices};
  }
}

}  // namespace

#define RYN_ALIASED(name, P, I, V, R, use, mask)                                                                  \
  RYN_API i64 name(I first, I end, const P* a_row_ptr, const I* a_col_idx, const V* a_values, const P* b_col_ptr, \
                   const I* b_row_idx, const V* b_values, I* c_col_idx, R* c_values, Int prune_empty) {           \
    return multiply_aliased(first, end, operand<use>(a_row_ptr, a_col_idx, a_values),                             \
                            operand<use>(b_col_ptr, b_row_idx, b_values), Output<I, R>{c_col_idx, c_values},      \
                            Pruning(prune_empty, mask));                                                          \
  }

#define RYN_FALLBACK(name, P, I, V, R)                                                                                 \
  RYN_API i64 name(i64 first, i64 end, Int mask_has_values, const P* a_row_ptr, const I* a_col_idx, const V* a_values, \
                   const P* b_col_ptr, const I* b_row_idx, const V* b_values, const P* c_row_ptr, I* c_col_idx,        \
                   R* c_values, Int allow_deletions) {                                                                 \
    return multiply_masked(first, end, operand<stored>(a_row_ptr, a_col_idx, a_values),                                \
                           operand<stored>(b_col_ptr, b_row_idx, b_values), c_row_ptr,                                 \
                           Output<I, R>{c_col_idx, c_values},                                                          \
                           Pruning(allow_deletions, mask_has_values != 0 ? valued : structural));                      \
  }

using enum Values;
using enum Mask;

RYN_GRAPH_FAMILY(RYN_ALIASED, ryn_graph_mxm_dot_aliased_phase2_plus_times_i32, i32, stored, valued)
RYN_GRAPH_FAMILY(RYN_ALIASED, ryn_graph_mxm_dot_aliased_phase2_plus_times_i32_nomaskval, i32, stored, structural)
RYN_GRAPH_FAMILY(RYN_ALIASED, ryn_graph_mxm_dot_aliased_phase2_plus_times_i32_nomatval, i32, ignored, valued)
RYN_GRAPH_FAMILY(RYN_ALIASED, ryn_graph_mxm_dot_aliased_phase2_plus_times_i32_nomatval_nomaskval, i32, ignored,
                 structural)
RYN_GRAPH_FAMILY(RYN_ALIASED, ryn_graph_mxm_dot_aliased_phase2_plus_times_i64, i64, stored, valued)
RYN_GRAPH_FAMILY(RYN_ALIASED, ryn_graph_mxm_dot_aliased_phase2_plus_times_i64_nomaskval, i64, stored, structural)
RYN_GRAPH_FAMILY(RYN_ALIASED, ryn_graph_mxm_dot_aliased_phase2_plus_times_i64_nomatval, i64, ignored, valued)
RYN_GRAPH_FAMILY(RYN_ALIASED, ryn_graph_mxm_dot_aliased_phase2_plus_times_i64_nomatval_nomaskval, i64, ignored,
                 structural)

RYN_GRAPH_FAMILY(RYN_FALLBACK, ryn_graph_mxm_dot_fallback_phase2_plus_times_fp32, fp32)
RYN_GRAPH_FAMILY(RYN_FALLBACK, ryn_graph_mxm_dot_fallback_phase2_plus_times_i32, i32)
RYN_GRAPH_FAMILY(RYN_FALLBACK, ryn_graph_mxm_dot_fallback_phase2_plus_times_i64, i64)

}  // namespace ryn::graph
