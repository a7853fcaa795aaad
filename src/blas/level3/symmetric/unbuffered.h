// The two loops from which the routines are made that take over when there is no work area.
#pragma once

#include "blas/level3/symmetric/triangle.h"

namespace ryn::blas::symmetric {

/// The order of every sum down a column.
template <class T>
using SumOrder = decltype(by_type<T>(Tree<8, 4, 2, 1>{}, InBlocksOf<16, Tree<4, 2, 1>>{}, InBlocksOf<8, Tree<2, 1>>{},
                                     InBlocksOf<4, Tree<1>>{}));

template <class T>
struct Multiple {
  T factor;
  const T* column;
};

template <class T>
Multiple(T, const T*) -> Multiple<T>;

/// Adds multiples of columns to some rows of y, one after the other but in a single pass.
template <class T, class... Multiples>
RYN_FLATTEN void add_multiples(Run rows, T* y, Multiples... terms) {
  sweep<T, 2>(rows.begin, rows.end, [&](Index i, auto width) {
    store(y + i, (load(y + i, width) + ... + (terms.factor * load(terms.column + i, width))));
  });
}

/// Calls finish(i, sum) for each of the rows, with the sum of the k terms that terms(i, l, width) gives from l on. Two
/// rows go side by side, and share the loads of their common operand.
template <class T, class Terms, class Finish>
RYN_FLATTEN void for_each_sum(Run rows, Index k, Terms terms, Finish finish) {
  level2::for_column_blocks<2, 1>(rows.begin, rows.end, [&](Index i, auto count) {
    auto sums = level2::sum_run<SumOrder<T>>({0, k}, std::array<T, count>{}, [&](Index l, auto width, auto sum) {
      unrolled<count>([&](auto r) { sum(r) += terms(i + r, l, width); });
    });
    unrolled<count>([&](auto r) { finish(i + r, sums[r]); });
  });
}

}  // namespace ryn::blas::symmetric
