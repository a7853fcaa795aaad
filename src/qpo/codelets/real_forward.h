// From N reals to half of their spectrum. The networks are those of the complex codelets without the redundant half:
// a bin beyond N / 2 is stored as the conjugate of its mirror. The factor multiplies the first layer.
#pragma once

#include "qpo/codelets/butterflies.h"
#include "qpo/codelets/prime.h"

namespace ryn::qpo {

// Turns N reals into bins 0 to N / 2 of their forward transform, the array size choosing the
// overload. The longer powers of two and 9 are first cut into interleaved columns, the other
// composite lengths into rows of a prime length. Those short real transforms take the scale, and
// the later layers run unscaled, so the factor enters each path once. Bin 0 of every part is real
// and goes through another real network; the bins with imaginary parts are joined by complex
// butterflies, whose results past N / 2 are conjugated into place.
template <class R, std::size_t N, class Scale>
requires(is_odd_prime_length(N)) RYN_INLINE HalfSpectrum<N, R> real_forward(const std::array<R, N>& x, Scale scale) {
  return real_prime_forward(x, scale);
}

// Powers of two.

template <class R, class Scale>
RYN_INLINE HalfSpectrum<1, R> real_forward(const std::array<R, 1>& x, Scale scale) {
  return {{{scale(x[0]), 0}}};
}

template <class R, class Scale>
RYN_INLINE HalfSpectrum<2, R> real_forward(const std::array<R, 2>& x, Scale scale) {
  return {{{scale(x[0] + x[1]), 0}, {scale(x[0] - x[1]), 0}}};
}

// The default lets the longer networks reuse this as a later layer, on values that already carry
// the factor.
template <class R, class Scale = Unscaled>
RYN_INLINE HalfSpectrum<4, R> real_forward(const std::array<R, 4>& x, Scale scale = {}) {
  const R even = scale(x[0] + x[2]);
  const R odd = scale(x[3] + x[1]);
  // Bin 1 is x0 - i x1 - x2 + i x3, hence x[3] - x[1] in its imaginary part. The inputs 0, 1, 2, 3
  // give 6, (-2, 2) and -2.
  return {{{even + odd, 0}, {scale(x[0] - x[2]), scale(x[3] - x[1])}, {even - odd, 0}}};
}

/// Bins 1 and 3 of eight points, from the differences x[j] - x[j + 4].
template <Diagonals How, class R>
RYN_INLINE std::array<Complex<R>, 2> odd_bins_of_eight(const std::array<R, 4>& d) {
  Complex<R> diagonal;
  // The eighth roots 1 and 3 are (1 - i) and (-1 - i) times sqrt(1/2), so d[1] and d[3] combine
  // into one diagonal term. Both branches form the same value but round differently.
  if constexpr (How == Diagonals::sum_first) {
    diagonal = {times(d[1] - d[3], sqrt_half), times(d[1] + d[3], -sqrt_half)};
  } else {
    const R p = times(d[1], sqrt_half);
    const R q = times(d[3], -sqrt_half);
    diagonal = {p + q, q - p};
  }
  // From bin 1 to bin 3 the diagonal term changes the sign of its real part only, and d[2] goes
  // from a factor of -i to +i.
  return {{{d[0] + diagonal.re, diagonal.im - d[2]}, {d[0] - diagonal.re, d[2] + diagonal.im}}};
}

template <Diagonals How = Diagonals::sum_first, class R, class Scale>
RYN_INLINE HalfSpectrum<8, R> real_forward(const std::array<R, 8>& x, Scale scale) {
  // Sums of inputs four apart hold the even bins 0, 2, 4 as a 4-point transform; the differences
  // hold the odd ones.
  auto even = real_forward(array_of<4>([&](auto j) { return scale(x[j] + x[j + 4]); }));
  auto odd = odd_bins_of_eight<How>(array_of<4>([&](auto j) { return scale(x[j] - x[j + 4]); }));
  return {even[0], odd[0], even[1], odd[1], even[2]};
}

/// The 4-point transforms of x[j], x[j + N / 4], x[j + N / 2], x[j + 3 N / 4] for each j.
template <class R, std::size_t N, class Scale>
RYN_INLINE auto real_columns(const std::array<R, N>& x, Scale scale) {
  return array_of<N / 4>(
      [&](auto j) { return real_forward(array_of<4>([&](auto m) { return x[j + N / 4 * m]; }), scale); });
}

template <class R, class Scale>
RYN_INLINE HalfSpectrum<16, R> real_forward(const std::array<R, 16>& x, Scale scale) {
  constexpr auto forward = Direction::forward;
  auto columns = real_columns(x, scale);
  auto [x0, x4, x8] = real_forward(array_of<4>([&](auto j) { return columns[j][0].re; }));
  // Bin 2 of a column is real too. Its twiddle factors, the roots 2 j of 16, are the roots j of 8,
  // so the four values act as the differences of an 8-point transform.
  auto [x2, x6] = odd_bins_of_eight<Diagonals::products_first>(array_of<4>([&](auto j) { return columns[j][2].re; }));

  auto z0 = columns[0][1];
  auto z1 = times_root<forward>(columns[1][1], root_of<1, 16>);
  auto z2 = times(diagonal_turn<forward>(columns[2][1]), sqrt_half);
  auto z3 = times_root<forward>(columns[3][1], root_of<3, 16>);
  auto even_sum = z0 + z2;
  auto even_difference = z0 - z2;
  auto odd_sum = z1 + z3;
  // This is -i (z1 - z3), written out as a swap of parts.
  const Complex<R> odd_turned = {z1.im - z3.im, z3.re - z1.re};
  // The z terms yield bins 1, 5, 9 and 13. The last two lie past 8, so their conjugates are stored
  // as bins 7 and 3.
  return {x0, even_sum + odd_sum,
          x2, Complex<R>{even_difference.re - odd_turned.re, odd_turned.im - even_difference.im},
          x4, even_difference + odd_turned,
          x6, Complex<R>{even_sum.re - odd_sum.re, odd_sum.im - even_sum.im},
          x8};
}

template <class R, class Scale>
RYN_INLINE HalfSpectrum<32, R> real_forward(const std::array<R, 32>& x, Scale scale) {
  constexpr auto forward = Direction::forward;
  auto columns = real_columns(x, scale);

  // Bins 0, 4, 8, ...
  auto row0 =
      real_forward<Diagonals::products_first>(array_of<8>([&](auto j) { return columns[j][0].re; }), Unscaled{});

  // Bins 2, 10, 18, 26. Columns j and j + 4 are added first; they are real, so a twiddle factor takes two products.
  auto row2 = butterfly<forward>(array_of<4>([&](auto j) -> Complex<R> {
    const auto term = [](R value, ComplexD root) { return Complex<R>{times(value, root.re), times(value, root.im)}; };
    // Root 4 of 16 is -i, so column 4 becomes the negated imaginary part without a product.
    if constexpr (j == 0) return {columns[0][2].re, -columns[4][2].re};
    return term(columns[j][2].re, root_of<j, 16>) + term(columns[j + 4][2].re, root_of<j + 4, 16>);
  }));

  // Bins 1, 5, 9, ..., 29.
  auto row1 = radix2_butterfly<forward, Diagonals::products_first>(array_of<8>([&](auto j) {
    if constexpr (j == 0) return columns[0][1];
    if constexpr (j == 4) return times(diagonal_turn<forward>(columns[4][1]), sqrt_half);
    return times_root<forward>(columns[j][1], root_of<j, 32>);
  }));

  // Bin 3 is the conjugate of bin 29, which is row1[7]; bin 6 is that of bin 26, which is row2[3].
  // The last return is compiled for every k, so its indices must stay within row2 even where it is
  // not reached.
  return array_of<17>([&](auto k) {
    if constexpr (k % 4 == 0) return row0[k / 4];
    if constexpr (k % 4 == 1) return row1[k / 4];
    if constexpr (k % 4 == 3) return conj(row1[(32 - k) / 4]);
    return k % 8 == 2 ? row2[k / 8] : conj(row2[(31 - k) / 8]);
  });
}

// Composite lengths.

/// A complex 3-point transform of which the third result is wanted as its mirror bin.
template <class R>
struct ThreeBins {
  Complex<R> first;
  Complex<R> second;
  Complex<R> third_conjugated;
};

template <class R>
RYN_INLINE ThreeBins<R> three_bins(Complex<R> a, Complex<R> b, Complex<R> c) {
  auto pairs = paired(std::array{a, b, c});
  auto cosines = cosine_sum<1, Lone::last>(pairs);
  auto sines = sine_sum<1>(pairs);
  // The third result is cosines - i sines; its conjugate is written out directly, which saves a
  // separate negation.
  return {cosine_sum<0, Lone::last>(pairs),
          output_pair<Direction::forward>(cosines, sines).plus,
          {cosines.re + sines.im, sines.re - cosines.im}};
}

template <class R, std::size_t N, class Scale>
RYN_INLINE auto real_rows(const std::array<R, N>& x, Scale scale) {
  // For N = 12 the rows start at inputs 0, 3, 6 and 9 and step by 4, wrapping around: row 2 is
  // x[6], x[10], x[2].
  return array_of<N / row_length(N)>(
      [&](auto r) { return real_prime_forward<lone_place<R, Scale>(r)>(prime_factor_row<r>(x), scale); });
}

template <class R, class Scale>
RYN_INLINE HalfSpectrum<6, R> real_forward(const std::array<R, 6>& x, Scale scale) {
  // The odd row is taken backwards, which conjugates it.
  auto [a0, a1] = real_prime_forward(std::array{x[0], x[2], x[4]}, scale);
  auto [b0, b1] = real_prime_forward(std::array{x[3], x[1], x[5]}, scale);
  // Bin k is a[k mod 3] plus or minus b[k mod 3], minus for odd k. As b1 is already conjugated,
  // its imaginary part enters with the opposite sign.
  return {a0 + b0, Complex<R>{a1.re - b1.re, a1.im + b1.im}, Complex<R>{a1.re + b1.re, b1.im - a1.im}, a0 - b0};
}

template <class R, class Scale>
RYN_INLINE HalfSpectrum<9, R> real_forward(const std::array<R, 9>& x, Scale scale) {
  auto [a, b, c] = array_of<3>([&](auto r) { return real_prime_forward(std::array{x[r], x[r + 3], x[r + 6]}, scale); });
  auto [x0, x3] = real_prime_forward(std::array{a[0].re, b[0].re, c[0].re});
  // Bin 1 of the three columns leads to bins 1, 4 and 7, and the conjugate of bin 7 is bin 2.
  auto [x1, x4, x2] = three_bins(a[1], times_root<Direction::forward>(b[1], ninth_root_1),
                                 times_root<Direction::forward>(c[1], ninth_root_2));
  return {x0, x1, x2, x3, x4};
}

template <class R, std::size_t N, class Scale>
requires(N == 10 || N == 14) RYN_INLINE HalfSpectrum<N, R> real_forward(const std::array<R, N>& x, Scale scale) {
  constexpr int length = N / 2;
  auto rows = real_rows(x, scale);
  return array_of<length + 1>([&](auto k) -> Complex<R> {
    // A row holds only bins 0 to length / 2, so a higher k reads the conjugate. For N = 10, k = 4
    // reads bin 1 of both rows and conjugates their sum.
    constexpr bool mirrored = k > length / 2;
    auto even = rows[0][mirrored ? length - k : k];
    auto odd = rows[1][mirrored ? length - k : k];
    if constexpr (k % 2 == 0) return conj_if<mirrored>(even + odd);
    return {even.re - odd.re, mirrored ? odd.im - even.im : even.im - odd.im};
  });
}

template <class R, class Scale>
RYN_INLINE HalfSpectrum<12, R> real_forward(const std::array<R, 12>& x, Scale scale) {
  auto [a, b, c, d] = real_rows(x, scale);
  // Bin 3 needs the fourth roots 3 r for row r, which is the same as bin 1 of the rows in the
  // order a, d, c, b.
  auto [x0, x3, x6] = real_forward(std::array{a[0].re, d[0].re, c[0].re, b[0].re});
  auto even = a[1] + c[1];
  auto odd = b[1] + d[1];
  auto [x1, x7] = add_quarter_turn<Direction::forward>(a[1] - c[1], b[1] - d[1]);
  // Bins 2 and 5 are the conjugates of bins 10 and 7; even - odd is bin 10, so its imaginary part
  // is subtracted in reverse.
  return {x0, x1, Complex<R>{even.re - odd.re, odd.im - even.im}, x3, even + odd, conj(x7), x6};
}

template <class R, class Scale>
RYN_INLINE HalfSpectrum<15, R> real_forward(const std::array<R, 15>& x, Scale scale) {
  auto [a, b, c] = real_rows(x, scale);
  // Swapping b and c makes the second result bin 5 rather than bin 10.
  auto [x0, x5] = real_prime_forward(std::array{a[0].re, c[0].re, b[0].re});
  auto [x6, x1, x4] = three_bins(a[1], b[1], c[1]);
  // The third result is named x13 because three_bins returns it conjugated: it is bin 2 that was
  // computed, and the conj below restores it.
  auto [x12, x7, x13] = three_bins(a[2], b[2], c[2]);
  return {x0, x1, conj(x13), conj(x12), x4, x5, x6, x7};
}

}  // namespace ryn::qpo
