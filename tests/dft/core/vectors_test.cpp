// The copies and scalings of whole vectors, against their plain loops.
#include "ryn/dft.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

using namespace dft;

// Each case fills a buffer with random values, applies a plain loop to one copy and the routine to
// a guarded one, and compares the whole buffers bit for bit, so a stray write shows as well as a
// wrong value. Pointers start in the interior because increments may be negative. The copies run
// for all element types, the scalings for the complex ones.
template <class T>
class DftVectors : public ::testing::Test {};
TYPED_TEST_SUITE(DftVectors, AllTypes);

constexpr Index middle = 100;

TYPED_TEST(DftVectors, CopyRunsInRisingOrder) {
  using T = TypeParam;
  constexpr auto copy =
      by_type<T>(ryn_dft_avx_dft_scopy, ryn_dft_avx_dft_dcopy, ryn_dft_avx_dft_ccopy, ryn_dft_avx_dft_zcopy);
  for (const Int n : {-1, 3, 37}) {
    for (const auto& [incx, incy] : {std::pair{1, 1}, {-1, 2}, {2, 1}, {0, 1}, {1, 0}}) {
      // The first two targets overlap the source. With both increments 1 and the target one above,
      // the rising loop spreads the first element over the whole range, which a copy through a
      // temporary would not do.
      for (const Index target : {middle - 1, middle + 1, 2 * middle + 1}) {
        auto expected = Random().uniform<T>(3 * middle);
        const Guarded<T> actual(expected);
        // A zero increment on either side copies nothing.
        for (Int i = 0; i < n && incx * incy != 0; ++i) expected[target + i * incy] = expected[middle + i * incx];
        copy(&n, &actual[middle], &incx, &actual[target], &incy);
        EXPECT_TRUE(same_bits(actual, expected)) << describe(n, incx, incy, target);
      }
    }
  }
}

template <class T, class Scale>
void expect_plain_products(Scale scal) {
  const RealOf<T> scale = 0.3F;
  for (const Int n : {-1, 2, 37}) {
    for (const Int increment : {1, -2, 0}) {
      auto expected = Random().uniform<T>(2 * middle);
      const Guarded<T> actual(expected, sizeof(T));
      // Here a zero increment does count: with n = 37 the same element is multiplied 37 times. A
      // negative one walks down from the given pointer, not from the far end as in the BLAS.
      for (Int i = 0; i < n; ++i) expected[middle + i * increment] *= scale;
      scal(&n, &scale, &actual[middle], &increment);
      EXPECT_TRUE(same_bits(actual, expected)) << describe(n, increment);
    }
  }
}

TEST(DftScale, GivesThePlainProducts) {
  expect_plain_products<ComplexF>(ryn_dft_avx_dft_csscal);
  expect_plain_products<ComplexD>(ryn_dft_avx_dft_zdscal);
}

}  // namespace
}  // namespace ryn::test
