// Semiring matrix-vector products over a slice of rows.
#include <array>

#include "common/inline_lambda.h"
#include "common/lane_sum.h"
#include "graph/compressed.h"
#include "graph/semiring.h"

namespace ryn::graph {
namespace {

/// What becomes of a row's result: it replaces the element of y, or is combined with it by the semiring's addition.
enum class Output { overwrite, accumulate };

/// The array whose next 32-byte boundary ends the leading entries that are summed one by one.
enum class Peel { none, values, indices };

/// How a row is summed: after the peel in blocks of `lanes` entries, then of `tail_lanes`, then one by one.
struct Order {
  int lanes = 0;
  Peel peel = Peel::none;
  int tail_lanes = 0;
};

/// For fp32 results the order decides the rounding. For integers it is free, unless every step truncates.
template <class Semiring, class I, class V, bool HasValues>
constexpr Order order_of() {
  constexpr bool narrow_indices = std::same_as<I, i32>;
  if (std::same_as<Semiring, MinPlus>) return {4};
  if (std::same_as<V, i64>) return {};
  if (std::same_as<Semiring, PlusTimes<i32>>) return {HasValues || std::integral<V> ? 4 : 0};
  if (HasValues && std::same_as<V, bl>) return narrow_indices ? Order{8, Peel::indices} : Order{4};
  if (HasValues) return {8, Peel::values};
  if (narrow_indices && std::same_as<V, bl>) return {16, Peel::indices};
  if (narrow_indices && std::same_as<V, fp64>) return {16, Peel::none, 4};
  return {16};
}

/// The running sum of a row, and the position it has reached.
template <class Semiring, class ValueView, class Gathered>
struct RowSum {
  using R = typename Semiring::Result;

  ValueView values;
  Gathered x;
  R sum = Semiring::identity;
  Index done = 0;

  RYN_INLINE void add_singly(Index end) {
    for (; done < end; ++done) sum = Semiring::step(sum, fetch(values + done, single), fetch(x + done, single));
  }

  /// Takes all whole blocks before `end` into `Lanes` sums, of which the first continues the sum so far, and folds them
  /// by halving: the upper half onto the lower until one is left.
  template <int Lanes>
  RYN_INLINE void add_blocks(Index end) {
    if (end - done < Lanes) return;
    constexpr int quads = Lanes / 4;
    std::array<Quad<R>, quads> sums;
    unrolled<quads>([&](auto k) { sums[k] = repeated(Semiring::identity, quad); });
    sums[0].raw[0] = sum;
    for (; done <= end - Lanes; done += Lanes) {
      unrolled<quads>([&](auto k) {
        sums[k] = Semiring::step(sums[k], fetch(values + (done + 4 * k), quad), fetch(x + (done + 4 * k), quad));
      });
    }
    const Quad<R> folded = fold_registers(sums, HalvingTree<quads>{},
                                          [](Quad<R> a, Quad<R> b) RYN_INLINE_LAMBDA { return Semiring::add(a, b); });
    const auto four = folded.raw;
    const auto two = Semiring::add(folded, Quad<R>{__builtin_shufflevector(four, four, 2, 3, 0, 1)}).raw;
    sum = Semiring::add(two[0], two[1]);
  }
};

template <class Semiring, class I, class ValueView, class V>
RYN_INLINE auto row_sum(Line<I, ValueView> row, const V* x) {
  constexpr Order order = order_of<Semiring, I, V, std::is_pointer_v<ValueView>>();
  RowSum<Semiring, ValueView, Indexed<const V, I>> running{row.values, {x, row.indices}};
  if constexpr (order.peel == Peel::values) running.add_singly(peel_to_boundary(row.values, row.size));
  if constexpr (order.peel == Peel::indices) running.add_singly(peel_to_boundary(row.indices, row.size));
  if constexpr (order.lanes > 0) running.template add_blocks<order.lanes>(row.size);
  if constexpr (order.tail_lanes > 0) running.template add_blocks<order.tail_lanes>(row.size);
  running.add_singly(row.size);
  return running.sum;
}

template <class Semiring, class Slice, class V, class R>
RYN_FLATTEN void multiply_rows(Semiring, Output output, i64 first, i64 end, Slice a, const V* x, R* y) {
  const auto deliver = [=](Index j, R sum) { y[j] = output == Output::accumulate ? Semiring::add(sum, y[j]) : sum; };
  walk_slice(
      first, end, a, [=](Index j, auto row) { deliver(j, row_sum<Semiring>(row, x)); },
      [=](Index j) { deliver(j, Semiring::identity); });
}

/// Any product will do, so only the first is formed. An empty row has none, and keeps its element of y.
template <class Slice, class V, class R>
RYN_FLATTEN void multiply_rows(AnyTimes<R>, Output, i64 first, i64 end, Slice a, const V* x, R* y) {
  walk_slice(
      first, end, a, [=](Index j, auto row) { y[j] = AnyTimes<R>::step(y[j], row.values[0], x[row.indices[0]]); },
      [](Index) {});
}

}  // namespace

#define RYN_BY_ROWS(name, P, I, V, Semiring, use, output)                                                      \
  RYN_API Int name(i64 first, i64 end, Semiring::Result* y, const V* x, const V* values, const P* row_ptr,     \
                   const I* col_idx) {                                                                         \
    multiply_rows(Semiring{}, output, first, end, Compressed{row_ptr, col_idx, values_if<use>(values)}, x, y); \
    return 0;                                                                                                  \
  }

using enum Values;
using enum Output;

RYN_GRAPH_FAMILY(RYN_BY_ROWS, ryn_graph_mxv_plus_times_fp32, PlusTimes<fp32>, stored, overwrite)
RYN_GRAPH_FAMILY(RYN_BY_ROWS, ryn_graph_mxv_plus_times_fp32_plus, PlusTimes<fp32>, stored, accumulate)
RYN_GRAPH_FAMILY(RYN_BY_ROWS, ryn_graph_mxv_plus_times_fp32_nomatval, PlusTimes<fp32>, ignored, overwrite)
RYN_GRAPH_FAMILY(RYN_BY_ROWS, ryn_graph_mxv_plus_times_fp32_nomatval_plus, PlusTimes<fp32>, ignored, accumulate)
RYN_GRAPH_FAMILY(RYN_BY_ROWS, ryn_graph_mxv_plus_times_i32, PlusTimes<i32>, stored, overwrite)
RYN_GRAPH_FAMILY(RYN_BY_ROWS, ryn_graph_mxv_plus_times_i32_nomatval, PlusTimes<i32>, ignored, overwrite)
RYN_GRAPH_FAMILY(RYN_BY_ROWS, ryn_graph_mxv_any_times_fp32, AnyTimes<fp32>, stored, overwrite)
RYN_GRAPH_FAMILY(RYN_BY_ROWS, ryn_graph_mxv_any_times_fp32_nomatval, AnyTimes<fp32>, ignored, overwrite)
RYN_GRAPH_FAMILY(RYN_BY_ROWS, ryn_graph_mxv_any_times_i32, AnyTimes<i32>, stored, overwrite)
RYN_GRAPH_FAMILY(RYN_BY_ROWS, ryn_graph_mxv_any_times_i32_nomatval, AnyTimes<i32>, ignored, overwrite)
RYN_GRAPH_FAMILY(RYN_BY_ROWS, ryn_graph_mxv_min_plus_i32, MinPlus, stored, overwrite)
RYN_GRAPH_FAMILY(RYN_BY_ROWS, ryn_graph_mxv_min_plus_i32_min, MinPlus, stored, accumulate)
RYN_GRAPH_FAMILY(RYN_BY_ROWS, ryn_graph_mxv_min_plus_i32_nomatval, MinPlus, ignored, overwrite)
RYN_GRAPH_FAMILY(RYN_BY_ROWS, ryn_graph_mxv_min_plus_i32_nomatval_min, MinPlus, ignored, accumulate)

}  // namespace ryn::graph
