// Loops over vectors whose body is written once for every width. The body is a generic lambda that receives a position
// and a width, and hands the width on to `load`:
//
//   sweep<T>(0, n, [&](Index i, auto width) { store(y + i, alpha * load(x + i, width)); });
#pragma once

#include <type_traits>

#include "common/sizes.h"
#include "common/vec.h"
#include "common/views.h"

namespace ryn {

/// A number of lanes, known at compile time.
template <int N>
using Width = std::integral_constant<int, N>;

/// The first N elements of a pointer or a vector view.
template <class View, int N>
RYN_INLINE Vec<ElementOfView<View>, N> load(View x, Width<N>) {
  using V = Vec<ElementOfView<View>, N>;
  if constexpr (std::is_pointer_v<View> || N == 1) {
    return V::load(&x[0]);
  } else if constexpr (is_complex<ElementOfView<View>> || V::bytes == 32) {
    return join(load(x, Width<N / 2>{}), load(x + N / 2, Width<N / 2>{}));
  } else {
    return V::generate([&](int k) { return x[k]; });
  }
}

/// Stores the lanes of `v`, first one first, through a pointer or a vector view.
template <class View, class T, int N>
RYN_INLINE void store(View x, Vec<T, N> v) {
  if constexpr (std::is_pointer_v<View> || N == 1) {
    v.store(&x[0]);
  } else {
    store(x, v.low());
    store(x + N / 2, v.high());
  }
}

/// Covers [begin, end), which is shorter than 2 * N, with at most one call of body(i, width) for each of the widths N,
/// N / 2, ..., 1.
template <int N, class Body>
RYN_INLINE void sweep_rest(Index begin, Index end, Body&& body) {
  if constexpr (N > 0) {
    if (end - begin >= N) {
      body(begin, Width<N>{});
      begin += N;
    }
    sweep_rest<N / 2>(begin, end, body);
  }
}

/// Covers [begin, end) in rising order with calls of body(i, width): full vectors of T, `Unroll` to a turn of the loop,
/// then narrower ones.
template <class T, int Unroll = 1, class Body>
RYN_INLINE void sweep(Index begin, Index end, Body&& body) {
  constexpr int lanes = lanes_of<T>;
  Index i = begin;
  if constexpr (Unroll > 1) {
    for (; i <= end - Unroll * lanes; i += Unroll * lanes) {
      unrolled<Unroll>([&](auto k) { body(i + k * lanes, Width<lanes>{}); });
    }
  }
  for (; i <= end - lanes; i += lanes) body(i, Width<lanes>{});
  sweep_rest<lanes / 2>(i, end, body);
}

/// A sweep over [0, n) whose full vectors are aligned in `lead`, usually the array that is written.
template <int Unroll = 1, class T, class Body>
RYN_INLINE void sweep_aligned(const T* lead, Index n, Body&& body) {
  const Index peel = n < 4 * lanes_of<T> ? 0 : elements_to_alignment(lead);
  sweep_rest<lanes_of<T> / 2>(0, peel, body);
  sweep<T, Unroll>(peel, n, body);
}

}  // namespace ryn
