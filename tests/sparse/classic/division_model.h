// The single real solves multiply some of their elements by a refined reciprocal.
#pragma once

#include <xmmintrin.h>

#include <limits>

#include "support/quotients.h"

namespace ryn::test {

/// x / d as a solve forms it, for a divisor of ordinary size.
template <class T>
T model_quotient(T x, T d, [[maybe_unused]] bool estimated) {
  if constexpr (std::is_same_v<T, float>) {
    const float r = _mm_cvtss_f32(_mm_rcp_ps(_mm_set1_ps(d)));
    if (estimated) return x * ((r + r) - (r * d) * r);
  }
  return usual_quotient(x, d);
}

/// Divisors that the estimate cannot serve. The finite ones are powers of two.
inline constexpr float extreme_divisors[] = {0x1p127F, -0x1p-140F, std::numeric_limits<float>::infinity()};

}  // namespace ryn::test
