// Lane-wise functions, comparisons and conversions of real vectors.
#pragma once

#include "common/vec.h"

namespace ryn {

/// Returns the result of the intrinsic that fits the width and the precision of Vec<R, N>.
#define RYN_BY_REGISTER(operation, ...)                   \
  if constexpr (Vec<R, N>::bytes == 32 && is_single<R>) { \
    return {_mm256_##operation##_ps(__VA_ARGS__)};        \
  } else if constexpr (Vec<R, N>::bytes == 32) {          \
    return {_mm256_##operation##_pd(__VA_ARGS__)};        \
  } else if constexpr (is_single<R>) {                    \
    return {_mm_##operation##_ps(__VA_ARGS__)};           \
  } else {                                                \
    return {_mm_##operation##_pd(__VA_ARGS__)};           \
  }

template <std::floating_point R, int N>
RYN_INLINE Vec<R, N> abs(Vec<R, N> v) {
  RYN_BY_REGISTER(andnot, Vec<R, N>::broadcast(-0.0F).raw, v.raw)
}

template <std::floating_point R, int N>
RYN_INLINE Vec<R, N> sqrt(Vec<R, N> v) {
  RYN_BY_REGISTER(sqrt, v.raw)
}

/// a > b ? a : b. A NaN in either gives b, and raises the invalid-operation flag.
template <std::floating_point R, int N>
RYN_INLINE Vec<R, N> max(Vec<R, N> a, Vec<R, N> b) {
  RYN_BY_REGISTER(max, a.raw, b.raw)
}

/// a < b ? a : b. A NaN in either gives b, and raises the invalid-operation flag.
template <std::floating_point R, int N>
RYN_INLINE Vec<R, N> min(Vec<R, N> a, Vec<R, N> b) {
  RYN_BY_REGISTER(min, a.raw, b.raw)
}

/// A mask: all bits set in the lanes where `Predicate`, one of the _CMP_ constants, holds.
template <int Predicate, std::floating_point R, int N>
RYN_INLINE Vec<R, N> compare(Vec<R, N> a, Vec<R, N> b) {
  RYN_BY_REGISTER(cmp, a.raw, b.raw, Predicate)
}

template <std::floating_point R, int N>
RYN_INLINE Vec<R, N> operator&(Vec<R, N> a, Vec<R, N> b) {
  RYN_BY_REGISTER(and, a.raw, b.raw)
}

template <std::floating_point R, int N>
RYN_INLINE Vec<R, N> operator|(Vec<R, N> a, Vec<R, N> b) {
  RYN_BY_REGISTER(or, a.raw, b.raw)
}

/// `v` with the lanes of `mask` cleared.
template <std::floating_point R, int N>
RYN_INLINE Vec<R, N> except(Vec<R, N> mask, Vec<R, N> v) {
  RYN_BY_REGISTER(andnot, mask.raw, v.raw)
}

/// `chosen` in the lanes of `mask`, `other` in the rest. Not a blend, which GCC takes apart lane by lane without AVX2.
template <std::floating_point R, int N>
RYN_INLINE Vec<R, N> select(Vec<R, N> mask, Vec<R, N> chosen, Vec<R, N> other) {
  return (mask & chosen) | except(mask, other);
}

namespace detail {
template <class R, int N>
RYN_INLINE int register_signs(Vec<R, N> v) {
  RYN_BY_REGISTER(movemask, v.raw)
}
}  // namespace detail

#undef RYN_BY_REGISTER

/// Bit k is set when lane k of a mask is.
template <std::floating_point R, int N>
RYN_INLINE unsigned lane_bits(Vec<R, N> mask) {
  return detail::register_signs(mask) & ((1U << N) - 1);
}

/// Up to four floats as doubles.
template <int N>
RYN_INLINE Vec<double, N> widen(Vec<float, N> v) {
  if constexpr (N == 4) {
    return {_mm256_cvtps_pd(v.raw)};
  } else {
    return {_mm_cvtps_pd(v.raw)};
  }
}

/// Doubles rounded to floats.
template <int N>
RYN_INLINE Vec<float, N> narrow(Vec<double, N> v) {
  if constexpr (N == 4) {
    return {_mm256_cvtpd_ps(v.raw)};
  } else {
    const __m128 pair = _mm_cvtpd_ps(v.raw);
    return {_mm_movelh_ps(pair, pair)};
  }
}

/// About 1 / d: the processor's estimate r after one Newton step, (r + r) - (r * d) * r.
template <int N>
RYN_INLINE Vec<float, N> refined_reciprocal(Vec<float, N> d) {
  Vec<float, N> r;
  if constexpr (N == 8) {
    r = {_mm256_rcp_ps(d.raw)};
  } else {
    r = {_mm_rcp_ps(d.raw)};
  }
  return (r + r) - (r * d) * r;
}

inline float refined_reciprocal(float d) { return refined_reciprocal(Vec<float, 1>::broadcast(d))[0]; }

}  // namespace ryn
