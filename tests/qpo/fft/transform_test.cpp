// The transforms of every regime of orders, against the definition and against a scalar model of their arithmetic.
#include "plan.h"
#include "support/fourier.h"

namespace ryn::qpo {
namespace {

using namespace test;
using enum Direction;

/// Checks all bins of a short transform, or a few of a long one: got(k) against `factor` times the definition.
template <class R, class Signal, class Got>
void expect_bins(const Signal& x, Index bins, int sign, long double factor, Got got) {
  const Index n = std::ssize(x);
  // The bound grows with the square root of n and scales with `factor`, so a transform scaled by
  // 1/n is held to a bound that is n times smaller.
  const long double tolerance = 8 * epsilon<R> * std::sqrt(static_cast<long double>(n)) * factor;
  Random random(n);
  for (Index i = 0; i < (n <= 128 ? bins : 3); ++i) {
    // Up to n = 128, i runs through the bins in order. Beyond that three bins are drawn, since
    // each value of the definition is a sum over the whole signal. The generator is seeded with n,
    // so a failing bin can be reproduced.
    const Index k = n <= 128 ? i : random.integer(0, bins - 1);
    EXPECT_LE(std::abs(got(k) - factor * dft_bin(x, k, sign)), tolerance) << "bin " << k;
  }
}

template <class T>
bool nearly_equal(const T* a, const T* b, Index n) {
  // The bound is absolute and not relative to the size of the elements.
  return std::equal(a, a + n, b, [](T p, T q) { return abs1(p - q) <= 16 * epsilon<T>; });
}

template <class R>
void check_complex(Int order) {
  SCOPED_TRACE(describe("order", order));
  const Index n = Index{1} << order;
  // Consecutive orders rotate through the three scalings: order 3 takes qpo_scale_fwd and a
  // forward factor of 1/8, order 4 qpo_scale_inv and 1, order 5 qpo_scale_sqrt and 1/sqrt(32).
  // Under each of them forward followed by inverse must give x back.
  const Int flag = order % 3 == 0 ? qpo_scale_fwd : order % 3 == 1 ? qpo_scale_inv : qpo_scale_sqrt;
  const long double factor = flag == qpo_scale_fwd ? 1.0L / n : flag == qpo_scale_inv ? 1 : 1 / std::sqrt(1.0L * n);
  const auto x = Random(order).uniform<Complex<R>>(n);
  const Guarded<Complex<R>> y(n);
  // Shifted by one real, the elements lie off their natural complex alignment. This copy of x is
  // transformed in place.
  const Guarded<Complex<R>> z(x, sizeof(R));
  {
    const Plan<R> plan(Kind::interleaved, order, flag);
    // Starting from -1 makes a call that leaves the size unset fail the comparison.
    Int work_bytes = -1;
    qpo_fft_get_bufsize(Kind::interleaved, plan.context, &work_bytes);
    EXPECT_EQ(work_bytes, plan.bytes[2]);
    ASSERT_EQ(qpo_fft(forward, x.data(), y.data(), plan.context, plan.work.data()), qpo_status_ok);
    expect_bins<R>(x, n, -1, factor, [&](Index k) { return wide(y[k]); });
    // Without a work buffer the routine has to manage by itself, and the result must still agree
    // with y to the last bit.
    qpo_fft(forward, z.data(), z.data(), plan.context, nullptr);
    EXPECT_TRUE(same_bits(z, y));
    qpo_fft(inverse, z.data(), z.data(), plan.context, plan.work.data());
    EXPECT_TRUE(nearly_equal(z.data(), x.data(), n));
  }

  // Split data, the real parts in place and the imaginary parts not. Only the codelets scale at other points.
  const Plan<R> plan(Kind::split, order, flag);
  // The storage of z is used again as 2n reals: the first n hold the real parts, the next n the
  // imaginary parts. Its old contents are lost.
  const Split<R> parts = {as_reals(z.data()), as_reals(z.data()) + n};
  const Guarded<R> im(n);
  for (Index j = 0; j < n; ++j) std::tie(parts.re[j], im[j]) = std::pair{x[j].re, x[j].im};
  const auto differences = [&](const auto& expected, long double tolerance) {
    Index count = 0;
    // The negated comparison also counts a NaN as a difference, which a plain `>` would let pass.
    for (Index j = 0; j < n; ++j) count += !(abs1(Complex<R>{parts.re[j], parts.im[j]} - expected[j]) <= tolerance);
    return count;
  };
  ASSERT_EQ(qpo_fft_split(forward, {parts.re, im.data()}, parts, plan.context, plan.work.data()), qpo_status_ok);
  // Above order 6 the split transform must reproduce the values of the interleaved one exactly. Up
  // to order 6 the different points of scaling round differently, hence the tolerance.
  EXPECT_EQ(differences(y, order > 6 ? 0 : 16 * epsilon<R>), 0);
  qpo_fft_split(inverse, parts, parts, plan.context, plan.work.data());
  EXPECT_EQ(differences(x, 16 * epsilon<R>), 0);
}

template <class R>
void check_real(Int order) {
  SCOPED_TRACE(describe("real order", order));
  const Index n = Index{1} << order;
  const Int flag = order % 2 == 0 ? qpo_scale_fwd : qpo_scale_inv;
  const Plan<R> plan(Kind::real, order, flag);
  const auto x = Random(order).uniform<R>(n);
  const Guarded<R> packed(n, sizeof(R));
  ASSERT_EQ(qpo_fft_fwd_real_nyq_second(x.data(), packed.data(), plan.context, plan.work.data()), qpo_status_ok);
  expect_bins<R>(x, n / 2 + 1, -1, flag == qpo_scale_fwd ? 1.0L / n : 1, [&](Index k) {
    // Bin 0 and bin n/2 have no imaginary part, so they share the first two places. For n = 8,
    // packed[0] is bin 0, packed[1] is bin 4, and bins 1 to 3 follow as pairs from packed[2].
    return k == 0 ? Wide(packed[0]) : 2 * k == n ? Wide(packed[1]) : Wide(packed[2 * k], packed[2 * k + 1]);
  });

  // The other layout, with poison for the two imaginary parts that are zero.
  const Guarded<R> half(n + 2);
  std::ranges::copy(packed, half.data());
  // Bin n/2 moves from place 1 to place n, and the poison from there lands in place 1, so a
  // routine that read either imaginary part would spoil the result. A single point has no such
  // bin.
  if (n > 1) std::swap(half[1], half[n]);
  const Guarded<R> back(n);
  EXPECT_EQ(qpo_fft_inv_real_cplx_half(half.data(), back.data(), plan.context, plan.work.data()), qpo_status_ok);
  EXPECT_TRUE(nearly_equal(back.data(), x.data(), n));
  qpo_fft_inv_real_cplx_half(half.data(), half.data(), plan.context, nullptr);
  // The inverse in place and without a work buffer must give the same n values; the last two
  // places of `half` are not compared.
  EXPECT_TRUE(std::equal(back.begin(), back.end(), half.begin()));
  qpo_fft_inv_real_nyq_second(packed.data(), packed.data(), plan.context, plan.work.data());
  EXPECT_TRUE(same_bits(packed, back));
}

/// The forward arithmetic of the in-cache engine, on n elements that lie `stride` apart.
template <class R>
std::vector<Complex<R>> model(const Complex<R>* x, Index n, Index stride) {
  using C = Complex<R>;
  // Multiplying by i is a swap and a sign change, so it adds no rounding.
  const auto i_times = [](C z) { return C{-z.im, z.re}; };
  // Each level divides n by four. Orders 7 and 9 end at eight elements (128, 32, 8), order 8 at a
  // single one (256, 64, 16, 4, 1).
  if (n == 1) return {*x};
  if (n == 8) {
    const auto at = [&](int p) { return x[p * stride]; };
    // The differences d and h are taken in reverse, so that i * d equals -i * (x2 - x6), the
    // forward rotation. The order of these operations decides the rounding and must stay as it is.
    const C a = at(0) + at(4), b = at(0) - at(4), c = at(2) + at(6), d = at(6) - at(2);
    const C e = at(1) + at(5), f = at(1) - at(5), g = at(3) + at(7), h = at(7) - at(3);
    const C u = R(0.7071067811865476) * (f + h), v = R(0.7071067811865476) * (h - f);
    return {(a + c) + (e + g), (b + u) + i_times(d + v), (a - c) - i_times(e - g), (b - u) + i_times(v - d),
            (a + c) - (e + g), (b - u) - i_times(v - d), (a - c) + i_times(e - g), (b + u) - i_times(d + v)};
  }
  std::vector<C> t;
  for (int q = 0; q < 4; ++q) {
    // Quarter q is the transform of the elements q, q + 4, q + 8 and so on, and its element j is
    // then turned by the root of index -q * j.
    const auto quarter = model(x + q * stride, n / 4, 4 * stride);
    for (Index j = 0; j < n / 4; ++j) t.push_back(quarter[j] * rounded<C>(root_of_unity(-q * j, n)));
  }
  for (Index j = 0, s = n / 4; j < s; ++j) {
    // b is taken from quarter 2 and c from quarter 1, so that the even quarters are combined
    // first, then the odd ones.
    const C a = t[j], c = t[j + s], b = t[j + 2 * s], d = t[j + 3 * s];
    t[j] = (a + b) + (c + d);
    t[j + s] = (a - b) - i_times(c - d);
    t[j + 2 * s] = (a + b) - (c + d);
    t[j + 3 * s] = (a - b) + i_times(c - d);
  }
  return t;
}

template <class R>
class FftTest : public ::testing::Test {};
TYPED_TEST_SUITE(FftTest, RealTypes);

TYPED_TEST(FftTest, InCacheOrders) {
  for (Int order = 0; order <= 15; ++order) {
    check_complex<TypeParam>(order);
    check_real<TypeParam>(order);
  }
}

TYPED_TEST(FftTest, InCacheArithmeticIsFixed) {
  using R = TypeParam;
  // No scaling is asked for, since the model applies none.
  for (const Int order : {7, 8, 9}) {
    const Plan<R> plan(Kind::interleaved, order);
    auto x = Random().uniform<Complex<R>>(1 << order);
    const auto expected = model(x.data(), x.size(), 1);
    qpo_fft(forward, x.data(), x.data(), plan.context, plan.work.data());
    EXPECT_TRUE(same_values(x, expected)) << order;
  }
}

TYPED_TEST(FftTest, LowestLargeOrder) {
  check_complex<TypeParam>(highest_in_cache_order<TypeParam> + 1);
  check_real<TypeParam>(18);
}

TYPED_TEST(FftTest, HugeOrdersAroundTheCacheLimit) {
  constexpr Int limit = highest_in_cache_order<TypeParam>;
  for (const Int order : {limit, limit + 2}) check_complex<TypeParam>(order);
  for (const Int order : {17, limit + 2}) check_real<TypeParam>(order);
}

// These need from a few hundred MiB to 5 GiB; run them with --gtest_also_run_disabled_tests.
TYPED_TEST(FftTest, DISABLED_FourColumnPasses) {
  for (const Int above : {4, 5}) check_complex<TypeParam>(highest_in_cache_order<TypeParam> + above);
}

TYPED_TEST(FftTest, DISABLED_TwoLevels) { check_complex<TypeParam>(highest_in_cache_order<TypeParam> + 9); }

TYPED_TEST(FftTest, DISABLED_RealTwoLevels) { check_real<TypeParam>(highest_in_cache_order<TypeParam> + 10); }

TEST(FftWork, AlignedSingleDestinationServesAsWork) {
  const Plan<float> plan(Kind::interleaved, 8);
  const auto x = Random().uniform<ComplexF>(256);
  // At offset 32 the destination itself can hold the intermediate values, so the work buffer must
  // still be all poison. At offset 8 it must have been written.
  for (const int offset : {32, 8}) {
    qpo_fft(forward, x.data(), Guarded<ComplexF>(256, offset).data(), plan.context, plan.work.data());
    EXPECT_EQ(std::ranges::count(plan.work, poison<char>()) == plan.work.size(), offset == 32);
  }
  // Neither call may have asked the core for memory.
  EXPECT_TRUE(standin::take_requests().empty());
}

}  // namespace
}  // namespace ryn::qpo
