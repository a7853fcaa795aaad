// The layouts in which the complex stages find and leave their data.
//
// Only forward stages exist. Exchanging the real and imaginary parts of a signal before and after them gives, bit for
// bit, the inverse transform: for split data by exchanging the two arrays, for interleaved data by `Exchanged`.
#pragma once

#include "common/planar.h"
#include "common/sweep.h"
#include "common/transpose.h"
#include "qpo/dft/plan.h"
#include "qpo/fft/runs.h"

namespace ryn::qpo {

/// The places of the two runs of neighbouring elements that fill the halves of a vector.
struct Halves {
  Index low;
  Index high;

  RYN_INLINE Halves operator+(Index i) const { return {low + i, high + i}; }
};

template <class T>
RYN_INLINE Vec<T> load_halves(const T* low, const T* high) {
  constexpr Width<lanes_of<T> / 2> half;
  return join(load(low, half), load(high, half));
}

template <class T>
RYN_INLINE void store_halves(T* low, T* high, Vec<T> v) {
  store(low, v.low());
  store(high, v.high());
}

/// The real parts of one run of the blocked layout in one vector, and its imaginary parts in another.
template <class R>
using BlockRun = Planar<R, PlanLimits<R>::block>;

/// The layout between the stages of a length that is a multiple of `run`: that many real parts, then their imaginary
/// parts. T is a complex type, const for an array that is only read.
template <class T>
struct Blocked {
  using R = RealOf<T>;
  static constexpr Index run = PlanLimits<R>::block;
  static constexpr bool blocked = true;

  T* data;

  RYN_INLINE Planar<R> get(Halves at) const {
    const R* low = as_reals(data + at.low);
    const R* high = as_reals(data + at.high);
    return {load_halves(low, high), load_halves(low + run, high + run)};
  }

  RYN_INLINE void put(Halves at, Planar<R> v) const {
    R* low = as_reals(data + at.low);
    R* high = as_reals(data + at.high);
    store_halves(low, high, v.re);
    store_halves(low + run, high + run, v.im);
  }

  /// The one run that starts at element `at`, on 16-byte vectors.
  RYN_INLINE BlockRun<R> get(Index at) const {
    const R* parts = as_reals(data + at);
    return {load(parts, Width<run>{}), load(parts + run, Width<run>{})};
  }

  RYN_INLINE void put(Index at, BlockRun<R> v) const {
    R* parts = as_reals(data + at);
    store(parts, v.re);
    store(parts + run, v.im);
  }
};

/// Interleaved elements, which the stages see with their parts exchanged if `Exchange`.
template <class T, bool Exchange = false>
struct Interleaved {
  using R = RealOf<T>;
  using Vector = Vec<Complex<R>>;
  static constexpr Index run = Vector::lanes / 2;
  static constexpr bool blocked = false;

  T* data;

  RYN_INLINE Interleaved operator+(Index i) const { return {data + i}; }

  template <std::size_t N>
  RYN_INLINE Vec<Complex<R>, N> get(const std::array<Index, N>& at) const {
    return seen(load(Indexed(data, at.data()), Width<N>{}));
  }

  RYN_INLINE Vector get(Halves at) const { return seen(load_halves<Complex<R>>(data + at.low, data + at.high)); }
  RYN_INLINE void put(Index at, Vec<T, 1> v) const { store(data + at, seen(v)); }
  RYN_INLINE void put(Halves at, Vector v) const { store_halves(data + at.low, data + at.high, seen(v)); }

  RYN_INLINE void put(Halves at, Planar<R> v) const {
    const auto [first, second] = Exchange ? zip_in_halves(v.im, v.re) : zip_in_halves(v.re, v.im);
    store_halves(data + at.low, data + at.high, as_complex(first));
    store_halves(data + at.low + run, data + at.high + run, as_complex(second));
  }

  /// The elements of one run of the blocked layout, from `at` on.
  RYN_INLINE void put(Index at, BlockRun<R> v) const {
    const auto pairs = Exchange ? interleave(v.im, v.re) : interleave(v.re, v.im);
    store(data + at, pairs[0]);
    store(data + at + pairs[0].lanes, pairs[1]);
  }

 private:
  template <class V>
  RYN_INLINE static V seen(V v) {
    return Exchange ? swap_parts(v) : v;
  }
};

template <class T>
using Exchanged = Interleaved<T, true>;

/// Real and imaginary parts in arrays of their own. R is const for arrays that are only read.
template <class R>
struct Separate {
  using T = Complex<std::remove_const_t<R>>;

  R* re;
  R* im;

  RYN_INLINE Separate operator+(Index i) const { return {re + i, im + i}; }

  template <std::size_t N>
  RYN_INLINE Vec<T, N> get(const std::array<Index, N>& at) const {
    return Vec<T, N>::generate([&](int k) { return T{re[at[k]], im[at[k]]}; });
  }

  template <int N>
  RYN_INLINE void put(Index at, Vec<T, N> v) const {
    unrolled<N>([&](int k) {
      re[at + k] = v[k].re;
      im[at + k] = v[k].im;
    });
  }

  RYN_INLINE void put(Halves at, Vec<T> v) const {
    put(at.low, v.low());
    put(at.high, v.high());
  }

  RYN_INLINE void put(Halves at, Planar<RealOf<T>> v) const {
    store_halves(re + at.low, re + at.high, v.re);
    store_halves(im + at.low, im + at.high, v.im);
  }

  RYN_INLINE void put(Index at, BlockRun<RealOf<T>> v) const {
    store(re + at, v.re);
    store(im + at, v.im);
  }
};

}  // namespace ryn::qpo
