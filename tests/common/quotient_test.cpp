/*
 * Checks three ways of dividing complex numbers against a division in wide arithmetic.
 */
#include "common/quotient.h"

#include "support/testing.h"

namespace ryn::test {
namespace {

template <class T>
class Quotients : public ::testing::Test {};
TYPED_TEST_SUITE(Quotients, ComplexTypes);

TYPED_TEST(Quotients, AreAccurateWhereTheSquaresWouldLeaveTheRange) {
  using T = TypeParam;
  using R = RealOf<T>;
  // Squaring 2^100 overflows float and squaring 2^900 overflows double, while squares near 1 /
  // huge underflow, so a quotient formed from plain squares fails here.
  const R huge = by_precision<T>(0x1p100F, 0x1p900);
  Random random;
  for (const R scale : {R{1}, huge, 1 / huge}) {
    for (int trial = 0; trial < 20; ++trial) {
      const T x = scale * random.uniform<T>();
      const T d = scale * random.uniform<T>();
      const std::vector results = {quotient_by_divisions(x, d), quotient_by_reciprocal(x, d), quotient_by_smith(x, d)};
      EXPECT_TRUE(close(results, std::vector(3, wide(x) / wide(d)), 3 * epsilon<T>));
    }
  }
}

}  // namespace
}  // namespace ryn::test
