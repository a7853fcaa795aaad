// The norm options, tested through the core in the orders that the routines fix.
#pragma once

#include "frame/core/services.h"

namespace ryn::lapack::auxiliary {

enum class Norm { none, max_abs, one, infinity, frobenius };

/// M, then O or the digit 1, then I, then F and E, both asked.
inline Norm general_norm_of(const char* option) {
  if (core_says(option, "M")) return Norm::max_abs;
  if (core_says(option, "O") || *option == '1') return Norm::one;
  if (core_says(option, "I")) return Norm::infinity;
  const bool frobenius = core_says(option, "F");
  const bool euclidean = core_says(option, "E");
  return frobenius || euclidean ? Norm::frobenius : Norm::none;
}

/// M, then I and O, both asked, or the digit 1 (the one and infinity norms are equal), then F and E, both asked.
inline Norm symmetric_norm_of(const char* option) {
  if (core_says(option, "M")) return Norm::max_abs;
  const bool infinity = core_says(option, "I");
  const bool one = core_says(option, "O");
  if (infinity || one || *option == '1') return Norm::one;
  const bool frobenius = core_says(option, "F");
  const bool euclidean = core_says(option, "E");
  return frobenius || euclidean ? Norm::frobenius : Norm::none;
}

}  // namespace ryn::lapack::auxiliary
