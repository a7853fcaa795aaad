// From half of a spectrum to N reals: the forward networks run backwards. A term that stands for itself and its
// conjugate is doubled by an addition, or through the constant sqrt(2). The factor multiplies the first layer.
#pragma once

#include "qpo/codelets/butterflies.h"
#include "qpo/codelets/prime.h"

namespace ryn::qpo {

/// Selects the network of a length; the lengths 2 m and 2 m + 1 have as many bins.
template <int N>
struct Length {};

template <int N, class R, class Scale>
requires(is_odd_prime_length(N) && N != 3)
    RYN_INLINE std::array<R, N> real_inverse(Length<N>, const HalfSpectrum<N, R>& bins, Scale scale) {
  return real_prime_inverse(bins, scale);
}

template <class R, class Scale>
RYN_INLINE std::array<R, 3> real_inverse(Length<3>, const HalfSpectrum<3, R>& bins, Scale scale) {
  const R lone = scale(bins[0].re);
  const R re = scale(bins[1].re);
  const R sines = times(scale(doubled(bins[1].im)), -prime_angle<3>(1).sin);
  return {doubled(re) + lone, (lone - re) + sines, (lone - re) - sines};
}

// Powers of two.

template <class R, class Scale>
RYN_INLINE std::array<R, 1> real_inverse(Length<1>, const HalfSpectrum<1, R>& bins, Scale scale) {
  return {scale(bins[0].re)};
}

template <class R, class Scale>
RYN_INLINE std::array<R, 2> real_inverse(Length<2>, const HalfSpectrum<2, R>& bins, Scale scale) {
  return {scale(bins[0].re + bins[1].re), scale(bins[0].re - bins[1].re)};
}

/// Four reals from the sum and the difference of their bins 0 and 2, and twice their bin 1.
template <class R>
RYN_INLINE std::array<R, 4> four_reals(R sum, R difference, Complex<R> twice_first) {
  return {sum + twice_first.re, difference - twice_first.im, sum - twice_first.re, difference + twice_first.im};
}

template <class R, class Scale>
RYN_INLINE std::array<R, 4> real_inverse(Length<4>, const HalfSpectrum<4, R>& bins, Scale scale) {
  return four_reals(scale(bins[0].re + bins[2].re), scale(bins[0].re - bins[2].re), scale(doubled(bins[1])));
}

template <class R, std::size_t Bins>
RYN_INLINE auto even_bins(const std::array<Complex<R>, Bins>& bins) {
  return array_of<Bins / 2 + 1>([&](auto k) { return bins[2 * k]; });
}

template <class R, class Scale>
RYN_INLINE std::array<R, 8> real_inverse(Length<8>, const HalfSpectrum<8, R>& bins, Scale scale) {
  auto even = real_inverse(Length<4>{}, even_bins(bins), scale);
  auto sum = scale(bins[1] + conj(bins[3]));
  auto difference = scale(bins[1] - conj(bins[3]));
  std::array odd = {doubled(sum.re), times(difference.re - difference.im, sqrt_two), -doubled(sum.im),
                    times(difference.re + difference.im, -sqrt_two)};
  return array_of<8>([&](auto j) { return j < 4 ? even[j % 4] + odd[j % 4] : even[j % 4] - odd[j % 4]; });
}

/// The inverse 4-point transform of the bins K, K + N / 4, K + N / 2 and K + 3 N / 4, result j being twiddled by the
/// root of j K.
template <int K, class R, std::size_t Bins, class Scale>
RYN_INLINE std::array<Complex<R>, 4> twiddled_quarters(const std::array<Complex<R>, Bins>& bins, Scale scale) {
  constexpr auto inverse = Direction::inverse;
  constexpr int n = 2 * (Bins - 1);
  std::array quarters = {bins[K], bins[K + n / 4], conj(bins[n / 2 - K]), conj(bins[n / 4 - K])};
  auto y = butterfly<inverse>(quarters, scale);
  return array_of<4>([&](auto j) {
    if constexpr (j == 0) return y[0];
    if constexpr (8 * j * K == n) return times(diagonal_turn<inverse>(y[j]), sqrt_half);
    return times_root<inverse>(y[j], root_of<j * K, n>);
  });
}

template <class R, class Scale>
RYN_INLINE std::array<R, 16> real_inverse(Length<16>, const HalfSpectrum<16, R>& bins, Scale scale) {
  auto even = real_inverse(Length<8>{}, even_bins(bins), scale);
  auto odd = twiddled_quarters<1>(bins, scale);
  auto columns = array_of<4>([&](auto j) { return four_reals(even[j], even[j + 4], doubled(odd[j])); });
  return array_of<16>([&](auto j) { return columns[j % 4][j / 4]; });
}

template <class R, class Scale>
RYN_INLINE std::array<R, 32> real_inverse(Length<32>, const HalfSpectrum<32, R>& bins, Scale scale) {
  auto even = real_inverse(Length<16>{}, even_bins(bins), scale);
  auto first = twiddled_quarters<1>(bins, scale);
  auto third = twiddled_quarters<3>(bins, scale);
  auto columns = array_of<8>([&](auto j) {
    auto a = first[j % 4];
    auto b = conj(third[j % 4]);
    auto twice_odd = j < 4 ? doubled(a + b) : times(diagonal_turn<Direction::inverse>(a - b), sqrt_two);
    return four_reals(even[j], even[j + 8], twice_odd);
  });
  return array_of<32>([&](auto j) { return columns[j % 8][j / 8]; });
}

// Composite lengths.

/// Three reals from their bins 0 and 1.
template <class R, class Scale = Unscaled>
RYN_INLINE std::array<R, 3> three_reals(R lone, Complex<R> first, Scale scale = {}) {
  return real_prime_inverse(std::array{from_real<Complex<R>>(lone), first}, scale);
}

template <int N, class R, class Scale>
requires(N == 6 || N == 10 || N == 14)
    RYN_INLINE std::array<R, N> real_inverse(Length<N>, const HalfSpectrum<N, R>& bins, Scale scale) {
  constexpr int length = N / 2;
  // Each pair of the odd row holds a conjugate first. Fourteen reals take their sine sums over the doubled imaginary
  // parts of those conjugates, as the split inverse does, which decides the signs of zeros; six and ten take them over
  // the bins themselves and meet the row from its far end, so that it comes out backwards.
  constexpr bool from_conjugates = N == 14;
  auto even = real_prime_inverse(array_of<length / 2 + 1>([&](auto k) { return bins[2 * k]; }), scale);
  const auto odd_bin = [&](auto k) { return from_conjugates ? conj(bins[length - 2 * k]) : bins[length - 2 * k]; };
  auto odd = real_prime_inverse<lone_place<R, Scale>(1)>(array_of<length / 2 + 1>(odd_bin), scale);
  return array_of<N>([&](auto j) {
    const R a = even[j % length];
    const R b = odd[from_conjugates ? j % length : (N - j) % length];
    return j % 2 == 0 ? a + b : a - b;
  });
}

template <class R, class Scale>
RYN_INLINE std::array<R, 9> real_inverse(Length<9>, const HalfSpectrum<9, R>& bins, Scale scale) {
  constexpr auto inverse = Direction::inverse;
  auto v = three_reals(bins[0].re, bins[3], scale);
  auto u = prime_butterfly<inverse>(std::array{bins[1], bins[4], conj(bins[2])}, scale);
  std::array columns = {three_reals(v[0], u[0]), three_reals(v[1], times_root<inverse>(u[1], ninth_root_1)),
                        three_reals(v[2], times_root<inverse>(u[2], ninth_root_2))};
  return array_of<9>([&](auto j) { return columns[j % 3][j / 3]; });
}

/// The complex row of twelve reals, from the bins 3, 1 and 5, held as real part and negated imaginary part. Its sine
/// terms are (R1 - R5) and (I5 - I1) times -sin(2 pi / 3); the second is taken away from the real parts of column 1
/// and added to those of column 2, which decides the sign of a zero there.
template <class R, class Scale>
RYN_INLINE std::array<Complex<R>, 3> complex_row_of_twelve(const HalfSpectrum<12, R>& bins, Scale scale) {
  constexpr R minus_sine = -prime_angle<3>(1).sin;
  const Complex<R> lone = scale(conj(bins[3]));
  const Complex<R> sum = scale(bins[1] + bins[5]);
  const R v = times(scale(bins[1].re - bins[5].re), minus_sine);
  const R v_prime = times(scale(bins[5].im - bins[1].im), minus_sine);
  const Complex<R> middle = times(sum, prime_angle<3>(1).cos) + lone;
  return {sum + lone, Complex<R>{middle.re - v_prime, middle.im - v}, Complex<R>{middle.re + v_prime, middle.im + v}};
}

template <class R, class Scale>
RYN_INLINE std::array<R, 12> real_inverse(Length<12>, const HalfSpectrum<12, R>& bins, Scale scale) {
  auto a = three_reals(bins[0].re, bins[4], scale);
  auto b = three_reals(bins[6].re, bins[2], scale);
  auto c = complex_row_of_twelve(bins, scale);
  std::array<R, 12> x;
  unrolled<3>([&](auto j) {
    const R mirror = b[(3 - j) % 3];
    auto column = four_reals(a[j] + mirror, a[j] - mirror, doubled(c[j]));
    unrolled<4>([&](auto m) { x[(4 * j + 3 * m) % 12] = column[m]; });
  });
  return x;
}

template <class R, class Scale>
RYN_INLINE std::array<R, 15> real_inverse(Length<15>, const HalfSpectrum<15, R>& bins, Scale scale) {
  auto a = real_prime_inverse(std::array{bins[0], bins[3], bins[6]}, scale);

  // The bins 10, 7, 4, 1, 13. The scaled form adds their lone input last, but in the real parts only.
  constexpr Lone real_place = lone_place<R, Scale>(1);
  auto re = paired(std::array{bins[5].re, bins[7].re, bins[4].re, bins[1].re, bins[2].re}, scale);
  auto im = paired(std::array{-bins[5].im, bins[7].im, bins[4].im, bins[1].im, -bins[2].im}, scale);
  auto cosines = array_of<3>([&](auto p) {
    return Complex<R>{cosine_sum<p, real_place>(re), cosine_sum<p, Lone::second>(im)};
  });
  auto [b1, b4] = output_pair<Direction::forward>(cosines[1], {sine_sum<1>(re), sine_sum<1>(im)});
  auto [b2, b3] = output_pair<Direction::forward>(cosines[2], {sine_sum<2>(re), sine_sum<2>(im)});
  std::array b = {cosines[0], b1, b2, b3, b4};

  std::array<R, 15> x;
  unrolled<5>([&](auto j) {
    auto column = three_reals(a[3 * j % 5], b[3 * j % 5]);
    unrolled<3>([&](auto m) { x[(3 * j + 5 * m) % 15] = column[m]; });
  });
  return x;
}

}  // namespace ryn::qpo
