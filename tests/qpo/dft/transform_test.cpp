/*
 * Runs whole transforms over several hundred lengths in both precisions and compares them with the
 * definition, with each other and with sums redone term by term. In the interleaved and real tests
 * one plan per length takes a random signal forward, has its spectrum checked and must then bring
 * the signal back. Later steps reuse the buffers that earlier ones filled, so the order of calls
 * within a test matters. Two further tests pin exact values, which a change in the order of
 * additions can break even when accuracy stays good.
 */
#include <numeric>

#include "qpo/dft/owned.h"
#include "support/fourier.h"

namespace ryn::qpo {
namespace {

using namespace test;

/// Every short length, and long ones that put each radix in each place and layout, split their levels, or are padded.
std::vector<Int> lengths() {
  std::vector<Int> all(300);
  std::iota(all.begin(), all.end(), 1);
  // Among these 1009 is prime, 2187 is 3^7, 2310 is 2 * 3 * 5 * 7 * 11 and 12274 is 2 * 17 * 19^2.
  all.insert(all.end(), {323,  338,  363,  484,  578,  600,  676,  729,  1001, 1009, 1156,
                         1573, 2160, 2187, 2310, 3360, 4097, 4913, 6561, 7203, 12274});
  return all;
}

/// Checks a spectrum against the definition: every bin of a short signal, and a sample of those of a long one.
template <class R>
void expect_spectrum(const std::vector<Wide>& signal, const std::vector<Wide>& spectrum, int sign) {
  constexpr long double tolerance = 16 * epsilon<R>;
  const Index n = std::ssize(signal);
  if (n <= 150) {
    EXPECT_TRUE(close(spectrum, dft(signal, sign), tolerance));
    return;
  }
  // The step gives seven or eight bins: n = 300 steps by 42 and visits 1, 43 and so on up to 295.
  for (Index k = 1; k < n; k += n / 7) {
    EXPECT_LE(std::abs(spectrum[k] - dft_bin(signal, k, sign)), tolerance * std::sqrt(4.0L * n)) << "bin " << k;
  }
}

template <class R>
class AnyLength : public ::testing::Test {};
TYPED_TEST_SUITE(AnyLength, RealTypes);

TYPED_TEST(AnyLength, Interleaved) {
  using T = Complex<TypeParam>;
  for (const Int n : lengths()) {
    SCOPED_TRACE(n);
    // With this flag the forward result is compared unscaled and the inverse has to return x
    // itself, so one plan serves both checks.
    const OwnedDft<TypeParam> plan(Kind::interleaved, n, qpo_scale_inv);
    const auto x = Random(n).uniform<T>(n);
    const Guarded<T> source(x, sizeof(TypeParam)), apart(n), in_place(x);
    ASSERT_EQ(qpo_dft(Direction::forward, source.data(), apart.data(), plan.context, plan.work.data()), qpo_status_ok);
    expect_spectrum<TypeParam>(widened(x), widened(apart), -1);
    qpo_dft(Direction::forward, in_place.data(), in_place.data(), plan.context, plan.work.data());
    EXPECT_TRUE(same_bits(in_place, apart));
    // Has to precede the in-place call below, which overwrites the spectrum held in in_place. The
    // null work buffer must not change a bit of the result.
    qpo_dft(Direction::inverse, in_place.data(), apart.data(), plan.context, nullptr);
    qpo_dft(Direction::inverse, in_place.data(), in_place.data(), plan.context, plan.work.data());
    EXPECT_TRUE(same_bits(in_place, apart));
    EXPECT_TRUE(close(in_place, x, 32 * epsilon<T>));
    EXPECT_TRUE(same_bits(source, x));
  }
}

TYPED_TEST(AnyLength, SplitAgreesWithInterleaved) {
  using R = TypeParam;
  for (const Int n : lengths()) {
    const OwnedDft<R> split(Kind::split, n, qpo_scale_sqrt), interleaved(Kind::interleaved, n, qpo_scale_sqrt);
    // Where this holds, the split and interleaved results must agree with tolerance 0; elsewhere
    // their rounding may differ.
    const bool same_arithmetic = n > 16 && !split.context->use_fft;
    for (const Direction direction : {Direction::forward, Direction::inverse}) {
      auto x = Random(n).uniform<Complex<R>>(n);
      const Guarded<R> re(n), im(n, sizeof(R));
      for (Int j = 0; j < n; ++j) std::tie(re[j], im[j]) = std::pair(x[j].re, x[j].im);
      qpo_dft_split<R>(direction, {re.data(), im.data()}, {re.data(), im.data()}, split.context, split.work.data());
      qpo_dft(direction, x.data(), x.data(), interleaved.context, nullptr);
      std::vector<Complex<R>> joined(n);
      for (Int j = 0; j < n; ++j) joined[j] = {re[j], im[j]};
      EXPECT_TRUE(close(joined, x, same_arithmetic ? 0 : 8 * epsilon<R>)) << n;
    }
  }
}

TYPED_TEST(AnyLength, RealInEveryLayout) {
  using R = TypeParam;
  for (const Int n : lengths()) {
    SCOPED_TRACE(n);
    const OwnedDft<R> plan(Kind::real, n, qpo_scale_inv);
    const auto x = Random(n).uniform<R>(n);
    // The half spectrum holds n / 2 + 1 complex bins, so n = 5 needs 6 reals and n = 6 needs 8.
    const Guarded<R> source(x), packed(n), back(n), last(x), half(n / 2 * 2 + 2);
    ASSERT_EQ(qpo_dft_fwd_real_nyq_second(source.data(), packed.data(), plan.context, plan.work.data()), qpo_status_ok);
    const auto bins = unpacked_spectrum(widened(packed));
    expect_spectrum<R>(widened(x), bins, -1);

    std::vector<R> parts;
    for (Int k = 0; k <= n / 2; ++k)
      parts.insert(parts.end(), {static_cast<R>(bins[k].real()), static_cast<R>(bins[k].imag())});
    qpo_dft_fwd_real_cplx_half(source.data(), half.data(), plan.context, plan.work.data());
    EXPECT_TRUE(same_values(half, parts));
    // Turns the list of bins into the layout with the Nyquist term last. For n = 6 the 8 values
    // lose Im of bin 0 here and Im of bin 3 in the resize; for n = 5 the 6 values lose only Im of
    // bin 0.
    parts.erase(parts.begin() + 1);
    parts.resize(n);
    qpo_dft_fwd_real_nyq_last(last.data(), last.data(), plan.context, plan.work.data());
    EXPECT_TRUE(same_values(last, parts));

    const auto spectrum = packed.values();
    qpo_dft_inv_real_nyq_second(packed.data(), back.data(), plan.context, plan.work.data());
    EXPECT_TRUE(close(back, x, 32 * epsilon<R>));
    EXPECT_TRUE(same_bits(packed, spectrum));
    // The imaginary parts of bin 0 and, for even n, of bin n / 2 are poisoned to show that the
    // inverse ignores them. This must wait until half has been compared with parts.
    half[1] = poison<R>();
    if (n % 2 == 0) half[n + 1] = poison<R>();
    qpo_dft_inv_real_cplx_half(half.data(), half.data(), plan.context, plan.work.data());
    EXPECT_TRUE(same_values(std::vector(half.begin(), half.begin() + n), back));
  }
}

template <class R>
std::vector<Complex<R>> forward(std::vector<Complex<R>> x) {
  const OwnedDft<R> plan(Kind::interleaved, std::ssize(x));
  qpo_dft(Direction::forward, x.data(), x.data(), plan.context, nullptr);
  return x;
}

// A signal that is zero outside one leaf goes through the twiddle stage unchanged, which shows the leaf's bits.
TYPED_TEST(AnyLength, PrimeButterfliesGiveTheBitsOfTheCodelets) {
  for (const Int q : {5, 7, 11, 13}) {
    const auto leaf = Random(q).uniform<Complex<TypeParam>>(q);
    std::vector<Complex<TypeParam>> x(5 * q);
    // With zeros between the multiples of 5, bin k of length 5q sums leaf[j] * exp(-2 pi i j k /
    // q). The first q bins are therefore the leaf's own spectrum.
    for (Int j = 0; j < q; ++j) x[5 * j] = leaf[j];
    x = forward(x);
    x.resize(q);
    EXPECT_TRUE(same_values(x, forward(leaf))) << q;
  }
}

TYPED_TEST(AnyLength, TheDirectSumsKeepTheirOrder) {
  using T = Complex<TypeParam>;
  constexpr Int n = 19;
  const OwnedDft<TypeParam> plan(Kind::interleaved, n);
  const auto x = Random().uniform<T>(n);
  const auto y = forward(x);
  for (Int k = 1; k <= n / 2; ++k) {
    std::array<T, 2> cosines = {x[0]}, sines = {};
    for (Int j = 1; j <= n / 2; ++j) {
      // The second chain is folded in before the last term, not after it. For n = 19 that term is
      // j = 9, which is odd and so goes to chain 0.
      if (j == n / 2) {
        cosines[0] += cosines[1];
        sines[0] += sines[1];
      }
      // Single precision keeps two running sums, odd j in chain 0 and even j in chain 1. Double
      // precision uses chain 0 alone, and chain 1 stays zero.
      const int chain = is_single<T> && j % 2 == 0;
      cosines[chain] += plan.context->direct_table[j * k % n].re * (x[j] + x[n - j]);
      sines[chain] += plan.context->direct_table[j * k % n].im * (x[j] - x[n - j]);
    }
    // This is cosines + i * sines, since i * (a + bi) = -b + ai. The comparison is exact, so a
    // different order of additions would show.
    EXPECT_EQ(y[k], (T{cosines[0].re - sines[0].im, cosines[0].im + sines[0].re}));
  }
}

}  // namespace
}  // namespace ryn::qpo
