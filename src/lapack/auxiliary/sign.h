// The sign transfer of the merge step, which its results depend on at zeros and NaNs.
#pragma once

#include <cmath>

namespace ryn::lapack::auxiliary {

/// |a| with the sign of b, where b = -0 and a NaN b count as not negative; a zero a keeps its own sign, and a NaN a
/// has its sign bit flipped by a negative b.
template <class R>
R lapack_sign(const R* a, const R* b) {
  if (*b < 0) return *a > 0 || std::isnan(*a) ? -*a : *a;
  return *a < 0 ? -*a : *a;
}

}  // namespace ryn::lapack::auxiliary
