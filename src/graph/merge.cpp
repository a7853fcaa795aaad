// Folds the threads' partial results of a product by columns into the output vector. The vector lanes hold neighbouring
// elements, so every element sees the same order of operations wherever it lies.
#include <array>
#include <cstring>
#include <type_traits>

#include "graph/arithmetic.h"

namespace ryn::graph {
namespace {

/// The range of a merge: column p of `parts` is that range of partial result p.
template <class T>
struct Partials {
  Matrix<const T> parts;
  Int count;
  T* y;
  Index size;
};

/// The group, a register or a single element, at `x`.
template <class Group, class T>
RYN_INLINE Group group_at(const T* x) {
  Group group;
  std::memcpy(&group, x, sizeof group);
  return group;
}

/// Replaces each group of y by fold(group, part), where part(p) is the same group of partial result p.
template <class T, class Fold>
RYN_FLATTEN void update_groups(Partials<T> range, Fold fold) {
  Index i = 0;
  // Each group holds `width` elements.
  const auto cover = [&]<class Group, Index width>(Group, std::integral_constant<Index, width>) {
    for (; i + width <= range.size; i += width) {
      const auto part = [&](Int p) { return group_at<Group>(&range.parts(i, p)); };
      const Group result = fold(group_at<Group>(range.y + i), part);
      std::memcpy(range.y + i, &result, sizeof result);
    }
  };
  cover(Register<T, 16>{}, std::integral_constant<Index, 16 / sizeof(T)>{});
  cover(T{}, std::integral_constant<Index, 1>{});
}

/// y := step(y, part) for one whole partial result after another.
template <class T, class Step>
void fold_in_passes(Partials<T> range, Step step) {
  for (Int p = 0; p < range.count; ++p) update_groups(range, [=](auto y, auto part) { return step(y, part(p)); });
}

/// 1 where `condition` holds, 0 elsewhere.
template <class Group>
RYN_INLINE Group truth(auto condition) {
  return Group(condition & 1);
}

template <class T>
void merge_any(Partials<T> range) {
  fold_in_passes(range, [](auto y, auto part) { return part != 0 ? part : y; });
}

/// The newcomer wins a tie, and whenever either is a NaN.
RYN_INLINE auto lesser(auto running, auto incoming) { return running < incoming ? running : incoming; }

/// The least of y and `count` parts. Blocks of 2 * Lanes parts are dealt to `Lanes` running values, which are folded by
/// halving; the order shows in NaNs and in the sign of a zero.
template <int Lanes, class Group, class Part>
RYN_INLINE Group least(Group y, Int count, Part part) {
  Int p = 0;
  if (count >= 2 * Lanes) {
    Group running[Lanes];
    unrolled<Lanes>([&](auto k) { running[k] = y; });
    for (; p < round_down(count, 2 * Lanes); p += Lanes) {
      unrolled<Lanes>([&](auto k) { running[k] = lesser(running[k], part(p + k)); });
    }
    for (int half = Lanes / 2; half > 0; half /= 2) {
      for (int k = 0; k < half; ++k) running[k] = lesser(running[k], running[k + half]);
    }
    y = running[0];
  }
  for (; p < count; ++p) y = lesser(y, part(p));
  return y;
}

template <class T>
void merge_min(Partials<T> range) {
  if constexpr (std::same_as<T, bl>) {
    fold_in_passes(range, []<class Group>(Group y, Group part) { return truth<Group>(lesser(y, part) != 0); });
  } else {
    update_groups(range, [=](auto y, auto part) { return least<lanes_of<T>>(y, range.count, part); });
  }
}

/// Up to seven parts, or nine, are summed first and y is added last; any other number is added to y one by one. This
/// decides the rounding.
template <class T>
void merge_plus(Partials<T> range) {
  const auto add = []<class Group>(Group a, Group b) -> Group {
    if constexpr (std::same_as<T, bl>) {
      return truth<Group>((a | b) != 0);
    } else if constexpr (Number<Group>) {
      return plus(a, b);
    } else {
      using Unsigned = Register<Wrapping<T>, sizeof(Group)>;
      return Group(Unsigned(a) + Unsigned(b));
    }
  };
  const bool summed = with_constant<1, 2, 3, 4, 5, 6, 7, 9>(range.count, [&](auto count) {
    update_groups(range, [=](auto y, auto part) {
      auto sum = part(0);
      unrolled<count - 1>([&](auto p) { sum = add(sum, part(p + 1)); });
      return count == 1 ? add(y, sum) : add(sum, y);
    });
  });
  if (!summed) fold_in_passes(range, add);
}

}  // namespace

#define RYN_MERGE(name, P, I, V, merge)                                                                                \
  RYN_API Int name(i64 first, i64 end, i64 stride, Int nparts, const V* parts, V* y) {                                 \
    if (nparts <= 0 || first >= end) return 0;                                                                         \
    merge(                                                                                                             \
        Partials<V>{{parts + first, static_cast<Index>(stride)}, nparts, y + first, static_cast<Index>(end - first)}); \
    return 0;                                                                                                          \
  }

RYN_GRAPH_FAMILY(RYN_MERGE, ryn_graph_merge_any, merge_any)
RYN_GRAPH_FAMILY(RYN_MERGE, ryn_graph_merge_min, merge_min)
RYN_GRAPH_FAMILY(RYN_MERGE, ryn_graph_merge_plus, merge_plus)

}  // namespace ryn::graph
