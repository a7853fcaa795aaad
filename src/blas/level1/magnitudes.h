// The magnitudes that asum adds and iamax compares.
#pragma once

#include "common/sweep.h"
#include "common/transpose.h"
#include "common/vec_math.h"

namespace ryn::blas {

/// The terms |x[i]|, or |re| + |im|, of a pointer or a vector view.
template <class View>
RYN_INLINE auto magnitudes(View x) {
  return [=]<int N>(Index i, Width<N> width) {
    if constexpr (!is_complex<ElementOfView<View>>) {
      return abs(load(x + i, width));
    } else if constexpr (N == 1) {
      const auto parts = abs(load(x + i, width).parts());
      return parts.low() + parts.high();
    } else {
      const auto [re, im] = deinterleave(load(x + i, Width<N / 2>{}), load(x + (i + N / 2), Width<N / 2>{}));
      return abs(re) + abs(im);
    }
  };
}

}  // namespace ryn::blas
