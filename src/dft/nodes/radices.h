// The factorisation of a length into the one, two or three passes of the mixed-radix node.
#pragma once

#include <optional>

#include "ryn/types.h"

namespace ryn::dft {

/// The radix of a pass that is not there is 1.
struct Radices {
  Int first;
  Int second = 1;
  Int third = 1;

  constexpr Int length() const { return first * second * third; }
  friend constexpr bool operator==(const Radices&, const Radices&) = default;
};

/// The tuned plan of the length, or else the one with the fewest passes and, among those, the most even radices.
std::optional<Radices> find_radices(Int length);

/// Whether the mixed-radix node takes that length. 623 lengths from 6 to 65536 have a plan.
inline bool has_mixed_radix_plan(Int length) { return find_radices(length).has_value(); }

}  // namespace ryn::dft
