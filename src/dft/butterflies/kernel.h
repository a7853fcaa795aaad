// What the first-pass and the twiddle-pass kernels share.
#pragma once

#include "dft/butterflies/butterflies.h"
#include "dft/butterflies/radices.h"
#include "dft/networks/program.h"
#include "dft/networks/rows.h"

namespace ryn::dft {

/// The network of a radix in one direction, for the precision of R.
template <int Radix, Direction D, class R = float>
inline constexpr const Program& radix_program = program<radix_network<grouping_of(Radix, D, is_single<R>)>, Radix>;

}  // namespace ryn::dft
