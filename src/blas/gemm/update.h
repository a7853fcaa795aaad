// The last step of the products that fold beta into their only pass over C.
#pragma once

#include "common/sweep.h"

namespace ryn::blas {

/// Calls body(update), where update(to, v) stores beta * to + v for a vector v. A beta of zero does not read `to`, and
/// a beta of one does not multiply it.
template <class T, class Body>
RYN_INLINE void with_update(T beta, Body&& body) {
  if (is_zero(beta)) {
    body([](T* to, auto v) { store(to, v); });
  } else if (is_one(beta)) {
    body([](T* to, auto v) { store(to, decltype(v)::load(to) + v); });
  } else {
    body([beta](T* to, auto v) { store(to, beta * decltype(v)::load(to) + v); });
  }
}

}  // namespace ryn::blas
