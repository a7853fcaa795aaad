// The direct transforms called directly: the complex ones of even lengths, which the contexts never send there, and the
// real forward one.
#include "qpo/dft/direct.h"
#include "support/fourier.h"
#include "support/testing.h"

namespace ryn::qpo {
namespace {

using namespace test;

template <class R>
std::vector<Complex<R>> roots_of(Int n) {
  std::vector<Complex<R>> roots(n);
  for (Index j = 0; j < n; ++j) roots[j] = rounded<Complex<R>>(root_of_unity(-j, n));
  return roots;
}

/// The stated order of the sums, one value at a time. With h = n / 2, the cosine sums of outputs k and n - k start at
/// x0 - xh for odd k and x0 + xh for even k, the sine sums at zero, and both run over rising j; single precision adds
/// the first and the second j of each step in chains of their own, joined before a last lone term. y0 adds the pair
/// sums to x0 + xh, and yh runs u = s(j) - u from u = x0.
template <class R>
std::vector<Complex<R>> even_model(const std::vector<Complex<R>>& x, const std::vector<Complex<R>>& roots) {
  using T = Complex<R>;
  const Index n = std::ssize(x);
  const Index h = n / 2;
  const Index pairs = h - 1;
  std::vector<T> s(h), t(h), y(n);
  for (Index j = 1; j <= pairs; ++j) std::tie(s[j], t[j]) = std::pair(x[j] + x[n - j], x[j] - x[n - j]);

  y[0] = x[0] + x[h];
  T u = x[0];
  for (Index j = 1; j <= pairs; ++j) {
    y[0] += s[j];
    u = s[j] - u;
  }
  y[h] = pairs % 2 == 0 ? u - x[h] : -(u - x[h]);

  for (Index k = 1; k <= pairs; ++k) {
    std::array<T, 2> cosines = {k % 2 == 1 ? x[0] - x[h] : x[0] + x[h]}, sines = {};
    const auto join = [&] {
      cosines[0] += cosines[1];
      sines[0] += sines[1];
    };
    for (Index j = 1; j <= pairs; ++j) {
      if (is_single<R> && j == pairs && pairs % 2 == 1) join();
      const int chain = is_single<R> && j % 2 == 0;
      cosines[chain] += roots[j * k % n].re * s[j];
      sines[chain] += roots[j * k % n].im * t[j];
    }
    if (is_single<R> && pairs % 2 == 0) join();
    y[k] = {cosines[0].re - sines[0].im, cosines[0].im + sines[0].re};
    y[n - k] = {cosines[0].re + sines[0].im, cosines[0].im - sines[0].re};
  }
  return y;
}

template <class R>
class DirectEven : public ::testing::Test {};
TYPED_TEST_SUITE(DirectEven, RealTypes);

TYPED_TEST(DirectEven, FollowsTheDefinitionInItsStatedOrder) {
  using R = TypeParam;
  using T = Complex<R>;
  for (const Int n : {2, 4, 6, 18, 90}) {
    SCOPED_TRACE(n);
    const auto roots = roots_of<R>(n);
    const auto x = Random(n).uniform<T>(n);
    const Guarded<T> source(x, sizeof(R)), apart(n), in_place(x), exchanged(n);
    dft_direct(n, roots.data(), Interleaved<const T>{source.data()}, Interleaved<T>{apart.data()});
    EXPECT_TRUE(same_bits(apart, even_model(x, roots)));
    EXPECT_TRUE(close(apart, dft(widened(x), -1), 16 * epsilon<R>));
    dft_direct(n, roots.data(), Interleaved<const T>{in_place.data()}, Interleaved<T>{in_place.data()});
    EXPECT_TRUE(same_bits(in_place, apart));

    const Guarded<R> re(n, sizeof(R)), im(n);
    for (Int j = 0; j < n; ++j) std::tie(re[j], im[j]) = std::pair(x[j].re, x[j].im);
    dft_direct(n, roots.data(), Separate<const R>{re.data(), im.data()}, Separate<R>{re.data(), im.data()});
    for (Int k = 0; k < n; ++k) EXPECT_EQ((T{re[k], im[k]}), apart[k]) << k;

    dft_direct(n, roots.data(), Exchanged<const T>{source.data()}, Exchanged<T>{exchanged.data()});
    EXPECT_TRUE(close(exchanged, dft(widened(x), 1), 16 * epsilon<R>));
  }
}

// An impulse at n / 2 gives (-1)^k in every bin through the alternating base, and (-1)^j gives n in bin n / 2 alone.
TYPED_TEST(DirectEven, AlternatesItsBaseTerm) {
  using T = Complex<TypeParam>;
  for (const Int n : {2, 4, 6, 18, 90}) {
    SCOPED_TRACE(n);
    const auto roots = roots_of<TypeParam>(n);
    std::vector<T> impulse(n), alternating(n), y(n);
    impulse[n / 2] = {1, -2};
    for (Int j = 0; j < n; ++j) alternating[j] = {j % 2 == 0 ? 1.0F : -1.0F, 0};
    std::vector<T> signs(n), bin(n);
    for (Int k = 0; k < n; ++k) signs[k] = k % 2 == 0 ? T{1, -2} : T{-1, 2};
    bin[n / 2] = {static_cast<TypeParam>(n), 0};
    dft_direct(n, roots.data(), Interleaved<const T>{impulse.data()}, Interleaved<T>{y.data()});
    EXPECT_TRUE(same_values(y, signs));
    dft_direct(n, roots.data(), Interleaved<const T>{alternating.data()}, Interleaved<T>{y.data()});
    EXPECT_TRUE(close(y, bin, 4 * epsilon<T>));
  }
}

/// The real forward transform in its stated order: s and t of each pair, X0 = x0 + s1 + s2 + ..., and for each k the
/// cosine sum from x0 and the sine sum from zero, each in two chains over the first and the second j of a step, joined
/// before a last term of odd j; the imaginary part is the sine sum negated.
template <class R>
std::vector<R> real_model(const std::vector<R>& x, const std::vector<Complex<R>>& roots) {
  const Index n = std::ssize(x);
  const Index pairs = n / 2;
  std::vector<R> s(pairs + 1), t(pairs + 1), y(n);
  y[0] = x[0];
  for (Index j = 1; j <= pairs; ++j) {
    std::tie(s[j], t[j]) = std::pair(x[j] + x[n - j], x[j] - x[n - j]);
    y[0] += s[j];
  }
  for (Index k = 1; k <= pairs; ++k) {
    std::array<R, 2> cosines = {x[0], 0}, sines = {};
    const auto join = [&] {
      cosines[0] += cosines[1];
      sines[0] += sines[1];
    };
    for (Index j = 1; j <= pairs; ++j) {
      if (j == pairs && pairs % 2 == 1) join();
      const int chain = j % 2 == 0;
      cosines[chain] += roots[j * k % n].re * s[j];
      sines[chain] += -roots[j * k % n].im * t[j];
    }
    if (pairs % 2 == 0) join();
    y[2 * k - 1] = cosines[0];
    y[2 * k] = -sines[0];
  }
  return y;
}

template <class R>
class DirectReal : public ::testing::Test {};
TYPED_TEST_SUITE(DirectReal, RealTypes);

// Zeros of any signs give -0 in every imaginary part: each sine sum starts at +0 and is negated as a whole.
TYPED_TEST(DirectReal, ForwardFollowsItsStatedOrder) {
  using R = TypeParam;
  for (const Int n : {17, 19, 23, 47, 89}) {
    SCOPED_TRACE(n);
    const auto roots = roots_of<R>(n);
    Random random(n);
    std::vector<std::vector<R>> cases = {random.uniform<R>(n), random.small<R>(n), std::vector<R>(n)};
    for (int c = 0; c < 3; ++c) {
      cases.emplace_back(n);
      for (R& value : cases.back()) value = random.integer(0, 1) != 0 ? R{-0.0} : R{0.0};
    }
    for (std::size_t c = 0; c < cases.size(); ++c) {
      const Guarded<R> source(cases[c]), apart(n), in_place(cases[c]);
      dft_direct_fwd_real(n, roots.data(), source.data(), apart.data());
      EXPECT_TRUE(same_bits(apart, real_model(cases[c], roots)));
      dft_direct_fwd_real(n, roots.data(), in_place.data(), in_place.data());
      EXPECT_TRUE(same_bits(in_place, apart));
      for (Index k = 1; c >= 2 && k <= n / 2; ++k) EXPECT_TRUE(std::signbit(apart[2 * k])) << k;
    }
  }
}

}  // namespace
}  // namespace ryn::qpo
