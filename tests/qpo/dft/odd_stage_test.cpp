// The stages of odd factors against scalar models of their butterflies, on data whose zeros have random signs, so
// that the order and the signs of every sum show; and the edges of the first and the generic stages.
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

/// Signed zeros, a lone impulse in them, small integers and random values.
template <class R>
std::vector<Values<R>> data_sets(Index n) {
  std::vector<Values<R>> sets;
  for (std::uint64_t seed = 1; seed <= 24; ++seed) sets.push_back(signed_zeros<R>(n, seed));
  for (Index at = 0; at < n; ++at) {
    auto x = signed_zeros<R>(n, 100 + at);
    for (auto& value : x) value = {std::copysign(R(0), value.re), std::copysign(R(0), value.im)};
    x[at] = {1, -1};
    sets.push_back(x);
  }
  sets.push_back(Random(3).small<Complex<R>>(n));
  sets.push_back(Random(4).uniform<Complex<R>>(n));
  return sets;
}

template <class R>
Complex<R> exchanged(Complex<R> x) {
  return {x.im, x.re};
}

/// The butterflies as their definitions state them: the sums and differences of the pairs, the cosine sums from x0, and
/// the sine sums, which give the value added to output k and taken off output p - k.
template <class R>
struct OddModel {
  int p;
  std::vector<R> cosines;  ///< cos(2 pi j / p), j = 1 to p / 2
  std::vector<R> sines;    ///< sin(2 pi j / p)

  R cosine(int e) const {
    e %= p;
    return cosines[(e <= p / 2 ? e : p - e) - 1];
  }

  R sine(int e) const {
    e %= p;
    return e <= p / 2 ? sines[e - 1] : -sines[p - e - 1];
  }

  /// Double precision: p = the sum of S d, and y = a - i p, a + i p; single precision of 5 points: re t from the
  /// products with s, im t from those with -s. The inverse exchanges the two outputs of a pair.
  Values<R> operator()(const Values<R>& u, bool forward) const {
    const int h = p / 2;
    Values<R> a(h + 1), d(h + 1), y(p);
    for (int q = 1; q <= h; ++q) {
      a[q] = u[q] + u[p - q];
      d[q] = u[q] - u[p - q];
    }
    Complex<R> total = a[1];
    for (int q = 2; q <= h; ++q) total = total + a[q];
    y[0] = u[0] + total;
    for (int k = 1; k <= h; ++k) {
      Complex<R> even = cosine(k) * a[1];
      for (int q = 2; q <= h; ++q) even = even + cosine(k * q) * a[q];
      even = u[0] + even;
      Complex<R> low, high;
      if constexpr (is_single<R>) {
        R re = sine(k) * d[1].im;
        R im = -sine(k) * d[1].re;
        for (int q = 2; q <= h; ++q) {
          re = re + sine(k * q) * d[q].im;
          im = im + -sine(k * q) * d[q].re;
        }
        low = {even.re + re, even.im + im};
        high = {even.re - re, even.im - im};
      } else {
        Complex<R> sum = sine(k) * d[1];
        for (int q = 2; q <= h; ++q) sum = sum + sine(k * q) * d[q];
        low = {even.re + sum.im, even.im - sum.re};
        high = {even.re - sum.im, even.im + sum.re};
      }
      y[k] = forward ? low : high;
      y[p - k] = forward ? high : low;
    }
    return y;
  }
};

template <class R>
OddModel<R> model(int p) {
  if constexpr (is_single<R>) {
    return {5,
            {std::bit_cast<float>(0x3E9E377Au), std::bit_cast<float>(0xBF4F1BBDu)},
            {std::bit_cast<float>(0x3F737871u), std::bit_cast<float>(0x3F167918u)}};
  } else {
    switch (p) {
      case 5: return {5, {0.30901699437494745, -0.80901699437494734}, {0.95105651629515353, 0.58778525229247325}};
      case 7:
        return {7,
                {0.62348980185873359, -0.22252093395631434, -0.90096886790241903},
                {0.78183148246802980, 0.97492791218182362, 0.43388373911755823}};
      case 11:
        return {11,
                {0.8412535328311812, 0.41541501300188644, -0.142314838273285, -0.654860733945285, -0.9594929736144974},
                {0.5406408174555976, 0.9096319953545183, 0.9898214418809328, 0.7557495743542583, 0.28173255684142967}};
      default:
        return {13,
                {0.8854560256532099, 0.5680647467311559, 0.120536680255323, -0.35460488704253545, -0.7485107481711012,
                 -0.970941817426052},
                {0.4647231720437685, 0.8229838658936564, 0.992708874098054, 0.9350162426854148, 0.6631226582407952,
                 0.23931566428755768}};
    }
  }
}

template <class R>
std::vector<int> modelled_radices() {
  return is_single<R> ? std::vector{5} : std::vector{5, 7, 11, 13};
}

/// Where element e of blocked data has its real part, in reals; its imaginary part lies a run later.
template <class R>
Values<R> to_blocked(const Values<R>& x) {
  constexpr Index run = PlanLimits<R>::block;
  Values<R> blocked(x.size());
  R* const parts = as_reals(blocked.data());
  for (Index e = 0; e < std::ssize(x); ++e) {
    parts[2 * run * (e / run) + e % run] = x[e].re;
    parts[2 * run * (e / run) + e % run + run] = x[e].im;
  }
  return blocked;
}

template <class R>
class OddStage : public ::testing::Test {};
TYPED_TEST_SUITE(OddStage, RealTypes);

// The last twiddle stage of one block, blocked or not, with every twiddle 1: the model multiplies by it as the stages
// do, from column 1 on for an odd sub-length and from column 0 on otherwise. The inverse runs on exchanged parts, as
// the transforms run it.
TYPED_TEST(OddStage, TwiddleStagesTakeTheirSineSumsAsDefined) {
  using R = TypeParam;
  using T = Complex<R>;
  for (const int p : modelled_radices<R>()) {
    const OddModel<R> butterfly = model<R>(p);
    for (const Int m : {1, 2, 3, 4, 5, 6, 8, 12}) {
      const bool blocked = m % PlanLimits<R>::block == 0;
      const std::vector<T> all_one(4 * p * m, T{1, 0});
      const Guarded<T> ones(blocked ? to_blocked(all_one) : all_one);
      const Factor<R> level{.radix = p, .sub_length = m, .stride = 1, .block_count = 1, .twiddles = ones.data()};
      for (const bool forward : {true, false}) {
        for (const auto& x : data_sets<R>(p * m)) {
          Values<R> expected(p * m);
          for (Index j = 0; j < m; ++j) {
            Values<R> u(p);
            for (int q = 0; q < p; ++q) {
              const T v = x[q * m + j];
              const bool twiddled = q > 0 && (blocked || j > 0 || m % 2 == 0);
              u[q] = !twiddled ? v
                     : forward ? T{v.re * R(1) - v.im * R(0), v.im * R(1) + v.re * R(0)}
                               : T{v.re * R(1) + v.im * R(0), v.im * R(1) - v.re * R(0)};
            }
            const auto y = butterfly(u, forward);
            for (int k = 0; k < p; ++k) expected[k * m + j] = y[k];
          }
          Values<R> in = x;
          if (!forward) std::transform(in.begin(), in.end(), in.begin(), exchanged<R>);
          const Guarded<T> stage_in(blocked ? to_blocked(in) : in), out(p * m);
          if (forward) {
            last_stage(level, stage_in.data(), Interleaved<T>{out.data()}, Direction::forward);
          } else {
            last_stage(level, stage_in.data(), Exchanged<T>{out.data()}, Direction::inverse);
          }
          ASSERT_TRUE(same_bits(out, expected)) << "radix " << p << ", m " << m << ", forward " << forward;
        }
      }
    }
  }
}

// The first stage of p * p points: p leaves, each gathered from the signal with a stride of p.
TYPED_TEST(OddStage, FirstStagesTakeTheirSineSumsAsDefined) {
  using R = TypeParam;
  using T = Complex<R>;
  for (const int p : modelled_radices<R>()) {
    const OwnedDft<R> dft(Kind::interleaved, p * p);
    ASSERT_TRUE(dft.context->mixed_radix);
    const OddModel<R> butterfly = model<R>(p);
    for (const bool forward : {true, false}) {
      for (const auto& x : data_sets<R>(p * p)) {
        Values<R> expected;
        for (int r = 0; r < p; ++r) {
          Values<R> u(p);
          for (int q = 0; q < p; ++q) u[q] = x[r + q * p];
          const auto y = butterfly(u, forward);
          expected.insert(expected.end(), y.begin(), y.end());
        }
        const Guarded<T> signal(x), leaves(p * p);
        if (forward) {
          first_stage(dft.context->plan, Interleaved<const T>{signal.data()}, leaves.data(), Direction::forward);
        } else {
          first_stage(dft.context->plan, Exchanged<const T>{signal.data()}, leaves.data(), Direction::inverse);
          for (T& value : leaves) value = exchanged(value);
        }
        ASSERT_TRUE(same_bits(leaves, expected)) << "radix " << p << ", forward " << forward;
      }
    }
  }
}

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
