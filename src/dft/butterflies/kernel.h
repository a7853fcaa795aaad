// What the first-pass and the twiddle-pass kernels share.
#pragma once

#include "dft/butterflies/butterflies.h"
#include "dft/butterflies/radices.h"
#include "dft/networks/program.h"
#include "dft/networks/rows.h"

namespace ryn::dft {

/// The first pass, which has no twiddle factors, or a later one.
enum class Pass { first, twiddle };

constexpr RadixForms radix_forms_of(bool single, Pass pass) {
  if (single) return RadixForms::single;
  return pass == Pass::first ? RadixForms::double_first_pass : RadixForms::double_twiddle_pass;
}

/// The network of a radix in one direction, for the precision of R and the pass.
template <int Radix, Direction D, class R = float, Pass P = Pass::first>
inline constexpr const Program& radix_program =
    program<radix_network<grouping_of(Radix, D, is_single<R>), radix_forms_of(is_single<R>, P)>, Radix>;

}  // namespace ryn::dft
