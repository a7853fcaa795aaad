// The butterflies of 2, 4 and 8 points, on any kind of complex value, with natural order in and out.
// A `scale` multiplies the values of the first layer as they are formed.
#pragma once

#include "qpo/codelets/roots.h"
#include "qpo/codelets/values.h"

namespace ryn::qpo {

template <Direction, class V>
RYN_INLINE std::array<V, 2> butterfly(const std::array<V, 2>& x) {
  return {x[0] + x[1], x[0] - x[1]};
}

template <Direction D, class V, class Scale = Unscaled>
RYN_INLINE std::array<V, 4> butterfly(const std::array<V, 4>& x, Scale scale = {}) {
  V even_sum = scale(x[0] + x[2]);
  V even_difference = scale(x[0] - x[2]);
  V odd_sum = scale(x[1] + x[3]);
  V odd_difference = scale(x[1] - x[3]);
  auto [y1, y3] = add_quarter_turn<D>(even_difference, odd_difference);
  return {even_sum + odd_sum, y1, even_sum - odd_sum, y3};
}

/// How a product with an odd eighth root of unity is rounded: as (a + b) h, or as a h + b h, h being sqrt(1/2).
enum class Diagonals { sum_first, products_first };

template <Diagonals How, class V>
RYN_INLINE PlusMinus<V> diagonal_sums(V a, V b) {
  if constexpr (How == Diagonals::sum_first) {
    return {times(a + b, sqrt_half), times(a - b, sqrt_half)};
  } else {
    return {times(a, sqrt_half) + times(b, sqrt_half), times(a, sqrt_half) - times(b, sqrt_half)};
  }
}

/// Eight points by symmetric pairs: outputs k and 8 - k are the sum and the difference of the same two terms.
template <Direction D, Diagonals How = Diagonals::products_first, class V, class Scale = Unscaled>
RYN_INLINE std::array<V, 8> butterfly(const std::array<V, 8>& x, Scale scale = {}) {
  auto sums = array_of<4>([&](auto k) { return scale(x[k] + x[k + 4]); });
  V d0 = scale(x[0] - x[4]);
  V d1 = x[1] - x[5];
  V d2 = scale(x[6] - x[2]);
  V d3 = x[7] - x[3];
  PlusMinus<V> diagonal;
  if constexpr (is_scaled<Scale>) {
    static_assert(How == Diagonals::products_first);
    V u1 = scale(times(d1, sqrt_half));
    V u3 = scale(times(d3, sqrt_half));
    diagonal = {u3 + u1, u3 - u1};
  } else {
    diagonal = diagonal_sums<How>(d3, d1);
  }
  V even = sums[0] + sums[2];
  V odd = sums[1] + sums[3];
  auto [y2, y6] = add_back_turn<D>(sums[0] - sums[2], sums[3] - sums[1]);
  auto [y1, y7] = add_back_turn<D>(d0 + diagonal.plus, d2 + diagonal.minus);
  auto [y3, y5] = add_back_turn<D>(d0 - diagonal.plus, diagonal.minus - d2);
  return {even + odd, y1, y2, y3, even - odd, y5, y6, y7};
}

/// The 4-point transforms of the even and of the odd points of eight.
template <Direction D, class V>
RYN_INLINE std::array<std::array<V, 4>, 2> halves_of_eight(const std::array<V, 8>& x) {
  return {butterfly<D>(std::array{x[0], x[2], x[4], x[6]}), butterfly<D>(std::array{x[1], x[3], x[5], x[7]})};
}

/// Eight points by radix 2: the two halves, joined with the eighth roots of unity.
template <Direction D, Diagonals How, class V>
RYN_INLINE std::array<V, 8> radix2_butterfly(const std::array<V, 8>& x) {
  auto [even, odd] = halves_of_eight<D>(x);
  V first, third;
  if constexpr (How == Diagonals::sum_first) {
    first = times(diagonal_turn<D>(odd[1]), sqrt_half);
    third = times(add_back_turn<D>(odd[3], odd[3]).plus, -sqrt_half);
  } else {
    first = times_root<D>(odd[1], root_of<1, 8>);
    third = times_root<D>(odd[3], root_of<3, 8>);
  }
  auto [y2, y6] = add_quarter_turn<D>(even[2], odd[2]);
  return {even[0] + odd[0], even[1] + first, y2, even[3] + third,
          even[0] - odd[0], even[1] - first, y6, even[3] - third};
}

}  // namespace ryn::qpo
