// The semirings of the matrix-vector products. step(sum, a, x) takes the product of a matrix value and an element of x
// into a sum; `a` is a `Unit` in the families without matrix values.
#pragma once

#include "graph/arithmetic.h"

namespace ryn::graph {

template <class R>
struct PlusTimes {
  using Result = R;
  static constexpr R identity = 0;

  RYN_INLINE static auto add(auto a, auto b) { return plus(a, b); }
  RYN_INLINE static auto step(auto sum, auto a, auto x) { return plus(sum, convert<R>(times(x, a))); }
  RYN_INLINE static auto step(auto sum, Unit, auto x) { return plus_in_common_type(sum, x); }
};

/// No value stands for infinity: a term wraps like any other sum.
struct MinPlus {
  using Result = i32;
  static constexpr i32 identity = std::numeric_limits<i32>::max();

  RYN_INLINE static auto add(auto a, auto b) { return minimum(a, b); }
  RYN_INLINE static auto step(auto sum, auto a, auto x) { return add(sum, plus(convert<i32>(x), convert<i32>(a))); }
  RYN_INLINE static auto step(auto sum, Unit, auto x) { return add(sum, convert<i32>(x)); }
};

/// A product replaces the sum, which is not read.
template <class R>
struct AnyTimes {
  using Result = R;

  RYN_INLINE static R step(const R&, auto a, auto x) { return convert<R>(times(x, a)); }
};

}  // namespace ryn::graph
