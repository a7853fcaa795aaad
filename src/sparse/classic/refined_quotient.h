// The single-precision quotient that the classic kernels form in their vector steps.
#pragma once

#include <limits>

#include "common/vec_math.h"

namespace ryn::classic {

/// y times the refined reciprocal of d. Where d is huge or subnormal, its estimate is zero or infinite and cannot be
/// refined; those lanes get the IEEE quotient. A zero d gives NaN.
template <int N>
RYN_INLINE Vec<float, N> refined_quotient(Vec<float, N> y, Vec<float, N> d) {
  using V = Vec<float, N>;
  V estimate;
  if constexpr (N == 8) {
    estimate = abs(V{_mm256_rcp_ps(d.raw)});
  } else {
    estimate = abs(V{_mm_rcp_ps(d.raw)});
  }
  const V infinity = V::broadcast(std::numeric_limits<float>::infinity());
  const V useless = compare<_CMP_EQ_OQ>(estimate, V{}) | compare<_CMP_EQ_OQ>(estimate, infinity);
  const V out_of_range = except(compare<_CMP_EQ_OQ>(d, V{}), useless);
  if (lane_bits(out_of_range) == 0) return y * refined_reciprocal(d);
  return select(out_of_range, y / d, y * refined_reciprocal(select(out_of_range, V::broadcast(1), d)));
}

}  // namespace ryn::classic
