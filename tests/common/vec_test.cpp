/*
 * Compares vector operations lane by lane with the same work on scalars, for the widths 1, 2, 4
 * and so on up to the register of the element type. The generic tests run through for_each_width,
 * which hands its body a Width tag from which N is deduced; lanes() stores a vector so that it can
 * be compared as a whole.
 */
#include <bit>

#include "common/sweep.h"
#include "common/transpose.h"
#include "common/vec_math.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

template <class T>
class Vectors : public ::testing::Test {};
TYPED_TEST_SUITE(Vectors, AllTypes);

template <class T, class Body>
void for_each_width(Body body) {
  // Four lanes have bit width 3, so levels 0, 1 and 2 give widths 1, 2 and 4.
  unrolled<std::bit_width(unsigned{lanes_of<T>})>([&](auto level) { body(Width<1 << level>{}); });
}

template <class T, int N>
std::vector<T> lanes(Vec<T, N> v) {
  std::vector<T> values(N);
  v.store(values.data());
  return values;
}

TYPED_TEST(Vectors, ArithmeticGivesTheBitsOfScalars) {
  using T = TypeParam;
  Random random;
  const auto x = random.uniform<T>(16);
  const T alpha = random.uniform<T>();
  for_each_width<T>([&]<int N>(Width<N> width) {
    const auto a = load(x.data(), width);
    // Lane k reads x[15 - 2k], so eight lanes would still end inside the array, at x[1].
    const auto b = load(Strided(&x[15], -2), width);
    const auto result = conj(a) * b - alpha * reversed(a) + Vec<T, N>::load_broadcast(&alpha);
    for (int k = 0; k < N; ++k) EXPECT_EQ(result[k], conj(x[k]) * x[15 - 2 * k] - alpha * x[N - 1 - k] + alpha) << N;
  });
}

TYPED_TEST(Vectors, PartialAccessStopsAtItsCount) {
  using T = TypeParam;
  for_each_width<T>([]<int N>(Width<N>) {
    for (int count = 0; count <= N; ++count) {
      auto values = Random().uniform<T>(count);
      const Guarded<T> source(values);
      const Guarded<T> target(count);
      const auto v = Vec<T, N>::load_first(source.data(), count);
      v.store_first(target.data(), count);
      EXPECT_TRUE(same_bits(target, values));
      // Growing the vector appends zeros, so the lanes past count must have been loaded as zero.
      values.resize(N);
      EXPECT_TRUE(same_bits(lanes(v), values));
    }
  });
}

TYPED_TEST(Vectors, SquaresTranspose) {
  using T = TypeParam;
  const auto x = Random().uniform<T>(64);
  for_each_width<T>([&]<int N>(Width<N> width) {
    std::array<Vec<T, N>, N> rows;
    for (int i = 0; i < N; ++i) rows[i] = load(&x[i * N], width);
    transpose(rows);
    // With N = 4, x[6] is loaded into lane 2 of row 1 and must end in lane 1 of row 2.
    for (int i = 0; i < N * N; ++i) EXPECT_EQ(rows[i % N][i / N], x[i]) << N;
  });
}

template <class T>
class ComplexVectors : public ::testing::Test {};
TYPED_TEST_SUITE(ComplexVectors, ComplexTypes);

TYPED_TEST(ComplexVectors, PartsSplitAndJoin) {
  using T = TypeParam;
  const auto x = Random().uniform<T>(8);
  for_each_width<T>([&]<int N>(Width<N> width) {
    const auto [re, im] = deinterleave(load(&x[0], width), load(&x[N], width));
    const auto halves = interleave(re, im);
    for (int k = 0; k < 2 * N; ++k) {
      EXPECT_EQ((T{re[k], im[k]}), x[k]) << N;
      EXPECT_EQ(times_i(halves[k / N])[k % N], (T{-x[k].im, x[k].re})) << N;
      EXPECT_EQ(times_minus_i(halves[k / N])[k % N], (T{x[k].im, -x[k].re})) << N;
    }
  });
}

TEST(RealVectors, SelectionConversionAndReciprocal) {
  const auto v = Vec<float, 4>{{4, -9, 16, -1}};
  const auto negative = compare<_CMP_LT_OQ>(v, Vec<float, 4>{});
  EXPECT_EQ(lane_bits(negative), 0b1010U);
  // Lanes 1 and 3 keep -9 and -1 from v; the roots computed there from 9 and 1 are dropped.
  EXPECT_EQ(lanes(select(negative, v, narrow(sqrt(widen(abs(v)))))), (std::vector<float>{2, -9, 4, -1}));
  for (const float d : Random().uniform<float>(100)) EXPECT_NEAR(refined_reciprocal(d) * double{d}, 1, 0x1p-21);
}

}  // namespace
}  // namespace ryn::test
