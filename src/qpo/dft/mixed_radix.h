// The walk of a complex transform over the levels of its plan.
#pragma once

#include "qpo/dft/stages.h"

namespace ryn::qpo {

/// Runs all stages below `level` on the signal of one of its blocks.
template <class R, class Source>
void transform_sub_blocks(const MixedRadixPlan<R>& plan, Int level, Source signal, Complex<R>* buffer,
                          Direction direction) {
  if (plan.splits(level)) {
    const Factor<R>& factor = plan.factors[level];
    for (Index t = 0; t < factor.radix; ++t) {
      Complex<R>* const block = buffer + t * factor.sub_length;
      transform_sub_blocks(plan, level + 1, signal + t * factor.stride, block, direction);
      twiddle_stage(plan.factors[level + 1], block, direction);
    }
  } else {
    first_stage(plan, signal, buffer, direction);
    for (Int k = plan.last_level; k > level; --k) twiddle_stage(plan.factors[k], buffer, direction);
  }
}

/// The unscaled forward transform, which the inverse one of `direction` sees through exchanged parts. `buffer` holds
/// the data between the stages; it may be the spectrum's own array unless that is also the signal's.
template <class R, class Source, class Target>
void mixed_radix(const MixedRadixPlan<R>& plan, Source signal, Target spectrum, Complex<R>* buffer,
                 Direction direction) {
  transform_sub_blocks(plan, 0, signal, buffer, direction);
  last_stage(plan.factors[0], buffer, spectrum, direction);
}

}  // namespace ryn::qpo
