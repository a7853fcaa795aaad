// The complex codelets. Each length has one network, which serves interleaved and split data in both directions.
#pragma once

#include "common/inline_lambda.h"
#include "qpo/codelets/butterflies.h"
#include "qpo/codelets/prime.h"

namespace ryn::qpo {

/// Where a scaled codelet multiplies by its factor. It decides the rounding, and what overflows.
enum class ScalePoint { inputs, first_layer, between_stages, second_stage_layer, outputs };

template <class R>
constexpr ScalePoint scale_point(Kind kind, int n) {
  using enum ScalePoint;
  if (kind == Kind::split) {
    if (n <= 2 || n == 8) return outputs;
    if (n == 16) return by_precision<R>(outputs, first_layer);
    if (n > 16) return by_precision<R>(second_stage_layer, outputs);
    return first_layer;
  }
  if (n == 6 || n == 10 || n == 14) return by_precision<R>(between_stages, outputs);
  if (n == 8 || n == 16) return by_precision<R>(outputs, inputs);
  return n > 16 ? inputs : outputs;
}

/// The inverse codelets of 10 and 11 points add the products with the negated sines; those of the other lengths take
/// away the sums that their forward codelets add.
constexpr InverseSines inverse_sines(int n) {
  return n == 10 || n == 11 ? InverseSines::added_negated : InverseSines::taken_away;
}

/// The scale of one codelet: `at<P>()` is that scale if P is its point, and nothing otherwise.
template <ScalePoint Point, class Scale>
struct PlacedScale {
  Scale scale;

  template <ScalePoint P>
  RYN_INLINE auto at() const {
    return only_if<P == Point>(scale);
  }
};

/// In double precision the quarter turn is a full product too, and so is one product by 1. For finite data that can
/// change only the sign of a zero.
template <Direction D, class V>
RYN_INLINE std::array<V, 8> eight_points(const std::array<V, 8>& x) {
  if constexpr (is_single<RealIn<V>>) {
    return radix2_butterfly<D, Diagonals::sum_first>(x);
  } else {
    auto [even, odd] = halves_of_eight<D>(x);
    V& times_one = is_interleaved<V> ? odd[0] : even[1];
    times_one = times_root<D>(times_one, unit_root);
    odd[1] = times_root<D>(odd[1], root_of<1, 8>);
    odd[2] = times_root<D>(odd[2], root_of<2, 8>);
    odd[3] = times_root<D>(odd[3], root_of<3, 8>);
    return {even[0] + odd[0], even[1] + odd[1], even[2] + odd[2], even[3] + odd[3],
            even[0] - odd[0], even[1] - odd[1], even[2] - odd[2], even[3] - odd[3]};
  }
}

/// Three columns, twiddle factors, three rows.
template <Direction D, class V, class Scale>
RYN_INLINE std::array<V, 9> nine_points(const std::array<V, 9>& x, Scale scale) {
  auto columns = array_of<3>([&](auto r) { return prime_butterfly<D>(std::array{x[r], x[r + 3], x[r + 6]}, scale); });
  columns[1][1] = times_root<D>(columns[1][1], ninth_root_1);
  columns[1][2] = times_root<D>(columns[1][2], ninth_root_2);
  columns[2][1] = times_root<D>(columns[2][1], ninth_root_2);
  columns[2][2] = times_root<D>(columns[2][2], ninth_root_4);
  auto rows = array_of<3>([&](auto k) {
    return prime_butterfly<D>(std::array{columns[0][k], columns[1][k], columns[2][k]});
  });
  return array_of<9>([&](auto k) { return rows[k % 3][k / 3]; });
}

/// Rows of a prime length, then columns of 2, 3 or 4. Output k is result k mod height of column k mod length.
template <Direction D, class V, std::size_t N, class Scale, class Between>
RYN_INLINE std::array<V, N> prime_factor(const std::array<V, N>& x, Scale scale, Between between) {
  constexpr int length = row_length(N);
  constexpr int height = N / length;
  auto rows = array_of<height>([&](auto r) {
    return prime_butterfly<D, lone_place<V, Scale>(r), inverse_sines(N)>(prime_factor_row<r>(x), scale);
  });
  auto columns = array_of<length>([&](auto k) {
    auto column = array_of<height>([&](auto r) { return between(rows[r][k]); });
    if constexpr (height == 3) {
      return prime_butterfly<D>(column);
    } else {
      return butterfly<D>(column);
    }
  });
  return array_of<N>([&](auto k) { return columns[k % length][k % height]; });
}

template <Direction D, class V, std::size_t N, class Placed>
RYN_INLINE std::array<V, N> short_network(const std::array<V, N>& x, Placed placed) {
  auto scale = placed.template at<ScalePoint::first_layer>();
  if constexpr (N == 1) {
    return x;
  } else if constexpr (N == 2) {
    return butterfly<D>(x);
  } else if constexpr (N == 4) {
    return butterfly<D>(x, scale);
  } else if constexpr (N == 8) {
    return eight_points<D>(x);
  } else if constexpr (N == 9) {
    return nine_points<D>(x, scale);
  } else if constexpr (is_odd_prime_length(N)) {
    return prime_butterfly<D, lone_place<V, decltype(scale)>(0), inverse_sines(N)>(x, scale);
  } else {
    return prime_factor<D>(x, scale, placed.template at<ScalePoint::between_stages>());
  }
}

/// The lengths below 16, on one complex number at a time.
template <Direction D, int N, class V, class In, class Out, class Placed>
RYN_INLINE void short_codelet(In source, Out destination, Placed placed) {
  auto on_input = placed.template at<ScalePoint::inputs>();
  auto on_output = placed.template at<ScalePoint::outputs>();
  auto y = short_network<D>(array_of<N>([&](auto k) { return on_input(load_value<V>(source + k)); }), placed);
  unrolled<N>([&](auto k) { store_value(destination + k, on_output(y[k])); });
}

/// The roots of unity exp(-2 pi i Step (First + lane) / N), as the two vectors that `twiddled` takes for a V.
template <class V, int N, int Step, int First>
alignas(32) inline constexpr auto lane_roots = []() consteval {
  constexpr int lanes = lanes_in<V>;
  constexpr int copies = is_interleaved<V> || is_split_halves<V> ? 2 : 1;
  std::array<std::array<RealIn<V>, copies * lanes>, 2> vectors{};
  for (int i = 0; i < copies * lanes; ++i) {
    const ComplexD root = binary_root(Step * (First + (is_split_halves<V> ? i % lanes : i / copies)), N);
    vectors[0][i] = root.re;
    vectors[1][i] = is_interleaved<V> && i % 2 == 0   ? 0 - root.im
                    : is_split_halves<V> && i < lanes ? -root.im
                                                      : root.im;
  }
  return vectors;
}
();

template <Direction D, int N, int Step, int First, class V>
RYN_INLINE V times_lane_roots(V z) {
  if constexpr (Step == 0) {
    return z;
  } else {
    constexpr auto& roots = lane_roots<V, N, Step, First>;
    using Parts = Vec<RealIn<V>, roots[0].size()>;
    if constexpr (is_interleaved<V> || is_split_halves<V>) {
      return twiddled<D>(z, Parts::load(roots[0].data()), Parts::load(roots[1].data()));
    } else {
      return twiddled<D>(z, V{Parts::load(roots[0].data()), Parts::load(roots[1].data())});
    }
  }
}

/// The tiles of `lanes_in<Second>` rows of `lanes_in<First>` columns, as the columns.
template <class Second, class First, std::size_t Rows>
RYN_INLINE auto as_columns(const std::array<First, Rows>& rows) {
  if constexpr (std::is_same_v<First, Second>) {
    return transposed(rows);
  } else {
    return columns_as_split_halves(rows);
  }
}

/// 16 = 4 x 4, 32 = 4 x 8 and 64 = 8 x 8: butterflies down the columns of the input, twiddle factors, butterflies along
/// the rows. The lanes of a First value hold neighbouring columns in the first stage, those of a Second value
/// neighbouring rows in the second.
template <Direction D, int N, class First, class Second, class In, class Out, class Placed>
RYN_INLINE void two_stage_codelet(In source, Out destination, Placed placed) {
  constexpr int columns = lanes_in<First>;
  constexpr int lanes = lanes_in<Second>;
  constexpr int height = N == 64 ? 8 : 4;
  constexpr int width = N / height;
  auto on_input = placed.template at<ScalePoint::inputs>();
  auto on_output = placed.template at<ScalePoint::outputs>();

  std::array<std::array<Second, width>, height / lanes> rows;
  unrolled<width / columns>([&](auto group) {
    constexpr int left = group * columns;
    // Twiddle factors that come after the transposition can skip column 0; those before it can skip row 0.
    constexpr bool late = left == 0 && (lanes == 2 || N == 64);
    auto x = array_of<height>([&](auto m) { return on_input(load_value<First>(source + (left + width * m))); });
    auto y = butterfly<D>(x, placed.template at<ScalePoint::first_layer>());
    unrolled<height / lanes>([&](auto band) RYN_INLINE_LAMBDA {
      constexpr int top = band * lanes;
      auto tile = as_columns<Second>(
          array_of<lanes>([&](auto k) { return times_lane_roots < D, N, late ? 0 : top + k, left > (y[top + k]); }));
      unrolled<columns>([&](auto j) { rows[band][left + j] = times_lane_roots < D, N, late ? j : 0, top > (tile[j]); });
    });
  });
  unrolled<height / lanes>([&](auto band) {
    auto y = butterfly<D>(rows[band], placed.template at<ScalePoint::second_stage_layer>());
    unrolled<width>([&](auto k) { store_value(destination + (band * lanes + height * k), on_output(y[k])); });
  });
}

/// The values of the two stages of a split codelet. Sixteen points in single precision are held as split halves
/// throughout; 32 take eight real or imaginary parts to a vector in the first stage and split halves in the second.
template <class R, int N>
using FirstSplitStage = std::conditional_t<is_single<R> && N == 16, SplitHalves<R>, Complex<Vec<R>>>;

template <class R, int N>
using SecondSplitStage = std::conditional_t<is_single<R> && N == 32, SplitHalves<R>, FirstSplitStage<R, N>>;

/// Reads all of the source before its first store.
template <class R, Kind K, Direction D, int N, class Scale>
RYN_INLINE void complex_codelet(Source<R, K> source, Destination<R, K> destination, Scale scale) {
  const PlacedScale<scale_point<R>(K, N), Scale> placed{scale};
  if constexpr (N < 16) {
    using V = std::conditional_t<K == Kind::split, Complex<R>, Vec<Complex<R>, 1>>;
    short_codelet<D, N, V>(source, destination, placed);
  } else if constexpr (K == Kind::split) {
    two_stage_codelet<D, N, FirstSplitStage<R, N>, SecondSplitStage<R, N>>(source, destination, placed);
  } else {
    two_stage_codelet<D, N, Vec<Complex<R>>, Vec<Complex<R>>>(source, destination, placed);
  }
}

}  // namespace ryn::qpo
