// The step that every product of two CSR matrices repeats.
#pragma once

#include "common/vec.h"

namespace ryn::sparse::algebra {

/// sum += factor * x, with both parts of a complex number in one register.
template <class T>
RYN_INLINE void add_product(T& sum, T factor, const T& x) {
  if constexpr (is_complex<T>) {
    (Vec<T, 1>::load(&sum) + factor * Vec<T, 1>::load(&x)).store(&sum);
  } else {
    sum += factor * x;
  }
}

}  // namespace ryn::sparse::algebra
