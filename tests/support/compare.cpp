/*
 * Builds the failure messages for all_agree and compares widened arrays within a tolerance, using
 * all_agree for the walk.
 */
#include "support/compare.h"

#include <sstream>

namespace ryn::test::detail {

::testing::AssertionResult sizes_differ(Index actual, Index expected) {
  return ::testing::AssertionFailure() << actual << " elements, expected " << expected;
}

::testing::AssertionResult elements_differ(Index position, Wide actual, Wide expected) {
  std::ostringstream text;
  text << std::setprecision(17) << "element " << position << " is " << actual << ", expected " << expected;
  return ::testing::AssertionFailure() << text.str();
}

::testing::AssertionResult close(const std::vector<Wide>& actual, const std::vector<Wide>& expected,
                                 long double tolerance) {
  long double largest_square = 0;
  const auto square = [](Wide x) { return x.real() * x.real() + x.imag() * x.imag(); };
  for (const Wide& value : expected) largest_square = std::max(largest_square, square(value));
  // Squares save the roots: with tolerance 0.1 and a largest expected value of 3 + 4i, the limit
  // is 0.25, a distance of 0.5. If all expected values are zero, only zeros pass.
  const long double limit = tolerance * tolerance * largest_square;
  // A NaN makes this comparison false, so it counts as a difference.
  return all_agree(actual, expected, [&](Wide a, Wide b) { return square(a - b) <= limit; });
}

}  // namespace ryn::test::detail
