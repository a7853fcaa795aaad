// The arithmetic of the radix-2 kernels. A group of the working layout fills one register, real parts in its low half
// and imaginary parts in its high half, and gives the bits of scalar arithmetic.
#pragma once

#include <array>

#include "common/transpose.h"
#include "dft/networks/direction.h"

namespace ryn::dft::radix2 {

/// How many points make a group.
template <class R>
inline constexpr int group_points = lanes_of<Complex<R>>;

template <class R>
struct Group {
  using Half = Vec<R, group_points<R>>;

  Vec<R> parts;

  /// Negates the real parts, or the imaginary ones.
  template <bool Real>
  RYN_INLINE static Vec<R> negate(Vec<R> v) {
    return flip_signs(v, Vec<R>::generate([](int k) { return (k < Half::lanes) == Real ? R{-0.0} : R{0}; }));
  }

  RYN_INLINE Vec<R> swapped() const { return exchange_lanes<Half::lanes>(parts); }

  RYN_INLINE friend Group operator+(Group a, Group b) { return {a.parts + b.parts}; }
  RYN_INLINE friend Group operator-(Group a, Group b) { return {a.parts - b.parts}; }
  RYN_INLINE friend Group operator*(R scale, Group a) { return {scale * a.parts}; }
};

/// A factor for each point of a group, as (cos, cos) and (-sin, sin).
template <class R>
struct Twiddle {
  Vec<R> cos;
  Vec<R> sin;

  RYN_INLINE static Twiddle broadcast(Complex<R> w) {
    return {Vec<R>::broadcast(w.re), Group<R>::template negate<true>(Vec<R>::broadcast(w.im))};
  }

  /// From a table in the working layout.
  RYN_INLINE static Twiddle load(const Complex<R>* group) {
    using Half = typename Group<R>::Half;
    const Half re = Half::load(as_reals(group));
    const Half im = Half::load(as_reals(group) + Half::lanes);
    return {join(re, re), Group<R>::template negate<true>(join(im, im))};
  }

  RYN_INLINE friend Twiddle conj(Twiddle w) { return {w.cos, -w.sin}; }
  RYN_INLINE friend Group<R> operator*(Twiddle w, Group<R> x) { return {w.cos * x.parts + w.sin * x.swapped()}; }
};

/// A twiddle or a scale that is known to be 1.
struct One {
  RYN_INLINE friend One conj(One) { return {}; }

  template <class Value>
  RYN_INLINE friend Value operator*(One, Value x) {
    return x;
  }
};

/// A quarter turn in the sense of the direction: times -i forward, times i backward.
template <Direction D, class R>
RYN_INLINE Group<R> turn(Group<R> x) {
  return {Group<R>::template negate<D == Direction::backward>(x.swapped())};
}

template <Direction D, class R>
RYN_INLINE Complex<R> turn(Complex<R> x) {
  return D == Direction::forward ? Complex<R>{x.im, -x.re} : Complex<R>{-x.im, x.re};
}

/// The twiddle -i w forward, i w backward, by swapping the parts of w and negating one of them.
template <Direction D, class R>
RYN_INLINE Twiddle<R> turn(Twiddle<R> w) {
  return {Group<R>::template negate<D == Direction::forward>(w.sin),
          Group<R>::template negate<D == Direction::backward>(w.cos)};
}

/// Tables hold the twiddles of the forward direction.
template <Direction D, class Factor>
RYN_INLINE Factor directed(Factor w) {
  return conj_if<D == Direction::backward>(w);
}

template <class Value>
using Four = std::array<Value, 4>;

/// The transform of four points in natural order into bit-reversed order.
template <Direction D, class Value>
RYN_INLINE Four<Value> butterfly_from_natural(const Four<Value>& x) {
  const Value sum = x[0] + x[2];
  const Value difference = x[0] - x[2];
  const Value odd_sum = x[1] + x[3];
  const Value odd_difference = turn<D>(x[1] - x[3]);
  return {sum + odd_sum, sum - odd_sum, difference + odd_difference, difference - odd_difference};
}

/// The transform of four points in bit-reversed order into natural order.
template <Direction D, class Value>
RYN_INLINE Four<Value> butterfly_to_natural(const Four<Value>& x) {
  const Four<Value> y = butterfly_from_natural<D, Value>({x[0], x[2], x[1], x[3]});
  return {y[0], y[2], y[1], y[3]};
}

// The two layouts. A group has the same 32 bytes in both, so a stage can change the layout in place.

struct Working {
  template <class R>
  RYN_INLINE static Group<R> load(const Complex<R>* x) {
    return {Vec<R>::load(as_reals(x))};
  }

  template <class R>
  RYN_INLINE static void store(Complex<R>* x, Group<R> group) {
    group.parts.store(as_reals(x));
  }

  /// Where the real part of point k lies among the reals; its imaginary part is half a group further.
  template <class R>
  static constexpr Index place(Index k) {
    return k + k / group_points<R> * group_points<R>;
  }

  template <class R>
  RYN_INLINE static Four<Complex<R>> load_four(const Complex<R>* x) {
    Four<Complex<R>> points;
    unrolled<4>([&](auto k) { points[k] = {as_reals(x)[place<R>(k)], as_reals(x)[place<R>(k) + group_points<R>]}; });
    return points;
  }

  template <class R>
  RYN_INLINE static void store_four(Complex<R>* x, const Four<Complex<R>>& points) {
    unrolled<4>([&](auto k) {
      as_reals(x)[place<R>(k)] = points[k].re;
      as_reals(x)[place<R>(k) + group_points<R>] = points[k].im;
    });
  }
};

struct Interleaved {
  template <class R>
  RYN_INLINE static Group<R> load(const Complex<R>* x) {
    using Half = Vec<Complex<R>, group_points<R> / 2>;
    const auto [re, im] = deinterleave(Half::load(x), Half::load(x + Half::lanes));
    return {join(re, im)};
  }

  template <class R>
  RYN_INLINE static void store(Complex<R>* x, Group<R> group) {
    const auto [low, high] = interleave(group.parts.low(), group.parts.high());
    join(low, high).store(x);
  }

  template <class R>
  RYN_INLINE static Four<Complex<R>> load_four(const Complex<R>* x) {
    return {x[0], x[1], x[2], x[3]};
  }

  template <class R>
  RYN_INLINE static void store_four(Complex<R>* x, const Four<Complex<R>>& points) {
    unrolled<4>([&](auto k) { x[k] = points[k]; });
  }
};

/// Transposes the real parts of four groups of four points as a square, and their imaginary parts likewise: point c of
/// group m trades places with point m of group c.
template <class R>
requires(group_points<R> == 4) RYN_INLINE void transpose_groups(Four<Group<R>>& x) {
  const auto rows = transposed_in_halves<R>({x[0].parts, x[1].parts, x[2].parts, x[3].parts});
  unrolled<4>([&](auto m) { x[m] = {rows[m]}; });
}

/// Replaces the groups at position j of the `Legs` equal parts of a block by butterfly(j, groups), for every j.
template <int Legs, class From, class To, class R, class Butterfly>
RYN_INLINE void across_legs(const Complex<R>* from, Complex<R>* to, Index size, Butterfly butterfly) {
  const Index leg = size / Legs;
  for (Index j = 0; j < leg; j += group_points<R>) {
    std::array<Group<R>, Legs> x;
    unrolled<Legs>([&](auto k) { x[k] = From::load(from + j + k * leg); });
    x = butterfly(j, x);
    unrolled<Legs>([&](auto k) { To::store(to + j + k * leg, x[k]); });
  }
}

/// Replaces each four neighbouring points by butterfly(points), which takes and gives either four points or, for the
/// points of four groups at once, four groups.
template <class From, class To, class R, class Butterfly>
RYN_INLINE void across_groups(const Complex<R>* from, Complex<R>* to, Index size, Butterfly butterfly) {
  if constexpr (group_points<R> == 4) {
    for (Index k = 0; k < size; k += 16) {
      Four<Group<R>> x;
      unrolled<4>([&](auto m) { x[m] = From::load(from + k + 4 * m); });
      transpose_groups(x);
      x = butterfly(x);
      transpose_groups(x);
      unrolled<4>([&](auto m) { To::store(to + k + 4 * m, x[m]); });
    }
  } else {
    for (Index k = 0; k < size; k += 4) To::store_four(to + k, butterfly(From::load_four(from + k)));
  }
}

/// The lowest `bits` bits of `value` in reverse order.
constexpr Index reverse_bits(std::uint32_t value, int bits) {
  value = (value & 0x55555555) << 1 | (value >> 1 & 0x55555555);
  value = (value & 0x33333333) << 2 | (value >> 2 & 0x33333333);
  value = (value & 0x0F0F0F0F) << 4 | (value >> 4 & 0x0F0F0F0F);
  return __builtin_bswap32(value) >> 1 >> (31 - bits);
}

}  // namespace ryn::dft::radix2
