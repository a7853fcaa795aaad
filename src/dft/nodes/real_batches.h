// What the two nodes for interleaved real batches share. Their transforms go in groups, one to each lane of a vector.
#pragma once

#include "common/vec.h"
#include "dft/nodes/node.h"
#include "dft/nodes/teams.h"

namespace ryn::dft {

inline constexpr Int longest_interleaved_row = 512;

/// Whole groups of transforms that lie side by side, with short rows of even length, not in place.
template <class R>
bool is_interleaved_real_batch(const Descriptor& d, Int rank) {
  if (!is_real_to_complex(d) || rank_of(d) != rank || d.placement != Placement::not_in_place) return false;
  const std::uint32_t n = as_unsigned(d.norm_dims[0].length);
  const Dimension& batch = batch_of(d);
  return n <= longest_interleaved_row && n % 2 == 0 && is_contiguous(batch) && batch.length % lanes_of<R> == 0;
}

/// The computation that has each thread call Worker(descriptor, operands, its transforms).
template <class In, class Out, Int (*Worker)(const Descriptor&, Operands<In, Out>, Share)>
Int compute_in_groups(const Descriptor& d, const Call& call) {
  constexpr Index lanes = lanes_of<RealOf<In>>;
  const auto data = operands_of<In, Out>(d, call, false);
  return run_parallel(d.services->parallel_for, d.threads_used, [&](Int thread, Int threads) {
    const Share groups = balanced_share(batch_of(d).length / lanes, threads, thread);
    return Worker(d, data, {groups.begin * lanes, groups.end * lanes});
  });
}

}  // namespace ryn::dft
