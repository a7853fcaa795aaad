// The last bits of the butterflies, against scalar models of their groupings, and the sizes of their networks.
#include "dft/butterflies/kernel.h"
#include "support/column_kernels.h"

namespace ryn::test {
namespace {

using dft::Direction;
using Z = ComplexF;
using Column = std::vector<Z>;

const Wide root3_half = root_of_unity(1, 6).imag();
const float r3 = root3_half.real();

float cosine(int k, int n, Wide factor = 1) { return (factor * root_of_unity(k, n)).real(); }
float sine(int k, int n, Wide factor = 1) { return (factor * root_of_unity(k, n)).imag(); }

struct Sums {
  Z c;
  Z s;
};

/// The cosine and sine sums of the frequencies 0 to n / 2.
using Half = std::vector<Sums>;

Half model5(const Column& v) {
  const Z t = (v[1] + v[4]) + (v[2] + v[3]);
  const Z a = v[0] - 0.25F * t;
  const Z b = 0.559017003F * ((v[1] + v[4]) - (v[2] + v[3]));
  return {{v[0] + t},
          {a + b, sine(1, 5) * (v[1] - v[4]) + sine(2, 5) * (v[2] - v[3])},
          {a - b, sine(2, 5) * (v[1] - v[4]) - sine(1, 5) * (v[2] - v[3])}};
}

Half model7(const Column& x, Direction) {
  const Z p1 = x[1] + x[6], p2 = x[2] + x[5], p3 = x[3] + x[4];
  const Z q1 = x[1] - x[6], q2 = x[2] - x[5], q3 = x[3] - x[4];
  const float c1 = cosine(1, 7), c2 = -cosine(2, 7), c3 = -cosine(3, 7);
  const float s1 = sine(1, 7), s2 = sine(2, 7), s3 = sine(3, 7);
  return {{x[0] + (p1 + (p3 + p2))},
          {x[0] - c2 * p2 - c3 * p3 + c1 * p1, s3 * q3 + s2 * q2 + s1 * q1},
          {x[0] - c2 * p1 - c3 * p2 + c1 * p3, s2 * q1 - s3 * q2 - s1 * q3},
          {x[0] - c3 * p1 - c2 * p3 + c1 * p2, s2 * q3 - s1 * q2 + s3 * q1}};
}

/// The first stage and the rotations of nine points.
struct Nine {
  explicit Nine(const Column& y) {
    for (int g = 0; g < 3; ++g) {
      total[g] = y[g] + (y[g + 3] + y[g + 6]);
      m[g] = y[g] - 0.5F * (y[g + 3] + y[g + 6]);
      d[g] = y[g + 3] - y[g + 6];
    }
  }

  Sums zero() const { return {total[0] + (total[1] + total[2])}; }
  Sums three() const { return {total[0] - 0.5F * (total[1] + total[2]), r3 * (total[1] - total[2])}; }

  Sums rotated(int g, int f) const {
    const Z e = f == 1 ? d[g] : -d[g];
    if (g == 0) return {m[0], r3 * e};
    return {cosine(f * g, 9) * m[g] - sine(f * g, 9, root3_half) * e,
            sine(f * g, 9) * m[g] + cosine(f * g, 9, root3_half) * e};
  }

  /// The frequencies f, f + 3 and f + 6, and as a fourth sine the term that the other chain may borrow.
  Half chain(int f, Direction direction, const Z* borrowed = nullptr) const {
    const Sums lead = rotated(0, f), p = rotated(1, f), q = rotated(2, f);
    const Z sum_a = p.c + q.c, delta_a = p.c - q.c, sum_b = borrowed ? *borrowed : p.s + q.s, delta_b = p.s - q.s;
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
  const Z c80_t1 = cosine(2, 9) * n.m[1], s80_t1 = sine(2, 9) * n.m[1];
  const Z c20_t2 = cosine(1, 18) * n.m[2], s20_t2 = sine(1, 18) * n.m[2];
  const Z c80_d1 = cosine(2, 9, root3_half) * -n.d[1], s80_d1 = sine(2, 9, root3_half) * -n.d[1];
  const Z c20_d2 = cosine(1, 18, root3_half) * -n.d[2], s20_d2 = sine(1, 18, root3_half) * -n.d[2];
  const Z e0 = r3 * -n.d[0];
  const Sums two = direction == Direction::forward
                       ? Sums{n.m[0] - s80_d1 - c20_t2 - s20_d2 + c80_t1, -(c20_d2 - s80_t1 - c80_d1 - s20_t2 - e0)}
                       : Sums{n.m[0] - c20_t2 - s20_d2 + c80_t1 - s80_d1, s20_t2 + c80_d1 - c20_d2 + s80_t1 + e0};
  const Half chain = n.chain(1, Direction::forward);
  return {n.zero(), chain[0], two, n.three(), chain[1]};
}

/// The sums (sign 1) or differences (sign -1) of the first stage of a length 2 x odd.
Column paired(const Column& x, float sign) {
  Column y;
  for (std::size_t j = 0; j < x.size(); j += 2) y.push_back(x[j] + sign * x[(j + x.size() / 2) % x.size()]);
  return y;
}

Sums mirror(Sums p) { return {p.c, -p.s}; }

Half model10(const Column& x, Direction) {
  const Half u = model5(paired(x, 1)), v = model5(paired(x, -1));
  return {u[0], v[1], u[2], mirror(v[2]), mirror(u[1]), v[0]};
}

Half model18(const Column& x, Direction direction) {
  const Nine u(paired(x, 1)), v(paired(x, -1));
  const Half u2 = u.chain(2, direction), u1 = u.chain(1, direction, &u2[3].s);
  const Half v1 = v.chain(1, direction), v2 = v.chain(2, direction, &v1[3].s);
  return {u.zero(), v1[0], u2[0], v.three(), u1[1], v2[1], mirror(u.three()), v1[2], u2[2], v.zero()};
}

Column every(const Column& x, int first, int stride) {
  Column y;
  for (std::size_t j = 0; j < x.size(); j += stride) y.push_back(x[(first + j + x.size()) % x.size()]);
  return y;
}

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
  const Z m = r3 * d[0] - 0.216506347F * total;
  const Z q = 0.484122932F * ((d[1] + d[4]) - (d[2] + d[3]));
  const Z e1 = 0.823639095F * (d[1] - d[4]) + 0.509036958F * (d[2] - d[3]);
  const Z e2 = 0.509036958F * (d[1] - d[4]) - 0.823639095F * (d[2] - d[3]);
  return {f[0],         {g[1].c - e1, m + q + g[1].s}, {g[2].c + e2, g[2].s - (m - q)},
          mirror(f[2]), {g[1].c + e1, m + q - g[1].s}, {g[0].c, -r3 * (d[0] + total)},
          f[1],         {g[2].c - e2, m - q + g[2].s}};
}

Half model25(const Column& x, Direction direction) {
  const bool forward = direction == Direction::forward;
  const float sa = sine(1, 5), sb = sine(2, 5);
  Half y(13);
  for (int j = 0; j < 5; ++j) {
    Column p, q;
    for (int g = 0; g < 5; ++g) {
      const Half group = model5(every(x, g, 5));
      const auto [a, b] = j < 3 ? group[j] : mirror(group[5 - j]);
      p.push_back(cosine(j * g, 25) * a - sine(j * g, 25) * b);
      q.push_back(sine(j * g, 25) * a + cosine(j * g, 25) * b);
    }
    const Z e1 = p[1] + p[4], e2 = p[2] + p[3], f1 = q[1] + q[4], f2 = q[2] + q[3];
    const Z gp = p[0] - 0.25F * (e1 + e2), rp = 0.559017003F * (e1 - e2);
    const Z gq = q[0] - 0.25F * (f1 + f2), rq = 0.559017003F * (f1 - f2);
    const Z sigma1 = model5(p)[1].s, sigma2 = model5(p)[2].s;
    const Z g1 = sa * (q[1] - q[4]), g2 = sb * (q[2] - q[3]), h1 = sb * (q[1] - q[4]), h2 = sa * (q[2] - q[3]);
    const Z c1 = cosine(1, 5) * e1, c2 = cosine(1, 10) * e2, d1 = cosine(1, 5) * f1, d2 = cosine(1, 10) * f2;
    const Z s1 = sa * (p[1] - p[4]), s2 = sb * (p[2] - p[3]);
    y[j] = {p[0] + (e1 + e2), q[0] + (f1 + f2)};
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

Half model_power_of_two(const Column& x, Direction direction) {
  const int n = std::ssize(x);
  if (n == 1) return {{x[0]}};
  if (n == 2) return {{x[0] + x[1]}, {x[0] - x[1]}};
  const Half e = model_power_of_two(every(x, 0, 2), direction);
  const Half u = model_power_of_two(every(x, 1, 4), direction), v = model_power_of_two(every(x, -1, 4), direction);
  Half y(n / 2 + 1);
  const auto join = [&](int k, Z a, Z b) {
    y[k] = {e[k].c + a, e[k].s + b};
    y[n / 2 - k] = {e[k].c - a, b - e[k].s};
  };
  join(0, u[0].c + v[0].c, {});
  y[n / 4] = {e[n / 4].c, u[0].c - v[0].c};
  for (int k = 1; k <= n / 8; ++k) {
    const float c = cosine(k, n), s = sine(k, n);
    const Z au = c * u[k].c - s * u[k].s, bu = s * u[k].c + c * u[k].s;
    const Z av = c * v[k].c + s * v[k].s, bv = c * v[k].s - s * v[k].c;
    join(k, au + av, bu + bv);
    join(n / 4 - k, bu - bv, au - av);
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
      const Direction direction = both_directions[trial % 2];
      const Column x = random.uniform<Z>(radix);
      const Half sums = model(x, direction);
      Column expected(radix);
      for (Int k = 0; 2 * k <= radix; ++k) {
        const Z s = direction == Direction::forward ? sums[k].s : -sums[k].s;
        expected[(radix - k) % radix] = sums[k].c - Z{s.im, -s.re};
        expected[k] = sums[k].c + Z{s.im, -s.re};
      }
      Column y(radix);
      find_radix(dft::dft_first_pass_table_c, radix)[direction](as_reals(x.data()), as_reals(y.data()), 2, 2, 1);
      ASSERT_TRUE(same_values(y, expected)) << describe("radix", radix, "trial", trial);
    }
  }
}

TEST(ButterflyNetworks, TakeNoMoreOperationsThanTheirDecompositions) {
  const std::array<int, 3> sizes[] = {{4, 8, 0},      {5, 16, 6},     {6, 18, 4},    {7, 30, 18},   {8, 26, 2},
                                      {9, 46, 26},    {10, 42, 12},   {11, 70, 50},  {12, 48, 8},   {13, 88, 34},
                                      {14, 74, 36},   {15, 78, 25},   {16, 72, 12},  {18, 116, 60}, {22, 162, 100},
                                      {25, 224, 140}, {27, 252, 164}, {32, 186, 42}, {64, 456, 124}};
  for (const auto& [radix, sums, products] : sizes) {
    const dft::Program steps = dft::compile(dft::radix_network<Direction::backward>, radix);
    EXPECT_EQ(steps.count(dft::Operation::add) + steps.count(dft::Operation::subtract), sums) << radix;
    EXPECT_EQ(steps.count(dft::Operation::multiply), products) << radix;
    EXPECT_EQ(steps.count(dft::Operation::turn), (radix - 1) / 2) << radix;
  }
}

}  // namespace
}  // namespace ryn::test
