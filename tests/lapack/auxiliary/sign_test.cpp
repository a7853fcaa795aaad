// The sign transfer of the merge step, at every class of its two arguments.
#include <cmath>
#include <limits>

#include "lapack/auxiliary/sign.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

template <class R>
class Sign : public ::testing::Test {};
TYPED_TEST_SUITE(Sign, RealTypes);

TYPED_TEST(Sign, FollowsItsTable) {
  using R = TypeParam;
  const R nan = std::numeric_limits<R>::quiet_NaN();
  const auto sign = [](R a, R b) { return lapack::auxiliary::lapack_sign(&a, &b); };
  for (const R b : {R(-2), R(3), R(0), R(-0.0), nan}) {
    const bool negative = b < 0;
    SCOPED_TRACE(b);
    EXPECT_EQ(sign(5, b), negative ? -5 : 5);
    EXPECT_EQ(sign(-5, b), negative ? -5 : 5);
    EXPECT_EQ(std::signbit(sign(R(0), b)), false);  // a zero keeps its own sign
    EXPECT_EQ(std::signbit(sign(R(-0.0), b)), true);
    EXPECT_TRUE(std::isnan(sign(nan, b)));
    EXPECT_EQ(std::signbit(sign(nan, b)), negative);
  }
}

}  // namespace
}  // namespace ryn::test
