// The values that butterflies work on, and the few operations whose form depends on them. A value is one of
//
//   R                   a real number;
//   Vec<Complex<R>, N>  N interleaved complex numbers;
//   Complex<P>          split complex numbers, P being R or Vec<R, N>;
//   SplitHalves<R>      four split complex numbers in one vector, the real parts in its low half.
//
// Local values are not declared const: GCC keeps a const aggregate that a call initialises in memory, which makes a
// butterfly three times slower.
#pragma once

#include <array>

#include "common/transpose.h"
#include "qpo/types.h"

namespace ryn::qpo {

/// Four split complex numbers in one vector of eight reals: their real parts in the low half, their imaginary parts in
/// the high half. A quarter turn exchanges the halves and flips the signs of one.
template <class R>
struct SplitHalves {
  Vec<R, 8> parts;
};

template <class R>
RYN_INLINE SplitHalves<R> operator+(SplitHalves<R> a, SplitHalves<R> b) {
  return {a.parts + b.parts};
}

template <class R>
RYN_INLINE SplitHalves<R> operator-(SplitHalves<R> a, SplitHalves<R> b) {
  return {a.parts - b.parts};
}

template <class R>
RYN_INLINE SplitHalves<R> operator*(SplitHalves<R> a, R b) {
  return {a.parts * b};
}

template <class R>
alignas(32) inline constexpr std::array<R, 8> high_half_signs = {0, 0, 0, 0, -0.0, -0.0, -0.0, -0.0};

/// -i z, exactly: the halves exchanged and the sign of the new high half flipped, the turn that interleaved values
/// take, so that both layouts give the same bits, NaNs included.
template <class R>
RYN_INLINE SplitHalves<R> times_minus_i(SplitHalves<R> z) {
  return {flip_signs(exchange_lanes<4>(z.parts), Vec<R, 8>::load(high_half_signs<R>.data()))};
}

namespace detail {
template <class V>
struct ValueTraits {
  using Real = V;
  static constexpr int lanes = 1;
  static constexpr bool interleaved = false;
};
template <class T, int N>
struct ValueTraits<Vec<T, N>> {
  using Real = RealOf<T>;
  static constexpr int lanes = N;
  static constexpr bool interleaved = is_complex<T>;
};
template <class P>
struct ValueTraits<Complex<P>> : ValueTraits<P> {};
template <class R>
struct ValueTraits<SplitHalves<R>> {
  using Real = R;
  static constexpr int lanes = 4;
  static constexpr bool interleaved = false;
};

template <class Element, int... I>
RYN_INLINE constexpr auto collect(Element& element, std::integer_sequence<int, I...>) {
  return std::array<decltype(element(constant<0>)), sizeof...(I)>{element(constant<I>)...};
}
}  // namespace detail

template <class V>
using RealIn = typename detail::ValueTraits<V>::Real;

template <class V>
inline constexpr int lanes_in = detail::ValueTraits<V>::lanes;

template <class V>
inline constexpr bool is_interleaved = detail::ValueTraits<V>::interleaved;

template <class V>
inline constexpr bool is_split_halves = false;
template <class R>
inline constexpr bool is_split_halves<SplitHalves<R>> = true;

/// The array of element(constant<0>) to element(constant<N - 1>), evaluated in that order.
template <int N, class Element>
RYN_INLINE constexpr auto array_of(Element element) {
  return detail::collect(element, std::make_integer_sequence<int, N>{});
}

/// The product with a real number, which is first rounded to the precision of z.
template <class V>
RYN_INLINE V times(V z, RealIn<V> factor) {
  if constexpr (is_complex<V>) {
    return {z.re * factor, z.im * factor};
  } else {
    return z * factor;
  }
}

template <class V>
RYN_INLINE V doubled(V z) {
  return z + z;
}

// A network applies a "scale" wherever a transform's factor may enter.

struct Unscaled {
  template <class V>
  RYN_INLINE V operator()(V z) const {
    return z;
  }
};

template <class R>
struct Scaled {
  R factor;

  template <class V>
  RYN_INLINE V operator()(V z) const {
    return times(z, factor);
  }
};

template <class Scale>
inline constexpr bool is_scaled = !std::is_same_v<Scale, Unscaled>;

template <bool Applies, class Scale>
RYN_INLINE auto only_if([[maybe_unused]] Scale scale) {
  if constexpr (Applies) {
    return scale;
  } else {
    return Unscaled{};
  }
}

template <class V>
struct PlusMinus {
  V plus;
  V minus;
};

/// a + w b and a - w b, w being the quarter turn of the direction: -i forward, +i inverse. Nothing is multiplied.
template <Direction D, class V>
RYN_INLINE PlusMinus<V> add_quarter_turn(V a, V b) {
  if constexpr (D == Direction::inverse) {
    auto forward = add_quarter_turn<Direction::forward>(a, b);
    return {forward.minus, forward.plus};
  } else if constexpr (is_interleaved<V> || is_split_halves<V>) {
    V turned = times_minus_i(b);
    return {a + turned, a - turned};
  } else {
    return {{a.re + b.im, a.im - b.re}, {a.re - b.im, a.im + b.re}};
  }
}

/// The same with the opposite quarter turn: +i forward, -i inverse.
template <Direction D, class V>
RYN_INLINE PlusMinus<V> add_back_turn(V a, V b) {
  auto turned = add_quarter_turn<D>(a, b);
  return {turned.minus, turned.plus};
}

/// z w forward, z conj(w) inverse: twiddle factors are stored with the forward sign.
template <Direction D, class P>
RYN_INLINE Complex<P> twiddled(Complex<P> z, Complex<P> w) {
  if constexpr (D == Direction::forward) {
    return {z.re * w.re - z.im * w.im, z.im * w.re + z.re * w.im};
  } else {
    return {z.re * w.re + z.im * w.im, z.im * w.re - z.re * w.im};
  }
}

/// The same for interleaved data, each w = c - i s being given as (c, c) in `cosines` and (s, -s) in `sines`.
template <Direction D, class R, int N>
RYN_INLINE Vec<Complex<R>, N> twiddled(Vec<Complex<R>, N> z, Vec<R, 2 * N> cosines, Vec<R, 2 * N> sines) {
  auto straight = z.parts() * cosines;
  auto crossed = swap_parts(z).parts() * sines;
  return as_complex(D == Direction::forward ? straight + crossed : straight - crossed);
}

/// The same for halves, each w = c - i s being given as c in both halves of `cosines`, and as s in the low and -s in
/// the high half of `sines`.
template <Direction D, class R>
RYN_INLINE SplitHalves<R> twiddled(SplitHalves<R> z, Vec<R, 8> cosines, Vec<R, 8> sines) {
  auto straight = z.parts * cosines;
  auto crossed = exchange_lanes<4>(z.parts) * sines;
  return {D == Direction::forward ? straight + crossed : straight - crossed};
}

/// `twiddled` by one constant.
template <Direction D, class V>
RYN_INLINE V times_root(V z, ComplexD root) {
  using R = RealIn<V>;
  const Complex<R> w = {static_cast<R>(root.re), static_cast<R>(root.im)};
  if constexpr (is_interleaved<V>) {
    return twiddled<D>(z, V::broadcast({w.re, w.re}).parts(), V::broadcast({-w.im, w.im}).parts());
  } else {
    return twiddled<D>(z, w);
  }
}

/// z (1 - i) forward, z (1 + i) inverse: the product with an eighth root of unity, short of its factor sqrt(1/2).
template <Direction D, class V>
RYN_INLINE V diagonal_turn(V z) {
  return add_quarter_turn<D>(z, z).plus;
}

// Between memory and values.

template <class V, class R>
RYN_INLINE V load_value(const R* x) {
  if constexpr (std::is_same_v<V, R>) {
    return *x;
  } else {
    return V::load(x);
  }
}

template <class V, class R>
RYN_INLINE V load_value(Split<R> x) {
  if constexpr (is_split_halves<V>) {
    using Half = Vec<RealIn<V>, 4>;
    return {join(Half::load(x.re), Half::load(x.im))};
  } else {
    return {load_value<RealOf<V>>(x.re), load_value<RealOf<V>>(x.im)};
  }
}

template <class V, class R>
RYN_INLINE void store_value(R* x, V value) {
  if constexpr (std::is_same_v<V, R>) {
    *x = value;
  } else {
    value.store(x);
  }
}

template <class V, class R>
RYN_INLINE void store_value(Split<R> x, V value) {
  if constexpr (is_split_halves<V>) {
    value.parts.low().store(x.re);
    value.parts.high().store(x.im);
  } else {
    store_value(x.re, value.re);
    store_value(x.im, value.im);
  }
}

/// Transposes the square of complex numbers whose rows are `rows`.
template <class V, std::size_t N>
RYN_INLINE std::array<V, N> transposed(std::array<V, N> rows) {
  if constexpr (is_split_halves<V>) {
    auto parts = transposed_in_halves(array_of<N>([&](auto k) { return rows[k].parts; }));
    return array_of<N>([&](auto k) { return V{parts[k]}; });
  } else if constexpr (is_complex<V>) {
    auto re = transposed(array_of<N>([&](auto k) { return rows[k].re; }));
    auto im = transposed(array_of<N>([&](auto k) { return rows[k].im; }));
    return array_of<N>([&](auto k) { return V{re[k], im[k]}; });
  } else {
    transpose(rows);
    return rows;
  }
}

/// The columns of four rows of eight split complex numbers, as split halves.
template <class R>
RYN_INLINE std::array<SplitHalves<R>, 8> columns_as_split_halves(const std::array<Complex<Vec<R, 8>>, 4>& rows) {
  auto re = transposed_in_halves(array_of<4>([&](auto k) { return rows[k].re; }));
  auto im = transposed_in_halves(array_of<4>([&](auto k) { return rows[k].im; }));
  return array_of<8>([&](auto j) {
    if constexpr (j < 4) {
      return SplitHalves<R>{shuffle<0, 1, 2, 3, 8, 9, 10, 11>(re[j], im[j])};
    } else {
      return SplitHalves<R>{shuffle<4, 5, 6, 7, 12, 13, 14, 15>(re[j - 4], im[j - 4])};
    }
  });
}

}  // namespace ryn::qpo
