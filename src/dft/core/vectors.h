// Copies and scalings of whole vectors. Unlike the BLAS, a negative step walks down from the first element.
#pragma once

#include "common/sweep.h"

namespace ryn::dft {

/// x[i] = scale * x[i], in rising order of i.
template <class T>
RYN_FLATTEN void dft_scale_strided(Index n, RealOf<T> scale, Strided<T> x) {
  if (!x.contiguous()) {
    for (Index i = 0; i < n; ++i) x[i] = scale * x[i];
  } else if (n > 0) {
    sweep_aligned<2>(x.data, n, [=](Index i, auto width) { store(x.data + i, scale * load(x.data + i, width)); });
  }
}

/// Leaves contiguous data untouched if the scale is 1.
template <class T>
void apply_scale(Index n, RealOf<T> scale, T* x) {
  if (scale != 1) dft_scale_strided<T>(n, scale, {x, 1});
}

}  // namespace ryn::dft
