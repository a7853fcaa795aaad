// The loop of the kernels that treat each pair of elements on its own.
#pragma once

#include "common/sweep.h"

namespace ryn::blas {

/// Calls body(&x[i], &y[i], width) over n elements: by vectors when both are contiguous. Otherwise each element is
/// finished before the next is read, which gives an increment of 0 and overlapping strided vectors their meaning.
template <class X, class T, class Body>
RYN_FLATTEN void for_each_pair(Index n, Strided<X> x, Strided<T> y, Body body) {
  if (x.contiguous() && y.contiguous()) {
    sweep_aligned<4>(y.data, n, [=](Index i, auto width) { body(x.data + i, y.data + i, width); });
  } else {
    for (Index i = 0; i < n; ++i) body(&x[i], &y[i], Width<1>{});
  }
}

}  // namespace ryn::blas
