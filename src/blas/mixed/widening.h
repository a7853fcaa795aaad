// The way from narrow elements to floating point, in which their products are formed, and back to integers.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/scratch.h"
#include "common/sweep.h"

namespace ryn::blas::mixed {

/// A matrix for widened elements. It is null if the core refuses it, or if its bytes cannot be counted in an Int.
template <class R>
class WorkArray {
 public:
  WorkArray(std::int64_t ld, Int columns) : ld_(static_cast<Index>(ld)) {
    if (bytes_of<R>(ld, columns).value() <= INT32_MAX) block_ = Scratch<R>(CheckedSize(ld) * columns, 4096);
  }

  R* data() const { return block_.data(); }
  Matrix<R> matrix() const { return {data(), ld_}; }

 private:
  Index ld_;
  Scratch<R> block_;
};

/// N integers as doubles.
template <std::integral I, int N>
RYN_INLINE Vec<double, N> load_integers(const I* x, Width<N>) {
  if constexpr (N < 4) {
    return Vec<double, N>::generate([=](int k) { return x[k]; });
  } else {
    __m128i bits = {};
    std::memcpy(&bits, x, N * sizeof(I));
    if constexpr (std::is_same_v<I, std::int8_t>) bits = _mm_cvtepi8_epi32(bits);
    if constexpr (std::is_same_v<I, std::uint8_t>) bits = _mm_cvtepu8_epi32(bits);
    if constexpr (std::is_same_v<I, std::int16_t>) bits = _mm_cvtepi16_epi32(bits);
    return {_mm256_cvtepi32_pd(bits)};
  }
}

/// Rounds half away from zero and saturates. A NaN becomes the most negative integer.
inline std::int32_t round_saturated(double x) {
  return static_cast<std::int32_t>(x >= 0 ? std::min<double>(INT32_MAX, x + 0.5)
                                          : std::max<double>(INT32_MIN, x - 0.5));
}

/// The same for each lane.
template <int N>
RYN_INLINE void store_rounded(std::int32_t* to, Vec<double, N> x) {
  if constexpr (N < 4) {
    unrolled<N>([&](auto k) { to[k] = round_saturated(x[k]); });
  } else {
    // Of a NaN and a number, the minimum and the maximum both return their second operand.
    const __m256d half = _mm256_or_pd(_mm256_and_pd(x.raw, _mm256_set1_pd(-0.0)), _mm256_set1_pd(0.5));
    const __m256d above_least = _mm256_max_pd(x.raw + half, _mm256_set1_pd(INT32_MIN));
    const __m128i integers = _mm256_cvttpd_epi32(_mm256_min_pd(above_least, _mm256_set1_pd(INT32_MAX)));
    std::memcpy(to, &integers, sizeof integers);
  }
}

}  // namespace ryn::blas::mixed
