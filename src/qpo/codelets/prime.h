// Transforms of 3, 5, 7, 11 and 13 points by symmetric pairs. Inputs k and N - k are folded into a sum and a
// difference; outputs p and N - p are made of one cosine sum over the former and one sine sum over the latter.
#pragma once

#include "common/inline_lambda.h"
#include "qpo/codelets/roots.h"
#include "qpo/codelets/values.h"

namespace ryn::qpo {

/// Where input 0, which has no partner, enters a sum: after the first of the other terms, or after all of them.
enum class Lone { second, last };

template <int N, class V>
struct Pairs {
  V lone;
  std::array<V, N / 2> sums;
  std::array<V, N / 2> differences;
};

template <class V, std::size_t N, class Scale = Unscaled>
RYN_INLINE Pairs<N, V> paired(const std::array<V, N>& x, Scale scale = {}) {
  return {scale(x[0]), array_of<N / 2>([&](auto k) { return scale(x[k + 1] + x[N - 1 - k]); }),
          array_of<N / 2>([&](auto k) { return scale(x[k + 1] - x[N - 1 - k]); })};
}

/// The part that outputs P and N - P share; for P = 0, output 0 itself.
template <int P, Lone Place, int N, class V>
RYN_INLINE V cosine_sum(const Pairs<N, V>& pairs) {
  const auto term = [&](auto k) {
    if constexpr (P == 0) {
      return pairs.sums[k];
    } else {
      constexpr double cosine = prime_angle<N>(P * (k + 1)).cos;
      return times(pairs.sums[k], cosine);
    }
  };
  V sum = term(constant<0>);
  if constexpr (Place == Lone::second) sum = sum + pairs.lone;
  unrolled<N / 2 - 1>([&](auto k) { sum = sum + term(constant<k + 1>); });
  if constexpr (Place == Lone::last) sum = sum + pairs.lone;
  return sum;
}

/// How an inverse transform of interleaved values forms its sine sums, which decides the sign of a zero: it takes away
/// the sums that the forward transform adds, or adds the products with the negated sines. Real and split values always
/// sum the products with -sin; for split values the direction turns that sum.
enum class InverseSines { taken_away, added_negated };

/// Minus the sum of differences[k - 1] * sin(2 pi P k / N), or with `Negated` the sum itself. For interleaved values
/// the result is also multiplied by i, which costs nothing there.
template <int P, bool Negated = false, int N, class V>
RYN_INLINE V sine_sum(const Pairs<N, V>& pairs) {
  const auto term = [&](auto k) {
    constexpr double stored = prime_angle<N>(P * (k + 1)).sin;
    constexpr RealIn<V> sine = Negated ? -stored : stored;
    if constexpr (is_interleaved<V>) {
      return as_complex(swap_parts(pairs.differences[k]).parts() * V::broadcast({sine, -sine}).parts());
    } else {
      return times(pairs.differences[k], -sine);
    }
  };
  V sum = term(constant<0>);
  unrolled<N / 2 - 1>([&](auto k) { sum = sum + term(constant<k + 1>); });
  return sum;
}

/// Outputs P and N - P from their cosine sum and their sine sum.
template <Direction D, InverseSines S = InverseSines::taken_away, class V>
RYN_INLINE PlusMinus<V> output_pair(V cosines, V sines) {
  if constexpr (is_complex<V>) {
    return add_back_turn<D>(cosines, sines);
  } else if constexpr (is_interleaved<V> && D == Direction::inverse && S == InverseSines::taken_away) {
    return {cosines - sines, cosines + sines};
  } else {
    return {cosines + sines, cosines - sines};
  }
}

/// The transform of complex pairs, or the inverse transform of the real pairs that `paired_spectrum` makes.
template <Direction D, Lone Place, InverseSines S = InverseSines::taken_away, int N, class V>
RYN_INLINE std::array<V, N> transform_pairs(const Pairs<N, V>& pairs) {
  constexpr bool negated = is_interleaved<V> && D == Direction::inverse && S == InverseSines::added_negated;
  std::array<V, N> y;
  y[0] = cosine_sum<0, Place>(pairs);
  unrolled<N / 2>([&](auto k) RYN_INLINE_LAMBDA {
    auto outputs = output_pair<D, S>(cosine_sum<k + 1, Place>(pairs), sine_sum<k + 1, negated>(pairs));
    y[k + 1] = outputs.plus;
    y[N - 1 - k] = outputs.minus;
  });
  return y;
}

template <Direction D, Lone Place = Lone::last, InverseSines S = InverseSines::taken_away, class V, std::size_t N,
          class Scale = Unscaled>
RYN_INLINE std::array<V, N> prime_butterfly(const std::array<V, N>& x, Scale scale = {}) {
  return transform_pairs<D, Place, S>(paired(x, scale));
}

/// Bins 0 to N / 2 of the spectrum of N reals. The imaginary parts of bin 0 and of bin N / 2 mean nothing.
template <int N, class R>
using HalfSpectrum = std::array<Complex<R>, N / 2 + 1>;

template <Lone Place = Lone::second, class R, std::size_t N, class Scale = Unscaled>
RYN_INLINE HalfSpectrum<N, R> real_prime_forward(const std::array<R, N>& x, Scale scale = {}) {
  auto pairs = paired(x, scale);
  HalfSpectrum<N, R> bins;
  bins[0] = {cosine_sum<0, Place>(pairs), 0};
  unrolled<N / 2>([&](auto k) { bins[k + 1] = {cosine_sum<k + 1, Place>(pairs), sine_sum<k + 1>(pairs)}; });
  return bins;
}

/// The partner of a bin is its conjugate, so sums are doubled real parts and differences doubled imaginary parts.
template <class R, std::size_t Bins, class Scale>
RYN_INLINE Pairs<2 * Bins - 1, R> paired_spectrum(const std::array<Complex<R>, Bins>& bins, Scale scale) {
  return {scale(bins[0].re), array_of<Bins - 1>([&](auto k) { return scale(doubled(bins[k + 1].re)); }),
          array_of<Bins - 1>([&](auto k) { return scale(doubled(bins[k + 1].im)); })};
}

template <Lone Place = Lone::second, class R, std::size_t Bins, class Scale = Unscaled>
RYN_INLINE auto real_prime_inverse(const std::array<Complex<R>, Bins>& bins, Scale scale = {}) {
  return transform_pairs<Direction::inverse, Place>(paired_spectrum(bins, scale));
}

// The lengths 6, 10, 12, 14 and 15 are cut into rows of a prime length, which need no twiddle factors.

constexpr bool is_odd_prime_length(int n) { return n == 3 || n == 5 || n == 7 || n == 11 || n == 13; }

constexpr int row_length(int n) { return n % 7 == 0 ? 7 : n % 5 == 0 ? 5 : 3; }

template <int Row, class V, std::size_t N>
RYN_INLINE auto prime_factor_row(const std::array<V, N>& x) {
  constexpr int length = row_length(N);
  return array_of<length>([&](auto m) { return x[(length * Row + N / length * m) % N]; });
}

/// Split and real transforms add the lone input second, except in the later rows of their scaled forms.
template <class V, class Scale>
constexpr Lone lone_place(int row) {
  return is_interleaved<V> || (is_scaled<Scale> && row > 0) ? Lone::last : Lone::second;
}

}  // namespace ryn::qpo
