// What the compact product and solve share: the reading of their options, and the scaling of their result.
#pragma once

#include "blas/compact/batch.h"

namespace ryn::compact {

constexpr bool is_transposed(Int op) { return op == code::transpose || op == code::conj_transpose; }

/// A slice that is only read, and conjugated if its operation says so.
template <class T, int N>
class Operand {
 public:
  RYN_INLINE Operand(Slice<const T, N> slice, Int op)
      : slice_(slice), sign_(Vec<RealOf<T>, N>::broadcast(op == code::conj_transpose ? -0.0F : 0.0F)) {}

  RYN_INLINE Lanes<T, N> operator()(Index i, Index j) const {
    auto value = slice_(i, j);
    if constexpr (is_complex<T>) value.im = flip_signs(value.im, sign_);
    return value;
  }

 private:
  Slice<const T, N> slice_;
  Vec<RealOf<T>, N> sign_;
};

/// A factor on a result. Zero clears the result without reading it, and one leaves its bits alone.
template <class T, int N>
struct Scaling {
  RYN_INLINE explicit Scaling(T value)
      : clears(is_zero(value)), keeps(is_one(value)), factor(Lanes<T, N>::broadcast(value)) {}

  RYN_INLINE Lanes<T, N> applied(Lanes<T, N> x) const { return keeps ? x : factor * x; }

  bool clears;
  bool keeps;
  Lanes<T, N> factor;
};

template <class T, int N>
RYN_INLINE void scale(Index m, Index n, T factor, Slice<T, N> x) {
  const Scaling<T, N> scaling(factor);
  if (scaling.keeps) return;
  for (Index j = 0; j < n; ++j) {
    for (Index i = 0; i < m; ++i) x.set(i, j, scaling.clears ? Lanes<T, N>{} : scaling.applied(x(i, j)));
  }
}

/// The product and the solve take an unknown format for groups of one matrix.
template <class T, class Body>
RYN_INLINE void for_each_full_slice(Int format, Int count, Body&& body) {
  const Int width = pack_width<T>(format, 1);
  for_each_slice<RealOf<T>, 1, lanes_of<RealOf<T>> / 2>(count / width, width, body);
}

}  // namespace ryn::compact
