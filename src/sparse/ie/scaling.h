// The last step of a product: y := alpha * sum + beta * y.
#pragma once

#include "common/sweep.h"

namespace ryn::sparse {

template <class T>
struct Scaling {
  T alpha;
  T beta;
  bool reads_y = !is_zero(beta);  ///< If not, y is overwritten, whatever it holds.

  template <int N>
  RYN_INLINE void update(T* y, Vec<T, N> sum) const {
    const auto scaled = alpha * sum;
    store(y, reads_y ? beta * Vec<T, N>::load(y) + scaled : scaled);
  }

  RYN_INLINE void update(T* y, T sum) const { update(y, Vec<T, 1>::broadcast(sum)); }

  /// Updates the elements [first, end) of y from those of `sums`.
  RYN_FLATTEN void update_range(Index first, Index end, const T* sums, T* y) const {
    sweep<T, 2>(first, end, [*this, sums, y](Index i, auto width) { this->update(y + i, load(sums + i, width)); });
  }
};

}  // namespace ryn::sparse
