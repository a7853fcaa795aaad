// The dot products of the band kernels. A band column is short, so its sum is cut into a peel of single terms, blocks
// of sixteen (or eight) terms spread over a few accumulators, an optional stage of one vector per step, and a tail of
// single terms. How the groups of a block are dealt to the accumulators is named by a `Split`; the accumulators are
// then added as neighbours, (0 + 1) + (2 + 3), and the last one is folded by halves.
#pragma once

#include <array>
#include <optional>

#include "blas/level2/columns.h"
#include "common/lane_sum.h"

namespace ryn::blas::level2::band {

/// How the groups of a block, a vector of terms each, are dealt to the accumulators.
enum class Split {
  by_group,   ///< One accumulator for each group.
  by_halves,  ///< Two accumulators, the groups alternating between them.
  whole,      ///< One accumulator for all groups.
};

/// The terms a sum takes singly before its blocks: `peel` if the lead address gets aligned within a run of `count`
/// that leaves at least `need` terms after the peel, and otherwise all of them.
template <class T>
Index peel_to_alignment(const T* lead, Index count, Index need) {
  if (count < need || !can_align(lead)) return count;
  const Index peel = elements_to_alignment(lead);
  return count < peel + need ? count : peel;
}

/// The stages of a sum, for terms of type T: blocks of `Block` terms in vectors of N lanes.
template <class T, int N = lanes_of<T>, int Block = 16>
struct Staging {
  static constexpr int groups = Block / N;
  using V = Vec<T, N>;

  static constexpr int accumulators(Split split) {
    return split == Split::by_group ? groups : split == Split::by_halves ? 2 : 1;
  }

  static constexpr int place(Split split, int group) {
    return split == Split::by_group ? group : split == Split::by_halves ? group % 2 : 0;
  }

  template <Split K>
  struct Accumulators {
    std::array<V, accumulators(K)> sums{};

    RYN_INLINE explicit Accumulators(T start) { sums[0] = V::first_lane(start); }

    template <Sign S>
    RYN_INLINE void add(int group, V terms) {
      accumulate<S>(sums[place(K, group)], terms);
    }

    /// The accumulators added as neighbours, then folded by halves.
    RYN_INLINE T total() {
      for (int count = accumulators(K); count > 1; count /= 2) {
        for (int k = 0; k < count / 2; ++k) sums[k] = sums[2 * k] + sums[2 * k + 1];
      }
      return fold_halves(sums[0]);
    }
  };

  /// s plus (or minus) the m terms step(i, width) for i from 0, `peel` of them first one at a time. With `Short`,
  /// the whole vectors left after the blocks go to one more accumulator.
  template <Split K, bool Short, Sign S = Sign::plus, class Step>
  RYN_INLINE static T one(T s, Index m, Index peel, Step&& step) {
    Index i = 0;
    for (; i < peel; ++i) accumulate<S>(s, step(i, Width<1>{})[0]);
    if (m - i >= Block) {
      Accumulators<K> block(s);
      for (; m - i >= Block; i += Block) {
        unrolled<groups>([&](auto g) { block.template add<S>(g, step(i + g * N, Width<N>{})); });
      }
      s = block.total();
    }
    if constexpr (Short) {
      if (m - i >= N) {
        auto sum = V::first_lane(s);
        for (; m - i >= N; i += N) accumulate<S>(sum, step(i, Width<N>{}));
        s = fold_halves(sum);
      }
    }
    for (; i < m; ++i) accumulate<S>(s, step(i, Width<1>{})[0]);
    return s;
  }

  /// Two sums over the same m positions, whose terms step(i, width) gives as a pair of vectors. Their blocks are
  /// split as K0 and K1; `Blocks` says whether there are blocks at all, `Short` whether a vector stage follows.
  template <bool Blocks, Split K0, Split K1, bool Short, Sign S = Sign::plus, class Step>
  RYN_INLINE static std::array<T, 2> two(std::array<T, 2> s, Index m, Index peel, Step&& step) {
    Index i = 0;
    const auto singly = [&](Index end) {
      for (; i < end; ++i) {
        const auto terms = step(i, Width<1>{});
        accumulate<S>(s[0], terms[0][0]);
        accumulate<S>(s[1], terms[1][0]);
      }
    };
    singly(peel);
    if constexpr (Blocks) {
      if (m - i >= Block) {
        Accumulators<K0> first(s[0]);
        Accumulators<K1> second(s[1]);
        for (; m - i >= Block; i += Block) {
          unrolled<groups>([&](auto g) {
            const auto terms = step(i + g * N, Width<N>{});
            first.template add<S>(g, terms[0]);
            second.template add<S>(g, terms[1]);
          });
        }
        s = {first.total(), second.total()};
      }
    }
    if constexpr (Short) {
      if (m - i >= N) {
        std::array<V, 2> sums = {V::first_lane(s[0]), V::first_lane(s[1])};
        for (; m - i >= N; i += N) {
          const auto terms = step(i, Width<N>{});
          accumulate<S>(sums[0], terms[0]);
          accumulate<S>(sums[1], terms[1]);
        }
        s = {fold_halves(sums[0]), fold_halves(sums[1])};
      }
    }
    singly(m);
    return s;
  }
};

/// A pair of vectors, as the steps of `Staging::two` return them.
template <class T, int N>
RYN_INLINE std::array<Vec<T, N>, 2> both(Vec<T, N> first, Vec<T, N> second) {
  return {first, second};
}

}  // namespace ryn::blas::level2::band
