// Blocks of a fixed small order, whose whole product with a vector is held in registers.
#pragma once

#include <bit>

#include "sparse/classic/bsr/block_vector.h"

namespace ryn::classic::bsr {

/// N elements, for any N, in vectors of falling width. `Segment{}` is zero.
template <class T, int N>
struct Segment {
  static constexpr int width = std::min<int>(std::bit_floor(unsigned{N}), lanes_of<T>);

  Vec<T, width> head;
  Segment<T, N - width> rest;

  /// piece(r, width) is the vector of the elements from r on.
  template <class Piece>
  RYN_INLINE static Segment generate(Piece piece, Index first = 0) {
    return {piece(first, Width<width>{}), decltype(rest)::generate(piece, first + width)};
  }

  RYN_INLINE static Segment load(const T* x) { return {decltype(head)::load(x), decltype(rest)::load(x + width)}; }

  RYN_INLINE void store(T* x) const {
    head.store(x);
    rest.store(x + width);
  }

  RYN_INLINE Segment operator+(Segment other) const { return {head + other.head, rest + other.rest}; }
  RYN_INLINE Segment operator*(T factor) const { return {factor * head, rest * factor}; }
};

template <class T>
struct Segment<T, 0> {
  template <class Piece>
  static Segment generate(Piece, Index) {
    return {};
  }
  static Segment load(const T*) { return {}; }
  void store(T*) const {}
  Segment operator+(Segment) const { return {}; }
  Segment operator*(T) const { return {}; }
};

/// How the few products p of one row are added.
enum class Grouping {
  chain,     ///< ((p0 + p1) + p2) + ...
  paired,    ///< ((p0 + p1) + (p2 + p3)) + p4 ...
  backwards  ///< The chain from the last product to the first.
};

/// Single real data pairs four products where it has them; the rest chain.
template <class T, int N>
inline constexpr Grouping usual_grouping = std::is_same_v<T, float>&& N >= 4 ? Grouping::paired : Grouping::chain;

template <Grouping G, class Value, std::size_t N>
RYN_INLINE Value grouped_sum(const std::array<Value, N>& p) {
  constexpr int taken = G == Grouping::paired ? 4 : 1;
  Value sum = p[G == Grouping::backwards ? N - 1 : 0];
  if constexpr (G == Grouping::paired) sum = (sum + p[1]) + (p[2] + p[3]);
  unrolled<N - taken>([&](auto k) RYN_INLINE_LAMBDA { sum += p[G == Grouping::backwards ? N - 2 - k : taken + k]; });
  return sum;
}

/// A * x. Of `weight` only the conjugation counts.
template <Grouping G, class T, bool ByRows, int N>
RYN_INLINE Segment<T, N> block_product(Block<T, ByRows, Constant<N>> a, const T* x, Weight<T> weight = {}) {
  const Term<T, Alpha::nowhere> term{weight};
  return Segment<T, N>::generate([&](Index r, auto width) RYN_INLINE_LAMBDA {
    std::array<Vec<T, decltype(width)::value>, N> products;
    visit_columns(a, r, width, [&](Index c, auto column) RYN_INLINE_LAMBDA { products[c] = term(column, x + c); });
    return grouped_sum<G>(products);
  });
}

/// y += alpha * (A * x).
template <Grouping G, class T, bool ByRows, int N>
RYN_INLINE void add_scaled_product(Block<T, ByRows, Constant<N>> a, Weight<T> weight, const T* x, T* y) {
  (Segment<T, N>::load(y) + block_product<G>(a, x, weight) * weight.alpha).store(y);
}

}  // namespace ryn::classic::bsr
