// Transposition in registers, and the change between interleaved and split complex data.
#pragma once

#include <array>

#include "common/vec.h"

namespace ryn {

/// The four rows `v` of eight lanes with the square of four lanes in each 128-bit half transposed: lane k of row m in
/// a half trades places with lane m of row k in the same half.
template <class T>
RYN_INLINE std::array<Vec<T, 8>, 4> transposed_in_halves(const std::array<Vec<T, 8>, 4>& v) {
  const auto t0 = shuffle<0, 8, 1, 9, 4, 12, 5, 13>(v[0], v[1]);
  const auto t1 = shuffle<2, 10, 3, 11, 6, 14, 7, 15>(v[0], v[1]);
  const auto t2 = shuffle<0, 8, 1, 9, 4, 12, 5, 13>(v[2], v[3]);
  const auto t3 = shuffle<2, 10, 3, 11, 6, 14, 7, 15>(v[2], v[3]);
  return {shuffle<0, 1, 8, 9, 4, 5, 12, 13>(t0, t2), shuffle<2, 3, 10, 11, 6, 7, 14, 15>(t0, t2),
          shuffle<0, 1, 8, 9, 4, 5, 12, 13>(t1, t3), shuffle<2, 3, 10, 11, 6, 7, 14, 15>(t1, t3)};
}

/// Transposes the square whose rows are `v`.
template <class T, int N>
RYN_INLINE void transpose(std::array<Vec<T, N>, std::size_t{N}>& v) {
  if constexpr (N == 2) {
    v = {shuffle<0, 2>(v[0], v[1]), shuffle<1, 3>(v[0], v[1])};
  } else if constexpr (N == 4) {
    const std::array t = {shuffle<0, 4, 2, 6>(v[0], v[1]), shuffle<1, 5, 3, 7>(v[0], v[1]),
                          shuffle<0, 4, 2, 6>(v[2], v[3]), shuffle<1, 5, 3, 7>(v[2], v[3])};
    const std::array u = {shuffle<0, 4, 1, 5>(v[0], v[1]), shuffle<2, 6, 3, 7>(v[0], v[1]),
                          shuffle<0, 4, 1, 5>(v[2], v[3]), shuffle<2, 6, 3, 7>(v[2], v[3])};
    // The same result either way; each register width has single instructions for only one of the two.
    if constexpr (Vec<T, N>::bytes == 32) {
      v = {shuffle<0, 1, 4, 5>(t[0], t[2]), shuffle<0, 1, 4, 5>(t[1], t[3]), shuffle<2, 3, 6, 7>(t[0], t[2]),
           shuffle<2, 3, 6, 7>(t[1], t[3])};
    } else {
      v = {shuffle<0, 1, 4, 5>(u[0], u[2]), shuffle<2, 3, 6, 7>(u[0], u[2]), shuffle<0, 1, 4, 5>(u[1], u[3]),
           shuffle<2, 3, 6, 7>(u[1], u[3])};
    }
  } else if constexpr (N == 8) {
    // The first two steps are `transposed_in_halves` of rows 0 to 3 and of rows 4 to 7, taken side by side: one after
    // the other, they change the schedule that the compiler gives the matrix copies, whose speeds are measured.
    std::array<Vec<T, N>, N> t;
    unrolled<4>([&](auto k) {
      t[2 * k] = shuffle<0, 8, 1, 9, 4, 12, 5, 13>(v[2 * k], v[2 * k + 1]);
      t[2 * k + 1] = shuffle<2, 10, 3, 11, 6, 14, 7, 15>(v[2 * k], v[2 * k + 1]);
    });
    std::array<Vec<T, N>, N> u;
    unrolled<4>([&](auto k) {
      constexpr int first = k / 2 * 4 + k % 2;
      u[2 * k] = shuffle<0, 1, 8, 9, 4, 5, 12, 13>(t[first], t[first + 2]);
      u[2 * k + 1] = shuffle<2, 3, 10, 11, 6, 7, 14, 15>(t[first], t[first + 2]);
    });
    unrolled<4>([&](auto k) {
      v[k] = shuffle<0, 1, 2, 3, 8, 9, 10, 11>(u[k], u[k + 4]);
      v[k + 4] = shuffle<4, 5, 6, 7, 12, 13, 14, 15>(u[k], u[k + 4]);
    });
  }
}

/// The square of the rows x, x + stride, ... of 256-bit vectors of complex elements, transposed as `transpose` would.
/// The halves change registers through 128-bit broadcast loads and blends, where a transposition in registers needs
/// shuffles across the halves, of which many processors run only one a cycle.
template <class T>
RYN_INLINE std::array<Vec<T>, lanes_of<T>> load_transposed(const T* x, Index stride) {
  using V = Vec<T>;
  static_assert(is_complex<T> && V::bytes == 32);
  const auto both_halves = [](const T* half) {
    return V{typename V::Register(_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(half)))};
  };
  const auto lower_upper = [](V lower, V upper) {
    return V{typename V::Register(_mm256_blend_pd(__m256d(lower.raw), __m256d(upper.raw), 0b1100))};
  };
  constexpr int half = lanes_of<T> / 2;
  if constexpr (lanes_of<T> == 2) {
    return {lower_upper(V::load(x), both_halves(x + stride)), lower_upper(both_halves(x + half), V::load(x + stride))};
  } else {
    const auto row = [&](int i) { return x + i * stride; };
    const V a0 = lower_upper(V::load(row(0)), both_halves(row(2)));
    const V a1 = lower_upper(V::load(row(1)), both_halves(row(3)));
    const V b0 = lower_upper(both_halves(row(0) + half), V::load(row(2)));
    const V b1 = lower_upper(both_halves(row(1) + half), V::load(row(3)));
    return {shuffle<0, 4, 2, 6>(a0, a1), shuffle<1, 5, 3, 7>(a0, a1), shuffle<0, 4, 2, 6>(b0, b1),
            shuffle<1, 5, 3, 7>(b0, b1)};
  }
}

/// The complex elements of `a` and then `b`, as one vector of real parts and one of imaginary parts.
template <class R, int N>
RYN_INLINE Complex<Vec<R, 2 * N>> deinterleave(Vec<Complex<R>, N> a, Vec<Complex<R>, N> b) {
  if constexpr (N == 4) {
    const auto p = shuffle<0, 1, 4, 5>(a, b).parts();
    const auto q = shuffle<2, 3, 6, 7>(a, b).parts();
    return {shuffle<0, 2, 8, 10, 4, 6, 12, 14>(p, q), shuffle<1, 3, 9, 11, 5, 7, 13, 15>(p, q)};
  } else if constexpr (N == 2 && is_single<R>) {
    return {shuffle<0, 2, 4, 6>(a.parts(), b.parts()), shuffle<1, 3, 5, 7>(a.parts(), b.parts())};
  } else if constexpr (N == 2) {
    const auto p = shuffle<0, 2>(a, b).parts();
    const auto q = shuffle<1, 3>(a, b).parts();
    return {shuffle<0, 4, 2, 6>(p, q), shuffle<1, 5, 3, 7>(p, q)};
  } else {
    return {shuffle<0, 2>(a.parts(), b.parts()), shuffle<1, 3>(a.parts(), b.parts())};
  }
}

/// The inverse of `deinterleave`.
template <class R, int N>
RYN_INLINE std::array<Vec<Complex<R>, N / 2>, 2> interleave(Vec<R, N> re, Vec<R, N> im) {
  if constexpr (N == 8) {
    const auto p = as_complex(shuffle<0, 8, 1, 9, 4, 12, 5, 13>(re, im));
    const auto q = as_complex(shuffle<2, 10, 3, 11, 6, 14, 7, 15>(re, im));
    return {shuffle<0, 1, 4, 5>(p, q), shuffle<2, 3, 6, 7>(p, q)};
  } else if constexpr (N == 4 && is_single<R>) {
    return {as_complex(shuffle<0, 4, 1, 5>(re, im)), as_complex(shuffle<2, 6, 3, 7>(re, im))};
  } else if constexpr (N == 4) {
    const auto p = as_complex(shuffle<0, 4, 2, 6>(re, im));
    const auto q = as_complex(shuffle<1, 5, 3, 7>(re, im));
    return {shuffle<0, 2>(p, q), shuffle<1, 3>(p, q)};
  } else {
    return {as_complex(shuffle<0, 2>(re, im)), as_complex(shuffle<1, 3>(re, im))};
  }
}

}  // namespace ryn
