// The last bits of the butterflies, against scalar models of their groupings, and the sizes of their networks.
#include <cmath>

#include "dft/butterflies/kernel.h"
#include "support/column_kernels.h"

namespace ryn::test {
namespace {

using dft::Direction;
using Z = ComplexF;
using Column = std::vector<Z>;

// Kept wide so that its product with a root is rounded to float only once; r3 is the rounded value
// for use on its own. Being defined first, it is set before r3 reads it.
const Wide root3_half = root_of_unity(1, 6).imag();
const float r3 = root3_half.real();

// The factor is multiplied in before the conversion to float. Rounding the root and the factor
// separately could change the last bit and break the comparison with the kernels.
float cosine(int k, int n, Wide factor = 1) { return (factor * root_of_unity(k, n)).real(); }
float sine(int k, int n, Wide factor = 1) { return (factor * root_of_unity(k, n)).imag(); }

// For one frequency k, c adds up the rows times cos(2 pi jk / n) and s the rows times sin(2 pi jk
// / n). Outputs k and n - k then both follow from c and s turned by a quarter. An s left out of
// the braces is zero.
struct Sums {
  Z c;
  Z s;
};

/// The cosine and sine sums of the frequencies 0 to n / 2.
using Half = std::vector<Sums>;

// Rows j and 5 - j share a cosine and have opposite sines, so they enter as sums and differences.
// The factors -0.25 + 0.559 = 0.309 and -0.25 - 0.559 = -0.809 are the cosines of 1/5 and 2/5 of a
// turn. The brackets fix the rounding, so they must not be rearranged.
Half model5(const Column& v) {
  const Z t = (v[1] + v[4]) + (v[2] + v[3]);
  const Z a = v[0] - 0.25F * t;
  const Z b = 0.559017003F * ((v[1] + v[4]) - (v[2] + v[3]));
  return {{v[0] + t},
          {a + b, sine(1, 5) * (v[1] - v[4]) + sine(2, 5) * (v[2] - v[3])},
          {a - b, sine(2, 5) * (v[1] - v[4]) - sine(1, 5) * (v[2] - v[3])}};
}

// The direction is not used and is there to fit the table of models; the test applies it to the
// sines afterwards.
Half model7(const Column& x, Direction) {
  const Z p1 = x[1] + x[6], p2 = x[2] + x[5], p3 = x[3] + x[4];
  const Z q1 = x[1] - x[6], q2 = x[2] - x[5], q3 = x[3] - x[4];
  // c2 and c3 are negated to be positive, which is why their products are subtracted below.
  // Frequency 2 on row 2 needs the cosine of 4/7, equal to that of 3/7, hence -c3 * p2.
  const float c1 = cosine(1, 7), c2 = -cosine(2, 7), c3 = -cosine(3, 7);
  const float s1 = sine(1, 7), s2 = sine(2, 7), s3 = sine(3, 7);
  return {{x[0] + (p1 + (p3 + p2))},
          {x[0] - c2 * p2 - c3 * p3 + c1 * p1, s3 * q3 + s2 * q2 + s1 * q1},
          {x[0] - c2 * p1 - c3 * p2 + c1 * p3, s2 * q1 - s3 * q2 - s1 * q3},
          {x[0] - c3 * p1 - c2 * p3 + c1 * p2, s2 * q3 - s1 * q2 + s3 * q1}};
}

/// The first stage and the rotations of nine points.
struct Nine {
  // Class g holds the rows g, g + 3 and g + 6. The totals serve the frequencies divisible by 3; m
  // and d are the cosine part and the still unscaled sine part for the others.
  explicit Nine(const Column& y) {
    for (int g = 0; g < 3; ++g) {
      total[g] = y[g] + (y[g + 3] + y[g + 6]);
      m[g] = y[g] - 0.5F * (y[g + 3] + y[g + 6]);
      d[g] = y[g + 3] - y[g + 6];
    }
  }

  Sums zero() const { return {total[0] + (total[1] + total[2])}; }
  Sums three() const { return {total[0] - 0.5F * (total[1] + total[2]), r3 * (total[1] - total[2])}; }

  // Turns class g by f * g ninths, for f = 1 or 2. With f = 2 the three-point sine changes sign,
  // hence -d. The factor r3 is folded into the constants on e, so each part costs two products;
  // class 0 needs no turn.
  Sums rotated(int g, int f) const {
    const Z e = f == 1 ? d[g] : -d[g];
    if (g == 0) return {m[0], r3 * e};
    return {cosine(f * g, 9) * m[g] - sine(f * g, 9, root3_half) * e,
            sine(f * g, 9) * m[g] + cosine(f * g, 9, root3_half) * e};
  }

  /// The frequencies f, f + 3 and f + 6, and as a fourth sine the term that the other chain may borrow.
  Half chain(int f, Direction direction, const Z* borrowed = nullptr) const {
    const Sums lead = rotated(0, f), p = rotated(1, f), q = rotated(2, f);
    // Borrowing works because n - k mirrors k. Chain 2 gives frequency 8 the sine lead.s - lent,
    // and frequency 1 is its negation, so lent equals the p.s + q.s of chain 1 up to rounding. The
    // borrower saves that addition.
    const Z sum_a = p.c + q.c, delta_a = p.c - q.c, sum_b = borrowed ? *borrowed : p.s + q.s, delta_b = p.s - q.s;
    // Both orders give the same sum on paper but may round differently, so frequency f + 3 depends
    // on the direction.
    const Z second =
        direction == Direction::forward ? lead.c - 0.5F * sum_a - r3 * delta_b : lead.c - r3 * delta_b - 0.5F * sum_a;
    const Z lent = r3 * delta_a + 0.5F * sum_b;
    return {{lead.c + sum_a, lead.s + sum_b},
            {second, lead.s + (r3 * delta_a - 0.5F * sum_b)},
            {lead.c - 0.5F * sum_a + r3 * delta_b, lead.s - lent},
            {{}, lent}};
  }

  Z total[3], m[3], d[3];
};

Half model9(const Column& x, Direction direction) {
  const Nine n(x);
  // These are the turned classes for frequency 2. Class 2 turns by 4/9, whose cosine is minus that
  // of 1/18 and whose sine is equal to it, so c20_t2 is subtracted and s20_t2 added.
  const Z c80_t1 = cosine(2, 9) * n.m[1], s80_t1 = sine(2, 9) * n.m[1];
  const Z c20_t2 = cosine(1, 18) * n.m[2], s20_t2 = sine(1, 18) * n.m[2];
  const Z c80_d1 = cosine(2, 9, root3_half) * -n.d[1], s80_d1 = sine(2, 9, root3_half) * -n.d[1];
  const Z c20_d2 = cosine(1, 18, root3_half) * -n.d[2], s20_d2 = sine(1, 18, root3_half) * -n.d[2];
  const Z e0 = r3 * -n.d[0];
  const Sums two = direction == Direction::forward
                       ? Sums{n.m[0] - s80_d1 - c20_t2 - s20_d2 + c80_t1, -(c20_d2 - s80_t1 - c80_d1 - s20_t2 - e0)}
                       : Sums{n.m[0] - c20_t2 - s20_d2 + c80_t1 - s80_d1, s20_t2 + c80_d1 - c20_d2 + s80_t1 + e0};
  // The direction is fixed because only frequency 2 is regrouped; entries 0 and 1 of this chain
  // are the frequencies 1 and 4.
  const Half chain = n.chain(1, Direction::forward);
  return {n.zero(), chain[0], two, n.three(), chain[1]};
}

/// The sums (sign 1) or differences (sign -1) of the first stage of a length 2 x odd.
Column paired(const Column& x, float sign) {
  Column y;
  // Takes the even rows in order, each with the row half a length away. For 10 points, j = 6 pairs
  // with row 11 % 10 = 1. In this order the odd-length transform needs no twiddles.
  for (std::size_t j = 0; j < x.size(); j += 2) y.push_back(x[j] + sign * x[(j + x.size() / 2) % x.size()]);
  return y;
}

// Turns the sums of frequency k into those of n - k: the cosines agree and the sines change sign.
Sums mirror(Sums p) { return {p.c, -p.s}; }

// Even frequencies come from the sums and odd ones from the differences, at k modulo 5. Frequency
// 3 is v at 3, the mirror of v[2]; frequency 4 is u at 4, the mirror of u[1].
Half model10(const Column& x, Direction) {
  const Half u = model5(paired(x, 1)), v = model5(paired(x, -1));
  return {u[0], v[1], u[2], mirror(v[2]), mirror(u[1]), v[0]};
}

Half model18(const Column& x, Direction direction) {
  const Nine u(paired(x, 1)), v(paired(x, -1));
  // The lending chain must be built first: u2 lends to u1, and v1 to v2 below.
  const Half u2 = u.chain(2, direction), u1 = u.chain(1, direction, &u2[3].s);
  const Half v1 = v.chain(1, direction), v2 = v.chain(2, direction, &v1[3].s);
  return {u.zero(), v1[0], u2[0], v.three(), u1[1], v2[1], mirror(u.three()), v1[2], u2[2], v.zero()};
}

// Indices wrap round, so first may be negative: with 8 rows, first = -1 and stride 4 give the rows
// 7 and 3.
Column every(const Column& x, int first, int stride) {
  Column y;
  for (std::size_t j = 0; j < x.size(); j += stride) y.push_back(x[(first + j + x.size()) % x.size()]);
  return y;
}

// Splits 15 into 3 x 5 without twiddles: frequency k uses the three-point result at k modulo 3 and
// the five-point one at k modulo 5. Thus k = 7 takes remainders 1 and 2, which gives g[2] together
// with e2 and m - q.
Half model15(const Column& x, Direction) {
  Column s, t, d;
  for (int j = 0; j < 15; j += 3) {
    const Column a = every(x, j, 5);
    s.push_back(a[0] + (a[1] + a[2]));
    t.push_back(a[0] - 0.5F * (a[1] + a[2]));
    d.push_back(a[1] - a[2]);
  }
  const Half f = model5(s), g = model5(t);
  const Z total = (d[1] + d[4]) + (d[2] + d[3]);
  // The constants on total, q, e1 and e2 already contain r3: 0.216506347 is a quarter of it. This
  // is the five-point form applied to r3 * d with its products merged.
  const Z m = r3 * d[0] - 0.216506347F * total;
  const Z q = 0.484122932F * ((d[1] + d[4]) - (d[2] + d[3]));
  const Z e1 = 0.823639095F * (d[1] - d[4]) + 0.509036958F * (d[2] - d[3]);
  const Z e2 = 0.509036958F * (d[1] - d[4]) - 0.823639095F * (d[2] - d[3]);
  // With remainder 2 modulo 3 the terms from d change sign, as at k = 2 and k = 5. Multiples of 3
  // use only f, so k = 3 is the mirror of f[2].
  return {f[0],         {g[1].c - e1, m + q + g[1].s}, {g[2].c + e2, g[2].s - (m - q)},
          mirror(f[2]), {g[1].c + e1, m + q - g[1].s}, {g[0].c, -r3 * (d[0] + total)},
          f[1],         {g[2].c - e2, m - q + g[2].s}};
}

// Works as 5 x 5: each pass of j transforms the five classes, turns class g by j * g / 25 and
// joins them into the frequencies j, j + 5 and j + 10. Order matters in each sum, and where
// forward and backward differ the kernel differs too.
Half model25(const Column& x, Direction direction) {
  const bool forward = direction == Direction::forward;
  const float sa = sine(1, 5), sb = sine(2, 5);
  // Frequencies 0 to 12 are enough. Passes 0 to 2 fill three entries each, and passes 3 and 4 two
  // each, since 13 and 14 mirror 12 and 11.
  Half y(13);
  for (int j = 0; j < 5; ++j) {
    Column p, q;
    for (int g = 0; g < 5; ++g) {
      const Half group = model5(every(x, g, 5));
      // The five-point model stops at frequency 2, so 3 and 4 are read as mirrors of 2 and 1.
      const auto [a, b] = j < 3 ? group[j] : mirror(group[5 - j]);
      p.push_back(cosine(j * g, 25) * a - sine(j * g, 25) * b);
      q.push_back(sine(j * g, 25) * a + cosine(j * g, 25) * b);
    }
    const Z e1 = p[1] + p[4], e2 = p[2] + p[3], f1 = q[1] + q[4], f2 = q[2] + q[3];
    const Z gp = p[0] - 0.25F * (e1 + e2), rp = 0.559017003F * (e1 - e2);
    const Z gq = q[0] - 0.25F * (f1 + f2), rq = 0.559017003F * (f1 - f2);
    const Z sigma1 = model5(p)[1].s, sigma2 = model5(p)[2].s;
    const Z g1 = sa * (q[1] - q[4]), g2 = sb * (q[2] - q[3]), h1 = sb * (q[1] - q[4]), h2 = sa * (q[2] - q[3]);
    // The cosine of 1/10 is minus that of 2/5, so c2 and d2 are subtracted. Passes 3 and 4 use
    // these direct products because they need only one of the two frequencies that gp and rp would
    // share.
    const Z c1 = cosine(1, 5) * e1, c2 = cosine(1, 10) * e2, d1 = cosine(1, 5) * f1, d2 = cosine(1, 10) * f2;
    const Z s1 = sa * (p[1] - p[4]), s2 = sb * (p[2] - p[3]);
    y[j] = {p[0] + (e1 + e2), q[0] + (f1 + f2)};
    // For j = 2 the forward direction adds in another order, which affects the frequencies 7 and
    // 12.
    if (j == 2 && forward) {
      y[7] = {rp + gp - g2 - g1, rq + (gq + sigma1)};
      y[12] = {gp + h2 - rp - h1, gq + (sigma2 - rq)};
    } else if (j <= 2) {
      y[j + 5] = {rp + (gp - g2) - g1, sigma1 + (rq + gq)};
      y[j + 10] = {gp - rp + h2 - h1, sigma2 + (gq - rq)};
    } else if (j == 3) {
      y[8] = forward ? Sums{p[0] - g1 - g2 - c2 + c1, d1 + s1 - d2 + s2 + q[0]}
                     : Sums{p[0] - c2 - g2 - g1 + c1, s2 - d2 + d1 + s1 + q[0]};
    } else {
      y[9] = forward ? Sums{p[0] - c2 - g2 - g1 + c1, s1 - d2 + s2 + d1 + q[0]}
                     : Sums{p[0] - c2 - g2 + c1 - g1, s2 - d2 + s1 + d1 + q[0]};
    }
  }
  return y;
}

// Splits a power of two into the even rows and the rows one after and one before each multiple of
// 4. The last two turn by opposite angles, so one cosine and sine serve both. The direction is
// only handed down the recursion.
Half model_power_of_two(const Column& x, Direction direction) {
  const int n = std::ssize(x);
  if (n == 1) return {{x[0]}};
  if (n == 2) return {{x[0] + x[1]}, {x[0] - x[1]}};
  const Half e = model_power_of_two(every(x, 0, 2), direction);
  const Half u = model_power_of_two(every(x, 1, 4), direction), v = model_power_of_two(every(x, -1, 4), direction);
  Half y(n / 2 + 1);
  // Writes k and n / 2 - k together: the even part has its sine mirrored there, while the odd part
  // has its cosine negated.
  const auto join = [&](int k, Z a, Z b) {
    y[k] = {e[k].c + a, e[k].s + b};
    y[n / 2 - k] = {e[k].c - a, b - e[k].s};
  };
  join(0, u[0].c + v[0].c, {});
  // At a quarter of the length the two odd parts meet in the sine alone, so no product is needed.
  y[n / 4] = {e[n / 4].c, u[0].c - v[0].c};
  for (int k = 1; k <= n / 8; ++k) {
    const float c = cosine(k, n), s = sine(k, n);
    const Z au = c * u[k].c - s * u[k].s, bu = s * u[k].c + c * u[k].s;
    const Z av = c * v[k].c + s * v[k].s, bv = c * v[k].s - s * v[k].c;
    join(k, au + av, bu + bv);
    // The angle of n / 4 - k is a quarter turn less that of k, which swaps cosines and sines and
    // lets the same four products be reused.
    join(n / 4 - k, bu - bv, au - av);
    // At k = n / 8 both calls above wrote the same two entries, and this one replaces them. Sine
    // and cosine are equal there and u[k].s and v[k].s are zero, so the product is taken on the
    // sum. It must stay last.
    if (k == n / 8) join(k, c * (u[k].c + v[k].c), c * (u[k].c - v[k].c));
  }
  return y;
}

TEST(ButterflyGroupings, MatchTheirScalarModels) {
  const std::pair<Int, Half (*)(const Column&, Direction)> models[] = {{7, model7},
                                                                       {8, model_power_of_two},
                                                                       {9, model9},
                                                                       {10, model10},
                                                                       {15, model15},
                                                                       {16, model_power_of_two},
                                                                       {18, model18},
                                                                       {25, model25},
                                                                       {32, model_power_of_two},
                                                                       {64, model_power_of_two}};
  Random random;
  for (const auto& [radix, model] : models) {
    for (int trial = 0; trial < 24; ++trial) {
      // Alternates, giving each direction 12 of the 24 trials.
      const Direction direction = both_directions[trial % 2];
      const Column x = random.uniform<Z>(radix);
      const Half sums = model(x, direction);
      Column expected(radix);
      for (Int k = 0; 2 * k <= radix; ++k) {
        // The sine sums are built for positive angles; Z{s.im, -s.re} is s times -i, as forward
        // needs, so backward negates s first.
        const Z s = direction == Direction::forward ? sums[k].s : -sums[k].s;
        // For k = 0, and for k = radix / 2 when the radix is even, both assignments reach the same
        // entry and the second stands.
        expected[(radix - k) % radix] = sums[k].c - Z{s.im, -s.re};
        expected[k] = sums[k].c + Z{s.im, -s.re};
      }
      Column y(radix);
      // One column with a stride of 2 reals, that is, adjacent complex numbers.
      find_radix(dft::dft_first_pass_table_c, radix)[direction](as_reals(x.data()), as_reals(y.data()), 2, 2, 1);
      ASSERT_TRUE(same_values(y, expected)) << describe("radix", radix, "trial", trial);
    }
  }
}

// Double precision takes other forms for the radices 8, 16 and 18, each in the order of its steps.

using D = ComplexD;
using DoubleColumn = std::vector<D>;

struct DoubleSums {
  D c;
  D s;
};

constexpr double half_root2 = 0.7071067811865476;

/// Pairs four apart, then the halves, with the two products by sqrt(1/2) taken on sums.
std::vector<DoubleSums> eight_point_form(const DoubleColumn& y) {
  D s[4], d[4];
  for (int b = 0; b < 4; ++b) {
    s[b] = y[b] + y[b + 4];
    d[b] = y[b] - y[b + 4];
  }
  const D t = half_root2 * (d[1] - d[3]);
  const D u = half_root2 * (d[1] + d[3]);
  // Bits are compared, so the way a difference is written counts: u - d[2] gives +0 for equal
  // parts, where -(d[2] - u) would give -0.
  return {{(s[0] + s[2]) + (s[1] + s[3])},
          {d[0] + t, d[2] + u},
          {s[0] - s[2], s[1] - s[3]},
          {d[0] - t, u - d[2]},
          {(s[0] + s[2]) - (s[1] + s[3])}};
}

/// The four-point form on the classes modulo 4, the products on sums, classes 0 and 2 and classes 1 and 3 joined first.
std::vector<DoubleSums> sixteen_point_form(const DoubleColumn& x) {
  // From class r, a serves the frequencies divisible by 4, b the other even ones, and u and v the
  // odd ones.
  D a[4], b[4], u[4], v[4];
  for (int r = 0; r < 4; ++r) {
    a[r] = (x[r] + x[r + 8]) + (x[r + 4] + x[r + 12]);
    b[r] = (x[r] + x[r + 8]) - (x[r + 4] + x[r + 12]);
    u[r] = x[r] - x[r + 8];
    v[r] = x[r + 4] - x[r + 12];
  }
  const double c8 = 0.9238795325112867, s8 = 0.3826834323650898;
  const D p1 = half_root2 * (u[2] - v[2]), p2 = half_root2 * (u[2] + v[2]);
  const D p3 = half_root2 * (b[1] - b[3]), p4 = half_root2 * (b[1] + b[3]);
  const D q1 = c8 * u[1], q2 = s8 * u[1], q3 = c8 * v[1], q4 = s8 * v[1];
  const D q5 = c8 * u[3], q6 = s8 * u[3], q7 = c8 * v[3], q8 = s8 * v[3];
  const D f = (q1 - q4) + (q6 - q7), g = (q2 + q3) + (q5 + q8);
  // The form counts 72 sums: q7 - q6 and v0 - p2 are the negations of q6 - q7 and p2 - v0.
  const D h = (q2 + q3) - (q5 + q8), k = (q1 - q4) - (q6 - q7);
  return {{(a[0] + a[2]) + (a[1] + a[3])}, {(u[0] + p1) + f, (v[0] + p2) + g},
          {b[0] + p3, b[2] + p4},          {(u[0] - p1) + h, (p2 - v[0]) + k},
          {a[0] - a[2], a[1] - a[3]},      {(u[0] - p1) - h, k - (p2 - v[0])},
          {b[0] - p3, p4 - b[2]},          {(u[0] + p1) - f, g - (v[0] + p2)},
          {(a[0] + a[2]) - (a[1] + a[3])}};
}

/// The nine-point folded form, each pair formed by the rule of its use: chain `main` gives its plain sum and its
/// recombination with step 2, the other chain its recombination with step 1, each from its own class sums.
std::vector<DoubleSums> nine_point_folded_form(const DoubleColumn& u, int main, Direction direction) {
  constexpr double s3 = 0.8660254037844386;
  D total[3], m[3], delta[3];
  for (int g = 0; g < 3; ++g) {
    total[g] = u[g] + (u[g + 3] + u[g + 6]);
    m[g] = u[g] - 0.5 * (u[g + 3] + u[g + 6]);
    delta[g] = u[g + 3] - u[g + 6];
  }
  // cos, sin, (sqrt 3 / 2) cos and (sqrt 3 / 2) sin of 2 pi / 9, 4 pi / 9 and 8 pi / 9.
  constexpr double roots[3][4] = {{0.766044443118978, 0.6427876096865394, 0.6634139481689384, 0.5566703992264194},
                                  {0.17364817766693036, 0.984807753012208, 0.1503837331804353, 0.8528685319524432},
                                  {-0.9396926207859084, 0.3420201433256687, -0.8137976813493737, 0.29619813272602386}};
  const auto chain = [&](int f) {
    // Chain 2 sees the three-point sine with the opposite sign.
    const double sign = f == 1 ? 1 : -1;
    D c[3] = {m[0]}, d[3] = {sign * (s3 * delta[0])};
    for (int g = 1; g <= 2; ++g) {
      // The product f * g is 1, 2 or 4, which selects the roots rows 0, 1 and 2.
      const double* root = roots[f * g == 4 ? 2 : f * g - 1];
      c[g] = root[0] * m[g] - sign * root[3] * delta[g];
      d[g] = root[1] * m[g] + sign * root[2] * delta[g];
    }
    return std::array{c[0], d[0], c[1] + c[2], d[1] + d[2], c[1] - c[2], d[1] - d[2]};
  };
  std::vector<DoubleSums> y(9);
  y[0] = {total[0] + (total[1] + total[2])};
  y[3] = {total[0] - 0.5 * (total[1] + total[2]), s3 * (total[1] - total[2])};
  const auto [c0, d0, sum_c, sum_d, delta_c, delta_d] = chain(main);
  y[main] = {c0 + sum_c, d0 + sum_d};
  y[main + 6] = {(c0 - 0.5 * sum_c) + s3 * delta_d, d0 - (s3 * delta_c + 0.5 * sum_d)};
  const auto [e0, f0, sum_e, sum_f, delta_e, delta_f] = chain(3 - main);
  y[6 - main] = {
      direction == Direction::forward ? (e0 - 0.5 * sum_e) - s3 * delta_f : (e0 - s3 * delta_f) - 0.5 * sum_e,
      f0 + (s3 * delta_e - 0.5 * sum_f)};
  for (int f = 1; f < 9; ++f) {
    // A frequency not computed above is the mirror of one that was. With main = 1, the entries 1,
    // 3, 5 and 7 are computed and 8, 6, 4 and 2 follow from them.
    const bool formed = f == 3 || f == main || f == main + 6 || f == 6 - main;
    if (!formed) y[f] = {y[9 - f].c, -y[9 - f].s};
  }
  return y;
}

/// 18 = 2 x 9 by the prime-factor map: the sums' transform gives the even rows, the differences' the odd ones.
std::vector<DoubleSums> eighteen_points(const DoubleColumn& x, Direction direction) {
  DoubleColumn p(9), q(9);
  for (int b = 0; b < 9; ++b) {
    // For b = 5 the rows are 10 and 19 % 18 = 1.
    p[b] = x[2 * b] + x[(2 * b + 9) % 18];
    q[b] = x[2 * b] - x[(2 * b + 9) % 18];
  }
  // The choice of main makes the frequencies that are read the ones computed directly: 2, 4 and 8
  // from the sums, 1, 3, 5 and 7 from the differences. Only 6 is a mirror, of 3.
  const auto sums = nine_point_folded_form(p, 2, direction);
  const auto differences = nine_point_folded_form(q, 1, direction);
  std::vector<DoubleSums> y(10);
  for (int k = 0; k <= 9; ++k) y[k] = (k % 2 == 0 ? sums : differences)[k % 9];
  return y;
}

DoubleColumn outputs_of(const std::vector<DoubleSums>& parts, Direction direction) {
  // Holds for even lengths only: 5 entries mean 8 points.
  const int n = 2 * (std::ssize(parts) - 1);
  DoubleColumn y(n);
  // The two ends have no partner and are copied, since adding a zero sine part could turn a -0
  // into +0.
  y[0] = parts[0].c;
  y[n / 2] = parts[n / 2].c;
  for (int k = 1; 2 * k < n; ++k) {
    const D s = parts[k].s;
    const D turned = direction == Direction::forward ? D{s.im, -s.re} : D{-s.im, s.re};
    y[(n - k) % n] = parts[k].c - turned;
    y[k] = parts[k].c + turned;
  }
  return y;
}

TEST(ButterflyGroupings, DoubleRadicesEightSixteenAndEighteenFollowTheirForms) {
  const auto model = [](Int radix, const DoubleColumn& x, Direction direction) {
    if (radix == 8) return outputs_of(eight_point_form(x), direction);
    if (radix == 16) return outputs_of(sixteen_point_form(x), direction);
    return outputs_of(eighteen_points(x, direction), direction);
  };
  Random random;
  for (const Int radix : {8, 16, 18}) {
    for (const Direction direction : both_directions) {
      for (int trial = 0; trial < 16; ++trial) {
        DoubleColumn x = random.uniform<D>(radix);
        // Zeros of random signs, where the forms of 8 and 16 fix the sign of every zero they give. One of them is a
        // pair of -0 in rows 0 and 2 of radix 16, or in the real parts of rows 0 and 1 of radix 8.
        const bool zeros = trial % 2 == 1;
        if (zeros && radix == 18) continue;
        if (zeros) {
          // Keeps just the signs of the random values, so each part becomes +0 or -0.
          for (D& value : x) value = {std::copysign(0.0, value.re), std::copysign(0.0, value.im)};
          if (trial == 1) {
            x.assign(radix, D{});
            x[0].re = x[radix == 8 ? 1 : 2].re = -0.0;
          }
        }
        DoubleColumn y(radix);
        find_radix(dft::dft_first_pass_table_z, radix)[direction](as_reals(x.data()), as_reals(y.data()), 2, 2, 1);
        const DoubleColumn expected = model(radix, x, direction);
        EXPECT_TRUE(same_bits(y, expected)) << describe(radix, trial);
        // The twiddle passes of radices 8 and 18 run the same network.
        if (radix == 16 || zeros) continue;
        // Unit twiddles leave nonzero values as they are. The zero trials are skipped because a
        // product with {1, 0} adds signed zeros and can change the sign of a zero.
        const std::vector<D> ones(radix - 1, D{1, 0});
        find_radix(dft::dft_twiddle_pass_table_z, radix)[direction](as_reals(x.data()), as_reals(y.data()),
                                                                    as_reals(ones.data()), 2, 2, 1);
        EXPECT_TRUE(same_bits(y, expected)) << describe("twiddle pass", radix, trial);
      }
    }
  }
}

TEST(ButterflyNetworks, TakeNoMoreOperationsThanTheirDecompositions) {
  // Each entry is the radix, then the additions and subtractions together, then the
  // multiplications, all on complex values. For radix 5, model5 takes 12 sums and 6 products, and
  // forming four outputs from two pairs adds 4 sums, which makes 16 and 6.
  const std::array<int, 3> sizes[] = {{4, 8, 0},      {5, 16, 6},     {6, 18, 4},    {7, 30, 18},   {8, 26, 2},
                                      {9, 46, 26},    {10, 42, 12},   {11, 70, 50},  {12, 48, 8},   {13, 88, 34},
                                      {14, 74, 36},   {15, 78, 25},   {16, 72, 12},  {18, 116, 60}, {22, 162, 100},
                                      {25, 224, 140}, {27, 252, 164}, {32, 186, 42}, {64, 456, 124}};
  for (const auto& [radix, sums, products] : sizes) {
    const dft::Program steps = dft::compile(dft::radix_network<Direction::backward>, radix);
    // The counts must match exactly, so a network that becomes cheaper also needs its entry
    // changed.
    EXPECT_EQ(steps.count(dft::Operation::add) + steps.count(dft::Operation::subtract), sums) << radix;
    EXPECT_EQ(steps.count(dft::Operation::multiply), products) << radix;
    // Each pair of outputs k and radix - k shares one quarter turn of its sine sum; output 0, and
    // radix / 2 for an even radix, need none.
    EXPECT_EQ(steps.count(dft::Operation::turn), (radix - 1) / 2) << radix;
  }
  // The forms of double precision. In radix 18 each chain adds up its own sine parts.
  const std::array<int, 3> in_double[] = {{8, 26, 2}, {16, 72, 12}, {18, 118, 60}};
  // Radix 18 takes 118 sums here against 116 above: neither of its two borrowing chains saves its
  // addition.
  for (const auto& [radix, sums, products] : in_double) {
    const dft::Program steps =
        dft::compile(dft::radix_network<Direction::backward, dft::RadixForms::double_first_pass>, radix);
    EXPECT_EQ(steps.count(dft::Operation::add) + steps.count(dft::Operation::subtract), sums) << radix;
    EXPECT_EQ(steps.count(dft::Operation::multiply), products) << radix;
    EXPECT_EQ(steps.count(dft::Operation::turn), (radix - 1) / 2) << radix;
  }
}

}  // namespace
}  // namespace ryn::test
