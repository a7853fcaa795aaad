// What the nodes for split storage share. Their strides, distances and offsets count reals, in both arrays alike.
#pragma once

#include "dft/nodes/child.h"

namespace ryn::dft {

template <class R>
struct SplitOperands {
  qpo::Split<R> in;
  qpo::Split<R> out;  ///< In place, the input again.
};

template <class R>
SplitOperands<R> split_operands(const Descriptor& d, const Call& call) {
  const auto pair = [&](int first, Index offset) {
    return qpo::Split<R>{at_offset<R>(call.data[first], offset), at_offset<R>(call.data[first + 1], offset)};
  };
  // The placement is that of the commit: a later store to the descriptor must not change what the arguments mean.
  const bool in_place = d.array_count == 2;
  return {pair(0, d.in_offset), in_place ? pair(0, d.in_offset) : pair(2, d.out_offset)};
}

inline bool is_split_candidate(const Descriptor& d) { return is_split_complex(d) && !is_four_step_child(d); }

}  // namespace ryn::dft
