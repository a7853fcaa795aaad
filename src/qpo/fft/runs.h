// The engines compute on runs: a register of real parts and a register of imaginary parts, of consecutive elements.
// This file moves runs to and from the three layouts in memory.
#pragma once

#include "qpo/codelets/values.h"

namespace ryn::qpo {

template <class R, int N = lanes_of<R>>
using Run = Complex<Vec<R, N>>;

/// The layout of the work memory: one run after the other. Offsets count complex elements.
template <class R>
struct BlockSplit {
  R* data;

  BlockSplit operator+(Index offset) const { return {data + 2 * offset}; }
};

template <int N, class R>
RYN_INLINE auto load_run(BlockSplit<R> x) {
  using V = Vec<std::remove_const_t<R>, N>;
  return Complex<V>{V::load(x.data), V::load(x.data + N)};
}

template <int N, class R>
RYN_INLINE auto load_run(Split<R> x) {
  return load_value<Run<std::remove_const_t<R>, N>>(x);
}

template <int N, class R>
RYN_INLINE Run<R, N> load_run(const Complex<R>* x) {
  using Half = Vec<Complex<R>, N / 2>;
  return deinterleave(Half::load(x), Half::load(x + N / 2));
}

template <class R, int N>
RYN_INLINE void store_run(BlockSplit<R> x, Run<R, N> run) {
  store_value(Split<R>{x.data, x.data + N}, run);
}

template <class R, int N>
RYN_INLINE void store_run(Split<R> x, Run<R, N> run) {
  store_value(x, run);
}

// Where the order of the lanes does not matter, interleaved data are split without crossing the halves of a register,
// at half the cost. Such a "shuffled" run has its second and third quarter exchanged.

template <class R>
constexpr int element_in_shuffled_lane(int lane) {
  constexpr int quarter = lanes_of<R> / 4;
  return lane / quarter == 1 ? lane + quarter : lane / quarter == 2 ? lane - quarter : lane;
}

template <class R>
RYN_INLINE Run<R> shuffled_run(Vec<Complex<R>> first, Vec<Complex<R>> second) {
  auto a = first.parts();
  auto b = second.parts();
  if constexpr (is_single<R>) {
    return {shuffle<0, 2, 8, 10, 4, 6, 12, 14>(a, b), shuffle<1, 3, 9, 11, 5, 7, 13, 15>(a, b)};
  } else {
    return {shuffle<0, 4, 2, 6>(a, b), shuffle<1, 5, 3, 7>(a, b)};
  }
}

template <class R>
RYN_INLINE Run<R> load_shuffled_run(const Complex<R>* x) {
  using Half = Vec<Complex<R>>;
  return shuffled_run(Half::load(x), Half::load(x + Half::lanes));
}

/// Interleaves the first two lanes of each half of `a` and `b`, or the last two (one, for doubles).
template <class R>
RYN_INLINE std::array<Vec<R>, 2> zip_in_halves(Vec<R> a, Vec<R> b) {
  if constexpr (is_single<R>) {
    return {shuffle<0, 8, 1, 9, 4, 12, 5, 13>(a, b), shuffle<2, 10, 3, 11, 6, 14, 7, 15>(a, b)};
  } else {
    return {shuffle<0, 4, 2, 6>(a, b), shuffle<1, 5, 3, 7>(a, b)};
  }
}

/// The inverse of `shuffled_run`.
template <class R>
RYN_INLINE std::array<Vec<Complex<R>>, 2> unshuffled(Run<R> run) {
  auto [first, second] = zip_in_halves(run.re, run.im);
  return {as_complex(first), as_complex(second)};
}

/// The low halves of two vectors, or their high halves.
template <int Which>
RYN_INLINE Vec<float> halves(Vec<float> a, Vec<float> b) {
  return {_mm256_permute2f128_ps(a.raw, b.raw, Which == 0 ? 0x20 : 0x31)};
}

template <int Which>
RYN_INLINE Vec<double> halves(Vec<double> a, Vec<double> b) {
  return {_mm256_permute2f128_pd(a.raw, b.raw, Which == 0 ? 0x20 : 0x31)};
}

template <int Which>
RYN_INLINE Run<float> halves(Run<float> a, Run<float> b) {
  return {halves<Which>(a.re, b.re), halves<Which>(a.im, b.im)};
}

/// Zipped as if it were shuffled, a full run comes out with its second and third quarters exchanged: the first halves
/// of the two registers are stored as they are, and only the second halves are joined across the halves of a register,
/// which costs more than a shuffle within them.
template <class R, int N>
RYN_INLINE void store_run(Complex<R>* x, Run<R, N> run) {
  if constexpr (N == lanes_of<R>) {
    auto [front, back] = unshuffled(run);
    front.low().store(x);
    back.low().store(x + N / 4);
    as_complex(halves<1>(front.parts(), back.parts())).store(x + N / 2);
  } else {
    auto [first, second] = interleave(run.re, run.im);
    first.store(x);
    second.store(x + N / 2);
  }
}

/// Two runs of four floats side by side.
RYN_INLINE Run<float> joined(Run<float, 4> low, Run<float, 4> high) {
  return {join(low.re, high.re), join(low.im, high.im)};
}

/// Transposes 4 x 4 doubles, or the 4 x 4 floats in each half.
template <class R>
RYN_INLINE std::array<Vec<R>, 4> transposed_quads(const std::array<Vec<R>, 4>& v) {
  if constexpr (is_single<R>) {
    return transposed_in_halves(v);
  } else {
    return transposed(v);
  }
}

template <class R>
RYN_INLINE std::array<Run<R>, 4> transposed_quads(const Run<R>* runs) {
  auto re = transposed_quads(array_of<4>([&](auto k) { return runs[k].re; }));
  auto im = transposed_quads(array_of<4>([&](auto k) { return runs[k].im; }));
  return array_of<4>([&](auto k) { return Run<R>{re[k], im[k]}; });
}

}  // namespace ryn::qpo
