// What the first-pass and the twiddle-pass kernels share.
#pragma once

#include "dft/butterflies/butterflies.h"
#include "dft/butterflies/radices.h"
#include "dft/networks/program.h"
#include "dft/networks/rows.h"

namespace ryn::dft {

template <int Radix, Direction D>
inline constexpr const Program& radix_program = program<radix_network<grouping_of(Radix, D)>, Radix>;

}  // namespace ryn::dft
