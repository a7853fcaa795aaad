/*
 * Checks the searches for the largest and smallest magnitude in a vector, whose answers are
 * positions counted from 1. Each search goes through one helper, which spreads the values by an
 * increment, puts them in guarded memory and returns both answers as a pair. The tests compare
 * these with the standard algorithms, plant ties and NaNs, and watch the processor's exception
 * flags around the calls.
 */
#include <immintrin.h>

#include "ryn/level1.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

using Positions = std::pair<Int, Int>;

/// What iamax and iamin answer.
template <class T>
Positions extremes(const std::vector<T>& values, Int increment = 1) {
  const auto iamax = by_type<T>(ryn_blas_avx_xisamax, ryn_blas_avx_xidamax, ryn_blas_avx_xicamax, ryn_blas_avx_xizamax);
  const auto iamin = by_type<T>(ryn_blas_avx_xisamin, ryn_blas_avx_xidamin, ryn_blas_avx_xicamin, ryn_blas_avx_xizamin);
  const Int n = std::ssize(values);
  const Guarded<T> x(spread(values, increment), sizeof(T));
  return {iamax(&n, x.data(), &increment), iamin(&n, x.data(), &increment)};
}

template <class T>
class Extremes : public ::testing::Test {};
TYPED_TEST_SUITE(Extremes, AllTypes);

TYPED_TEST(Extremes, TheFirstOfEqualMagnitudesWins) {
  using T = TypeParam;
  Random random;
  for (const Int n : {2, 5, 33, 256, 257, 700}) {
    for (int trial = 0; trial < 8; ++trial) {
      auto x = random.uniform<T>(n);
      // A later value may land on an earlier one, which does no harm, as the expected positions
      // are taken from x afterwards. Both standard algorithms return the first of equals.
      for (const T planted : {from_real<T>(3), from_real<T>(-3), T{}, -T{}}) x[random.integer(0, n - 1)] = planted;
      const auto less = [](T a, T b) { return abs1(a) < abs1(b); };
      const Positions expected(std::ranges::max_element(x, less) - x.begin() + 1,
                               std::ranges::min_element(x, less) - x.begin() + 1);
      EXPECT_EQ(extremes(x, 1 + trial % 2), expected) << n;
    }
  }
}

TYPED_TEST(Extremes, TheFirstNanWinsAndFlagsSurvive) {
  using T = TypeParam;
  constexpr unsigned old_flags = _MM_EXCEPT_INVALID | _MM_EXCEPT_DIV_ZERO;
  for (const Int position : {1, 2, 100, 299}) {
    auto x = Random().uniform<T>(299);
    // Flags that were raised before the call must still be raised after it.
    _MM_SET_EXCEPTION_STATE(old_flags);
    extremes(x);
    EXPECT_EQ(_MM_GET_EXCEPTION_STATE() & old_flags, old_flags);

    // Poisons the last real part of the element: for complex types position 2 gives index 3, its
    // imaginary part.
    as_reals(x.data())[position * parts_of<T> - 1] = poison<RealOf<T>>();
    // A second NaN further on must not win; at position 299 it would come first, so it is left
    // out.
    if (position < 200) x[200] = poison<T>();
    _MM_SET_EXCEPTION_STATE(0);
    EXPECT_EQ(extremes(x, 1 + position % 2), Positions(position, position));
    EXPECT_TRUE(_MM_GET_EXCEPTION_STATE() & _MM_EXCEPT_INVALID);
  }
}

TYPED_TEST(Extremes, DegenerateArguments) {
  using T = TypeParam;
  EXPECT_EQ(extremes<T>({}), Positions(0, 0));
  EXPECT_EQ(extremes<T>({one<T>, T{}}, 0), Positions(0, 0));
  EXPECT_EQ(extremes<T>({one<T>, T{}}, -1), Positions(0, 0));
  EXPECT_EQ(extremes<T>({poison<T>()}), Positions(1, 1));
}

TEST(Magnitudes, AreSumsOfAbsoluteParts) {
  // The magnitudes are 6 and 3 + 4 = 7. By true modulus the second would be 5, and both answers
  // would be reversed.
  EXPECT_EQ(extremes<ComplexD>({{6, 0}, {3, -4}}), Positions(2, 1));
  EXPECT_EQ(ryn_blas_avx_scabs1(ptr(ComplexF{-3, 4})), 7);
  EXPECT_EQ(ryn_blas_avx_dcabs1(ptr(ComplexD{3, -4})), 7);
}

}  // namespace
}  // namespace ryn::test
