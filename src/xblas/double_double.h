// Numbers held as the unevaluated sum of two doubles, in each lane of a vector V. Every operation is a fixed sequence
// of rounded ones, and is only right as long as the compiler neither fuses nor reorders them.
#pragma once

#include "common/inline.h"

namespace ryn::xblas {

template <class V>
struct DoubleDouble {
  V head;
  V tail;
};

/// Two halves of 26 bits each. Overflows above about 2^996.
template <class V>
RYN_INLINE DoubleDouble<V> dd_split(V a) {
  const V c = (0x1p27 + 1) * a;
  const V high = c - (c - a);
  return {high, a - high};
}

/// a * b, exactly.
template <class V>
RYN_INLINE DoubleDouble<V> dd_two_prod(V a, V b) {
  const V p = a * b;
  auto [a_high, a_low] = dd_split(a);
  auto [b_high, b_low] = dd_split(b);
  return {p, (((a_high * b_high - p) + a_high * b_low) + a_low * b_high) + a_low * b_low};
}

/// a + b, exactly.
template <class V>
RYN_INLINE DoubleDouble<V> dd_two_sum(V a, V b) {
  const V s = a + b;
  const V v = s - a;
  return {s, (b - v) + (a - (s - v))};
}

/// The same where the first is known to be the larger.
template <class V>
RYN_INLINE DoubleDouble<V> dd_ordered_sum(V large, V small) {
  const V s = large + small;
  return {s, small - (s - large)};
}

template <class V>
RYN_INLINE DoubleDouble<V> dd_add(DoubleDouble<V> a, DoubleDouble<V> b) {
  auto heads = dd_two_sum(a.head, b.head);
  auto tails = dd_two_sum(a.tail, b.tail);
  auto sum = dd_ordered_sum(heads.head, heads.tail + tails.head);
  return dd_ordered_sum(sum.head, tails.tail + sum.tail);
}

template <class V>
RYN_INLINE DoubleDouble<V> dd_mul_d(DoubleDouble<V> a, V b) {
  auto product = dd_two_prod(a.head, b);
  auto sum = dd_ordered_sum(product.head, a.tail * b);
  return dd_ordered_sum(sum.head, sum.tail + product.tail);
}

template <class V>
RYN_INLINE DoubleDouble<V> operator+(DoubleDouble<V> a, DoubleDouble<V> b) {
  return dd_add(a, b);
}

template <class V>
RYN_INLINE DoubleDouble<V> operator-(DoubleDouble<V> a, DoubleDouble<V> b) {
  return dd_add(a, {-b.head, -b.tail});
}

template <class V>
RYN_INLINE DoubleDouble<V> operator*(DoubleDouble<V> a, V b) {
  return dd_mul_d(a, b);
}

}  // namespace ryn::xblas
