// A whole block times a vector. Transposing a block only exchanges the two layouts, so there are two forms: by columns
// the products reach each result in order; by rows they do too, unless the rows are long enough for partial sums.
#pragma once

#include "sparse/ie/bsr/orders.h"
#include "sparse/ie/bsr_mv_default/terms.h"

namespace ryn::sparse::bsr {

constexpr Layout transposed(Layout layout) {
  return layout == Layout::row_major ? Layout::column_major : Layout::row_major;
}

/// Sizes 2 and 3 sum the products of a block before they add them.
template <class Size>
using OrderOfSize = std::conditional_t<is_small<Size>, BlockSum, InOrder>;

/// Calls body(size, layout) with constants. Beyond the small sizes, fixing one changes no result; it is done for plain
/// real data only, whose blocks are too cheap to hide the loops.
template <class T, bool Conjugate, class Body>
RYN_INLINE void with_shape(Index size, bool by_columns, Body body) {
  with_layout(by_columns, [&](auto layout) {
    const auto sized = [&](auto n) { body(n, layout); };
    if constexpr (is_complex<T> || Conjugate) {
      with_size<2, 3>(size, sized);
    } else {
      with_size<2, 3, 4, 5, 6, 7, 8>(size, sized);
    }
  });
}

/// The products of the N rows from `first_row` on, as an order takes them.
template <class Arithmetic, class T, int N, Layout Storage>
struct StripTerms {
  using Term = Vec<typename Arithmetic::Working, N>;

  Block<T, Storage> a;
  Index first_row;
  const T* x;

  RYN_INLINE Term times_x(Vec<T, N> column, Index k) const {
    return Arithmetic::product(column, Vec<T, N>::load_broadcast(x + k));
  }

  RYN_INLINE Term operator()(Index k) const { return times_x(a.template column<N>(first_row, k), k); }

  RYN_INLINE std::array<Term, 2> pair(Index k) const {
    auto columns = a.template column_pair<N>(first_row, k);
    return {times_x(columns[0], k), times_x(columns[1], k + 1)};
  }

  RYN_INLINE Term pair_sum(Index k) const {
    auto two = pair(k);
    return two[0] + two[1];
  }

  RYN_INLINE static Vec<T, N> apply(Vec<T, N> running, Term term) { return Arithmetic::add(running, term); }
};

/// The two products of a block of size 2 join the running value one after the other, and are rounded once.
struct PairInOrder {
  template <class Arithmetic, class T, int N, Layout Storage>
  RYN_INLINE Vec<T, N> operator()(Vec<T, N> running, StripTerms<Arithmetic, T, N, Storage> p, Constant<2>) const {
    auto two = p.pair(0);
    return Arithmetic::rounded((Arithmetic::widened(running) + two[0]) + two[1]);
  }
};

/// The running values of the strip that starts at row r, after the block times x.
template <class Arithmetic, Layout Storage, class Order, class T, class Size, int N>
RYN_INLINE Vec<T, N> add_to_strip(Order order, const T* block, Size n, const T* x, Index r, Vec<T, N> running) {
  return order(running, StripTerms<Arithmetic, T, N, Storage>{{block, n}, r, x}, n);
}

/// Covers the rows with calls of finish(r, start(r, width) + those rows of the block times x).
template <class Arithmetic, Layout Storage, class Order, class T, class Size, class Start, class Finish>
RYN_INLINE void multiply_block(Order order, const T* block, Size n, const T* x, Start start, Finish finish) {
  if constexpr (Storage == Layout::row_major && !is_fixed<Size>) {
    if (!aligned_stretch<typename Arithmetic::Dot>(x, n).empty()) {
      for (Index r = 0; r < n; ++r) finish(r, add_dot<Arithmetic>(start(r, Width<1>{}), block + r * n, x, n, x));
      return;
    }
  }
  for_each_strip<typename Arithmetic::Working>(n, [&](Index r, auto width) RYN_INLINE_LAMBDA {
    finish(r, add_to_strip<Arithmetic, Storage>(order, block, n, x, r, start(r, width)));
  });
}

/// y += block * x.
template <class Arithmetic, Layout Storage, class T, class Size, class Order = OrderOfSize<Size>>
RYN_INLINE void add_block(const T* block, Size n, const T* x, T* y, Order order = {}) {
  multiply_block<Arithmetic, Storage>(
      order, block, n, x, [=](Index r, auto width) RYN_INLINE_LAMBDA { return load(y + r, width); },
      [=](Index r, auto sums) RYN_INLINE_LAMBDA { store(y + r, sums); });
}

}  // namespace ryn::sparse::bsr
