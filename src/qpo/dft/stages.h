// The two kinds of stage of a complex mixed-radix transform. Both are forward, and neither scales; an inverse transform
// runs them on data with exchanged parts, and names its direction for the butterflies whose sine sums depend on it
// (stage_radix.h). Between them the data are `Blocked` if the length allows it, and `Interleaved` otherwise.
#pragma once

#include "qpo/dft/arrays.h"
#include "qpo/dft/plan.h"
#include "qpo/types.h"

namespace ryn::qpo {

/// Transforms the leaves of one breadth-first pass over `signal` into `out`, one after another; nothing if the pass has
/// no blocks.
template <class R, class Source>
void first_stage(const MixedRadixPlan<R>& plan, Source signal, Complex<R>* out,
                 Direction direction = Direction::forward);

/// The twiddle stage of a level on all its blocks, in place.
template <class R>
void twiddle_stage(const Factor<R>& level, Complex<R>* data, Direction direction = Direction::forward);

/// The twiddle stage of level 0, which leaves the spectrum in the caller's layout. `in` may be that very array.
template <class R, class Target>
void last_stage(const Factor<R>& level, const Complex<R>* in, Target spectrum,
                Direction direction = Direction::forward);

/// `last_stage` of a factor 2.
template <class R, class Target>
void radix2_last_stage(const Factor<R>& level, const Complex<R>* in, Target spectrum);

/// The factor-2 twiddle stage on `count` blocks of 2 * len elements in the blocked layout, len a multiple of the run,
/// with x1 multiplied by its twiddle (its conjugate for the inverse) before the sum and difference with x0. `count` 0
/// is the last stage of a length that keeps its data blocked: one block, written interleaved. Below 0, single
/// precision takes it the same way, while double precision writes nothing. `src` may be `dst`.
template <class R, Direction D>
void radix2_twiddle(const Complex<R>* src, Complex<R>* dst, Int len, Int count, const Complex<R>* tw);

/// The same on one block, written to the arrays of real and of imaginary parts in natural order.
template <class R, Direction D>
void radix2_twiddle_split(const Complex<R>* src, R* dst_re, R* dst_im, Int len, const Complex<R>* tw);

}  // namespace ryn::qpo
