// The mixed-radix node, for batches whose transforms lie side by side: its plan, and the computation on it.
#pragma once

#include "dft/butterflies/butterflies.h"
#include "dft/nodes/node.h"
#include "dft/nodes/radices.h"

namespace ryn::dft {

/// The transforms that go through the passes together. One point of each makes a row of 64 bytes.
template <class R>
inline constexpr Int group_width = 64 / sizeof(Complex<R>);

/// A pass after the first. Row j of its table holds the radix - 1 factors of butterfly j, for both directions.
template <class R>
struct TwiddledPass {
  ByDirection<TwiddlePass<R>> kernels;
  Table<Complex<R>> twiddles;
};

template <class R>
struct MixedRadixPlan {
  Int input_stride;
  Int output_stride;
  Int length;
  Radices radices;
  Int transform_count;
  Int group_count;
  ByDirection<R> scale;
  ByDirection<FirstPass<R>> pass1;
  TwiddledPass<R> pass2;
  TwiddledPass<R> pass3;
};

template <class R>
Int dft_mixed_radix_compute(const Descriptor& d, const Call& call);

}  // namespace ryn::dft
