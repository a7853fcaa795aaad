// The forward butterflies of the mixed-radix stages, on any kind of vector. A stage is written once over a `Radix`,
// which is either fixed and unrolled, or generic and looped:
//
//   size(), capacity       the radix, and a compile-time bound on it
//   for_each_row(body)     body(0) to body(size() - 1)
//   for_each_pair(body)    body(1) to body(size() / 2), for an odd radix
//   combine(pairs, emit)   the sums over the symmetric pairs of an odd radix; see `PairSums`
#pragma once

#include <array>

#include "common/inline_lambda.h"
#include "common/vec.h"
#include "qpo/codelets/roots.h"
#include "qpo/dft/plan.h"

namespace ryn::qpo {

/// The inputs x of an odd transform of length p as x[0], sum[q] = x[q] + x[p - q] and difference[q] = x[q] - x[p - q].
/// `combine` returns x[0] plus all sums, and for k = 1 to p / 2 calls emit(k, even, odd) with
///
///   even = x[0] + the sum over q of cos(2 pi k q / p) * sum[q]
///   odd = the sum over q of -sin(2 pi k q / p) * difference[q]
template <class V, int Capacity>
struct PairSums {
  V first;
  std::array<V, Capacity / 2 + 1> sum;
  std::array<V, Capacity / 2 + 1> difference;
};

namespace detail {

template <class R>
constexpr Complex<R> rounded_to(ComplexD root) {
  return {static_cast<R>(root.re), static_cast<R>(root.im)};
}

/// exp(-2 pi i e / P), as the codelets have it.
template <class R, int P>
constexpr Complex<R> prime_root(int e) {
  return rounded_to<R>({prime_angle<P>(e).cos, -prime_angle<P>(e).sin});
}

}  // namespace detail

template <class R, int P>
struct FixedRadix {
  static constexpr int capacity = P;
  static constexpr Int first_twiddled = 1;  ///< See `first_twiddled_input`.
  static constexpr int size() { return P; }

  template <class Body>
  RYN_INLINE static void for_each_row(Body&& body) {
    unrolled<P>(body);
  }

  template <class Body>
  RYN_INLINE static void for_each_pair(Body&& body) {
    unrolled<P / 2>([&](int q) RYN_INLINE_LAMBDA { body(q + 1); });
  }

  /// Every sum runs over rising q, and takes x[0] last.
  template <class V, class Emit>
  RYN_INLINE static V combine(const PairSums<V, P>& pairs, Emit&& emit) {
    unrolled<P / 2>([&](auto k) RYN_INLINE_LAMBDA {
      constexpr Complex<R> lead = detail::prime_root<R, P>(k + 1);
      V even = lead.re * pairs.sum[1];
      V odd = lead.im * pairs.difference[1];
      unrolled<P / 2 - 1>([&](auto q) RYN_INLINE_LAMBDA {
        constexpr Complex<R> root = detail::prime_root<R, P>((k + 1) * (q + 2));
        even = even + root.re * pairs.sum[q + 2];
        odd = odd + root.im * pairs.difference[q + 2];
      });
      emit(k + 1, pairs.first + even, odd);
    });
    V total = pairs.sum[1];
    unrolled<P / 2 - 1>([&](int q) RYN_INLINE_LAMBDA { total = total + pairs.sum[q + 2]; });
    return pairs.first + total;
  }
};

/// How a generic radix sums its terms: in order, or those of odd and of even q apart, to be added before a last term of
/// odd q.
enum class Chains { single, paired };

/// Any odd radix, from a table of its roots. Every sum starts at x[0] or at zero.
template <class R, Chains Order>
struct GenericRadix {
  static constexpr int capacity = PlanLimits<R>::largest_cofactor - 1;
  static constexpr Int first_twiddled = 0;

  Int radix;
  const Complex<R>* roots;

  int size() const { return radix; }

  template <class Body>
  RYN_INLINE void for_each_row(Body&& body) const {
    for (int q = 0; q < radix; ++q) body(q);
  }

  template <class Body>
  RYN_INLINE void for_each_pair(Body&& body) const {
    for (int q = 1; q <= radix / 2; ++q) body(q);
  }

  /// The symmetric pairs (q, radix - q) of any length; an even one leaves out radix / 2, which is its own partner.
  int pair_count() const { return (radix - 1) / 2; }

  /// The `even` and `odd` sums of output pair k as `PairSums` defines them, but with `base` in place of x[0], for the
  /// direct transform of an even length. `combine` keeps its own copy of these sums: through this one the compiler
  /// orders the operands of the odd radices differently, and a sum of two NaNs passes on the other one.
  template <class V>
  RYN_INLINE std::array<V, 2> sums_of(int k, const PairSums<V, capacity>& pairs, V base) const {
    int q = 0;
    int exponent = 0;
    const auto add_next_term = [&](std::array<V, 2>& chain) RYN_INLINE_LAMBDA {
      ++q;
      exponent += exponent + k < radix ? k : k - radix;
      chain = {chain[0] + roots[exponent].re * pairs.sum[q], chain[1] + roots[exponent].im * pairs.difference[q]};
    };
    std::array<V, 2> sums = {base, V{}};
    if constexpr (Order == Chains::paired) {
      std::array<V, 2> others{};
      while (q + 2 <= pair_count()) {
        add_next_term(sums);
        add_next_term(others);
      }
      sums = {sums[0] + others[0], sums[1] + others[1]};
    }
    while (q < pair_count()) add_next_term(sums);
    return sums;
  }

  template <class V, class Emit>
  RYN_INLINE V combine(const PairSums<V, capacity>& pairs, Emit&& emit) const {
    for_each_pair([&](int k) RYN_INLINE_LAMBDA {
      int q = 0;
      int exponent = 0;
      const auto add_next_term = [&](std::array<V, 2>& chain) RYN_INLINE_LAMBDA {
        ++q;
        exponent += exponent + k < radix ? k : k - radix;
        chain = {chain[0] + roots[exponent].re * pairs.sum[q], chain[1] + roots[exponent].im * pairs.difference[q]};
      };
      std::array<V, 2> sums = {pairs.first, V{}};
      if constexpr (Order == Chains::paired) {
        std::array<V, 2> others{};
        while (q + 2 <= radix / 2) {
          add_next_term(sums);
          add_next_term(others);
        }
        sums = {sums[0] + others[0], sums[1] + others[1]};
      }
      while (q < radix / 2) add_next_term(sums);
      emit(k, sums[0], sums[1]);
    });
    V total = pairs.first;
    for_each_pair([&](int q) RYN_INLINE_LAMBDA { total = total + pairs.sum[q]; });
    return total;
  }
};

/// Calls body(radix) with the fixed radix among `Fixed` that `factor` has, or else with the generic one.
template <Chains Order, int... Fixed, class R, class Body>
RYN_INLINE void with_radix(const Factor<R>& factor, Body&& body) {
  if (with_constant<Fixed...>(factor.radix, [&](auto p) { body(FixedRadix<R, p>{}); })) return;
  body(GenericRadix<R, Order>{factor.radix, factor.generic_table});
}

// Each butterfly reads its inputs as input(q), all of them before it hands the first result to output(k, value).

namespace detail {

template <class Radix, class Input>
RYN_INLINE auto pairs_of(Radix radix, Input& input) {
  PairSums<decltype(input(0)), Radix::capacity> pairs;
  pairs.first = input(0);
  radix.for_each_pair([&](int q) RYN_INLINE_LAMBDA {
    const auto low = input(q);
    const auto high = input(radix.size() - q);
    pairs.sum[q] = low + high;
    pairs.difference[q] = low - high;
  });
  return pairs;
}

/// The pair sums of a half-complex input (x0, re 1, im 1, re 2, im 2, ...), as the inverse butterflies take them:
/// sum[q] = 2 re q and difference[q] = 2 im q.
template <class Radix, class Input>
RYN_INLINE auto doubled_pairs_of(Radix radix, Input& input) {
  PairSums<decltype(input(0)), Radix::capacity> pairs;
  pairs.first = input(0);
  radix.for_each_pair([&](int q) RYN_INLINE_LAMBDA {
    const auto re = input(2 * q - 1);
    const auto im = input(2 * q);
    pairs.sum[q] = re + re;
    pairs.difference[q] = im + im;
  });
  return pairs;
}

template <class Radix, class Input, class Output>
RYN_INLINE void odd_butterfly(Radix radix, Input&& input, Output&& output) {
  output(0, radix.combine(pairs_of(radix, input), [&](int k, auto even, auto odd) RYN_INLINE_LAMBDA {
    output(k, even + times_i(odd));
    output(radix.size() - k, even - times_i(odd));
  }));
}

template <class R, class V>
RYN_INLINE std::array<V, 3> three_point(V a, V b, V c) {
  std::array<V, 3> y = {a, b, c};
  odd_butterfly(
      FixedRadix<R, 3>{}, [&](int q) RYN_INLINE_LAMBDA { return y[q]; },
      [&](int k, V value) RYN_INLINE_LAMBDA { y[k] = value; });
  return y;
}

template <class V>
RYN_INLINE std::array<V, 4> four_point(V a, V b, V c, V d) {
  const V turned = times_minus_i(b - d);
  return {(a + c) + (b + d), (a - c) + turned, (a + c) - (b + d), (a - c) - turned};
}

/// Four-point transforms of the inputs that agree modulo `Columns`, all but the first multiplied by their twiddles.
template <class R, int Columns, class Input>
RYN_INLINE auto twiddled_columns(Input& x) {
  std::array<std::array<decltype(x(0)), 4>, Columns> z;
  unrolled<Columns>([&](auto j) RYN_INLINE_LAMBDA {
    z[j] = four_point(x(j), x(j + Columns), x(j + 2 * Columns), x(j + 3 * Columns));
    if constexpr (j > 0)
      unrolled<4>([&](auto k) RYN_INLINE_LAMBDA { z[j][k] = rounded_to<R>(root_of<j * k, 4 * Columns>) * z[j][k]; });
  });
  return z;
}

template <class R, int P, class Input, class Output>
RYN_INLINE void even_butterfly(FixedRadix<R, P>, Input& x, Output& output) {
  const auto two_point = [&](int sum_at, int difference_at, auto a, auto b) RYN_INLINE_LAMBDA {
    output(sum_at, a + b);
    output(difference_at, a - b);
  };
  const auto spread = [&](int first, const auto& y) RYN_INLINE_LAMBDA {
    unrolled<4>([&](int k) RYN_INLINE_LAMBDA { output(first + k * P / 4, y[k]); });
  };

  if constexpr (P == 2) {
    two_point(0, 1, x(0), x(1));
  } else if constexpr (P == 4) {
    spread(0, four_point(x(0), x(1), x(2), x(3)));
  } else if constexpr (P == 6) {
    const auto a = three_point<R>(x(0), x(2), x(4));
    const auto b = three_point<R>(x(3), x(5), x(1));
    unrolled<3>([&](int k) RYN_INLINE_LAMBDA { two_point(4 * k % 6, (4 * k + 3) % 6, a[k], b[k]); });
  } else if constexpr (P == 8) {
    const auto z = twiddled_columns<R, 2>(x);
    unrolled<4>([&](int k) RYN_INLINE_LAMBDA { two_point(k, k + 4, z[0][k], z[1][k]); });
  } else {
    const auto z = twiddled_columns<R, 4>(x);
    unrolled<4>([&](int k) RYN_INLINE_LAMBDA { spread(k, four_point(z[0][k], z[1][k], z[2][k], z[3][k])); });
  }
}

}  // namespace detail

/// The forward transform of complex values.
template <class Radix, class Input, class Output>
RYN_INLINE void butterfly(Radix radix, Input&& input, Output&& output) {
  if constexpr (Radix::capacity % 2 == 0) {
    detail::even_butterfly(radix, input, output);
  } else {
    detail::odd_butterfly(radix, input, output);
  }
}

/// The forward transform of an odd number of reals, into halfcomplex order: X0, then Re and Im of X1, X2, ...
template <class Radix, class Input, class Output>
RYN_INLINE void real_butterfly(Radix radix, Input&& input, Output&& output) {
  output(0, radix.combine(detail::pairs_of(radix, input), [&](int k, auto re, auto im) RYN_INLINE_LAMBDA {
    output(2 * k - 1, re);
    output(2 * k, im);
  }));
}

/// The inverse of `real_butterfly`, times the radix.
template <class Radix, class Input, class Output>
RYN_INLINE void inverse_real_butterfly(Radix radix, Input&& input, Output&& output) {
  output(0, radix.combine(detail::doubled_pairs_of(radix, input), [&](int k, auto even, auto odd) RYN_INLINE_LAMBDA {
    output(k, even + odd);
    output(radix.size() - k, even - odd);
  }));
}

/// The pair sums with each difference negated. `combine` then sums sin(2 pi k q / p) * difference[q] as its odd sums,
/// for the kernels that negate those sums as a whole.
template <class Radix, class V, int Capacity>
RYN_INLINE PairSums<V, Capacity> negated_differences(Radix radix, PairSums<V, Capacity> pairs) {
  radix.for_each_pair([&](int q) RYN_INLINE_LAMBDA { pairs.difference[q] = -pairs.difference[q]; });
  return pairs;
}

}  // namespace ryn::qpo
