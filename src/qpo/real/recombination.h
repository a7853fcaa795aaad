// Between the spectrum of 2 h reals and that of the same data read as h complex points, for any h. `table` is a
// recombination table of util/twiddles.h.
#pragma once

#include "common/scalar.h"

namespace ryn::qpo {

/// Turns the complex spectrum into the real one, in `qpo_layout_nyq_second`.
template <class R>
void qpo_real_post_fwd(Complex<R>* data, Index h, const R* table);

/// Turns the real spectrum, whose bin h is given apart, into twice the complex one. May work in place.
template <class R>
void qpo_real_pre_inv(const Complex<R>* source, R last_bin, Complex<R>* destination, Index h, const R* table);

}  // namespace ryn::qpo
