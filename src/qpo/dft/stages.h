// The two kinds of stage of a complex mixed-radix transform. Both are forward, and neither scales. Between them the
// data are `Blocked` if the length allows it, and `Interleaved` otherwise.
#pragma once

#include "qpo/dft/arrays.h"
#include "qpo/dft/plan.h"

namespace ryn::qpo {

/// Transforms the leaves of one breadth-first pass over `signal` into `out`, one after another.
template <class R, class Source>
void first_stage(const MixedRadixPlan<R>& plan, Source signal, Complex<R>* out);

/// The twiddle stage of a level on all its blocks, in place.
template <class R>
void twiddle_stage(const Factor<R>& level, Complex<R>* data);

/// The twiddle stage of level 0, which leaves the spectrum in the caller's layout. `in` may be that very array.
template <class R, class Target>
void last_stage(const Factor<R>& level, const Complex<R>* in, Target spectrum);

}  // namespace ryn::qpo
