// Comparisons of whole arrays that name the first place where they differ: EXPECT_TRUE(same_values(got, wanted)).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <ostream>

#include "support/reference.h"

namespace ryn {

template <class R>
std::ostream& operator<<(std::ostream& out, Complex<R> x) {
  return out << std::setprecision(std::numeric_limits<R>::max_digits10) << '(' << x.re << ", " << x.im << ')';
}

}  // namespace ryn

namespace ryn::test {

namespace detail {
::testing::AssertionResult sizes_differ(Index actual, Index expected);
::testing::AssertionResult elements_differ(Index position, Wide actual, Wide expected);
::testing::AssertionResult close(const std::vector<Wide>& actual, const std::vector<Wide>& expected,
                                 long double tolerance);

template <class Actual, class Expected, class Agree>
::testing::AssertionResult all_agree(const Actual& actual, const Expected& expected, Agree agree) {
  if (std::ssize(actual) != std::ssize(expected)) return sizes_differ(std::ssize(actual), std::ssize(expected));
  for (Index i = 0; i < std::ssize(actual); ++i) {
    if (!agree(actual[i], expected[i])) return elements_differ(i, wide(actual[i]), wide(expected[i]));
  }
  return ::testing::AssertionSuccess();
}
}  // namespace detail

/// Equal as numbers, part by part: +0 equals -0, and a NaN is matched by any NaN. `expected` may be wide.
template <class Actual, class Expected>
::testing::AssertionResult same_values(const Actual& actual, const Expected& expected) {
  return detail::all_agree(actual, expected, [](auto a, auto b) {
    const auto same = [](auto p, auto q) { return p == q || (p != p && q != q); };
    if constexpr (std::is_same_v<decltype(b), Wide>) {
      return same(wide(a).real(), b.real()) && same(wide(a).imag(), b.imag());
    } else {
      return same(real_part(a), real_part(b)) && same(imag_part(a), imag_part(b));
    }
  });
}

/// Equal in every bit.
template <class Actual, class Expected>
::testing::AssertionResult same_bits(const Actual& actual, const Expected& expected) {
  return detail::all_agree(actual, expected, [](const auto& a, const auto& b) {
    static_assert(sizeof a == sizeof b);
    return std::memcmp(&a, &b, sizeof a) == 0;
  });
}

/// No element differs by more than `tolerance` times the largest expected modulus, and none is a NaN.
template <class Actual, class Expected>
::testing::AssertionResult close(const Actual& actual, const Expected& expected, long double tolerance) {
  return detail::close(widened(actual), widened(expected), tolerance);
}

}  // namespace ryn::test
