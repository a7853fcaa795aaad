// Compressed rows, and sums over their entries in the orders that callers depend on.
#pragma once

#include "common/inline_lambda.h"
#include "common/lane_sum.h"

namespace ryn::sparse {

/// Asks for the `Lines` cache lines that a walk through a matrix reaches a while after `position`: on a large matrix
/// the processor's own prefetching falls behind. The address need not exist.
template <int Lines = 1>
RYN_INLINE void prefetch_ahead(const void* position, Index direction = +1) {
  constexpr Index distance = 4096;
  const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(position) + direction * distance;
  unrolled<Lines>([=](int line) { __builtin_prefetch(reinterpret_cast<const void*>(ahead + line * 64)); });
}

/// The entries of one row. A count below zero means none.
template <class T>
struct Row {
  const T* values;
  const Int* columns;
  Index count;
  Index base = 0;

  /// The elements of a dense vector that the entries meet.
  template <class Element>
  Indexed<Element> at_columns(Element* dense) const {
    return {dense, columns, base};
  }

  /// The terms values[k] * x[column k].
  auto products_with(const T* x) const { return products(values, at_columns(x)); }

  /// Prefetches for a walk over rows of a few dozen entries, upwards (+1) or downwards (-1).
  RYN_INLINE void prefetch(Index direction = +1) const {
    prefetch_ahead<4>(values, direction);
    prefetch_ahead<2>(columns, direction);
  }
};

/// A matrix in the four-array form. Positions and columns count from `base`, rows from 0.
template <class T>
struct CsrMatrix {
  const Int* row_begin;
  const Int* row_end;
  const Int* columns;
  const T* values;
  Index base = 0;

  Row<T> row(Index i) const {
    const Index first = row_begin[i] - base;
    return {values + first, columns + first, row_end[i] - row_begin[i], base};
  }
};

/// Terms to be subtracted. Adding the negative of a product gives the bits of subtracting it.
template <class Terms>
RYN_INLINE auto negated(Terms terms) {
  return [=](Index i, auto width) RYN_INLINE_LAMBDA { return -terms(i, width); };
}

/// An order of summation: the stages of a `lane_sum`. Without any, the terms are added one at a time.
template <class... Stages>
struct Order {};

/// Complex terms, eight to a step, in the lanes of one register. Double complex takes what is left in pairs.
template <class T>
inline constexpr auto eights_in_one_register = by_precision<T>(Order<InBlocksOf<8, Tree<2, 1>>>{},
                                                               Order<InBlocksOf<8, Tree<1>>, Tree<1>>{});

template <class... Stages, class Terms>
RYN_INLINE TermOf<Terms> ordered_sum(Order<Stages...>, Index n, Terms terms, TermOf<Terms> start = {}) {
  return lane_sum<Stages...>(n, terms, start);
}

/// An `ordered_sum` whose blocks are aligned in the array `lead`. Its last bits depend on that array's address.
template <class First, class... Rest, class T, class Terms>
RYN_INLINE TermOf<Terms> aligned_sum(Order<First, Rest...>, const T* lead, Index n, Terms terms,
                                     TermOf<Terms> start = {}) {
  return lane_sum<First, Rest...>(n, terms, start, peel_to_boundary(lead, n, First::block));
}

}  // namespace ryn::sparse
