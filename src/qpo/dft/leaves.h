// The walk over the leaves of a breadth-first pass, a vector of them at a time.
#pragma once

#include <algorithm>
#include <array>

#include "common/inline_lambda.h"
#include "common/unroll.h"
#include "qpo/dft/plan.h"

namespace ryn::qpo {

/// Where the leaves of one vector begin.
template <int Lanes>
struct Leaves {
  std::array<Index, Lanes> signal;    ///< The elements of a leaf are `spacing` apart there.
  std::array<Index, Lanes> spectrum;  ///< There they are contiguous.
  Index spacing;
};

/// Calls body(leaves) for all leaves of a pass, which has at least one block. Spare lanes at the end repeat the last
/// leaf, which is harmless because a leaf stage never works in place.
template <int Lanes, class R, class Body>
RYN_INLINE void for_each_leaf_vector(const MixedRadixPlan<R>& plan, Body&& body) {
  const Factor<R> level = plan.deepest();
  const Index last = Index{level.block_count} * level.length() - level.sub_length;
  const Int* block = plan.index_list;
  Index column = 0;
  Index spectrum = 0;
  Leaves<Lanes> leaves{.spacing = Index{level.stride} * level.radix};
  do {
    unrolled<Lanes>([&](auto lane) RYN_INLINE_LAMBDA {
      leaves.signal[lane] = *block + column;
      leaves.spectrum[lane] = spectrum;
      if (spectrum == last) return;
      spectrum += level.sub_length;
      column += level.stride;
      if (column == leaves.spacing) {
        column = 0;
        ++block;
      }
    });
    body(leaves);
  } while (leaves.spectrum[Lanes - 1] != last);
}

}  // namespace ryn::qpo
