// The answer to a query for the size of a work array.
#pragma once

#include <algorithm>
#include <cmath>

#include "common/scalar.h"

namespace ryn::lapack {

/// `size` as a real that is not below it, as far as a real that still fits an integer can be.
template <class R>
R work_size_to_real(Int size) {
  constexpr R cap = by_precision<R>(2147483520.0F, 2147483647.0);
  const R nearest = std::min(static_cast<R>(size), cap);
  if (static_cast<Int>(nearest) >= size) return nearest;
  return std::min(std::nextafter(nearest, nearest * 2), cap);
}

}  // namespace ryn::lapack
