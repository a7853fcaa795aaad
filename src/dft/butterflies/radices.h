// The network of each radix. It serves both precisions, and the first pass as well as the twiddle passes.
#pragma once

#include "dft/networks/direction.h"
#include "dft/networks/forms.h"

namespace ryn::dft {

// Nine points as 3 x 3, with the sin 60 of the first stage folded into the constants of the rotations. The three
// classes of indices modulo 3, rotated for frequency f = 1 or 2, are chain f; it yields the frequencies f + 3t.

class NinePointChain {
 public:
  constexpr NinePointChain(const Periodic<Spectrum>& classes, int f) : lead_(classes[0][f]) {
    const Pair p = rotated(classes[1][f], f, 9);
    const Pair q = rotated(classes[2][f], 2 * f, 9);
    sum_ = p + q;
    difference_ = p - q;
  }

  constexpr Pair first() const { return lead_ + sum_; }

  constexpr Pair second(Direction grouping) const {
    const Term half = 0.5 * sum_.cos;
    const Term arm = sin60 * difference_.sin;
    return {grouping == Direction::forward ? (lead_.cos - half) - arm : (lead_.cos - arm) - half,
            lead_.sin + (sin60 * difference_.cos - 0.5 * sum_.sin)};
  }

  constexpr Pair third() const {
    return {(lead_.cos - 0.5 * sum_.cos) + sin60 * difference_.sin, lead_.sin - third_sine()};
  }

  /// The sum of the rotated sine parts equals a value that the other chain forms for its third frequency.
  constexpr void borrow_sine_sum(const NinePointChain& other) { sum_.sin = other.third_sine(); }

 private:
  constexpr Term third_sine() const { return sin60 * difference_.cos + 0.5 * sum_.sin; }

  Pair lead_;
  Pair sum_{};
  Pair difference_{};
};

/// The three-point transforms of x[g], x[g + size / 3] and x[g + 2 size / 3].
constexpr Periodic<Spectrum> triples_of(const Sequence& x) {
  Periodic<Spectrum> triples{x.size / 3};
  for (int g = 0; g < triples.size; ++g) triples[g] = three_deferred(x.slice(g, triples.size, 3));
  return triples;
}

/// A spectrum with the frequencies 0, 3 and 6 alone.
constexpr Spectrum nine_point_totals(const Periodic<Spectrum>& classes) {
  const Spectrum totals = three(Sequence{3, {classes[0][0].cos, classes[1][0].cos, classes[2][0].cos}});
  Spectrum y{9};
  set(y, 0, totals[0]);
  set(y, 3, totals[1]);
  return y;
}

/// Frequency 2, added up product by product in an order that depends on the direction.
constexpr Pair nine_point_frequency_two(const Periodic<Spectrum>& classes, Direction grouping) {
  const Pair lead = classes[0][2];
  const Pair c1 = rotated({classes[1][2].cos}, 2, 9);
  const Pair s1 = rotated({{}, classes[1][2].sin}, 2, 9);
  const Pair c2 = rotated({classes[2][2].cos}, 4, 9);
  const Pair s2 = rotated({{}, classes[2][2].sin}, 4, 9);
  if (grouping == Direction::forward) {
    return {lead.cos + s1.cos + c2.cos + s2.cos + c1.cos, s2.sin + c1.sin + s1.sin + c2.sin + lead.sin};
  }
  return {lead.cos + c2.cos + s2.cos + c1.cos + s1.cos, c2.sin + s1.sin + s2.sin + c1.sin + lead.sin};
}

template <Direction Grouping>
constexpr Spectrum nine_point_folded(const Sequence& x) {
  const Periodic<Spectrum> classes = triples_of(x);
  Spectrum y = nine_point_totals(classes);
  const NinePointChain chain(classes, 1);
  set(y, 1, chain.first());
  set(y, 4, chain.second(Direction::forward));
  set(y, 2, nine_point_frequency_two(classes, Grouping));
  return y;
}

/// A half of radix 18: chain `Main` gives its first and third frequency, the other chain its second. With `Borrowing`
/// the other chain takes its sum of sine parts from the main chain.
template <int Main, Direction Grouping, bool Borrowing>
constexpr Spectrum nine_point_chained(const Sequence& x) {
  const Periodic<Spectrum> classes = triples_of(x);
  Spectrum y = nine_point_totals(classes);
  const NinePointChain main_chain(classes, Main);
  set(y, Main, main_chain.first());
  set(y, Main + 6, main_chain.third());
  NinePointChain other_chain(classes, 3 - Main);
  if (Borrowing) other_chain.borrow_sine_sum(main_chain);
  set(y, 6 - Main, other_chain.second(Grouping));
  return y;
}

/// Three levels of radix 3 by decimation in frequency. Only the frequencies f + 3t + 9s up to 13 are formed.
constexpr Spectrum twenty_seven_point(const Sequence& x) {
  constexpr auto nine_point = nine_point_folded<Direction::forward>;
  const Periodic<Spectrum> triples = triples_of(x);
  Spectrum y{27};

  Sequence totals{9};
  for (int j = 0; j < 9; ++j) totals[j] = triples[j][0].cos;
  const Spectrum of_totals = nine_point(totals);
  for (int k = 0; k <= 4; ++k) set(y, 3 * k, of_totals[k]);

  const Spectrum group_zero = nine_point(x.slice(0, 3, 9));
  for (int f = 1; f <= 2; ++f) {
    const auto group = [&](int g) {
      Periodic<Pair> members{3};
      for (int h = 0; h < 3; ++h) members[h] = rotated(triples[g + 3 * h][f], f * (g + 3 * h), 27);
      return three(members);
    };
    const Periodic<Pair> group_one = group(1);
    const Periodic<Pair> group_two = group(2);
    for (int t = 0; t < 3; ++t) {
      const int k = f + 3 * t;
      const Periodic<Pair> last =
          three(Periodic<Pair>{3, {group_zero[k], rotated(group_one[t], t, 9), rotated(group_two[t], 2 * t, 9)}});
      set(y, k, last[0]);
      if (k + 9 <= 13) set(y, k + 9, last[1]);
    }
  }
  return y;
}

// Thirteen points by Rader's method with the generator 2: a cyclic correlation of length 12, in 34 products.

/// The cosine and sine sums of u[t] = x[2^t]. At the frequencies 2 and 4 the sine sums lack their factor sin 60.
constexpr Spectrum thirteen_point_analysis(const Sequence& x) {
  Sequence u{12};
  for (int t = 0; t < 12; ++t) u[t] = x[1 << t];
  const Spectrum even0 = three_deferred(u.slice(0, 4, 3));
  const Spectrum even2 = three_deferred(u.slice(6, 4, 3));
  const Term r0 = u[4] - u[8];
  const Term r2 = u[10] - u[2];

  const Pair middle{u[3] + u[9], u[3] - u[9]};
  const Pair a{u[7] + u[5], u[7] - u[5]};
  const Pair b{u[11] + u[1], u[11] - u[1]};
  const Pair sum = a + b;
  const Pair difference = a - b;
  const Pair odd = middle + sum;
  const Pair odd_rest{middle.cos - 0.5 * sum.cos, middle.sin - 0.5 * sum.sin};

  Spectrum y{12};
  const Term even = even0[0].cos + even2[0].cos;
  y[0] = {even + odd.cos};
  y[6] = {even - odd.cos};
  y[3] = {even0[0].cos - even2[0].cos, -odd.sin};
  const Term even_rest = even0[1].cos + even2[1].cos;
  y[2] = {even_rest - odd_rest.cos, difference.sin - (r0 + r2)};
  y[4] = {even_rest + odd_rest.cos, difference.sin + (r0 + r2)};
  const Pair base{even0[1].cos - even2[1].cos, odd_rest.sin};
  const Pair arm{sin60 * difference.cos, sin60 * (r2 - r0)};
  y[1] = base - arm;
  y[5] = base + arm;
  return y;
}

/// Bin k of the sums times bin k of the transformed roots w^(2^t) over 12. The factors that the analysis left out and
/// those that the synthesis needs are in the constants: sqrt 3 for the sines of bins 2 and 4, and 2 for bin 3.
constexpr Pair thirteen_point_product(const Spectrum& sums, int k) {
  long double g = 0;
  long double h = 0;
  for (int t = 0; t < 12; ++t) {
    const int angle = 12 * ((1 << t) % 13) + 13 * t * k;
    g += cos_of(angle, 156) / 12;
    h -= sin_of(angle, 156) / 12;
  }
  const auto& [c, s] = sums[k];
  if (k % 2 == 0) return {g * c - (sin60 * h) * s, (2 * sin60 * h) * c + (1.5L * g) * s};
  if (k == 3) return {(2 * g) * c - (2 * h) * s, (2 * h) * c + (2 * g) * s};
  return {g * c - h * s, h * c + g * s};
}

constexpr Spectrum thirteen_point(const Sequence& x) {
  const Spectrum sums = thirteen_point_analysis(x);
  Spectrum y{13};
  set(y, 0, {x[0] + sums[0].cos});

  const Term z0 = x[0] - (1.0L / 12) * sums[0].cos;
  const Term z6 = (__builtin_sqrtl(13) / 12) * sums[6].cos;
  const auto [p2, q2] = thirteen_point_product(sums, 2);
  const auto [p4, q4] = thirteen_point_product(sums, 4);
  const Term even_peak = z0 + 2 * p4;
  const Term odd_peak = z6 + 2 * p2;
  const Term rest_sum = (z0 - p4) + (z6 - p2);
  const Term rest_difference = (z0 - p4) - (z6 - p2);

  const auto [p3, q3] = thirteen_point_product(sums, 3);
  const auto [p1, q1] = thirteen_point_product(sums, 1);
  const auto [p5, q5] = thirteen_point_product(sums, 5);
  const Term p_arm = (2 * sin60) * (p1 - p5);
  const Term q_arm = (2 * sin60) * (q1 - q5);
  const Term p_rest = p3 + (p1 + p5);
  const Term q_rest = q3 - (q1 + q5);

  // Position s of the correlation is the frequency 2^-s.
  set(y, 1, {even_peak + odd_peak, -q3 - 2 * (q1 + q5)});
  set(y, 5, {even_peak - odd_peak, 2 * (p1 + p5) - p3});
  set(y, 7, {rest_difference + (q2 + q4), p_rest - q_arm});
  set(y, 11, {rest_difference - (q2 + q4), p_rest + q_arm});
  set(y, 10, {rest_sum + (q2 - q4), p_arm + q_rest});
  set(y, 9, {rest_sum - (q2 - q4), p_arm - q_rest});
  return y;
}

// Twenty-five points as 5 x 5. Only the frequencies up to 12 are formed, and the two directions group some of the sums
// of the second stage differently.

/// The frequencies label + 5 and label + 10 for the labels 1 and 2, from the rotated pairs z.
constexpr void twenty_five_by_root_five(Spectrum& y, const Periodic<Pair>& z, int label, Direction grouping) {
  const Pair total = (z[1] + z[4]) + (z[2] + z[3]);
  const Pair contrast = (z[1] + z[4]) - (z[2] + z[3]);
  const Pair mean{z[0].cos - 0.25 * total.cos, z[0].sin - 0.25 * total.sin};
  const Pair spread{quarter_root5 * contrast.cos, quarter_root5 * contrast.sin};
  const Pair outer = z[1] - z[4];
  const Pair inner = z[2] - z[3];
  const long double s1 = sin_of(1, 5);
  const long double s2 = sin_of(2, 5);
  const Term sine1 = s1 * outer.cos + s2 * inner.cos;
  const Term sine2 = s2 * outer.cos - s1 * inner.cos;
  if (label == 2 && grouping == Direction::forward) {
    set(y, 7, {spread.cos + mean.cos - s2 * inner.sin - s1 * outer.sin, spread.sin + (mean.sin + sine1)});
    set(y, 12, {mean.cos + s1 * inner.sin - spread.cos - s2 * outer.sin, mean.sin + (sine2 - spread.sin)});
    return;
  }
  set(y, label + 5, {spread.cos + (mean.cos - s2 * inner.sin) - s1 * outer.sin, sine1 + (spread.sin + mean.sin)});
  set(y, label + 10, {mean.cos - spread.cos + s1 * inner.sin - s2 * outer.sin, sine2 + (mean.sin - spread.sin)});
}

/// The frequency label + 5 for the labels 3 and 4, product by product.
constexpr Pair twenty_five_directly(const Periodic<Pair>& z, int label, Direction grouping) {
  const auto times = [](long double factor, const Pair& p) { return Pair{factor * p.cos, factor * p.sin}; };
  const auto [c1, d1] = times(cos_of(1, 5), z[1] + z[4]);
  const auto [c2, d2] = times(cos_of(2, 5), z[2] + z[3]);
  const auto [s1, g1] = times(sin_of(1, 5), z[1] - z[4]);
  const auto [s2, g2] = times(sin_of(2, 5), z[2] - z[3]);
  const auto& [p0, q0] = z[0];
  if (grouping == Direction::forward) {
    if (label == 3) return {p0 - g1 - g2 + c2 + c1, d1 + s1 + d2 + s2 + q0};
    return {p0 + c2 - g2 - g1 + c1, s1 + d2 + s2 + d1 + q0};
  }
  if (label == 3) return {p0 + c2 - g2 - g1 + c1, s2 + d2 + d1 + s1 + q0};
  return {p0 + c2 - g2 + c1 - g1, s2 + d2 + s1 + d1 + q0};
}

constexpr Spectrum twenty_five_point(const Sequence& x, Direction grouping) {
  // The groups that are rotated form their sine sums at half size.
  constexpr long double sine_scales[5] = {1, 0.5, 0.5, 0.5, 0.5};
  Periodic<Spectrum> groups{5};
  Sequence totals{5};
  for (int g = 0; g < 5; ++g) {
    groups[g] = root_five_point(x.slice(g, 5, 5), sine_scales[g]);
    totals[g] = groups[g][0].cos;
  }
  Spectrum y{25};
  const Spectrum of_totals = root_five(totals);
  for (int k = 0; k <= 2; ++k) set(y, 5 * k, of_totals[k]);

  for (const int label : {1, 4, 2, 3}) {
    Periodic<Pair> z{5};
    for (const int g : {0, 1, 4, 2, 3}) z[g] = rotated(groups[g][label], g * label, 25, sine_scales[g]);
    set(y, label, z[0] + ((z[1] + z[4]) + (z[2] + z[3])));
    if (label <= 2) {
      twenty_five_by_root_five(y, z, label, grouping);
    } else {
      set(y, label + 5, twenty_five_directly(z, label, grouping));
    }
  }
  return y;
}

/// The forms that the butterflies of a precision and a pass take for the radices 8, 16 and 18.
enum class RadixForms {
  /// The conjugate-pair split radix for 8 and 16, and in radix 18 a chain that borrows its sum of sine parts.
  single,
  /// The sum-first eight-point and sixteen-point forms, and in radix 18 each chain with sums of its own.
  double_first_pass,
  /// Those of the first pass, but the conjugate-pair split radix for 16.
  double_twiddle_pass,
};

template <Direction Grouping, RadixForms Forms = RadixForms::single>
constexpr Spectrum radix_spectrum(const Sequence& x) {
  constexpr bool in_double = Forms != RadixForms::single;
  switch (x.size) {
    case 5: return root_five(x);
    case 6: return prime_factor(two, three)(x);
    case 7:
    case 11: return mirrored_pairs(x);
    case 8: return in_double ? eight_point_form(x) : split_radix(x);
    case 9: return nine_point_folded<Grouping>(x);
    case 10: return prime_factor(two, root_five)(x);
    case 12: return prime_factor(three_deferred, four)(x);
    case 13: return thirteen_point(x);
    case 14: return prime_factor(two, seven)(x);
    case 15: return prime_factor(three_deferred, root_five)(x);
    case 16: return Forms == RadixForms::double_first_pass ? sixteen_point_form(x) : split_radix(x);
    case 18:
      return prime_factor(two, leaf<nine_point_chained<1, Grouping, !in_double>>(9),
                          leaf<nine_point_chained<2, Grouping, !in_double>>(9))(x);
    case 22: return prime_factor(two, eleven)(x);
    case 25: return twenty_five_point(x, Grouping);
    case 27: return twenty_seven_point(x);
    default: return split_radix(x);
  }
}

template <Direction Grouping, RadixForms Forms = RadixForms::single>
constexpr Sequence radix_network(const Sequence& x) {
  return outputs(radix_spectrum<Grouping, Forms>(x));
}

/// Only three radices group their sums by the direction, and radix 25 only in single precision: in double precision its
/// backward kernel is the forward one with the rows exchanged. The others share one network.
constexpr Direction grouping_of(int radix, Direction direction, bool single) {
  const bool regrouped = radix == 9 || radix == 18 || (radix == 25 && single);
  return regrouped ? direction : Direction::forward;
}

}  // namespace ryn::dft
