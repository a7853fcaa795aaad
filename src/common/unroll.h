// Loops and choices that are resolved at compile time.
#pragma once

#include <type_traits>
#include <utility>

#include "common/inline.h"

namespace ryn {

/// A value carried in a type, so that a generic lambda can use its argument as a constant.
template <auto Value>
using Constant = std::integral_constant<decltype(Value), Value>;

template <auto Value>
inline constexpr Constant<Value> constant{};

namespace detail {
template <class Body, int... I>
RYN_INLINE constexpr void call_with_each(Body& body, std::integer_sequence<int, I...>) {
  (body(constant<I>), ...);
}
}  // namespace detail

/// Calls body(constant<0>) to body(constant<Count - 1>), in that order.
template <int Count, class Body>
RYN_INLINE constexpr void unrolled(Body&& body) {
  detail::call_with_each(body, std::make_integer_sequence<int, Count>{});
}

/// Calls body(constant<V>) for the V among `Values` that equals `value`. Returns whether there was one.
template <auto... Values, class Value, class Body>
RYN_INLINE constexpr bool with_constant(Value value, Body&& body) {
  return ((value == Values && (body(constant<Values>), true)) || ...);
}

/// Returns body(constant<true>) or body(constant<false>): lifts a test out of the loops inside `body`.
template <class Body>
RYN_INLINE constexpr decltype(auto) with_flag(bool flag, Body&& body) {
  if (flag) return body(constant<true>);
  return body(constant<false>);
}

}  // namespace ryn
