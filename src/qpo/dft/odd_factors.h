// Unscaled transforms of real data whose odd length has a mixed-radix plan. Every spectrum, also between the stages, is
// in halfcomplex order: X0, then the real and the imaginary part of X1, X2, and so on.
#pragma once

#include "qpo/dft/plan.h"

namespace ryn::qpo {

// Source and destination are the same array or do not overlap. `work` holds twice the length.

template <class R>
void dft_fwd_real_factored(const MixedRadixPlan<R>& plan, const R* signal, R* spectrum, R* work);

template <class R>
void dft_inv_real_factored(const MixedRadixPlan<R>& plan, const R* spectrum, R* signal, R* work);

}  // namespace ryn::qpo
