// The scalar model of a fixed order of summation in stages, as the sparse kernels keep their sums.
#pragma once

#include <type_traits>
#include <vector>

#include "support/reference.h"

namespace ryn::test {

/// Whole blocks of terms go in turn to partial sums, the first of which starts at the sum so far; `tree` folds them.
struct Stage {
  Index block;
  std::vector<std::size_t> tree;
};
using Stages = std::vector<Stage>;

/// The sum of n terms, where add(sum, k) adds term k, or add(sum, k, in_lane) where a term is added otherwise to a
/// partial sum of a stage. The first `leading` terms, and those that no stage takes, are added one by one. The partial
/// sums of a stage are of type Lane, for kernels that keep them narrower than the sum they end in.
template <class T, class Lane = T, class Add>
T staged_sum(Index n, Add add, const Stages& stages, T sum, Index leading = 0) {
  const auto next = [&](auto so_far, Index k, bool in_lane) {
    if constexpr (std::is_invocable_v<Add&, decltype(so_far), Index, bool>) {
      return add(so_far, k, in_lane);
    } else {
      return add(so_far, k);
    }
  };
  Index k = 0;
  for (; k < leading; ++k) sum = next(sum, k, false);
  for (const auto& [block, tree] : stages) {
    if (n - k < block) continue;
    std::vector<Lane> lanes(std::size_t{1} << tree.size());
    lanes[0] = static_cast<Lane>(sum);
    for (Index j = 0, count = (n - k) / block * block; j < count; ++j, ++k) {
      lanes[j % lanes.size()] = static_cast<Lane>(next(lanes[j % lanes.size()], k, true));
    }
    sum = static_cast<T>(tree_sum(lanes, tree));
  }
  for (; k < n; ++k) sum = next(sum, k, false);
  return sum;
}

/// `sum` plus `terms` in that order.
template <class T>
T staged_sum(const std::vector<T>& terms, const Stages& stages, T sum = {}) {
  return staged_sum(
      std::ssize(terms), [&](T s, Index k) { return s + terms[k]; }, stages, sum);
}

}  // namespace ryn::test
