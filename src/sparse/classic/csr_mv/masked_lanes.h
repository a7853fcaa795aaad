// Vector sums over those entries of a single-precision row whose columns pass a test.
#pragma once

#include "common/vec_math.h"

namespace ryn::classic {

/// All bits set in the lanes of a Vec<T> whose column passes `keep`, which is handed four columns at a time.
template <class T, class Keep>
RYN_INLINE Vec<float> lanes_kept(const Int* columns, Keep keep) {
  static_assert(is_single<T>);
  using Columns [[gnu::vector_size(16)]] = Int;
  const auto four_from = [=](Index k) {
    return Vec<float, 4>{__m128(keep(Columns(_mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + k)))))};
  };
  const auto first = four_from(0);
  if constexpr (is_complex<T>) {
    return join(shuffle<0, 0, 1, 1>(first), shuffle<2, 2, 3, 3>(first));
  } else {
    return join(first, four_from(4));
  }
}

/// Adds to `sums` the lanes of terms() whose columns pass `keep`, and +0 for the others. Returns false, without having
/// called terms(), if there is none.
template <class T, class Keep, class Terms>
RYN_INLINE bool add_kept_lanes(Vec<T>& sums, const Int* columns, Keep keep, Terms terms) {
  const Vec<float> kept = lanes_kept<T>(columns, keep);
  if (lane_bits(kept) == 0) return false;
  sums += Vec<T>{(kept & terms().parts()).raw};
  return true;
}

}  // namespace ryn::classic
