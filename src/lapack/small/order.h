// Loops that serve every order of matrix. An algorithm takes the order as a template parameter: an `Index` gives the
// general path, with loops on vectors, and a `Constant` gives straight-line code on single elements.
#pragma once

#include <array>

#include "common/sweep.h"

namespace ryn::lapack::small {

template <class Order>
inline constexpr bool is_fixed = !std::is_same_v<Order, Index>;

/// Whether `Order` is fixed, and at most `limit`.
template <class Order>
constexpr bool is_fixed_up_to([[maybe_unused]] int limit) {
  if constexpr (is_fixed<Order>) {
    return Order::value <= limit;
  } else {
    return false;
  }
}

/// Calls body(m, n), with constants if the matrix is square and of one of the `Orders`.
template <int... Orders, class Body>
RYN_INLINE void with_shape(Index m, Index n, Body&& body) {
  if (m != n || !with_constant<Orders...>(n, [&](auto order) { body(order, order); })) body(m, n);
}

/// Calls body(n), with a constant if n is one of the `Orders`.
template <int... Orders, class Body>
RYN_INLINE void with_order(Index n, Body&& body) {
  if (!with_constant<Orders...>(n, body)) body(n);
}

/// Calls body(i) for i rising through [begin, end), a part of [0, order).
template <class Order, class Body>
RYN_INLINE void for_up(Order, Index begin, Index end, Body&& body) {
  if constexpr (is_fixed<Order>) {
#pragma GCC unroll 8
    for (unsigned i = 0; i < unsigned{Order::value}; ++i) {
      if (begin <= Index(i) && Index(i) < end) body(Index(i));
    }
  } else {
    for (Index i = begin; i < end; ++i) body(i);
  }
}

/// Calls body(i) for i falling through [0, order).
template <class Order, class Body>
RYN_INLINE void for_down(Order order, Body&& body) {
  for_up(order, 0, order, [&](Index k) { body(order - 1 - k); });
}

// Beside the widths of sweep.h, a loop body may be given one of these two.

/// A plain element.
struct Scalar {};

/// Several full vectors.
template <int Count>
struct Registers {};

/// Consecutive full vectors, with the arithmetic of one.
template <class T, int Count>
struct Strip {
  std::array<Vec<T>, Count> vectors;

  template <class Vector>
  RYN_INLINE static Strip generate(Vector vector) {
    Strip strip;
    unrolled<Count>([&](auto k) { strip.vectors[k] = vector(k); });
    return strip;
  }

  RYN_INLINE friend Strip operator+(Strip a, Strip b) {
    return generate([&](int k) { return a.vectors[k] + b.vectors[k]; });
  }

  RYN_INLINE friend Strip operator-(Strip a, Strip b) {
    return generate([&](int k) { return a.vectors[k] - b.vectors[k]; });
  }

  template <class Factor>
  RYN_INLINE friend Strip operator*(Factor a, Strip b) {
    return generate([&](int k) { return a * b.vectors[k]; });
  }
};

using ryn::load;
using ryn::store;

template <class View>
RYN_INLINE ElementOfView<View> load(View x, Scalar) {
  return x[0];
}

template <class View>
RYN_INLINE void store(View x, ElementOfView<View> value) {
  x[0] = value;
}

template <class T, int Count>
RYN_INLINE Strip<T, Count> load(const T* x, Registers<Count>) {
  return Strip<T, Count>::generate([=](int k) { return Vec<T>::load(x + k * lanes_of<T>); });
}

template <class T, int Count>
RYN_INLINE void store(T* x, Strip<T, Count> strip) {
  unrolled<Count>([&](auto k) { strip.vectors[k].store(x + k * lanes_of<T>); });
}

/// The end of a range of rows that stays put from one step of an algorithm to the next. Vectors are counted from it,
/// so that a load meets the store of the step before, and not parts of two.
enum class Anchor { top, bottom };

/// Covers the rows [begin, end) with calls of body(i, width), in strips of up to `Longest` vectors.
template <class T, Anchor From = Anchor::bottom, int Longest = 1, class Order, class Body>
RYN_INLINE void for_rows(Order order, Index begin, Index end, Body&& body) {
  if constexpr (is_fixed<Order>) {
    for_up(order, begin, end, [&](Index i) { body(i, Scalar{}); });
  } else {
    constexpr int lanes = lanes_of<T>;
    const Index count = end - begin;
    const auto first_row = [=](Index taken, int size) {
      return From == Anchor::top ? begin + taken : end - taken - size;
    };
    Index taken = 0;
    unrolled<Longest / 2>([&](auto level) {
      constexpr int vectors = Longest >> level;
      for (; count - taken >= vectors * lanes; taken += vectors * lanes) {
        body(first_row(taken, vectors * lanes), Registers<vectors>{});
      }
    });
    sweep<T>(taken, count, [&](Index i, auto width) { body(first_row(i, width), width); });
  }
}

/// `for_rows` for a body that keeps its rows in registers while it walks along the columns.
template <class T, Anchor From = Anchor::bottom, class Order, class Body>
RYN_INLINE void for_strips(Order order, Index begin, Index end, Body&& body) {
  for_rows<T, From, is_complex<T> ? 2 : 4>(order, begin, end, body);
}

/// A square matrix in local storage, which the compiler can keep in registers.
template <class T, int Order>
struct LocalMatrix {
  std::array<T, Order * Order> elements;

  RYN_INLINE Matrix<T> view() { return {elements.data(), Order}; }
};

template <class Order, class T>
RYN_INLINE void copy_square(Order n, ConstMatrix<T> from, Matrix<T> to) {
  for_up(n, 0, n, [&](Index j) { for_up(n, 0, n, [&](Index i) { to(i, j) = from(i, j); }); });
}

/// Calls body(matrix), which changes `a`: up to the fixed order `Limit` on a local copy, otherwise in place.
template <int Limit, class Order, class T, class Body>
RYN_INLINE void locally_up_to(Order n, Matrix<T> a, Body&& body) {
  if constexpr (is_fixed_up_to<Order>(Limit)) {
    LocalMatrix<T, Order::value> local;
    copy_square(n, a, local.view());
    body(local.view());
    copy_square(n, local.view(), a);
  } else {
    body(a);
  }
}

}  // namespace ryn::lapack::small
