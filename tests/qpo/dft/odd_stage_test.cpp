// The stages of odd factors against scalar models of them, on data whose zeros have random signs, so that the order
// and the signs of every sum show; and the edges of the first stage.
#include <bit>
#include <cmath>

#include "qpo/dft/owned.h"
#include "qpo/dft/stages.h"
#include "support/fourier.h"

namespace ryn::qpo {
namespace {

using namespace test;

template <class R>
using Values = std::vector<Complex<R>>;
/// Zeros of random signs, with a few small integers among them, some of which cancel exactly.
template <class R>
Values<R> signed_zeros(Index n, std::uint64_t seed) {
  Random random(seed);
  Values<R> x(n);
  const auto part = [&] {
    const Int pick = random.integer(0, 9);
    return pick == 0 ? R(random.integer(-2, 2)) : pick % 2 == 0 ? R(-0.0) : R(0.0);
  };
  for (auto& value : x) value = {part(), part()};
  return x;
}

template <class R>
class OddStage : public ::testing::Test {};
TYPED_TEST_SUITE(OddStage, RealTypes);

// A first stage whose level has no blocks reads and writes nothing.
TYPED_TEST(OddStage, FirstStageOfNoBlocksWritesNothing) {
  using R = TypeParam;
  using T = Complex<R>;
  const OwnedDft<R> dft(Kind::interleaved, 45);
  ASSERT_TRUE(dft.context->mixed_radix);
  const Guarded<T> signal(Random().uniform<T>(45)), leaves(45), untouched(45);
  for (const Int count : {0, -1}) {
    MixedRadixPlan<R> plan = dft.context->plan;
    plan.factors[plan.last_level].block_count = count;
    plan.index_list = nullptr;
    first_stage(plan, Interleaved<const T>{signal.data()}, leaves.data());
    EXPECT_TRUE(same_bits(leaves, untouched)) << count;
  }
}

/// A generic stage of single precision whose columns are not blocked, with the factors of row 0 and of input 0 NaN:
/// column 0 takes no twiddles, and the sums run two chains, of odd and of even q, the first from x0.
TEST(GenericStage, ColumnZeroOfUnblockedSinglePrecisionTakesNoTwiddles) {
  using T = ComplexF;
  constexpr int f = 17;
  const OwnedDft<float> roots_of(Kind::interleaved, 2 * f);
  const T* const roots = roots_of.context->plan.factors[0].generic_table;
  ASSERT_NE(roots, nullptr);
  for (const Int m : {2, 6, 10}) {
    Values<float> table(f * m);
    for (Index j = 0; j < m; ++j) {
      for (int q = 0; q < f; ++q) table[j * f + q] = j == 0 || q == 0 ? T{NAN, NAN} : Random(j * f + q).uniform<T>();
    }
    const Guarded<T> twiddles(table);
    const Factor<float> level{.radix = f,
                              .sub_length = m,
                              .stride = 1,
                              .block_count = 2,
                              .generic_table = roots,
                              .twiddles = twiddles.data()};
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
      auto x = seed % 2 ? signed_zeros<float>(2 * f * m, seed) : Random(seed).uniform<T>(2 * f * m);
      x[m] = {INFINITY, 0};
      Values<float> expected(x.size());
      for (Index b = 0; b < 2; ++b) {
        for (Index j = 0; j < m; ++j) {
          Values<float> a(f);
          for (int q = 0; q < f; ++q) {
            const T v = x[b * f * m + q * m + j], t = table[j * f + q];
            a[q] = q == 0 || j == 0 ? v : T{v.re * t.re - v.im * t.im, v.im * t.re + v.re * t.im};
          }
          Values<float> pair_sum(f), pair_difference(f);
          T total = a[0];
          for (int q = 1; q <= f / 2; ++q) {
            pair_sum[q] = a[q] + a[f - q];
            pair_difference[q] = a[q] - a[f - q];
            total = total + pair_sum[q];
          }
          expected[b * f * m + j] = total;
          for (int k = 1; k <= f / 2; ++k) {
            std::array<T, 2> cosine_sums = {a[0], {0, 0}}, sine_sums = {T{0, 0}, T{0, 0}};
            for (int q = 1; q <= f / 2; ++q) {
              const int chain = q == f / 2 && (f / 2) % 2 == 1 ? 0 : (q - 1) % 2;
              if (q == f / 2 && (f / 2) % 2 == 1) {
                cosine_sums[0] = cosine_sums[0] + cosine_sums[1];
                sine_sums[0] = sine_sums[0] + sine_sums[1];
              }
              const T rho = roots[q * k % f];
              cosine_sums[chain] = cosine_sums[chain] + rho.re * pair_sum[q];
              sine_sums[chain] = sine_sums[chain] + rho.im * pair_difference[q];
            }
            if ((f / 2) % 2 == 0) {
              cosine_sums[0] = cosine_sums[0] + cosine_sums[1];
              sine_sums[0] = sine_sums[0] + sine_sums[1];
            }
            const T A = cosine_sums[0], B = sine_sums[0];
            expected[b * f * m + k * m + j] = {A.re - B.im, A.im + B.re};
            expected[b * f * m + (f - k) * m + j] = {A.re + B.im, A.im - B.re};
          }
        }
      }
      const Guarded<T> data(x);
      twiddle_stage(level, data.data());
      ASSERT_TRUE(same_bits(data, expected)) << "m " << m << ", seed " << seed;
    }
  }
}

// Through a whole transform of 34 points, an infinite x[1] gives finite parts their zero, not NaN.
TEST(GenericStage, InfinityPassesColumnZeroUntouched) {
  const OwnedDft<float> dft(Kind::interleaved, 34);
  Values<float> x(34, {0, 0});
  x[1] = {INFINITY, 0};
  Values<float> y(34);
  ASSERT_EQ(qpo_dft(Direction::forward, x.data(), y.data(), dft.context, dft.work.data()), qpo_status_ok);
  EXPECT_TRUE(same_bits(std::vector{y[0], y[2]}, Values<float>{{INFINITY, 0}, {INFINITY, -INFINITY}}));
}

}  // namespace
}  // namespace ryn::qpo
