// The radices of the complex mixed-radix stages. Their odd butterflies are those of radix.h, but for the sine sums of
// the 5-point butterfly in single precision and of the 5-, 7-, 11- and 13-point ones in double precision, which sum
// their products with the sign that each part of the result needs. That sign decides the sign of a zero sum, and with
// it that of a zero output.
#pragma once

#include <optional>
#include <type_traits>

#include "common/planar.h"
#include "qpo/dft/radix.h"
#include "qpo/types.h"

namespace ryn::qpo {

/// With s = sin(2 pi k q / p) and d = the differences of the pairs, output pair k of an odd butterfly is even + t and
/// even - t, where t = -i * (the sum over q of s * d). Each part of t is the sum of its products, taken with s or with
/// -s: re t = (sum of s * d.im) or -(sum of -s * d.im), and im t = (sum of -s * d.re) or -(sum of s * d.re).
struct SineSigns {
  bool real_from_negated;  ///< re t sums the products with -s
  bool imag_from_negated;  ///< im t sums the products with -s
};

/// A fixed odd radix whose butterfly takes its sine sums with `Signs`.
template <class R, int P, SineSigns Signs>
struct SignedSines : FixedRadix<R, P> {};

namespace detail {

/// (a.re * v.im, a.im * v.re): v turned, and its parts scaled apart.
template <class R, int N>
RYN_INLINE Vec<Complex<R>, N> turned_times(Complex<R> a, Vec<Complex<R>, N> v) {
  return as_complex(Vec<Complex<R>, N>::broadcast(a).parts() * swap_parts(v).parts());
}

template <class R, int N>
RYN_INLINE Planar<R, N> turned_times(Complex<R> a, Planar<R, N> v) {
  return {a.re * v.im, a.im * v.re};
}

template <bool Re, bool Im, class R, int N>
RYN_INLINE Vec<Complex<R>, N> negated_parts(Vec<Complex<R>, N> v) {
  return flip_signs(v, Vec<Complex<R>, N>::broadcast({Re ? R(-0.0) : R(0), Im ? R(-0.0) : R(0)}));
}

template <bool Re, bool Im, class R, int N>
RYN_INLINE Planar<R, N> negated_parts(Planar<R, N> v) {
  return {Re ? -v.re : v.re, Im ? -v.im : v.im};
}

}  // namespace detail

/// The forward transform of complex values by `SignedSines`. The cosine sums are those of `FixedRadix`; each sine sum
/// runs over rising q from its first product.
template <class R, int P, SineSigns Signs, class Input, class Output>
RYN_INLINE void butterfly(SignedSines<R, P, Signs> radix, Input&& input, Output&& output) {
  const auto pairs = detail::pairs_of(radix, input);
  using V = std::remove_cvref_t<decltype(pairs.first)>;
  std::array<V, P / 2 + 1> even;
  output(0, radix.combine(pairs, [&](int k, V cosines, V) RYN_INLINE_LAMBDA { even[k] = cosines; }));
  unrolled<P / 2>([&](auto k) RYN_INLINE_LAMBDA {
    constexpr auto factors = [](int e) {
      const R s = static_cast<R>(prime_angle<P>(e).sin);
      return Complex<R>{Signs.real_from_negated ? -s : s, Signs.imag_from_negated ? -s : s};
    };
    constexpr Complex<R> lead = factors(k + 1);
    V sines = detail::turned_times(lead, pairs.difference[1]);
    unrolled<P / 2 - 1>([&](auto q) RYN_INLINE_LAMBDA {
      constexpr Complex<R> factor = factors((k + 1) * (q + 2));
      sines = sines + detail::turned_times(factor, pairs.difference[q + 2]);
    });
    const V t = detail::negated_parts<Signs.real_from_negated, !Signs.imag_from_negated>(sines);
    output(k + 1, even[k + 1] + t);
    output(P - (k + 1), even[k + 1] - t);
  });
}

/// The sine signs of the stages of P points, or none where the butterfly is that of radix.h. Double precision sums
/// both parts with s for 5, 7, 11 and 13 points, so that y = a -+ i p with p = the sum of s d, in either direction.
/// Single precision forms re t with s and im t with -s for 5 points, and its inverse takes y_k = even - t: on the
/// exchanged parts that the inverse runs on, that is the forward butterfly with re t from -s and im t from s.
template <class R, int P, Direction D>
constexpr std::optional<SineSigns> stage_sine_signs() {
  if constexpr (!is_single<R> && (P == 5 || P == 7 || P == 11 || P == 13)) {
    return SineSigns{false, false};
  } else if constexpr (is_single<R> && P == 5) {
    return D == Direction::forward ? SineSigns{false, true} : SineSigns{true, false};
  } else {
    return std::nullopt;
  }
}

/// `with_radix` for the complex stages of `direction`, with their sine signs.
template <Chains Order, int... Fixed, class R, class Body>
RYN_INLINE void with_stage_radix(const Factor<R>& factor, Direction direction, Body&& body) {
  with_radix<Order, Fixed...>(factor, [&](auto radix) RYN_INLINE_LAMBDA {
    using Radix = decltype(radix);
    if constexpr (std::is_same_v<Radix, FixedRadix<R, Radix::capacity>>) {
      constexpr int p = Radix::capacity;
      constexpr auto forward = stage_sine_signs<R, p, Direction::forward>();
      constexpr auto inverse = stage_sine_signs<R, p, Direction::inverse>();
      if constexpr (!forward) {
        body(radix);
      } else if constexpr (forward->real_from_negated == inverse->real_from_negated &&
                           forward->imag_from_negated == inverse->imag_from_negated) {
        body(SignedSines<R, p, *forward>{});
      } else if (direction == Direction::forward) {
        body(SignedSines<R, p, *forward>{});
      } else {
        body(SignedSines<R, p, *inverse>{});
      }
    } else {
      body(radix);
    }
  });
}

}  // namespace ryn::qpo
