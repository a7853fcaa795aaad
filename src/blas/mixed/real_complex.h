// A real matrix times a complex vector, straight from the caller's data: the loops of the small products, and of those
// that get no memory.
#pragma once

#include "blas/level2/runs.h"
#include "common/transpose.h"

namespace ryn::blas::mixed {

/// Each real times both parts of its complex partner.
template <class R, int N>
RYN_INLINE Vec<Complex<R>, N> real_times(Vec<R, N> a, Vec<Complex<R>, N> z) {
  if constexpr (N == 1) {
    return {a.raw * z.raw};
  } else {
    auto twice = interleave(a, a);
    return {join(twice[0], twice[1]).raw * z.raw};
  }
}

/// y += column(l) * factor(l) for l < k in order, in passes over the m rows that each take a group of columns.
template <int... Groups, class Column, class Factor, class Y>
RYN_FLATTEN void add_columns(Index m, Index k, Column column, Factor factor, Y y) {
  using T = ElementOfView<Y>;
  level2::for_column_blocks<Groups...>(0, k, [&](Index l, auto count) {
    const auto factors = level2::array_of<count>([&](auto q) { return factor(l + q); });
    sweep<T>(0, m, [&](Index i, auto width) {
      auto sum = load(y + i, width);
      unrolled<count>([&](auto q) {
        sum += real_times(load(column(l + q) + i, width), Vec<T, width>::load_broadcast(&factors[q]));
      });
      store(y + i, sum);
    });
  });
}

/// One vector of partial sums for each of `Count` columns, which takes one or two vectors of terms at a step.
template <class T, int Count>
using DotOrder = InBlocksOf<(Count == 2 || (Count == 1 && is_single<T>) ? 2 : 1) * lanes_of<T>, level2::OneVector<T>>;

/// Calls finish(j, sum) with the product of x and each of the n columns of A, which are taken in groups.
template <int... Groups, class R, class X, class Finish>
RYN_FLATTEN void dot_columns(Index m, Index n, Matrix<const R> a, X x, Finish finish) {
  using T = Complex<R>;
  level2::for_column_blocks<Groups...>(0, n, [&](Index j, auto count) {
    auto sums = level2::sum_run<DotOrder<T, count>>({0, m}, std::array<T, count>{}, [&](Index i, auto width, auto sum) {
      const auto elements = load(x + i, width);
      unrolled<count>([&](auto q) { sum(q) += real_times(load(&a(i, j + q), width), elements); });
    });
    unrolled<count>([&](auto q) { finish(j + q, sums[q]); });
  });
}

}  // namespace ryn::blas::mixed
