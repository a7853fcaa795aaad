// A block times a vector, and the orders in which its products reach a running value. Callers depend on the last bit,
// so each kernel names its order.
#pragma once

#include "common/lane_sum.h"
#include "sparse/ie/bsr/blocks.h"

namespace ryn::sparse::bsr {

/// What the products do to a running value. Each policy gives the factor that a column is multiplied by, too.
struct Adding {
  template <class V>
  RYN_INLINE V factor(V x) const {
    return x;
  }

  template <class V>
  RYN_INLINE V operator()(V running, V term) const {
    return running + term;
  }
};

struct Subtracting : Adding {
  template <class V>
  RYN_INLINE V operator()(V running, V term) const {
    return running - term;
  }
};

/// Alpha meets each element of the vector before that meets the block.
template <class T>
struct AddingScaled : Adding {
  T alpha;

  explicit AddingScaled(T value) : alpha(value) {}

  template <class V>
  RYN_INLINE V factor(V x) const {
    return alpha * x;
  }
};

/// The products p(k) = a(r, k) * x[k] of the N rows from `first_row` on.
template <class T, int N, Layout Storage, class Policy>
struct Products {
  using Vector = Vec<T, N>;

  Block<T, Storage> a;
  Index first_row;
  const T* x;
  Policy apply;

  RYN_INLINE Vector factor(Index k) const { return apply.factor(Vector::load_broadcast(x + k)); }
  RYN_INLINE Vector operator()(Index k) const { return factor(k) * a.template column<N>(first_row, k); }

  /// p(k) and p(k + 1).
  RYN_INLINE std::array<Vector, 2> pair(Index k) const {
    auto columns = a.template column_pair<N>(first_row, k);
    return {factor(k) * columns[0], factor(k + 1) * columns[1]};
  }

  RYN_INLINE Vector pair_sum(Index k) const {
    auto two = pair(k);
    return two[0] + two[1];
  }
};

/// Calls body(k) for the start of every whole group of `Step` columns in [From, n), and returns the column after them.
template <int Step, int From = 0, class Size, class Body>
RYN_INLINE Index for_each_group([[maybe_unused]] Size n, Body&& body) {
  if constexpr (is_fixed<Size>) {
    constexpr int groups = (Size::value - From) / Step;
    unrolled<groups>([&](int g) RYN_INLINE_LAMBDA { body(From + g * Step); });
    return From + groups * Step;
  } else {
    Index k = From;
    for (; k <= n - Step; k += Step) body(k);
    return k;
  }
}

// An order is called as order(running, products, n), and returns the running value after n >= 1 columns.

/// One product at a time.
struct InOrder {
  template <class V, class P, class Size>
  RYN_INLINE V operator()(V running, P p, Size n) const {
    const Index last = for_each_group<2>(n, [&](Index k) RYN_INLINE_LAMBDA {
      auto two = p.pair(k);
      running = p.apply(p.apply(running, two[0]), two[1]);
    });
    return last < n ? p.apply(running, p(last)) : running;
  }
};

/// The products of the block are summed from left to right, and reach the running value as one term.
struct BlockSum {
  template <class P, class Size>
  RYN_INLINE static auto sum(P p, Size n) {
    if (n == 1) return p(0);
    auto total = p.pair_sum(0);
    const Index last = for_each_group<2, 2>(n, [&](Index k) RYN_INLINE_LAMBDA {
      auto two = p.pair(k);
      total = (total + two[0]) + two[1];
    });
    return last < n ? total + p(last) : total;
  }

  template <class V, class P, class Size>
  RYN_INLINE V operator()(V running, P p, Size n) const {
    return p.apply(running, sum(p, n));
  }
};

/// The columns of each whole group are dealt to several streams, of which the first starts at the running value and the
/// others at zero, and which a tree then adds. The columns that remain follow one at a time.
///
///   2  pairs, to s0 and s1; then s0 + s1
///   3  fours, to s0, s1, s2 and s1; then (s0 + s1) + s2
///   4  fours, to s0, s1, s2 and s3; then (s1 + s3) + (s0 + s2)
template <int Count>
struct Streams {
  template <class V, class P>
  RYN_INLINE V operator()(V running, P p, Index n) const {
    constexpr int group = Count == 2 ? 2 : 4;
    std::array<V, Count> s{running};
    Index k = for_each_group<group>(n, [&](Index start) RYN_INLINE_LAMBDA {
      unrolled<group / 2>([&](auto half) RYN_INLINE_LAMBDA {
        constexpr int odd = Count == 4 ? 2 * half + 1 : 1;
        auto two = p.pair(start + 2 * half);
        s[2 * half] = p.apply(s[2 * half], two[0]);
        s[odd] = p.apply(s[odd], two[1]);
      });
    });
    if (k > 0) running = fold_first_places(in_tree_order(s), Tree<1, 2>{});
    for (; k < n; ++k) running = p.apply(running, p(k));
    return running;
  }

  /// The streams in their places in the tree, which adds neighbours first. Four streams add as (s0 + s2) + (s1 + s3)
  /// with the odd pair as the first operand, which decides the NaN that the sum passes on when both pairs hold one.
  template <class V>
  RYN_INLINE static std::array<V, Count> in_tree_order(std::array<V, Count> s) {
    if constexpr (Count == 4) {
      return {s[1], s[3], s[0], s[2]};
    } else {
      return s;
    }
  }
};

/// The running values of the strip that starts at row r, after the block a times x.
template <class Order, class Policy, class T, Layout Storage, class Size, int N>
RYN_INLINE Vec<T, N> update_strip(Order order, Policy policy, Block<T, Storage> a, Size n, const T* x, Index r,
                                  Vec<T, N> running) {
  return order(running, Products<T, N, Storage, Policy>{a, r, x, policy}, n);
}

/// Updates the n elements of y with a block of that order times x.
template <Layout Storage, class Order, class Policy, class T, class Size>
RYN_INLINE void update_segment(Order order, Policy policy, const T* block, Size n, const T* x, T* y) {
  for_each_strip<T>(n, [&](Index r, auto width) RYN_INLINE_LAMBDA {
    store(y + r, update_strip(order, policy, Block<T, Storage>{block, n}, n, x, r, load(y + r, width)));
  });
}

/// The same for values that are held in registers.
template <Layout Storage, class Order, class Policy, class T, int Rows>
RYN_INLINE void update_sums(Order order, Policy policy, const T* block, const T* x, RowSums<T, Rows>& sums) {
  sums.for_each([&](Index r, auto& running) RYN_INLINE_LAMBDA {
    running = update_strip(order, policy, Block<T, Storage>{block, Rows}, constant<Rows>, x, r, running);
  });
}

}  // namespace ryn::sparse::bsr
