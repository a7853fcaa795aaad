// The scalar model of a fixed order of summation in stages, as the sparse kernels keep their sums.
#pragma once

#include <vector>

#include "support/reference.h"

namespace ryn::test {

/// Whole blocks of terms go in turn to partial sums, the first of which starts at the sum so far; `tree` folds them.
struct Stage {
  Index block;
  std::vector<std::size_t> tree;
};
using Stages = std::vector<Stage>;

/// The sum of n terms, where add(sum, k) adds term k. The first `leading` terms, and those that no stage takes, are
/// added one by one.
template <class T, class Add>
T staged_sum(Index n, Add add, const Stages& stages, T sum, Index leading = 0) {
  Index k = 0;
  for (; k < leading; ++k) sum = add(sum, k);
  for (const auto& [block, tree] : stages) {
    if (n - k < block) continue;
    std::vector<T> lanes(std::size_t{1} << tree.size());
    lanes[0] = sum;
    for (Index j = 0, count = (n - k) / block * block; j < count; ++j, ++k) {
      lanes[j % lanes.size()] = add(lanes[j % lanes.size()], k);
    }
    sum = tree_sum(lanes, tree);
  }
  for (; k < n; ++k) sum = add(sum, k);
  return sum;
}

/// `sum` plus `terms` in that order.
template <class T>
T staged_sum(const std::vector<T>& terms, const Stages& stages, T sum = {}) {
  return staged_sum(
      std::ssize(terms), [&](T s, Index k) { return s + terms[k]; }, stages, sum);
}

}  // namespace ryn::test
