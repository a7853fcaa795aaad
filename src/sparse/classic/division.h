// The divisions of the classic solves, on runs of elements.
#pragma once

#include "common/quotient.h"
#include "common/sweep.h"
#include "sparse/classic/refined_quotient.h"

namespace ryn::classic {

/// The `quotient` of each lane.
template <class T, int N>
RYN_INLINE Vec<T, N> lane_quotients(Vec<T, N> x, Vec<T, N> d) {
  if constexpr (!is_complex<T>) {
    return x / d;
  } else if constexpr (!is_single<T>) {
    return Vec<T, N>::generate([&](int k) { return quotient(x[k], d[k]); });
  } else if constexpr (N == 4) {
    return join(lane_quotients(x.low(), d.low()), lane_quotients(x.high(), d.high()));
  } else {
    const auto divisor = widen(d.parts());
    const auto squares = divisor * divisor;
    const auto numerator = as_complex(widen(x.parts())) * conj(as_complex(divisor));
    return as_complex(narrow(numerator.parts() / (squares + exchange_lanes<1>(squares))));
  }
}

/// Which elements of a run of single real ones are multiplied by a refined reciprocal: those in whole groups of this
/// size. The rest, and all of other types, are divided. The choice shows in the last bit.
enum class Estimated : Index { none = 0, all = 1, in_fours = 4, in_eights = 8 };

/// How many of n elements that is.
constexpr Index count_of(Estimated estimated, Index n) { return n & -static_cast<Index>(estimated); }

/// Divides n elements of a pointer or a vector view; divisors(i, width) is the vector of the divisors from i on.
template <class View, class Divisors>
RYN_INLINE void divide_each(View x, Index n, Estimated estimated, Divisors divisors) {
  using T = ElementOfView<View>;
  Index done = 0;
  if constexpr (std::is_same_v<T, float>) {
    done = count_of(estimated, n);
    sweep<T>(0, done,
             [=](Index i, auto width) { store(x + i, refined_quotient(load(x + i, width), divisors(i, width))); });
  }
  sweep<T>(done, n, [=](Index i, auto width) { store(x + i, lane_quotients(load(x + i, width), divisors(i, width))); });
}

/// Divides them all by d.
template <class View, class T>
RYN_FLATTEN void divide_all(View x, Index n, Estimated estimated, T d) {
  divide_each(x, n, estimated, [=](Index, auto width) { return Vec<T, width>::broadcast(d); });
}

}  // namespace ryn::classic
