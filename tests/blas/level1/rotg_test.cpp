/*
 * Checks the routines that construct plane rotations, plain (rotg) and modified (rotmg). The
 * random rotg cases apply the returned c and s to the original pair in wider precision and expect
 * r and zero, while fixed cases pin signs and exact bits. The rotmg cases go through one helper
 * that lays the updated weights, x1 and the five parameters out in a single vector, prefilled so
 * that entries left unwritten can be told apart. Further cases drive the rescaling of the weights
 * to its limits, including inputs for which it could go on without end.
 */
#include <array>
#include <bit>

#include "ryn/level1.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

template <class T>
class Rotg : public ::testing::Test {};
TYPED_TEST_SUITE(Rotg, AllTypes);

TYPED_TEST(Rotg, AnnihilatesTheSecondValue) {
  using T = TypeParam;
  const auto rotg = by_type<T>(ryn_blas_avx_srotg, ryn_blas_avx_drotg, ryn_blas_avx_crotg, ryn_blas_avx_zrotg);
  Random random;
  for (int trial = 0; trial < 20; ++trial) {
    // The first trial has a zero a and the second a zero b, the two cases in which one side of the
    // rotation vanishes.
    const T a = trial == 0 ? T{} : random.uniform<T>();
    const T b = trial == 1 ? T{} : random.uniform<T>();
    T r = a;
    T z = b;
    RealOf<T> c;
    T s;
    rotg(&r, &z, &c, &s);
    const std::vector rotated = {wide(c) * wide(a) + wide(s) * wide(b), wide(c) * wide(b) - wide(conj(s)) * wide(a)};
    EXPECT_TRUE(close(rotated, std::vector{r, T{}}, 4 * epsilon<T>));
    EXPECT_LE(std::abs(c * c + std::norm(wide(s)) - 1), 6 * epsilon<T>);
  }
}

TEST(RealRotg, SignAndEncoding) {
  using Values = std::array<double, 4>;
  // Each case holds a, b and two unused inputs, then r, z, c and s. For (3, -4) z is 1 / c, about
  // -1.67; for (-4, 3) it is s.
  const std::pair<Values, Values> cases[] = {
      {{0, 0}, {0, 0, 1, 0}},
      {{0, 3}, {3, 1, 0, 1}},
      {{3, -4}, {-4.999999999999999, -1.6666666666666665, -0.6000000000000001, 0.8000000000000002}},
      {{-4, 3}, {-4.999999999999999, -0.6000000000000001, 0.8000000000000002, -0.6000000000000001}},
  };
  for (auto [v, expected] : cases) {
    ryn_blas_avx_drotg(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(v, expected);
  }
}

/// d1, d2, x1 and the five parameters after rotmg; those it did not write are 9.
template <class T>
std::vector<T> rotmg(T d1, T d2, T x1, T y1) {
  std::vector<T> v = {d1, d2, x1, 9, 9, 9, 9, 9};
  by_precision<T>(ryn_blas_avx_srotmg, ryn_blas_avx_drotmg)(&v[0], &v[1], &v[2], &y1, &v[3]);
  return v;
}

template <class T>
class Rotmg : public ::testing::Test {};
TYPED_TEST_SUITE(Rotmg, RealTypes);

TYPED_TEST(Rotmg, WritesOnlyTheEntriesOfItsForm) {
  using T = TypeParam;
  using V = std::vector<T>;
  EXPECT_EQ(rotmg<T>(-1, 1, 1, 1), (V{0, 0, 0, -1, 0, 0, 0, 0}));
  EXPECT_EQ(rotmg<T>(1, -2, 1, 1), (V{0, 0, 0, -1, 0, 0, 0, 0}));
  EXPECT_EQ(rotmg<T>(2, 3, 4, 0), (V{2, 3, 4, -2, 9, 9, 9, 9}));
  EXPECT_EQ(rotmg<T>(1, 1, 1, 0.5), (V{0.8, 0.8, 1.25, 0, 9, -0.5, 0.5, 9}));
  EXPECT_EQ(rotmg<T>(4, 1, 1, 2), (V{0.5, 2, 4, 1, 2, 9, 9, 0.5}));
}

TYPED_TEST(Rotmg, RescalesTheWeightsAndStillAnnihilates) {
  using T = TypeParam;
  for (const T d1 : {1e-20, 1.0, 1e20}) {
    for (const T d2 : {1e-12, 1e12}) {
      SCOPED_TRACE(describe(d1, d2));
      const auto v = rotmg<T>(d1, d2, 3, 5);
      for (const T weight : {v[0], v[1]}) EXPECT_TRUE(weight > 0x1p-24 && weight < 0x1p24);
      ASSERT_EQ(v[3], -1);
      // The parameters lie as flag, h11, h21, h12, h22 from v[3] on, so this is the first row of H
      // applied to (3, 5), which must give the new x1.
      EXPECT_TRUE(close(std::vector{v[4] * 3 + v[6] * 5}, std::vector{v[2]}, 4 * epsilon<T>));
      EXPECT_TRUE(close(std::vector{v[5] * 3}, std::vector{-v[7] * 5}, 4 * epsilon<T>));
    }
  }
}

TEST(RotmgLimits, TheInexactConstantsShow) {
  EXPECT_EQ(rotmg<double>(0x1p-23, 0x1p-23, 1, 1)[0], 0x1p-24);
  const auto single = rotmg<float>(0x1p-23F, 0x1p-23F, 1, 1);
  EXPECT_EQ(single[0], 1);
  // An exact 1/4096 would have the bits 0x39800000; the result lies 13 units in the last place
  // above it.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(single[4]), 0x3980000DU);
}

TEST(RotmgLimits, WeightsThatCannotBeRescaledDoNotHang) {
  const std::vector<double> zero_result = {0, 0, 0, -1, 0, 0, 0, 0};
  // Here d2 is close to -49/121, so d1 * x1 * x1 = 49 and d2 * y1 * y1 cancel almost entirely.
  EXPECT_EQ(rotmg<double>(1, -0.4049586776859504, 7, 11), zero_result);
  EXPECT_EQ(rotmg<double>(5, -27.22222222222222, 7, 3), zero_result);
  EXPECT_EQ(rotmg<double>(1, -1, 0, 1e-200), zero_result);

  const auto overflowed = rotmg<double>(1e308, -0.75e308, 1, 1);
  EXPECT_TRUE(std::isinf(overflowed[0]));
  EXPECT_EQ(overflowed[4], 4096);
}

}  // namespace
}  // namespace ryn::test
