// The full linear convolution of two real vectors.
#pragma once

#include "qpo/types.h"

namespace ryn::qpo {

/// Writes all x_length + y_length - 1 sums of x[i] y[k - i] to `destination`, which overlaps neither input. All but
/// small problems go through the FFT and take memory from the core; if that is refused, nothing is written.
template <class R>
Status qpo_conv_linear(const R* x, Int x_length, const R* y, Int y_length, R* destination);

}  // namespace ryn::qpo
