// The real transforms by odd factors against scalar models of their stated forms: over radix-3 levels, the inverse
// with the leaves of 3, 5, 7 and the generic factor and the forward with generic leaves, in their order of operations;
// and the forward over radix-3, 5 and 7 levels on data whose results no order of operations changes (zeros of either
// sign, and one impulse), which shows the signs of the zeros that each stated form gives.
#include "qpo/dft/owned.h"

namespace ryn::qpo {
namespace {

using namespace test;

// cos(2 pi e / q) and -sin(2 pi e / q), e = 1 .. (q - 1) / 2, as the fixed stages use them.
constexpr double cosines3[] = {-0.5};
constexpr double negative_sines3[] = {-0.8660254037844386};
constexpr double cosines5[] = {0.30901699437494745, -0.8090169943749473};
constexpr double negative_sines5[] = {-0.9510565162951535, -0.5877852522924732};
constexpr double cosines7[] = {0.6234898018587336, -0.22252093395631434, -0.900968867902419};
constexpr double negative_sines7[] = {-0.7818314824680298, -0.9749279121818236, -0.43388373911755823};

/// cos(2 pi e / q) and -sin(2 pi e / q) of a fixed factor, the index reduced mod q.
template <class R>
Complex<R> fixed_root(Int q, Index e) {
  const double* cosines = q == 3 ? cosines3 : q == 5 ? cosines5 : cosines7;
  const double* sines = q == 3 ? negative_sines3 : q == 5 ? negative_sines5 : negative_sines7;
  e %= q;
  const Index folded = e <= q / 2 ? e : q - e;
  const R sine = static_cast<R>(sines[folded - 1]);
  return {static_cast<R>(cosines[folded - 1]), e <= q / 2 ? sine : -sine};
}

template <class R>
Complex<R> at(const std::vector<R>& x, Index place) {
  return {x[place - 1], x[place]};
}

/// (x + iy) conj(c + is) = (xc + ys) + i(yc - xs).
template <class R>
Complex<R> times_conjugate(Complex<R> a, Complex<R> w) {
  return {a.re * w.re + a.im * w.im, a.im * w.re - a.re * w.im};
}

/// re = ar br - ai bi, im = ai br + ar bi.
template <class R>
Complex<R> product(Complex<R> a, Complex<R> b) {
  return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}

/// The cosine and the sine sum of output r of a generic leaf from its pair values a and b (index 1 .. K): each in two
/// chains from zero over the odd and the even f, joined before a last term of odd f.
template <class R>
std::array<R, 2> chained_sums(const std::vector<R>& a, const std::vector<R>& b, Index r, const Complex<R>* table) {
  const Index pairs = std::ssize(a) - 1;
  const Index q = 2 * pairs + 1;
  std::array<R, 2> cosines{}, sines{};
  for (Index f = 1; f <= pairs; ++f) {
    if (f == pairs && pairs % 2 == 1) {
      cosines[0] += cosines[1];
      sines[0] += sines[1];
    }
    const int chain = pairs % 2 == 1 && f == pairs ? 0 : (f - 1) % 2;
    cosines[chain] += a[f] * table[f * r % q].re;
    sines[chain] += b[f] * table[f * r % q].im;
  }
  if (pairs % 2 == 0) {
    cosines[0] += cosines[1];
    sines[0] += sines[1];
  }
  return {cosines[0], sines[0]};
}

/// The inverse leaf of a spectrum y of q values in halfcomplex order. The fixed leaves take y[0] = Y0 + (the sum of
/// u), A = Y0 + (the cosine sum), B the sum of the products with -sin, each over rising f. The generic leaf sums the u
/// before it adds Y0, and forms A as Y0 + S, S and B each in two chains from zero over the odd and the even f, joined
/// before a last term of odd f.
template <class R>
std::vector<R> inverse_leaf(const std::vector<R>& y, const Complex<R>* table) {
  const Index q = std::ssize(y);
  const Index pairs = q / 2;
  std::vector<R> u(pairs + 1), v(pairs + 1), x(q);
  R total = 0;
  for (Index f = 1; f <= pairs; ++f) {
    u[f] = 2 * y[2 * f - 1];
    v[f] = 2 * y[2 * f];
    total = f == 1 ? u[f] : total + u[f];
  }
  x[0] = y[0] + total;
  for (Index r = 1; r <= pairs; ++r) {
    R a = 0;
    R b = 0;
    if (q <= 7) {
      for (Index f = 1; f <= pairs; ++f) {
        const Complex<R> root = fixed_root<R>(q, f * r);
        a = f == 1 ? u[f] * root.re : a + u[f] * root.re;
        b = f == 1 ? v[f] * root.im : b + v[f] * root.im;
      }
    } else {
      const auto sums = chained_sums(u, v, r, table);
      std::tie(a, b) = std::pair(sums[0], sums[1]);
    }
    x[r] = (y[0] + a) + b;
    x[q - r] = (y[0] + a) - b;
  }
  return x;
}

/// The inverse radix-3 stage of a spectrum z of 3m values: the three sub-spectra, back to back.
template <class R>
std::vector<R> inverse_radix3(const std::vector<R>& z, Index m, const Complex<R>* twiddles) {
  constexpr R c3 = -0.5;
  constexpr R s3 = static_cast<R>(-0.8660254037844386);
  std::vector<R> y(3 * m);
  const R u = 2 * z[2 * m - 1];
  const R v = 2 * z[2 * m];
  y[0] = z[0] + u;
  const R c0 = z[0] + c3 * u;
  y[m] = c0 + s3 * v;
  y[2 * m] = c0 - s3 * v;
  for (Index f = 1; f <= m / 2; ++f) {
    const Complex<R> p = at(z, 2 * f), q = at(z, 2 * m + 2 * f), r = at(z, 2 * m - 2 * f);
    const Complex<R> y0 = {p.re + q.re + r.re, p.im + q.im - r.im};
    const R cr = p.re + c3 * (q.re + r.re);
    const R ci = p.im + c3 * (q.im - r.im);
    const R er = s3 * (q.im + r.im);
    const R ei = s3 * (q.re - r.re);
    const Complex<R> y1 = times_conjugate<R>({cr + er, ci - ei}, twiddles[2 * f]);
    const Complex<R> y2 = times_conjugate<R>({cr - er, ci + ei}, twiddles[2 * f + 1]);
    for (const auto& [t, value] : {std::pair{0, y0}, std::pair{1, y1}, std::pair{2, y2}}) {
      std::tie(y[t * m + 2 * f - 1], y[t * m + 2 * f]) = std::pair(value.re, value.im);
    }
  }
  return y;
}

/// The inverse from level k of a plan whose levels all have radix 3: sub-spectrum t gives samples t, t + 3, ...
template <class R>
std::vector<R> inverse_model(const MixedRadixPlan<R>& plan, Int k, const std::vector<R>& spectrum) {
  if (k > plan.last_level) return inverse_leaf(spectrum, plan.leaf().generic_table);
  const Index m = plan.factors[k].sub_length;
  const auto rows = inverse_radix3(spectrum, m, plan.factors[k].twiddles);
  std::vector<R> signal(3 * m);
  for (Index t = 0; t < 3; ++t) {
    const auto part = inverse_model(plan, k + 1, std::vector<R>(rows.begin() + t * m, rows.begin() + (t + 1) * m));
    for (Index i = 0; i < m; ++i) signal[t + 3 * i] = part[i];
  }
  return signal;
}

template <class R>
class OddFactors : public ::testing::Test {};
TYPED_TEST_SUITE(OddFactors, RealTypes);

// Radix-3 levels in one pass and split, over the fixed leaves and generic ones of an even and an odd pair count.
TYPED_TEST(OddFactors, InverseFollowsItsStatedOrder) {
  using R = TypeParam;
  for (const Int n : {21, 27, 45, 51, 57, 63, 81, 141, 153, 243, 729, 1377}) {
    SCOPED_TRACE(n);
    const OwnedDft<R> dft(Kind::real, n);
    ASSERT_TRUE(dft.context->mixed_radix);
    const MixedRadixPlan<R>& plan = dft.context->plan;
    for (Int k = 0; k <= plan.last_level; ++k) ASSERT_EQ(plan.factors[k].radix, 3);
    const auto spectrum = Random(n).uniform<R>(n);
    const auto expected = inverse_model(plan, 0, spectrum);
    const Guarded<R> source(spectrum), apart(n), in_place(spectrum);
    qpo_dft_inv_real_nyq_second(source.data(), apart.data(), dft.context, dft.work.data());
    EXPECT_TRUE(same_bits(apart, expected));
    qpo_dft_inv_real_nyq_second(in_place.data(), in_place.data(), dft.context, dft.work.data());
    EXPECT_TRUE(same_bits(in_place, expected));
  }
}

// The cases that show each order: sample 0 of 21 points is 2, and samples 0 and 1 of 51 points 1 + 2^-52.
TEST(OddFactors, InverseSumsBeforeItAddsTheFirstTerm) {
  const OwnedDft<double> radix3(Kind::real, 21), generic(Kind::real, 51);
  std::vector<double> x(21), y(21);
  std::tie(x[1], x[11], x[15]) = std::tuple(1.0, 1e-16, 1e-16);
  qpo_dft_inv_real_nyq_second(x.data(), y.data(), radix3.context, radix3.work.data());
  EXPECT_EQ(y[0], 2.0);
  x.assign(51, 0);
  y.resize(51);
  x[0] = 1;
  for (Index k = 1; k <= 8; ++k) x[2 * k - 1] = 1e-17;
  qpo_dft_inv_real_nyq_second(x.data(), y.data(), generic.context, generic.work.data());
  EXPECT_EQ(y[0], 1.0000000000000002);
  EXPECT_EQ(y[1], 1.0000000000000002);
}

// Two NaNs that meet as Q and R in a radix-3 level that takes its columns one at a time: in the real parts of the
// frequencies m + 1 and m - 1 of its block, they reach the samples through their sum, which passes on that of R. Of 27
// points, level 1 (m = 3) gets them from row 0 of level 0.
TYPED_TEST(OddFactors, InverseKeepsWhichNaNItsRadix3SumsPassOn) {
  using R = TypeParam;
  using Bits = std::conditional_t<is_single<R>, std::uint32_t, std::uint64_t>;
  const Bits of_q = is_single<R> ? 0x7fc00123U : 0x7ff8000000000123ULL;
  const Bits of_r = is_single<R> ? 0xffc00456U : 0xfff8000000000456ULL;
  const OwnedDft<R> dft(Kind::real, 27);
  std::vector<R> x(27), y(27);
  std::tie(x[7], x[3]) = std::pair(std::bit_cast<R>(of_q), std::bit_cast<R>(of_r));
  qpo_dft_inv_real_nyq_second(x.data(), y.data(), dft.context, dft.work.data());
  for (const Index sample : {3, 6}) EXPECT_EQ(std::bit_cast<Bits>(y[sample]), of_r) << sample;
}

/// The forward leaf of q signal values: q = 3 with the constants -0.5 and -sqrt(3) / 2; 5 and 7 with y[2r] as the
/// negated sum of the products with the sines; a generic q with each sum formed before x0 is added to it.
template <class R>
std::vector<R> forward_leaf(const std::vector<R>& x, const Complex<R>* table) {
  const Index q = std::ssize(x);
  std::vector<R> y(q);
  if (q > 7) {
    std::vector<R> a(q / 2 + 1), d(q / 2 + 1);
    R total = 0;
    for (Index j = 1; j <= q / 2; ++j) {
      std::tie(a[j], d[j]) = std::pair(x[j] + x[q - j], x[j] - x[q - j]);
      total = j == 1 ? a[j] : total + a[j];
    }
    y[0] = x[0] + total;
    for (Index r = 1; r <= q / 2; ++r) {
      const auto [cosines, sines] = chained_sums(a, d, r, table);
      std::tie(y[2 * r - 1], y[2 * r]) = std::pair(x[0] + cosines, sines);
    }
    return y;
  }
  if (q == 3) {
    y[0] = (x[1] + x[2]) + x[0];
    y[1] = x[0] - R{0.5} * (x[1] + x[2]);
    y[2] = static_cast<R>(-0.8660254037844386) * (x[1] - x[2]);
    return y;
  }
  R total = 0;
  for (Index j = 1; j <= q / 2; ++j) total = j == 1 ? x[j] + x[q - j] : total + (x[j] + x[q - j]);
  y[0] = x[0] + total;
  for (Index r = 1; r <= q / 2; ++r) {
    R cosines = 0;
    R sines = 0;
    for (Index j = 1; j <= q / 2; ++j) {
      const Complex<R> root = fixed_root<R>(q, j * r);
      cosines = j == 1 ? (x[j] + x[q - j]) * root.re : cosines + (x[j] + x[q - j]) * root.re;
      sines = j == 1 ? (x[j] - x[q - j]) * -root.im : sines + (x[j] - x[q - j]) * -root.im;
    }
    y[2 * r - 1] = x[0] + cosines;
    y[2 * r] = -sines;
  }
  return y;
}

/// Combines the p sub-spectra of length m into one spectrum of p m values. Radix 3 takes its stated lines; 5 and 7 the
/// pair form U = Z0 + sum of cos * s, V = sum of -sin * d, with A_k = (Re U - Im V, Im U + Re V) and the conjugate of
/// A_(p-k) as (Re U + Im V, Re V - Im U).
template <class R>
std::vector<R> forward_stage(const std::vector<R>& rows, Int p, Index m, const Complex<R>* twiddles) {
  std::vector<R> z(p * m);
  const auto row = [&](Index t, Index f) { return at(rows, t * m + 2 * f); };
  const auto put = [&](Index frequency, Complex<R> value) {
    std::tie(z[2 * frequency - 1], z[2 * frequency]) = std::pair(value.re, value.im);
  };
  if (p == 3) {
    const R y0 = rows[0], y1 = rows[m], y2 = rows[2 * m];
    constexpr R half_root3 = static_cast<R>(0.8660254037844386);
    z[0] = y0 + (y1 + y2);
    z[2 * m - 1] = y0 - R{0.5} * (y1 + y2);
    z[2 * m] = -half_root3 * (y1 - y2);
    for (Index f = 1; f <= m / 2; ++f) {
      const Complex<R> a = product(twiddles[2 * f], row(1, f)), b = product(twiddles[2 * f + 1], row(2, f));
      const Complex<R> s = a + b, d = a - b, y = row(0, f);
      const R u = y.re - R{0.5} * s.re;
      const R v = y.im - R{0.5} * s.im;
      put(f, {y.re + s.re, y.im + s.im});
      put(m + f, {u + half_root3 * d.im, v - half_root3 * d.re});
      put(m - f, {u - half_root3 * d.im, -v - half_root3 * d.re});
    }
    return z;
  }
  for (Index f = 0; f <= m / 2; ++f) {
    std::vector<Complex<R>> x(p);
    for (Index t = 0; t < p; ++t) {
      x[t] = f == 0   ? Complex<R>{rows[t * m], 0}
             : t == 0 ? row(0, f)
                      : product(twiddles[f * (p - 1) + t - 1], row(t, f));
    }
    Complex<R> first = x[0];
    for (Index j = 1; j <= p / 2; ++j) first = first + (x[j] + x[p - j]);
    for (Index k = 1; k <= p / 2; ++k) {
      Complex<R> u = x[0], w{};
      for (Index j = 1; j <= p / 2; ++j) {
        const Complex<R> root = fixed_root<R>(p, j * k);
        u = u + root.re * (x[j] + x[p - j]);
        w = j == 1 ? root.im * (x[j] - x[p - j]) : w + root.im * (x[j] - x[p - j]);
      }
      if (f == 0) {
        std::tie(z[2 * k * m - 1], z[2 * k * m]) = std::pair(u.re, w.re);
      } else {
        put(k * m + f, {u.re - w.im, u.im + w.re});
        put(k * m - f, {u.re + w.im, w.re - u.im});
      }
    }
    if (f == 0) z[0] = first.re;
    if (f > 0) put(f, first);
  }
  return z;
}

/// The forward from level k, over the sub-sequences x[t], x[t + p], ... of the signal.
template <class R>
std::vector<R> forward_model(const MixedRadixPlan<R>& plan, Int k, const std::vector<R>& signal) {
  if (k > plan.last_level) return forward_leaf(signal, plan.leaf().generic_table);
  const Factor<R>& level = plan.factors[k];
  const Index m = level.sub_length;
  std::vector<R> rows;
  for (Index t = 0; t < level.radix; ++t) {
    std::vector<R> part(m);
    for (Index i = 0; i < m; ++i) part[i] = signal[t + level.radix * i];
    const auto spectrum = forward_model(plan, k + 1, part);
    rows.insert(rows.end(), spectrum.begin(), spectrum.end());
  }
  return forward_stage(rows, level.radix, m, level.twiddles);
}

/// Zeros of random signs, and with one impulse of either sign at a random place.
template <class R>
std::vector<std::vector<R>> signed_zeros(Int n) {
  Random random(n);
  std::vector<std::vector<R>> cases;
  for (int c = 0; c < 6; ++c) {
    std::vector<R> x(n);
    for (R& value : x) value = random.integer(0, 1) != 0 ? R{-0.0} : R{0.0};
    if (c >= 3) x[c == 3 ? 0 : random.integer(0, n - 1)] = random.integer(0, 1) != 0 ? R{1} : R{-1};
    cases.push_back(x);
  }
  return cases;
}

TYPED_TEST(OddFactors, ForwardGivesTheZerosOfItsStatedForms) {
  using R = TypeParam;
  for (const Int n : {21, 25, 27, 35, 45, 49, 63, 75, 105, 175, 245, 343, 1225, 3375}) {
    SCOPED_TRACE(n);
    const OwnedDft<R> dft(Kind::real, n);
    ASSERT_TRUE(dft.context->mixed_radix);
    auto cases = signed_zeros<R>(n);
    cases.push_back(std::vector<R>(n));
    if (n == 21) {
      cases.push_back(std::vector<R>(n));
      cases.back()[0] = cases.back()[4] = R{-0.0};
    }
    for (const auto& x : cases) {
      std::vector<R> y(n);
      qpo_dft_fwd_real_nyq_second(x.data(), y.data(), dft.context, dft.work.data());
      EXPECT_TRUE(same_bits(y, forward_model(dft.context->plan, 0, x)));
    }
  }
}

// Radix-3 levels over generic leaves of an even and an odd pair count, in one pass and split, on random data.
TYPED_TEST(OddFactors, ForwardFollowsItsStatedOrder) {
  using R = TypeParam;
  for (const Int n : {51, 57, 69, 141, 153, 171, 459, 1377}) {
    SCOPED_TRACE(n);
    const OwnedDft<R> dft(Kind::real, n);
    ASSERT_TRUE(dft.context->mixed_radix);
    const MixedRadixPlan<R>& plan = dft.context->plan;
    for (Int k = 0; k <= plan.last_level; ++k) ASSERT_EQ(plan.factors[k].radix, 3);
    ASSERT_GT(plan.leaf().radix, 13);
    const auto signal = Random(n).uniform<R>(n);
    const auto expected = forward_model(plan, 0, signal);
    const Guarded<R> source(signal), apart(n), in_place(signal);
    qpo_dft_fwd_real_nyq_second(source.data(), apart.data(), dft.context, dft.work.data());
    EXPECT_TRUE(same_bits(apart, expected));
    qpo_dft_fwd_real_nyq_second(in_place.data(), in_place.data(), dft.context, dft.work.data());
    EXPECT_TRUE(same_bits(in_place, expected));
  }
}

// A generic level whose sums of zeros all come out +0 stores +0 in the imaginary parts of its mirrored frequencies.
TYPED_TEST(OddFactors, GenericLevelStoresTheMirroredPartsAsStated) {
  using R = TypeParam;
  constexpr Int n = 17 * 19;
  const OwnedDft<R> dft(Kind::real, n);
  ASSERT_EQ(dft.context->plan.factors[0].radix, 17);
  for (const auto& x : signed_zeros<R>(n)) {
    if (std::ranges::count(x, R{0}) != n) continue;  // An impulse makes the sums nonzero.
    std::vector<R> y(n);
    qpo_dft_fwd_real_nyq_second(x.data(), y.data(), dft.context, dft.work.data());
    for (Index k = 1; k <= 8; ++k) {
      for (Index f = 1; f <= 9; ++f) {
        EXPECT_FALSE(std::signbit(y[2 * (k * 19 - f)])) << k << ' ' << f;
        EXPECT_FALSE(std::signbit(y[2 * (k * 19 + f)])) << k << ' ' << f;
      }
    }
  }
}

}  // namespace
}  // namespace ryn::qpo
