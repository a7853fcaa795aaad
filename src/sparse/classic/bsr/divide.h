// Division of a run of elements by diagonal entries.
#pragma once

#include "common/quotient.h"
#include "common/sweep.h"
#include "sparse/classic/refined_quotient.h"

namespace ryn::classic::bsr {

/// x[k] /= divisors[k] for n elements. Single real data takes whole groups of four through a refined reciprocal.
template <class T>
[[gnu::noinline]] RYN_FLATTEN void divide(Index n, T* x, ConstStrided<T> divisors) {
  Index k = 0;
  if constexpr (!is_complex<T>) {
    constexpr Width<4> group;
    for (; k <= n - group; k += group) {
      if constexpr (is_single<T>) {
        store(x + k, refined_quotient(load(x + k, group), load(divisors + k, group)));
      } else {
        store(x + k, load(x + k, group) / load(divisors + k, group));
      }
    }
  }
  for (; k < n; ++k) x[k] = quotient(x[k], divisors[k]);
}

}  // namespace ryn::classic::bsr
