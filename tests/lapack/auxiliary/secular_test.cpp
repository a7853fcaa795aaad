// The secular equation and the merge step of the divide-and-conquer SVD: roots by interlacing, by their residual and
// against a root found by bisection in wide precision; singular vectors by orthogonality and by reconstruction.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "frame/core/lapack.h"
#include "ryn/lapack_auxiliary.h"
#include "standin/lapack_auxiliary.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

// Both precisions share one argument list, so a typed test can name the routine by R alone and run
// unchanged for each.
template <class R>
constexpr auto lasd4 = by_precision<R>(ryn_lapack_ps_avx_slasd4, ryn_lapack_ps_avx_dlasd4);
template <class R>
constexpr auto lasd3 = by_precision<R>(ryn_lapack_ps_avx_slasd3, ryn_lapack_ps_avx_dlasd3);

/// 1/rho + sum z(j)^2 / ((d(j) - s)(d(j) + s)), in wide precision.
template <class R>
long double secular(const std::vector<R>& d, const std::vector<R>& z, R rho, long double s) {
  // The factors (d(j) - s) and (d(j) + s) are kept apart because d(j)^2 - s^2 would cancel when s
  // lies close to a pole.
  long double f = 1 / static_cast<long double>(rho);
  for (std::size_t j = 0; j < d.size(); ++j) f += (long double)z[j] * z[j] / ((d[j] - s) * (d[j] + s));
  return f;
}

/// Root i (from 1) by bisection: f rises from minus infinity to plus infinity between its poles.
template <class R>
long double wide_root(const std::vector<R>& d, const std::vector<R>& z, R rho, Index i) {
  // With i counted from 1, d[i - 1] is the pole just below the root, so f is negative at the low
  // end of the bracket.
  long double low = d[i - 1];
  // The last root has no pole above it. As z has unit norm, the sum at s^2 = d(n)^2 + rho is at
  // least -1/rho, so f is not negative there and the root cannot lie beyond; the added 1 keeps the
  // end clear of rounding. With d(n) = 2 and rho = 2 the bracket ends at sqrt(6) + 1, about 3.45.
  long double high = i < std::ssize(d) ? (long double)d[i] : std::sqrt((long double)d.back() * d.back() + rho) + 1;
  // Two hundred halvings are more than long double has digits for, so the bracket has shrunk to
  // neighbouring values well before the end, and no stopping test is needed.
  for (int step = 0; step < 200; ++step) {
    const long double middle = (low + high) / 2;
    (secular(d, z, rho, middle) < 0 ? low : high) = middle;
  }
  return (low + high) / 2;
}

/// Poles rising from 0, some of them close together, and a weight vector of unit norm.
template <class R>
void make_problem(Random& random, Index n, bool clustered, std::vector<R>& d, std::vector<R>& z) {
  d.resize(n);
  z.resize(n);
  R pole = 0;
  for (Index j = 0; j < n; ++j) {
    // In a clustered problem poles 2, 5, 8 and so on (j = 1, 4, 7) sit just above the pole before
    // them. The added constants keep every gap positive, so the poles rise strictly, as the
    // bisection bracket requires.
    const R gap = clustered && j % 3 == 1 ? R(1e-3) * std::abs(random.uniform<R>()) + R(1e-4)
                                          : std::abs(random.uniform<R>()) + R(0.05);
    // The first gap is drawn but not used, which leaves d(1) at exactly 0.
    pole += j == 0 ? 0 : gap;
    d[j] = pole;
    // The 0.2 keeps each weight away from zero, so no pole drops out of the equation. The sign
    // does not move the roots, since the equation holds z(j)^2.
    z[j] = (std::abs(random.uniform<R>()) + R(0.2)) * (random.uniform<R>() > 0 ? 1 : -1);
  }
  R norm = 0;
  for (const R value : z) norm += value * value;
  // Unit norm is what the upper end of the bracket in wide_root relies on; a longer z could push
  // the last root past it.
  for (R& value : z) value /= std::sqrt(norm);
}

// Asks the routine for root i and compares it with the bisected one, then checks that it lies
// between its poles and that the returned differences and sums solve the equation on their own.
template <class R>
void expect_root(const std::vector<R>& d, const std::vector<R>& z, R rho, Int i) {
  const Int n = std::ssize(d);
  std::vector<R> delta(n);
  std::vector<R> work(n);
  R sigma = 0;
  // The start value of -1 makes a routine that never sets info fail the check.
  Int info = -1;
  lasd4<R>(&n, &i, d.data(), z.data(), delta.data(), &rho, &sigma, work.data(), &info);
  ASSERT_EQ(info, 0);
  const long double expected = wide_root(d, z, rho, i);
  EXPECT_NEAR(sigma, expected, 16 * epsilon<R> * expected);
  EXPECT_GT(sigma, d[i - 1]);
  // The last root is bounded by a pole from below alone, and d[i] would be past the end of d for i
  // = n.
  if (i < n) {
    EXPECT_LT(sigma, d[i]);
  }
  // The differences and sums belong to the root: each is formed as (d(j) - d(origin)) -/+ shift, so it is good to a
  // few units of the larger of d(j) and the root.
  long double magnitude = 1 / (long double)rho;
  long double residual = 1 / (long double)rho;
  for (Index j = 0; j < n; ++j) {
    const long double scale = std::max<long double>(d[j], expected);
    EXPECT_NEAR(delta[j], d[j] - expected, 4 * epsilon<R> * scale);
    EXPECT_NEAR(work[j], d[j] + expected, 4 * epsilon<R> * scale);
    // The term is built from the returned delta and work, not from d and the rounded sigma: near a
    // pole, d(j) - sigma formed again would have lost most of its digits.
    const long double term = (long double)z[j] * z[j] / ((long double)delta[j] * work[j]);
    residual += term;
    magnitude += std::abs(term);
  }
  // The terms cancel at a root, so the residual is measured against the sum of their absolute
  // values and not against its own small size.
  EXPECT_LE(std::abs(residual), 64 * n * epsilon<R> * magnitude);
}

template <class R>
class Secular : public ::testing::Test {};
TYPED_TEST_SUITE(Secular, RealTypes);

TYPED_TEST(Secular, RootsInterlaceAndSolveTheEquation) {
  using R = TypeParam;
  Random random;
  for (const bool clustered : {false, true}) {
    // Orders 1 and 2 are left out here because OrdersOneAndTwo checks them against closed results.
    for (const Int n : {3, 4, 5, 8, 13}) {
      for (const R rho : {R(0.5), R(3)}) {
        std::vector<R> d;
        std::vector<R> z;
        make_problem(random, n, clustered, d, z);
        for (Int i = 1; i <= n; ++i) {
          SCOPED_TRACE(describe("clustered", clustered, "n", n, "rho", rho, "i", i));
          expect_root(d, z, rho, i);
        }
      }
    }
  }
  // Without this count the sweep could pass while never having reached the three-pole solver.
  EXPECT_GT(standin::three_pole_solver_calls(), 0);
}

TYPED_TEST(Secular, ATinyPoleWithATinyWeightStartsFromTenTimesThePole) {
  using R = TypeParam;
  // d(1) <= sqrt(eps) d(2) and |z(1)| <= sqrt(eps): the first shift is 10 d(1), and steps out of the bracket take
  // geometric means.
  const R small = std::sqrt(std::numeric_limits<R>::epsilon()) / 4;
  // In double precision small is 2^-28, so d(1) is 2^-56, far below sqrt(eps) d(2) = 2^-26.
  std::vector<R> d = {small * small, R(1), R(1.5), R(2.5)};
  std::vector<R> z = {small, R(0.6), R(0.6), R(0.5)};
  R norm = 0;
  for (const R value : z) norm += value * value;
  // The squares of the larger weights add up to 0.97, so scaling raises z(1) by under two percent
  // and it stays below sqrt(eps), a quarter of which it started from.
  for (R& value : z) value /= std::sqrt(norm);
  for (Int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(describe("i", i));
    expect_root(d, z, R(1), i);
  }
}

TYPED_TEST(Secular, TheTwoPoleModelTakesOverWhenTheThreePoleSolverFails) {
  using R = TypeParam;
  Random random(7);
  // This must come before the first root is asked for, so that the routine meets the refusal and
  // still has to reach the accuracy that expect_root demands.
  standin::fail_three_pole_solver();
  for (const Int n : {5, 8, 13}) {
    std::vector<R> d;
    std::vector<R> z;
    make_problem(random, n, true, d, z);
    for (Int i = 1; i <= n; ++i) {
      SCOPED_TRACE(describe("n", n, "i", i));
      expect_root(d, z, R(3), i);
    }
  }
  EXPECT_GT(standin::three_pole_solver_calls(), 0);  // asked, and refused
}

TYPED_TEST(Secular, OrdersOneAndTwo) {
  using R = TypeParam;
  const Int one_pole = 1;
  const Int first = 1;
  const R d1 = 3;
  const R z1 = 1;
  const R rho = 2;
  R delta = 0;
  R work = 0;
  R sigma = 0;
  Int info = -1;
  lasd4<R>(&one_pole, &first, &d1, &z1, &delta, &rho, &sigma, &work, &info);
  EXPECT_EQ(info, 0);
  // With one pole the root is sqrt(d^2 + rho z^2) = sqrt(9 + 2), and the test asks for it exactly.
  EXPECT_EQ(sigma, std::sqrt(R(11)));
  // For order 1 delta and work are set to 1; they are not the difference and sum d -/+ sigma.
  EXPECT_EQ(delta, 1);
  EXPECT_EQ(work, 1);
  const Int two = 2;
  const std::vector<R> d = {R(0.5), R(2)};
  const std::vector<R> z = {R(0.6), R(0.8)};
  for (const Int i : {1, 2}) {
    std::vector<R> deltas(2), works(2), core_deltas(2), core_works(2);
    R core_sigma = 0;
    lasd4<R>(&two, &i, d.data(), z.data(), deltas.data(), &rho, &sigma, works.data(), &info);
    // Order 2 must agree exactly with the two-by-two routine given the same arguments, so the
    // comparisons below use equality; the bisected root then checks the value itself.
    by_precision<R>(ryn_lapack_slasd5, ryn_lapack_dlasd5)(&i, d.data(), z.data(), core_deltas.data(), &rho, &core_sigma,
                                                          core_works.data());
    EXPECT_EQ(info, 0);
    EXPECT_EQ(sigma, core_sigma);
    EXPECT_EQ(deltas, core_deltas);
    EXPECT_EQ(works, core_works);
    EXPECT_NEAR(sigma, wide_root(d, z, rho, i), 4 * epsilon<R> * sigma);
  }
}

TYPED_TEST(Secular, ANaNNeverConverges) {
  using R = TypeParam;
  const Int n = 4;
  const std::vector<R> d = {0, 1, 2, 3};
  const std::vector<R> z = {R(0.5), std::numeric_limits<R>::quiet_NaN(), R(0.5), R(0.5)};
  std::vector<R> delta(n), work(n);
  R sigma = 0;
  // Root 2 lies between two poles and root 4 is the last one, which has no pole above it, so both
  // kinds of root meet the NaN.
  for (const Int i : {2, 4}) {
    // Here info starts at 0, the value for success, so the 1 has to come from the routine.
    Int info = 0;
    lasd4<R>(&n, &i, d.data(), z.data(), delta.data(), ptr(R(1)), &sigma, work.data(), &info);
    EXPECT_EQ(info, 1);
  }
}

// The merge step. Its secular matrix M has z in row 1 and dsigma on the diagonal; with the permutation idxc and the
// stored vectors U2 and VT2 of the halves, whose blocks the column groups describe, the merged matrix is
// U2 P M P^T VT2, and u diag(d) vt must give it back.

template <class R>
struct Merge {
  // The halves have nl and nr rows with one row between them, sqre is 0 or 1 for an extra column,
  // and k is the order of the secular matrix. For nl = 2, nr = 3, sqre = 1 the merged matrix is 6
  // by 7.
  Int nl, nr, sqre, k;
  // The first three counts give the sizes of the column groups after column 1: upper half, lower
  // half, both. Where they are used, 1 + ctot[0] + ctot[1] + ctot[2] = k.
  std::array<Int, 4> ctot;
  Int n() const { return nl + nr + 1; }
  Int m() const { return n() + sqre; }
};

/// Whether row r of U2 (from 0) may be nonzero in column c, and column c of VT2 in row r, by the group of column c.
template <class R>
bool in_u2(const Merge<R>& p, Index r, Index c) {
  if (c == 0) return r == p.nl;
  if (r == p.nl) return false;
  // With nl = 2, nr = 3 and counts {2, 2, 1}, columns 1 and 2 fill rows 0 and 1, columns 3 and 4
  // fill rows 3 to 5, and column 5 fills all rows but row 2.
  if (c <= p.ctot[0]) return r < p.nl;
  if (c <= p.ctot[0] + p.ctot[1]) return r > p.nl;
  return true;
}

template <class R>
bool in_vt2(const Merge<R>& p, Index r, Index c) {
  if (r == 0) return true;
  // The left block of VT2 is nl + 1 columns wide, one more than the upper block of U2 is high,
  // hence <= here and < there.
  if (r <= p.ctot[0]) return c <= p.nl;
  if (r <= p.ctot[0] + p.ctot[1]) return c > p.nl;
  return true;
}

template <class R>
void expect_merge(const Merge<R>& p, Random& random, bool orthonormal) {
  const Int n = p.n();
  const Int m = p.m();
  const Int k = p.k;
  // Each leading dimension exceeds the rows it has to hold, and those of one pair of arrays differ
  // from each other, so using one in place of another shows up as a wrong product.
  const Int ldq = k + 1, ldu = n + 2, ldu2 = n + 1, ldvt = m + 1, ldvt2 = m + 2;
  std::vector<R> dsigma(k), z(k);
  make_problem(random, k, false, dsigma, z);
  for (R& value : z) value *= 3;  // not normalised
  std::vector<Int> idxc(n, 1);
  std::iota(idxc.begin() + 1, idxc.begin() + k, 2);
  // For k = 6 this gives 1, 6, 5, 4, 3, 2: position 1 stays fixed, as z belongs to it, and the
  // rest is far from the identity, so a permutation that is ignored or inverted wrongly is more
  // likely to be noticed.
  std::reverse(idxc.begin() + 1, idxc.begin() + k);
  // The stored vectors: random in their blocks, or distinct unit vectors there. Column 1 of U2 is always the unit
  // vector of row nl + 1, which the routine takes as given.
  Dense u2 = Dense::generate(n, n, [&](Index r, Index c) {
    if (c == 0) return Wide(r == p.nl);
    return c < k && in_u2(p, r, c) ? wide(random.uniform<R>()) : Wide(0);
  });
  Dense vt2 = Dense::generate(
      m, m, [&](Index r, Index c) { return r < k && in_vt2(p, r, c) ? wide(random.uniform<R>()) : Wide(0); });
  if (orthonormal) {
    u2 = Dense{n, n};
    vt2 = Dense{m, m};
    u2(p.nl, 0) = 1;
    // These are the row and column positions not yet used in each half. Row nl is absent from both
    // row lists because column 0 of U2 holds it.
    std::vector<Index> upper(p.nl), lower(p.nr), left(p.nl + 1), right(p.nr + p.sqre);
    std::iota(upper.begin(), upper.end(), 0);
    std::iota(lower.begin(), lower.end(), p.nl + 1);
    std::iota(left.begin(), left.end(), 0);
    std::iota(right.begin(), right.end(), p.nl + 1);
    // Hands out the next free position and removes it, so that no unit vector appears twice. The
    // second list serves when the first is empty; at least one of them must still hold something.
    const auto take = [](std::vector<Index>& first, std::vector<Index>& second) {
      std::vector<Index>& from = first.empty() ? second : first;
      const Index chosen = from.front();
      from.erase(from.begin());
      return chosen;
    };
    vt2(0, take(left, right)) = 1;
    for (Index c = 1; c < k; ++c) {
      // For k = 2 the counts are not used, and one shape passes {9, 9, 9} there, so they must not
      // steer the choice of positions.
      const bool group1 = k > 2 && c <= p.ctot[0];
      const bool group2 = k > 2 && !group1 && c <= p.ctot[0] + p.ctot[1];
      // Columns of the third group may use either half, so they take what is left. With nl = 2, nr
      // = 3 and counts {2, 2, 1}, rows 0, 1, 3 and 4 are gone and column 5 takes row 5.
      u2(group2 ? take(lower, upper) : take(upper, lower), c) = 1;
      vt2(c, group2 ? take(right, left) : take(left, right)) = 1;
    }
  }
  const Dense u2k = Dense::generate(n, k, [&](Index r, Index c) { return u2(r, c); });
  const Dense vt2k = Dense::generate(k, m, [&](Index r, Index c) { return vt2(r, c); });
  const Dense secular = Dense::generate(k, k, [&](Index r, Index c) {
    const Index i = idxc[r] - 1, j = idxc[c] - 1;
    // Row 1 of M is z throughout, so z(1) stands where dsigma(1) = 0 would be on the diagonal.
    return Wide(i == 0 ? z[j] : i == j ? dsigma[i] : 0);
  });
  // The expected product is formed before the call, from dsigma and z as they were built, because
  // the routine receives both arrays by pointer.
  const Dense merged = u2k * secular * vt2k;
  Guarded<R> d(k), q(ldq * k), u(ldu * n), vt(ldvt * m);
  std::vector<R> stored_u2 = u2.template stored<R>(ldu2);
  std::vector<R> stored_vt2 = vt2.template stored<R>(ldvt2);
  Int info = -1;
  lasd3<R>(&p.nl, &p.nr, &p.sqre, &k, d.data(), q.data(), &ldq, dsigma.data(), u.data(), &ldu, stored_u2.data(), &ldu2,
           vt.data(), &ldvt, stored_vt2.data(), &ldvt2, idxc.data(), p.ctot.data(), z.data(), &info);
  ASSERT_EQ(info, 0);
  const Dense left = Dense::of(n, k, u.data(), ldu);
  const Dense right = Dense::of(k, m, vt.data(), ldvt);
  const Dense sigma = Dense::generate(k, k, [&](Index i, Index j) { return i == j ? wide(d[i]) : Wide(0); });
  EXPECT_TRUE(close((left * sigma * right).values, merged.values, 64 * k * epsilon<R>));
  // The new vectors are the stored ones times orthogonal factors, so they are orthonormal only if
  // the stored ones were; with random blocks the product is all that can be checked.
  if (orthonormal) {
    EXPECT_TRUE(close((left.op('T') * left).values, Dense::identity(k).values, 64 * k * epsilon<R>));
    EXPECT_TRUE(close((right * right.op('T')).values, Dense::identity(k).values, 64 * k * epsilon<R>));
  }
}

TYPED_TEST(Secular, MergeRebuildsTheMatrixForEveryShapeOfGroups) {
  using R = TypeParam;
  Random random(3);
  // The shapes include an empty upper, lower or shared group, a shared group alone, and two cases
  // with k below n, where some stored vectors take no part.
  const std::vector<Merge<R>> shapes = {
      {2, 3, 0, 6, {2, 2, 1, 0}}, {2, 3, 1, 6, {0, 3, 2, 0}}, {3, 2, 0, 6, {2, 0, 3, 0}}, {3, 3, 1, 7, {3, 3, 0, 0}},
      {2, 2, 0, 5, {0, 0, 4, 0}}, {1, 1, 0, 2, {9, 9, 9, 0}}, {2, 1, 1, 3, {1, 1, 0, 0}}, {4, 4, 0, 9, {3, 3, 2, 0}},
  };
  for (const auto& shape : shapes) {
    for (const bool orthonormal : {false, true}) {
      SCOPED_TRACE(describe(shape.nl, shape.nr, shape.sqre, shape.k, shape.ctot[0], shape.ctot[1], shape.ctot[2]));
      expect_merge(shape, random, orthonormal);
    }
  }
}

TYPED_TEST(Secular, MergeOfOneValue) {
  using R = TypeParam;
  const Int nl = 1, nr = 1, sqre = 1, k = 1, n = 3, m = 4;
  const Int ctot[4] = {0, 0, 0, 0};
  const Int idxc[3] = {1, 2, 3};
  // Negative zero and NaN both fail z1 > 0, so they take the negated column of U2 just as -2 does.
  for (const R z1 : {R(-2), R(-0.0), std::numeric_limits<R>::quiet_NaN(), R(2)}) {
    std::vector<R> u2 = Random().uniform<R>(n * n);
    std::vector<R> vt2 = Random().uniform<R>(m * m);
    Guarded<R> d(1), u(n * n), vt(m * m);
    R z = z1;
    Int info = -1;
    // q and dsigma are null because k = 1 needs no secular equation.
    lasd3<R>(&nl, &nr, &sqre, &k, d.data(), nullptr, &k, nullptr, u.data(), &n, u2.data(), &n, vt.data(), &m,
             vt2.data(), &m, idxc, ctot, &z, &info);
    EXPECT_EQ(info, 0);
    EXPECT_TRUE(same_values(std::vector{d[0]}, std::vector{std::abs(z1)}));
    EXPECT_FALSE(std::signbit(d[0]));
    for (Index i = 0; i < n; ++i) EXPECT_EQ(u[i], z1 > 0 ? u2[i] : -u2[i]);
    // The vectors of VT are rows, so the step of m walks along the first row, which is copied
    // without a change of sign.
    for (Index j = 0; j < m; ++j) EXPECT_EQ(vt[j * m], vt2[j * m]);
  }
}

TYPED_TEST(Secular, MergeReportsItsFirstIllegalArgument) {
  using R = TypeParam;
  struct Case {
    Int nl, nr, sqre, k, ldq, position;
  };
  // Two cases hold two illegal values: nl = 0 with k = 0 must report position 4, and sqre = 2 with
  // ldq = 2 below k = 3 must report position 7. In the last case k = 6 exceeds n = 5.
  for (const auto& c : {Case{0, 2, 0, 2, 4, 1}, Case{2, 0, 0, 2, 4, 2}, Case{2, 2, 2, 2, 4, 3}, Case{0, 2, 0, 0, 4, 4},
                        Case{2, 2, 2, 3, 2, 7}, Case{2, 2, 0, 6, 6, 4}}) {
    const Int ld = 9;
    Int info = 0;
    // The arrays are null, so the routine has to return before it touches any of them.
    lasd3<R>(&c.nl, &c.nr, &c.sqre, &c.k, nullptr, nullptr, &c.ldq, nullptr, nullptr, &ld, nullptr, &ld, nullptr, &ld,
             nullptr, &ld, nullptr, nullptr, nullptr, &info);
    EXPECT_EQ(info, -c.position);
    EXPECT_EQ(standin::take_argument_error(), (standin::ArgumentError{is_single<R> ? "SLASD3" : "DLASD3", c.position}));
  }
}

TYPED_TEST(Secular, MergeStopsAtAFailedRoot) {
  using R = TypeParam;
  const Int nl = 1, nr = 1, sqre = 0, k = 3, n = 3;
  const Int ctot[4] = {1, 1, 0, 0};
  const Int idxc[3] = {1, 2, 3};
  // The NaN pole keeps the root iteration from converging, which is how a failure inside the merge
  // is provoked.
  std::vector<R> dsigma = {0, std::numeric_limits<R>::quiet_NaN(), 2};
  std::vector<R> z = {R(0.5), R(0.5), R(0.5)};
  std::vector<R> d(k), q(k * k), u(n * n), vt(n * n), u2(n * n, 1), vt2(n * n, 1);
  Int info = 0;
  lasd3<R>(&nl, &nr, &sqre, &k, d.data(), q.data(), &k, dsigma.data(), u.data(), &n, u2.data(), &n, vt.data(), &n,
           vt2.data(), &n, idxc, ctot, z.data(), &info);
  EXPECT_EQ(info, 1);
  EXPECT_EQ(q[0], R(0.5));  // the kept copy of z
  // A root that fails is told through a positive info alone and must not be reported as an illegal
  // argument.
  EXPECT_EQ(standin::take_argument_error().position, 0);
}

}  // namespace
}  // namespace ryn::test
