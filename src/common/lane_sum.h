// Sums in a fixed order. Callers depend on the last bit of a reduction, so each routine names its order: how many
// partial sums it keeps, and the tree that combines them.
//
// The terms of a sum are a generic lambda, as the body of a sweep is: terms(i, width) is the vector of the terms i to
// i + width - 1.
#pragma once

#include <algorithm>
#include <array>

#include "common/inline_lambda.h"
#include "common/sweep.h"

namespace ryn {

/// A balanced tree over 2^levels partial sums s, given by the distance between the partners of each level:
///
///   Tree<1>        s0 + s1
///   Tree<2, 1>     (s0 + s2) + (s1 + s3)
///   Tree<1, 2>     (s0 + s1) + (s2 + s3)
///   Tree<2, 4, 1>  ((s0 + s2) + (s4 + s6)) + ((s1 + s3) + (s5 + s7))
template <int... Distances>
struct Tree {
  static constexpr int size = 1 << sizeof...(Distances);
  static_assert((0 | ... | Distances) == size - 1, "each power of two below the size is one level");

  /// As a stage of `lane_sum`, a tree takes blocks of its own size.
  using Folding = Tree;
  static constexpr int block = size;
};

namespace detail {
template <int Count, int... Distances>
struct Halving {
  using type = typename Halving<Count / 2, Distances..., Count / 2>::type;
};
template <int... Distances>
struct Halving<1, Distances...> {
  using type = Tree<Distances...>;
};
}  // namespace detail

/// The tree of halving: the upper half of the partial sums onto the lower until one is left. HalvingTree<4> is
/// Tree<2, 1>, HalvingTree<1> the tree of one sum, Tree<>.
template <int Count>
using HalvingTree = typename detail::Halving<Count>::type;

/// The sum of two registers, as the folds add them unless told otherwise.
struct Plus {
  template <class V>
  RYN_INLINE V operator()(V a, V b) const {
    return a + b;
  }
};

namespace detail {
template <int Distance, class V, std::size_t Count, class Add>
RYN_INLINE void add_partners(std::array<V, Count>& partial, Add& add) {
  unrolled<Count>([&](auto k) RYN_INLINE_LAMBDA {
    if constexpr ((k & Distance) == 0 && k + Distance < Count) partial[k] = add(partial[k], partial[k + Distance]);
  });
}
}  // namespace detail

/// The registers `partial` added by a tree, register by register, add(a, b) being the sum of two. They fill the first
/// places of the tree, all or fewer: a partner past the end is absent, and the sum that would meet it goes up as it is,
/// so that Tree<1, 2> adds three registers as (s0 + s1) + s2.
template <class V, std::size_t Count, int... Distances, class Add = Plus>
requires(Count > 0 && Count <= Tree<Distances...>::size) RYN_INLINE V
    fold_first_places(std::array<V, Count> partial, Tree<Distances...>, [[maybe_unused]] Add add = {}) {
  (detail::add_partners<Distances>(partial, add), ...);
  return partial[0];
}

/// The same with a register in every place of the tree, as most folds have; any other count is refused.
template <class V, std::size_t Count, int... Distances, class Add = Plus>
requires(Count == Tree<Distances...>::size) RYN_INLINE V
    fold_registers(std::array<V, Count> partial, Tree<Distances...>, [[maybe_unused]] Add add = {}) {
  (detail::add_partners<Distances>(partial, add), ...);
  return partial[0];
}

/// A stage of `lane_sum` that takes only whole blocks of `Block` terms, a multiple of the size of its tree.
template <int Block, class FoldingTree>
struct InBlocksOf {
  static_assert(Block % FoldingTree::size == 0);
  using Folding = FoldingTree;
  static constexpr int block = Block;
};

/// Adds the lanes by halving: the upper half onto the lower until one is left. For four lanes, (0 + 2) + (1 + 3).
template <class T, int N>
RYN_INLINE T fold_halves(Vec<T, N> v) {
  if constexpr (N == 1) {
    return v[0];
  } else {
    return fold_halves(v.low() + v.high());
  }
}

/// `Count` running sums in as many registers as they need. Term i goes to sum i mod Count.
template <class T, int Count>
struct PartialSums {
  static constexpr int lanes = std::min(Count, lanes_of<T>);
  static constexpr int registers = Count / lanes;
  using Vector = Vec<T, lanes>;

  std::array<Vector, registers> sums{};

  /// Sum 0 starts at `start`, the others at +0.
  RYN_INLINE static PartialSums starting_at(T start) { return {{Vector::first_lane(start)}}; }

  /// Adds the `Block` terms from `first` on.
  template <int Block = Count, class Terms>
  RYN_INLINE void add(Index first, Terms&& terms) {
    unrolled<Block / lanes>([&](auto k) { sums[k % registers] += terms(first + k * lanes, Width<lanes>{}); });
  }

  /// Adds all whole blocks of [begin, end), and returns the first position after them.
  template <int Block = Count, class Terms>
  RYN_INLINE Index add_blocks(Index begin, Index end, Terms&& terms) {
    for (; begin <= end - Block; begin += Block) add<Block>(begin, terms);
    return begin;
  }

  /// Half as many sums: s[k] + s[k + Count / 2].
  RYN_INLINE auto halved() const {
    PartialSums<T, Count / 2> half;
    if constexpr (registers == 1) {
      half.sums[0] = sums[0].low() + sums[0].high();
    } else {
      unrolled<registers / 2>([&](auto k) { half.sums[k] = sums[k] + sums[k + registers / 2]; });
    }
    return half;
  }

  template <int... Distances>
  RYN_INLINE T fold(Tree<Distances...>) const {
    static_assert(Tree<Distances...>::size == Count);
    PartialSums level = *this;
    ((level = level.template with_partners_added<Distances>()), ...);
    return level.sums[0][0];
  }

  /// s[k] + s[k ^ Distance] in every place k. What the later levels do not read is never computed.
  template <int Distance>
  RYN_INLINE PartialSums with_partners_added() const {
    PartialSums next;
    unrolled<registers>([&](auto k) {
      if constexpr (Distance < lanes) {
        next.sums[k] = sums[k] + exchange_lanes<Distance>(sums[k]);
      } else {
        next.sums[k] = sums[k] + sums[k ^ (Distance / lanes)];
      }
    });
    return next;
  }
};

/// Adds the lanes of one vector by a tree.
template <class T, int N, int... Distances>
RYN_INLINE T fold(Vec<T, N> v, Tree<Distances...> tree) {
  return PartialSums<T, N>{{v}}.fold(tree);
}

/// The type of one term.
template <class Terms>
using TermOf = typename std::invoke_result_t<Terms, Index, Width<1>>::Element;

/// `sum` plus the terms [begin, end), one at a time.
template <class Terms>
RYN_INLINE TermOf<Terms> add_in_order(TermOf<Terms> sum, Index begin, Index end, Terms&& terms) {
  auto running = Vec<TermOf<Terms>, 1>::broadcast(sum);
  for (Index i = begin; i < end; ++i) running += terms(i, Width<1>{});
  return running[0];
}

namespace detail {
template <class Stage, class T, class Terms>
RYN_INLINE void run_stage(T& sum, Index& i, Index n, Terms& terms) {
  if (n - i < Stage::block) return;
  auto partial = PartialSums<T, Stage::Folding::size>::starting_at(sum);
  i = partial.template add_blocks<Stage::block>(i, n, terms);
  sum = partial.fold(typename Stage::Folding{});
}

template <class T, int Count, class Terms>
RYN_INLINE T halve_down(PartialSums<T, Count> partial, Index i, Index n, Terms& terms) {
  if constexpr (Count == 1) {
    return partial.sums[0][0];
  } else {
    auto half = partial.halved();
    if (n - i >= Count / 2) {
      half.add(i, terms);
      i += Count / 2;
    }
    return halve_down(half, i, n, terms);
  }
}
}  // namespace detail

/// The sum of `start` and n terms. The first `peel` terms (at most n) are added one at a time. Then each stage, a Tree
/// or InBlocksOf, that finds a whole block left takes all its blocks into partial sums, of which the first starts at
/// the sum so far, and folds them. The terms that remain are added one at a time.
template <class... Stages, class Terms>
RYN_INLINE TermOf<Terms> lane_sum(Index n, Terms&& terms, TermOf<Terms> start = {}, Index peel = 0) {
  auto sum = add_in_order(start, 0, peel, terms);
  Index i = peel;
  (detail::run_stage<Stages>(sum, i, n, terms), ...);
  return add_in_order(sum, i, n, terms);
}

/// The sum of n terms in `Count` partial sums, which are halved until one is left; after each halving they take one
/// more block of their own size if that many terms remain.
template <int Count, class Terms>
RYN_INLINE TermOf<Terms> halving_sum(Index n, Terms&& terms) {
  PartialSums<TermOf<Terms>, Count> partial;
  const Index i = partial.add_blocks(0, n, terms);
  return detail::halve_down(partial, i, n, terms);
}

/// The terms x[i] * y[i] of two pointers or vector views.
template <class X, class Y>
RYN_INLINE auto products(X x, Y y) {
  return [=](Index i, auto width) { return load(x + i, width) * load(y + i, width); };
}

}  // namespace ryn
