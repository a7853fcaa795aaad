// The norm options, tested through the core in the orders that the routines fix.
#pragma once

#include "lapack/auxiliary/letters.h"

namespace ryn::lapack::auxiliary {

enum class Norm { none, max_abs, one, infinity, frobenius };

/// M, then O or the digit 1, then I, then F and E, both asked.
inline Norm general_norm_of(const char* option) {
  if (is_option(option, "M")) return Norm::max_abs;
  if (is_option(option, "O") || *option == '1') return Norm::one;
  if (is_option(option, "I")) return Norm::infinity;
  const bool frobenius = is_option(option, "F");
  const bool euclidean = is_option(option, "E");
  return frobenius || euclidean ? Norm::frobenius : Norm::none;
}

/// M, then I and O, both asked, or the digit 1 (the one and infinity norms are equal), then F and E, both asked.
inline Norm symmetric_norm_of(const char* option) {
  if (is_option(option, "M")) return Norm::max_abs;
  const bool infinity = is_option(option, "I");
  const bool one = is_option(option, "O");
  if (infinity || one || *option == '1') return Norm::one;
  const bool frobenius = is_option(option, "F");
  const bool euclidean = is_option(option, "E");
  return frobenius || euclidean ? Norm::frobenius : Norm::none;
}

}  // namespace ryn::lapack::auxiliary
