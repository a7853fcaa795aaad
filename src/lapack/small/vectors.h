// The operations on rows and columns that the small-matrix routines share.
#pragma once

#include <functional>
#include <utility>

#include "common/lane_sum.h"
#include "lapack/small/order.h"

namespace ryn::lapack::small {

/// The sixteen partial sums of a long real dot product.
template <class R>
using SixteenSums = std::conditional_t<is_single<R>, Tree<8, 4, 2, 1>, Tree<4, 8, 2, 1>>;

template <class R>
RYN_INLINE R dot(Index n, const R* x, const R* y) {
  return lane_sum<SixteenSums<R>>(n, products(x, y));
}

/// `start` less the n products of x, conjugated on request, with y: whole blocks of `Stage` go into its partial sums.
template <class Stage, bool Conjugate = false, class T, class View>
RYN_INLINE T minus_dot(T start, Index n, View x, View y) {
  const auto terms = [=](Index k, auto width) {
    return -(conj_if<Conjugate>(load(x + k, width)) * load(y + k, width));
  };
  return lane_sum<Stage>(n, terms, start);
}

/// Calls body(i, width) over n elements: on vectors for a column, one by one for a row.
template <class View, class Body>
RYN_INLINE void along(View, Index n, Body&& body) {
  if constexpr (std::is_pointer_v<View>) {
    sweep<ElementOfView<View>>(0, n, body);
  } else {
    for (Index i = 0; i < n; ++i) body(i, Scalar{});
  }
}

template <class View, class Factor>
RYN_FLATTEN void scale(Index n, Factor factor, View x) {
  along(x, n, [&](Index i, auto width) { store(x + i, factor * load(x + i, width)); });
}

/// y := y + factor * x.
template <class T>
RYN_INLINE void axpy(Index n, T factor, const T* x, T* y) {
  sweep<T>(0, n, [&](Index i, auto width) { store(y + i, load(y + i, width) + factor * load(x + i, width)); });
}

/// Replaces the elements of x and y by the pair that map(x, y) returns.
template <class View, class Map>
RYN_INLINE void map_pairs(Index n, View x, View y, Map map) {
  along(x, n, [&](Index i, auto width) {
    const auto [new_x, new_y] = map(load(x + i, width), load(y + i, width));
    store(x + i, new_x);
    store(y + i, new_y);
  });
}

template <class View>
RYN_FLATTEN void exchange(Index n, View x, View y) {
  map_pairs(n, x, y, [](auto p, auto q) { return std::pair(q, p); });
}

template <class R>
struct Rotation {
  R c = 1;
  R s = 0;
};

/// (x, y) := (c x + s y, c y - s x).
template <class View, class R>
RYN_FLATTEN void rotate(Index n, View x, View y, Rotation<R> by) {
  map_pairs(n, x, y, [=](auto p, auto q) { return std::pair(by.c * p + by.s * q, by.c * q - by.s * p); });
}

/// The first i in [begin, end) at which magnitude(i) is largest. A NaN wins only at `begin`.
template <class Order, class Magnitude>
RYN_INLINE Index first_largest(Order order, Index begin, Index end, Magnitude magnitude) {
  Index position = begin;
  auto largest = magnitude(begin);
  for_up(order, begin + 1, end, [&](Index i) {
    if (const auto candidate = magnitude(i); candidate > largest) {
      largest = candidate;
      position = i;
    }
  });
  return position;
}

/// Multiplies the rows [begin, end) of a column.
template <Anchor From = Anchor::bottom, class Order, class T>
RYN_INLINE void scale_rows(Order order, Index begin, Index end, T factor, T* column) {
  for_rows<T, From>(order, begin, end,
                    [&](Index i, auto width) { store(column + i, factor * load(column + i, width)); });
}

/// Divides the rows [begin, end) of a real column.
template <class Order, std::floating_point R>
RYN_INLINE void divide_rows(Order order, Index begin, Index end, R divisor, R* column) {
  for_rows<R>(order, begin, end, [&](Index i, auto width) { store(column + i, load(column + i, width) / divisor); });
}

/// a(i, k) := combine(a(i, k), a(i, j) * a(j, k)) in the rows [begin, end) of every column k to the right of j.
template <Anchor From, class Order, class T, class Combine>
RYN_INLINE void combine_right_of(Order n, Matrix<T> a, Index j, Index begin, Index end, Combine combine) {
  for_strips<T, From>(n, begin, end, [&](Index i, auto width) {
    const auto factors = load(&a(i, j), width);
    for_up(n, j + 1, n, [&](Index k) { store(&a(i, k), combine(load(&a(i, k), width), a(j, k) * factors)); });
  });
}

/// The update of the trailing block in step j of an LU factorisation.
template <class Order, class T>
RYN_INLINE void eliminate(Order m, Order n, Matrix<T> a, Index j) {
  combine_right_of<Anchor::bottom>(n, a, j, j + 1, m, std::minus{});
}

}  // namespace ryn::lapack::small
