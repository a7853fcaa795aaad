// The small transforms, and the splits that join them into longer ones.
//
// A form multiplies by real constants only. For each frequency it yields the cosine sum and the sine sum of its inputs,
// which do not depend on the direction; `outputs` finishes each mirrored pair of frequencies with one product by i.
// The groupings written here decide the last bits of every kernel built on them.
#pragma once

#include <numbers>

#include "dft/networks/term.h"

namespace ryn::dft {

/// cos(2 pi k / n). Angles that agree by symmetry give the same magnitude, and right angles exactly zero.
constexpr long double cos_of(int k, int n) {
  k = modulo(k, n);
  if (2 * k > n) k = n - k;
  if (4 * k > n) return -cos_of(n - 2 * k, 2 * n);
  constexpr long double circle = 2 * std::numbers::pi_v<long double>;
  if (8 * k > n) return __builtin_sinl(circle * (static_cast<long double>(n - 4 * k) / (4 * n)));
  return __builtin_cosl(circle * (static_cast<long double>(k) / n));
}

/// sin(2 pi k / n).
constexpr long double sin_of(int k, int n) { return cos_of(n - 4 * k, 4 * n); }

/// Stands for cos - i sin in a forward transform and cos + i sin in a backward one.
struct Pair {
  Term cos;
  Term sin;
};

constexpr Pair operator+(const Pair& p, const Pair& q) { return {p.cos + q.cos, p.sin + q.sin}; }
constexpr Pair operator-(const Pair& p, const Pair& q) { return {p.cos - q.cos, p.sin - q.sin}; }
constexpr Pair mirrored(const Pair& p) { return {p.cos, -p.sin}; }

/// p times the twiddle factor w^k of length n. The constants make up for a sine sum held at `sine_scale` of its size.
constexpr Pair rotated(const Pair& p, int k, int n, long double sine_scale = 1) {
  const long double c = cos_of(k, n);
  const long double s = sin_of(k, n);
  return {c * p.cos - s / sine_scale * p.sin, s * p.cos + c / sine_scale * p.sin};
}

/// The cosine and sine sums of a sequence, by frequency.
using Spectrum = Periodic<Pair>;

/// Enters frequency k together with its mirror image.
constexpr void set(Spectrum& spectrum, int k, const Pair& sums) {
  spectrum[-k] = mirrored(sums);
  spectrum[k] = 2 * k % spectrum.size == 0 ? Pair{sums.cos} : sums;
}

/// The complex outputs of a transform.
constexpr Sequence outputs(const Spectrum& spectrum) {
  Sequence y{spectrum.size};
  for (int k = 0; 2 * k <= y.size; ++k) {
    const Term sine = turned(spectrum[k].sin);
    y[k] = spectrum[k].cos + sine;
    y[-k] = spectrum[k].cos - sine;
  }
  return y;
}

/// A way to transform sequences of one length. A form refers to its stages, so one that is built on temporaries has to
/// be applied within the same expression.
struct Form {
  int length;
  Spectrum (*method)(const Form&, const Sequence&);
  const Form* stages[3];
  /// The form is built on the root w^root. That changes its constants and inner order, not what it computes.
  int root;

  constexpr Spectrum operator()(const Sequence& x) const { return method(*this, x); }

  /// Transforms pairs: once their cosine sums, once their sine sums.
  constexpr Periodic<Pair> operator()(const Periodic<Pair>& pairs) const {
    const Spectrum of_cos = (*this)(parts(pairs, &Pair::cos));
    const Spectrum of_sin = (*this)(parts(pairs, &Pair::sin));
    Periodic<Pair> y{length};
    for (int k = 0; 2 * k <= length; ++k) {
      const Pair& c = of_cos.items[k];
      const Pair& s = of_sin.items[k];
      y[-k] = {c.cos + s.sin, s.cos - c.sin};
      y[k] = {c.cos - s.sin, s.cos + c.sin};
    }
    return y;
  }

  static constexpr Sequence parts(const Periodic<Pair>& pairs, Term Pair::*part) {
    Sequence x{pairs.size};
    for (int k = 0; k < x.size; ++k) x.items[k] = pairs.items[k].*part;
    return x;
  }
};

/// The form of a method that has no stages.
template <Spectrum (*Method)(const Sequence&)>
constexpr Form leaf(int length) {
  return {length, [](const Form&, const Sequence& x) { return Method(x); }};
}

// Odd lengths.

/// Three points, with the factor sin 60 of the sine sum still owed.
constexpr Spectrum three_point_deferred(const Sequence& x) {
  Spectrum y{3};
  const Term sum = x[1] + x[2];
  const Term difference = x[1] - x[2];
  set(y, 0, {x[0] + sum});
  set(y, 1, {x[0] - 0.5 * sum, owing_sin60(difference)});
  return y;
}

constexpr Spectrum three_point(const Sequence& x) {
  Spectrum y = three_point_deferred(x);
  // Where the inputs are opposite, nothing but this product uses them, and it can be merged into those before it.
  const bool opposite = x[1] == -x[2];
  set(y, 1, {y[1].cos, opposite ? merged_product(static_cast<double>(sin60), x[1] - x[2]) : 1 * y[1].sin});
  return y;
}

/// The sums x[j] + x[-j] as `cos` and the differences x[j] - x[-j] as `sin`, for 0 < j < size / 2.
constexpr Periodic<Pair> folded(const Sequence& x) {
  Periodic<Pair> pairs{x.size};
  for (int j = 1; 2 * j < x.size; ++j) pairs[j] = {x[j] + x[-j], x[j] - x[-j]};
  return pairs;
}

/// Any odd length, from its mirrored pairs, with a product of its own for every term. A cosine sum takes the negative
/// terms upwards and then the positive ones downwards; a sine sum runs downwards at odd frequencies.
constexpr Spectrum mirrored_pairs(const Sequence& x) {
  const int n = x.size;
  const int half = n / 2;
  const Periodic<Pair> pairs = folded(x);
  Spectrum y{n};
  Term total{};
  for (int j = half; j > 0; --j) total = pairs[j].cos + total;
  set(y, 0, {x[0] + total});
  for (int k = 1; k <= half; ++k) {
    Pair sums{x[0]};
    for (int j = 1; j <= half; ++j) {
      if (cos_of(j * k % n, n) < 0) sums.cos = sums.cos + cos_of(j * k % n, n) * pairs[j].cos;
    }
    for (int j = half; j > 0; --j) {
      if (cos_of(j * k % n, n) > 0) sums.cos = sums.cos + cos_of(j * k % n, n) * pairs[j].cos;
    }
    for (int term = 0; term < half; ++term) {
      const int j = k % 2 == 1 ? half - term : term + 1;
      sums.sin = sums.sin + sin_of(j * k % n, n) * pairs[j].sin;
    }
    set(y, k, sums);
  }
  return y;
}

inline constexpr long double quarter_root5 = __builtin_sqrtl(5) / 4;

/// Five points with six products, by cos 72 = (sqrt 5 - 1) / 4 and cos 144 = (-sqrt 5 - 1) / 4.
constexpr Spectrum root_five_point(const Sequence& x, long double sine_scale) {
  const long double s1 = sine_scale * sin_of(1, 5);
  const long double s2 = sine_scale * sin_of(2, 5);
  const Periodic<Pair> p = folded(x);
  const Term total = p[1].cos + p[2].cos;
  const Term spread = quarter_root5 * (p[1].cos - p[2].cos);
  Spectrum y{5};
  set(y, 0, {x[0] + total});
  const Term mean = x[0] - 0.25 * total;
  set(y, 1, {mean + spread, s1 * p[1].sin + s2 * p[2].sin});
  set(y, 2, {mean - spread, s2 * p[1].sin - s1 * p[2].sin});
  return y;
}

constexpr Spectrum root_five_point(const Sequence& x) { return root_five_point(x, 1); }

// Powers of two.

/// The conjugate-pair split-radix recurrence, on the points 2m, 4m + 1 and 4m - 1. At an eighth of the circle the sum
/// and the difference are formed before their products by sqrt(1/2).
constexpr Spectrum split_radix(const Sequence& x) {
  const int n = x.size;
  if (n == 1) return {1, {{x[0]}}};
  if (n == 2) return {2, {{x[0] + x[1]}, {x[0] - x[1]}}};

  const Spectrum even = split_radix(x.slice(0, 2, n / 2));
  const Spectrum u = split_radix(x.slice(1, 4, n / 4));
  const Spectrum v = split_radix(x.slice(-1, 4, n / 4));
  Spectrum y{n};
  const auto join = [&](int k, const Pair& odd) {
    set(y, k, even[k] + odd);
    set(y, n / 2 - k, {even[k].cos - odd.cos, odd.sin - even[k].sin});
  };
  join(0, u[0] + v[0]);
  set(y, n / 4, {even[n / 4].cos, u[0].cos - v[0].cos});
  for (int k = 1; 8 * k < n; ++k) {
    const Pair p = rotated(u[k], k, n);
    const Pair q = rotated(v[k], -k, n);
    const Pair sum = p + q;
    const Pair difference = p - q;
    join(k, sum);
    join(n / 4 - k, {difference.sin, difference.cos});
  }
  if (const int k = n / 8; k > 0) join(k, {cos_of(1, 8) * (u[k].cos + v[k].cos), cos_of(1, 8) * (u[k].cos - v[k].cos)});
  return y;
}

/// The eight-point form with its two products by sqrt(1/2) taken on sums: the pairs four apart first, then the two
/// halves of four points.
constexpr Spectrum eight_point_form(const Sequence& y) {
  Term s[4]{};
  Term d[4]{};
  for (int b = 0; b < 4; ++b) {
    s[b] = y[b] + y[b + 4];
    d[b] = y[b] - y[b + 4];
  }
  const long double h = cos_of(1, 8);
  const Term t = h * (d[1] - d[3]);
  const Term u = h * (d[1] + d[3]);
  Spectrum parts{8};
  set(parts, 0, {(s[0] + s[2]) + (s[1] + s[3])});
  set(parts, 4, {(s[0] + s[2]) - (s[1] + s[3])});
  set(parts, 2, {s[0] - s[2], s[1] - s[3]});
  set(parts, 1, {d[0] + t, d[2] + u});
  set(parts, 3, {d[0] - t, u - d[2]});
  return parts;
}

/// The sixteen-point form with its products by sqrt(1/2) taken on sums: the four-point form on each class of the
/// indices modulo 4, then classes 0 and 2 joined first, and classes 1 and 3 joined first.
constexpr Spectrum sixteen_point_form(const Sequence& x) {
  Term a[4]{};
  Term b[4]{};
  Term u[4]{};
  Term v[4]{};
  for (int r = 0; r < 4; ++r) {
    const Term even_sum = x[r] + x[r + 8];
    const Term odd_sum = x[r + 4] + x[r + 12];
    a[r] = even_sum + odd_sum;
    b[r] = even_sum - odd_sum;
    u[r] = x[r] - x[r + 8];
    v[r] = x[r + 4] - x[r + 12];
  }
  const long double h = cos_of(1, 8);
  const long double c8 = cos_of(1, 16);
  const long double s8 = sin_of(1, 16);
  const Term p1 = h * (u[2] - v[2]);
  const Term p2 = h * (u[2] + v[2]);
  const Term p3 = h * (b[1] - b[3]);
  const Term p4 = h * (b[1] + b[3]);
  const Term q1 = c8 * u[1];
  const Term q2 = s8 * u[1];
  const Term q3 = c8 * v[1];
  const Term q4 = s8 * v[1];
  const Term q5 = c8 * u[3];
  const Term q6 = s8 * u[3];
  const Term q7 = c8 * v[3];
  const Term q8 = s8 * v[3];

  Spectrum y{16};
  set(y, 0, {(a[0] + a[2]) + (a[1] + a[3])});
  set(y, 8, {(a[0] + a[2]) - (a[1] + a[3])});
  set(y, 4, {a[0] - a[2], a[1] - a[3]});
  set(y, 2, {b[0] + p3, b[2] + p4});
  set(y, 6, {b[0] - p3, p4 - b[2]});
  // q7 - q6 and v0 - p2 are taken as the negations of q6 - q7 and p2 - v0, which keeps the form at 72 sums.
  const Term f = (q1 - q4) + (q6 - q7);
  const Term g = (q2 + q3) + (q5 + q8);
  const Term h_odd = (q2 + q3) - (q5 + q8);
  const Term k = (q1 - q4) + (q7 - q6);
  set(y, 1, {(u[0] + p1) + f, (v[0] + p2) + g});
  set(y, 3, {(u[0] - p1) + h_odd, (p2 - v[0]) + k});
  set(y, 5, {(u[0] - p1) - h_odd, (v[0] - p2) + k});
  set(y, 7, {(u[0] + p1) - f, g - (v[0] + p2)});
  return y;
}

inline constexpr Form two = leaf<split_radix>(2);
inline constexpr Form three = leaf<three_point>(3);
inline constexpr Form three_deferred = leaf<three_point_deferred>(3);
inline constexpr Form four = leaf<split_radix>(4);
inline constexpr Form five = leaf<mirrored_pairs>(5);
inline constexpr Form root_five = leaf<root_five_point>(5);
inline constexpr Form seven = leaf<mirrored_pairs>(7);
inline constexpr Form eight = leaf<split_radix>(8);
inline constexpr Form eleven = leaf<mirrored_pairs>(11);
inline constexpr Form sixteen = leaf<split_radix>(16);

// Splits. Their first stage transforms groups of the inputs. Each frequency of that stage is a label, and the second
// stage transforms, label by label, across the groups. One label of each mirrored pair is enough.

namespace detail {

/// 1 if x[-j] is x[j] throughout, -1 if it is -x[j], otherwise 0.
constexpr int parity_of(const Sequence& x) {
  bool even = true;
  bool odd = true;
  for (int j = 0; 2 * j <= x.size && (even || odd); ++j) {
    even = even && x[j] == x[-j];
    odd = odd && x[j] == -x[-j];
  }
  return even ? 1 : -odd;
}

/// The first stage of a split; group g starts at x[start(g)]. For an input with a parity, start(-g) must be -start(g):
/// half of the groups are then mirror images of the others, and cost nothing.
template <class Start>
constexpr Periodic<Spectrum> transform_groups(const Form& form, const Sequence& x, int parity, Start start) {
  Periodic<Spectrum> groups{x.size / form.length};
  for (int g = 0; g < groups.size; ++g) {
    if (parity == 0 || 2 * g <= groups.size) {
      groups[g] = form(x.slice(start(g), groups.size, form.length));
      continue;
    }
    groups[g].size = form.length;
    for (int k = 0; k < form.length; ++k) {
      const Pair& image = groups[-g][-k];
      groups[g][k] = parity > 0 ? image : Pair{-image.cos, -image.sin};
    }
  }
  return groups;
}

constexpr Spectrum prime_factor_split(const Form& form, const Sequence& x) {
  const int labels = form.stages[0]->length;
  const auto groups = transform_groups(*form.stages[0], x, parity_of(x), [=](int g) { return g * labels; });
  Spectrum y{x.size};
  for (int label = 0; 2 * label <= labels; ++label) {
    Periodic<Pair> across{groups.size};
    for (int g = 0; g < groups.size; ++g) across[g] = groups[g][label];
    across = (*form.stages[label == 0 ? 2 : 1])(across);
    for (int k = label; k < x.size; k += labels) set(y, k, across[k]);
  }
  return y;
}

constexpr Spectrum twiddle_split(const Form& form, const Sequence& x) {
  const int labels = form.stages[0]->length;
  const int count = x.size / labels;
  const int parity = parity_of(x);
  const auto start = [=](int g) {
    if (parity == 0 || 2 * g < count) return g;
    return 2 * g == count && labels % 2 == 1 ? x.size / 2 : g - count;
  };
  const auto groups = transform_groups(*form.stages[0], x, parity, start);
  Spectrum y{x.size};
  for (int natural = 0; 2 * natural <= labels; ++natural) {
    const int label = natural * form.root;
    Periodic<Pair> across{count};
    for (int g = 0; g < count; ++g) across[g] = rotated(groups[g][label], start(g) * label, x.size);
    across = (*form.stages[label == 0 ? 2 : 1])(across);
    for (int k = 0; k < count; ++k) set(y, label + k * labels, across[k]);
  }
  return y;
}

}  // namespace detail

/// Joins coprime lengths without twiddle factors. `on_totals` is the second stage of label 0.
constexpr Form prime_factor(const Form& first, const Form& second, const Form& on_totals) {
  return {first.length * second.length, detail::prime_factor_split, {&first, &second, &on_totals}};
}

constexpr Form prime_factor(const Form& first, const Form& second) { return prime_factor(first, second, second); }

/// Joins any two lengths by decimation in time, with one rotation for each mirrored pair of the first stage.
constexpr Form twiddled(const Form& first, const Form& second, const Form& on_totals, int root) {
  return {first.length * second.length, detail::twiddle_split, {&first, &second, &on_totals}, root};
}

constexpr Form twiddled(const Form& first, const Form& second, int root = 1) {
  return twiddled(first, second, second, root);
}

// Unlike `eight` and `sixteen`, these form their products by sqrt(1/2) before the sums and differences.
inline constexpr Form two_by_four = twiddled(two, four);
inline constexpr Form four_by_four = twiddled(four, four);

}  // namespace ryn::dft
