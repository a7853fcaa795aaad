// The sums of the direct method: runs of strided elements read in the type of the sum, the sum of one range for one
// output (a dot) and the sum of one range for four outputs at once (a core).
//
// Every order of addition here is part of the results. A dot adds its terms by a `DotScheme`: a few terms straight,
// then blocks into independent vector accumulators, then one vector accumulator over what is left, then single terms.
// The lanes of a vector accumulator hold the terms at the same distance modulo the lane count from its first term, and
// are folded by halving.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include "common/lane_sum.h"
#include "common/sizes.h"
#include "common/vec.h"
#include "common/vec_math.h"

namespace ryn::conv::direct {

/// A value of one type as another: an element widened exactly to the sum type, or a sum rounded once to the element
/// type, both parts of a complex one.
template <class To, class From>
RYN_INLINE To converted(From value) {
  if constexpr (std::is_same_v<To, From>) {
    return value;
  } else if constexpr (is_complex<From>) {
    return {RealOf<To>(value.re), RealOf<To>(value.im)};
  } else {
    return To(value);
  }
}

/// The element of type T as a value of the sum type S.
template <class S, class T>
RYN_INLINE S widened(T value) {
  return converted<S>(value);
}

template <class S, class T, int N>
RYN_INLINE Vec<S, N> widened(Vec<T, N> v) {
  if constexpr (std::is_same_v<S, T>) {
    return v;
  } else if constexpr (is_complex<T>) {
    return as_complex(widen(v.parts()));
  } else {
    return widen(v);
  }
}

/// A sum rounded once to the element type.
template <class T, class S>
RYN_INLINE T rounded(S sum) {
  return converted<T>(sum);
}

/// Elements of T from `p`, `stride` apart, read as values of S. With `Unit` the stride is 1 whatever it says, and
/// vectors are contiguous loads; otherwise each lane is read at its stride.
template <class T, class S, bool Unit>
struct Run {
  const T* p;
  Index stride;

  RYN_INLINE const T* at(Index i) const { return Unit ? p + i : p + i * stride; }
  RYN_INLINE S operator[](Index i) const { return widened<S>(*at(i)); }
  RYN_INLINE Run from(Index i) const { return {at(i), stride}; }

  template <int N>
  RYN_INLINE Vec<S, N> load(Index i) const {
    if constexpr (Unit) {
      return widened<S>(Vec<T, N>::load(p + i));
    } else {
      return widened<S>(Vec<T, N>::generate([&](int l) { return *at(i + l); }));
    }
  }
};

/// How the sum of exactly four terms is grouped.
enum class Four { in_order, paired, crossed };

/// The order in which a dot adds its terms, beyond four of them.
struct DotScheme {
  Four four = Four::in_order;  ///< in_order ((0 + 1) + 2) + 3; paired (0 + 1) + (2 + 3); crossed (0 + 2) + (1 + 3).
  int accumulators = 0;        ///< Blocks: 0 for none, else 1 or 8 accumulators of `lanes` lanes, chunk c to c mod it.
  int lanes = 1;
  int block = 1;            ///< Blocks are taken only while whole blocks of this many terms remain.
  int step_lanes = 0;       ///< Then one accumulator of this many lanes over whole steps of the rest, or 0 for none.
  bool three_sums = false;  ///< Instead: blocks of four into s, u, v as s + t0, (u + t1) + t3, v + t2; (s + u) + v.
};

/// The terms of a block, one vector of `Lanes` at a time into the accumulators in turn.
template <int Accumulators, int Lanes, class S, class X, class Y>
RYN_INLINE S sum_blocks(S s, X x, Y y, Index& i, Index end) {
  using V = Vec<S, Lanes>;
  std::array<V, Accumulators> acc{};
  acc[0] = V::first_lane(s);
  for (; i < end; i += Accumulators * Lanes) {
    unrolled<Accumulators>(
        [&](auto a) { acc[a] += x.template load<Lanes>(i + a * Lanes) * y.template load<Lanes>(i + a * Lanes); });
  }
  if constexpr (Accumulators == 8) {
    return fold_halves(fold_registers(acc, Tree<1, 2, 4>{}));
  } else {
    static_assert(Accumulators == 1);
    return fold_halves(acc[0]);
  }
}

/// s plus the n >= 5 terms x[i] y[i], by the scheme.
template <DotScheme K, class S, class X, class Y>
RYN_INLINE S sum_long(S s, X x, Y y, Index n) {
  Index i = 0;
  if constexpr (K.three_sums) {
    S u{}, v{};
    for (; i + 4 <= n; i += 4) {
      s = s + x[i] * y[i];
      u = (u + x[i + 1] * y[i + 1]) + x[i + 3] * y[i + 3];
      v = v + x[i + 2] * y[i + 2];
    }
    s = (s + u) + v;
  } else {
    if constexpr (K.accumulators > 0) {
      if (n >= K.block) s = sum_blocks<K.accumulators, K.lanes>(s, x, y, i, round_down(n, Index{K.block}));
    }
    if constexpr (K.step_lanes > 0) {
      if (n - i >= K.step_lanes) s = sum_blocks<1, K.step_lanes>(s, x, y, i, n - (n - i) % K.step_lanes);
    }
  }
  for (; i < n; ++i) s = s + x[i] * y[i];
  return s;
}

/// The sum of one range for one output alone: one to four terms are not added to zero, so that their sign of zero
/// survives; an empty range gives +0.
template <DotScheme K, class S, class X, class Y>
RYN_INLINE S dot(X x, Y y, Index n) {
  if (n <= 0) return S{};
  const auto term = [&](Index i) { return x[i] * y[i]; };
  if (n == 1) return term(0);
  if (n == 2) return term(0) + term(1);
  if (n == 3) return (term(0) + term(1)) + term(2);
  if (n == 4) {
    if constexpr (K.four == Four::paired) return (term(0) + term(1)) + (term(2) + term(3));
    if constexpr (K.four == Four::crossed) return (term(0) + term(2)) + (term(1) + term(3));
    return ((term(0) + term(1)) + term(2)) + term(3);
  }
  return sum_long<K>(S{}, x, y, n);
}

/// s plus one row of a plane sum, which carries s from row to row. Only a crossed four is formed apart, and added last.
template <DotScheme K, class S, class X, class Y>
RYN_INLINE S add_row(S s, X x, Y y, Index n) {
  if (n >= 5) return sum_long<K>(s, x, y, n);
  if (K.four == Four::crossed && n == 4) return ((x[0] * y[0] + x[2] * y[2]) + (x[1] * y[1] + x[3] * y[3])) + s;
  for (Index i = 0; i < n; ++i) s = s + x[i] * y[i];
  return s;
}

/// Folds each accumulator by halving, as `fold_halves` does. Eight of eight floats are folded side by side, lane d
/// of each step holding accumulator d, with the same additions.
template <class S, int Lanes, std::size_t Outputs>
RYN_INLINE void fold_each(const std::array<Vec<S, Lanes>, Outputs>& acc, std::array<S, Outputs>& sums) {
  if constexpr (std::is_same_v<S, float> && Lanes == 8 && Outputs == 8) {
    using V = Vec<float, 8>;
    std::array<V, 4> q;  // The halves added: accumulators 2p and 2p + 1 in the low and the high half.
    unrolled<4>([&](auto p) {
      q[p] = shuffle<0, 1, 2, 3, 8, 9, 10, 11>(acc[2 * p], acc[2 * p + 1]) +
             shuffle<4, 5, 6, 7, 12, 13, 14, 15>(acc[2 * p], acc[2 * p + 1]);
    });
    std::array<V, 2> r;  // Lanes 0 + 2 and 1 + 3 of each: 4p, 4p + 2 in the low half, 4p + 1, 4p + 3 in the high.
    unrolled<2>([&](auto p) {
      r[p] = shuffle<0, 1, 8, 9, 4, 5, 12, 13>(q[2 * p], q[2 * p + 1]) +
             shuffle<2, 3, 10, 11, 6, 7, 14, 15>(q[2 * p], q[2 * p + 1]);
    });
    // Accumulators 0, 2, 4, 6 in the low half and 1, 3, 5, 7 in the high half.
    const V f = shuffle<0, 2, 8, 10, 4, 6, 12, 14>(r[0], r[1]) + shuffle<1, 3, 9, 11, 5, 7, 13, 15>(r[0], r[1]);
    unrolled<4>([&](auto p) {
      sums[2 * p] = f[p];
      sums[2 * p + 1] = f[p + 4];
    });
  } else {
    unrolled<Outputs>([&](auto d) { sums[d] = fold_halves(acc[d]); });
  }
}

/// The sums of one range of n terms for several outputs that share x: `Lanes` terms a step into one accumulator each,
/// folded, then single terms. Each x vector is read once for all; more outputs hide the latency of the additions.
template <int Lanes, class S, class X, class Y, std::size_t Outputs>
RYN_INLINE std::array<S, Outputs> core(X x, const std::array<Y, Outputs>& y, Index n) {
  std::array<S, Outputs> sums{};
  Index i = 0;
  if (n >= Lanes) {
    std::array<Vec<S, Lanes>, Outputs> acc{};
    for (; i + Lanes <= n; i += Lanes) {
      const auto xv = x.template load<Lanes>(i);
      unrolled<Outputs>([&](auto d) { acc[d] += xv * y[d].template load<Lanes>(i); });
    }
    fold_each(acc, sums);
  }
  for (; i < n; ++i) {
    const S xi = x[i];
    unrolled<Outputs>([&](auto d) { sums[d] = sums[d] + xi * y[d][i]; });
  }
  return sums;
}

/// The same sums for outputs one position apart: output d reads y from its element d on, so that one pointer serves
/// all of them.
template <int Lanes, std::size_t Outputs, class S, class X, class Y>
RYN_INLINE std::array<S, Outputs> sliding_core(X x, Y y, Index n) {
  std::array<S, Outputs> sums{};
  Index i = 0;
  if (n >= Lanes) {
    std::array<Vec<S, Lanes>, Outputs> acc{};
    for (; i + Lanes <= n; i += Lanes) {
      const auto xv = x.template load<Lanes>(i);
      unrolled<Outputs>([&](auto d) { acc[d] += xv * y.template load<Lanes>(i + d); });
    }
    fold_each(acc, sums);
  }
  for (; i < n; ++i) {
    const S xi = x[i];
    unrolled<Outputs>([&](auto d) { sums[d] = sums[d] + xi * y[i + d]; });
  }
  return sums;
}

/// The element of a strided operand with index 0: a negative stride puts it at the highest address.
template <class T>
RYN_INLINE T* first_element(T* p, Index n, Index stride) {
  return stride < 0 ? p - (n - 1) * stride : p;
}

}  // namespace ryn::conv::direct
