// The solves with pivoted LU and with positive definite factors of tridiagonal matrices, and the small general solver.
#include "support/quotients.h"
#include "systems.h"

namespace ryn::test {
namespace {

template <class T>
class Factored : public ::testing::Test {};
TYPED_TEST_SUITE(Factored, AllTypes);

template <class T>
constexpr auto gtts2 = by_type<T>(ryn_lapack_ps_avx_sgtts2, ryn_lapack_ps_avx_dgtts2, ryn_lapack_ps_avx_cgtts2,
                                  ryn_lapack_ps_avx_zgtts2);

/// ptts2 with the argument list of the complex routines; iuplo is dropped for real data.
template <class T>
void ptts2(Int iuplo, Int n, Int nrhs, const RealOf<T>* d, const T* e, T* b, Int ldb) {
  if constexpr (!is_complex<T>) {
    by_precision<T>(ryn_lapack_ps_avx_sptts2, ryn_lapack_ps_avx_dptts2)(&n, &nrhs, d, e, b, &ldb);
  } else {
    by_precision<T>(ryn_lapack_ps_avx_cptts2, ryn_lapack_ps_avx_zptts2)(&iuplo, &n, &nrhs, d, e, b, &ldb);
  }
}

/// Pivoted LU factors of some tridiagonal matrix: any multipliers and interchanges, and a well conditioned U.
template <class T>
struct LuFactors {
  LuFactors(Index order, std::uint64_t seed) : n(order), u(order, seed) {
    Random random(seed + 1);
    for (Index i = 0; i + 1 < n; ++i) {
      dl.push_back(random.uniform<T>());
      const Int choice = random.integer(0, 3);
      ipiv.push_back(choice == 0   ? static_cast<Int>(i + 1)
                     : choice == 1 ? static_cast<Int>(i + 2)
                     : choice == 2 ? 0
                                   : 99);
      if (i + 2 < n) du2.push_back(random.uniform<T>());
    }
    if (dl.empty()) dl.push_back(poison<T>());
    if (du2.empty()) du2.push_back(poison<T>());
    if (ipiv.empty()) ipiv.push_back(-1);
  }

  /// The inverse of L: at each step the interchange, if any, then the elimination.
  Dense l_inverse() const {
    Dense m = Dense::identity(n);
    for (Index i = 0; i + 1 < n; ++i) {
      if (ipiv[i] != i + 1) {
        for (Index j = 0; j < n; ++j) std::swap(m(i, j), m(i + 1, j));
      }
      for (Index j = 0; j < n; ++j) m(i + 1, j) -= wide(dl[i]) * m(i, j);
    }
    return m;
  }

  Dense upper() const {
    return Dense::generate(n, n, [&](Index i, Index j) {
      if (i == j) return wide(u.d[i]);
      if (j == i + 1) return wide(u.du[i]);
      return j == i + 2 ? wide(du2[i]) : Wide{};
    });
  }

  /// The solution of op(A) X = B, op chosen by itrans as the routines choose it.
  Dense solution(Int itrans, const Dense& b) const {
    if (itrans == 0) return solved(upper(), l_inverse() * b);
    const char letter = is_complex<T> && itrans != 1 ? 'C' : 'T';
    return l_inverse().op(letter) * solved(upper().op(letter), b);
  }

  void solve(Int itrans, RightHandSides<T>& b) const {
    const Int order = static_cast<Int>(n);
    gtts2<T>(&itrans, &order, &b.nrhs, dl.data(), u.d.data(), u.du.data(), du2.data(), ipiv.data(), b.values.data(),
             &b.ldb);
  }

  Index n;
  Tridiagonal<T> u;
  std::vector<T> dl;
  std::vector<T> du2;
  std::vector<Int> ipiv;
};

TYPED_TEST(Factored, PivotedSolvesMeetTheirEquations) {
  using T = TypeParam;
  for (const Int n : tridiagonal_orders) {
    for (const Int nrhs : right_hand_sides) {
      for (const Int itrans : {0, 1, 2, -1}) {
        SCOPED_TRACE(describe("n", n, "nrhs", nrhs, "itrans", itrans));
        const LuFactors<T> factors(n, n + nrhs);
        RightHandSides<T> b(n, nrhs, itrans + 5);
        const Dense expected = factors.solution(itrans, b.dense());
        const int refused = refuse_each_allocation([&] {
          RightHandSides<T> c(n, nrhs, itrans + 5);
          factors.solve(itrans, c);
          EXPECT_TRUE(solves<T>(c.dense(), expected));
        });
        EXPECT_EQ(refused, nrhs >= 4 ? 1 : 0);
      }
    }
  }
}

/// Column j of a call's B as a vector, guard row included.
template <class T>
std::vector<T> column(const RightHandSides<T>& b, Index j) {
  return std::vector(b.values.data() + j * b.ldb, b.values.data() + (j + 1) * b.ldb);
}

TYPED_TEST(Factored, RefusedTablesDivideLikeFewColumns) {
  using T = TypeParam;
  for (const Int itrans : {0, 1, 2}) {
    for (const Int nrhs : {4, 5, 9}) {
      SCOPED_TRACE(describe("itrans", itrans, "nrhs", nrhs));
      const LuFactors<T> factors(7, 2);
      RightHandSides<T> b(7, nrhs, 3);
      standin::refuse_all_allocations();
      factors.solve(itrans, b);
      standin::stop_refusing();
      for (Index j = 0; j < nrhs; ++j) {
        RightHandSides<T> alone(7, nrhs, 3);
        alone.values.data();
        RightHandSides<T> one(7, 1, 0);
        std::copy_n(alone.values.data() + j * alone.ldb, alone.ldb, one.values.data());
        factors.solve(itrans, one);
        EXPECT_TRUE(same_bits(column(b, j), column(one, 0)));
      }
    }
  }
}

/// A diagonal system of order 2, on which each element of B is only scaled by its pivot.
template <class T>
struct TwoPivots {
  std::vector<T> zeros = std::vector<T>(2, T{});
  std::vector<T> d = {by_type<T>(3.0F, 3.0, ComplexF{3, 1}, ComplexD{3, 1}),
                      by_type<T>(7.0F, 7.0, ComplexF{7, -2}, ComplexD{7, -2})};
  std::vector<Int> ipiv = {1};
};

TYPED_TEST(Factored, PivotedSolvesDivideUpToThreeColumnsAndMultiplyFromFour) {
  using T = TypeParam;
  const TwoPivots<T> system;
  for (const Int itrans : {0, 1, 2}) {
    for (const Int nrhs : {3, 4, 5}) {
      SCOPED_TRACE(describe("itrans", itrans, "nrhs", nrhs));
      RightHandSides<T> b(2, nrhs, 8);
      const RightHandSides<T> original(2, nrhs, 8);
      const Int n = 2;
      gtts2<T>(&itrans, &n, &nrhs, system.zeros.data(), system.d.data(), system.zeros.data(), system.zeros.data(),
               system.ipiv.data(), b.values.data(), &b.ldb);
      const bool conjugate = is_complex<T> && itrans == 2;
      for (Index j = 0; j < nrhs; ++j) {
        for (Index i = 0; i < 2; ++i) {
          const T pivot = conjugate ? conj(system.d[i]) : system.d[i];
          const T x = original.values[i + j * b.ldb];
          // Complex columns outside the groups of four divide in row n - 1 of the plain solve.
          const bool divides = nrhs < 4 || (is_complex<T> && itrans == 0 && j >= 4 && i == 0);
          const T expected = divides ? divided(x, pivot) : x * divided(one<T>, pivot);
          EXPECT_TRUE(same_bits(std::vector{b.values[i + j * b.ldb]}, std::vector{expected})) << i << ' ' << j;
        }
      }
    }
  }
}

TYPED_TEST(Factored, PivotedSolvesOfNothingTouchNothing) {
  using T = TypeParam;
  Guarded<T> none(0);
  Guarded<Int> no_pivots(0);
  for (const auto& [n, nrhs] : {std::pair{0, 5}, {-1, 5}, {3, 0}, {3, -2}}) {
    const Int itrans = 0, ldb = 3;
    gtts2<T>(&itrans, &n, &nrhs, none.data(), none.data(), none.data(), none.data(), no_pivots.data(), none.data(),
             &ldb);
  }
  EXPECT_EQ(standin::take_requests().size(), 0U);
}

/// The dense matrix L D L^H, or U^H D U, of the factors d and e.
template <class T>
Dense positive_definite(bool upper, const std::vector<RealOf<T>>& d, const std::vector<T>& e) {
  const Index n = std::ssize(d);
  const Dense factor = Dense::generate(n, n, [&](Index i, Index j) {
    if (i == j) return Wide{1};
    return (upper ? j == i + 1 : i == j + 1) ? wide(e[std::min(i, j)]) : Wide{};
  });
  const Dense diagonal = Dense::generate(n, n, [&](Index i, Index j) { return i == j ? wide(d[i]) : Wide{}; });
  return upper ? factor.op('C') * diagonal * factor : factor * diagonal * factor.op('C');
}

TYPED_TEST(Factored, PositiveDefiniteSolvesMeetTheirEquations) {
  using T = TypeParam;
  using R = RealOf<T>;
  for (const Int n : tridiagonal_orders) {
    for (const Int nrhs : right_hand_sides) {
      for (const Int iuplo : {0, 1, 2, -1}) {
        if (!is_complex<T> && iuplo != 0) continue;
        SCOPED_TRACE(describe("n", n, "nrhs", nrhs, "iuplo", iuplo));
        Random random(n * nrhs);
        std::vector<R> d;
        for (Int i = 0; i < n; ++i) d.push_back(2 + random.uniform<R>());
        const std::vector<T> e = random.uniform<T>(std::max(n - 1, 1));
        const Dense expected = solved(positive_definite<T>(iuplo == 1, d, e), RightHandSides<T>(n, nrhs, 6).dense());
        const int refused = refuse_each_allocation([&] {
          RightHandSides<T> b(n, nrhs, 6);
          ptts2<T>(iuplo, n, nrhs, d.data(), e.data(), b.values.data(), b.ldb);
          EXPECT_TRUE(solves<T>(b.dense(), expected));
        });
        EXPECT_EQ(refused, n >= 2 && nrhs >= 4 ? 1 : 0);
      }
    }
  }
}

TYPED_TEST(Factored, PositiveDefiniteSolvesDivideUpToThreeColumnsAndMultiplyFromFour) {
  using T = TypeParam;
  using R = RealOf<T>;
  const std::vector<R> d = {3, 7};
  const std::vector<T> e = {T{}};
  const R infinity = std::numeric_limits<R>::infinity();
  for (const Int nrhs : {3, 4, 5}) {
    SCOPED_TRACE(describe("nrhs", nrhs));
    RightHandSides<T> b(2, nrhs, 8);
    if constexpr (is_complex<T>) {
      if (nrhs == 5) b.values[1 + 4 * b.ldb].re = infinity;
    }
    const std::vector<T> original = b.values.values();
    ptts2<T>(0, 2, nrhs, d.data(), e.data(), b.values.data(), b.ldb);
    for (Index j = 0; j < nrhs; ++j) {
      for (Index i = 0; i < 2; ++i) {
        const T x = original[i + j * b.ldb];
        T expected = nrhs < 4 ? x / d[i] : x * (1 / d[i]);
        // A lone column takes (r, 0) as a complex factor, except in row n of single complex data; the infinity of
        // row n reaches row n - 1 through a zero times infinity.
        if constexpr (is_complex<T>) {
          const R nan = std::numeric_limits<R>::quiet_NaN();
          if (j == 4 && i == 0) expected = {nan, nan};
          if (j == 4 && i == 1) expected = {infinity, is_single<T> ? x.im * (1 / d[i]) : nan};
        }
        EXPECT_TRUE(same_values(std::vector{b.values[i + j * b.ldb]}, std::vector{expected})) << i << ' ' << j;
      }
    }
  }
}

TYPED_TEST(Factored, PositiveDefiniteOfOrderOneGoesToTheCoresScaling) {
  using T = TypeParam;
  using R = RealOf<T>;
  const std::vector<R> d = {4};
  Guarded<T> none(0);
  RightHandSides<T> b(1, 3, 2);
  const std::vector<T> original = b.values.values();
  ptts2<T>(0, 1, 3, d.data(), none.data(), b.values.data(), b.ldb);
  for (Index j = 0; j < 3; ++j) {
    EXPECT_TRUE(same_values(std::vector{b.values[j * b.ldb]}, std::vector{original[j * b.ldb] * R(0.25)}));
    EXPECT_TRUE(same_bits(std::vector{b.values[1 + j * b.ldb]}, std::vector{original[1 + j * b.ldb]}));
  }
  for (const Int n : {0, -3}) ptts2<T>(0, n, 3, d.data(), none.data(), none.data(), 1);
}

template <class T>
class SmallGeneral : public ::testing::Test {};
TYPED_TEST_SUITE(SmallGeneral, RealTypes);

template <class T>
constexpr auto gtsv = by_type<T>(ryn_lapack_ps_avx_sgtsv_small, ryn_lapack_ps_avx_dgtsv_small, 0, 0);

TYPED_TEST(SmallGeneral, SolvesWithPartialPivoting) {
  using T = TypeParam;
  for (const Int n : tridiagonal_orders) {
    for (const Int nrhs : {1, 2, 3, 8, 9, 17}) {
      SCOPED_TRACE(describe("n", n, "nrhs", nrhs));
      Random random(n + 100 * nrhs);
      std::vector<T> dl = random.uniform<T>(std::max(n - 1, 1)), d = random.uniform<T>(n),
                     du = random.uniform<T>(std::max(n - 1, 1));
      for (T& value : d) value += 1;  // Some steps interchange, some do not.
      Tridiagonal<T> a(n, 1);
      std::copy_n(dl.data(), n - 1, a.dl.data());
      std::copy_n(d.data(), n, a.d.data());
      std::copy_n(du.data(), n - 1, a.du.data());
      RightHandSides<T> b(n, nrhs, 4);
      const Dense original = b.dense();
      Int info = -7;
      gtsv<T>(&n, &nrhs, dl.data(), d.data(), du.data(), b.values.data(), &b.ldb, &info);
      ASSERT_EQ(info, 0);
      EXPECT_TRUE(close((a.dense() * b.dense()).values, original.values, 64 * n * epsilon<T>));
      // A column comes out as it does alone.
      RightHandSides<T> last(n, nrhs, 4);
      const Int one = 1;
      std::copy_n(a.dl.data(), n - 1, dl.data());
      std::copy_n(a.d.data(), n, d.data());
      std::copy_n(a.du.data(), n - 1, du.data());
      T* column = last.values.data() + (nrhs - 1) * last.ldb;
      gtsv<T>(&n, &one, dl.data(), d.data(), du.data(), column, &last.ldb, &info);
      EXPECT_TRUE(same_bits(std::vector(column, column + n), std::vector(b.values.data() + (nrhs - 1) * b.ldb,
                                                                         b.values.data() + (nrhs - 1) * b.ldb + n)));
    }
  }
}

TYPED_TEST(SmallGeneral, StopsAtAZeroPivot) {
  using T = TypeParam;
  const T nan = std::numeric_limits<T>::quiet_NaN();
  // Step 2 has d = dl = 0: no interchange, and a zero pivot. Steps after it are not made.
  std::vector<T> dl = {1, 0, 5}, d = {2, 3, 7, 1}, du = {1, 1, 1};
  // Step 1: fact = 1 / 2, d(2) = 3 - 0.5 = 2.5. Make d(2) zero by its update instead: d(2) = 0.5.
  d[1] = 0.5;
  std::vector<T> b = {1, 2, 3, 4};
  const Int n = 4, nrhs = 1, ldb = 4;
  Int info = -7;
  gtsv<T>(&n, &nrhs, dl.data(), d.data(), du.data(), b.data(), &ldb, &info);
  EXPECT_EQ(info, 2);
  EXPECT_TRUE(same_values(d, std::vector<T>{2, 0, 7, 1}));
  EXPECT_TRUE(same_values(b, std::vector<T>{1, 1.5, 3, 4}));
  EXPECT_TRUE(same_values(dl, std::vector<T>{0, 0, 5}));
  // A NaN forces an interchange, and the new pivot is not tested; a zero last pivot stops before the substitution.
  std::vector<T> dl2 = {nan}, d2 = {1, 0}, du2 = {0};
  std::vector<T> b2 = {1, 2};
  const Int two = 2;
  gtsv<T>(&two, &nrhs, dl2.data(), d2.data(), du2.data(), b2.data(), &two, &info);
  EXPECT_EQ(info, 0);
  std::vector<T> dl3 = {0}, d3 = {1, 0}, du3 = {5};
  gtsv<T>(&two, &nrhs, dl3.data(), d3.data(), du3.data(), b2.data(), &two, &info);
  EXPECT_EQ(info, 2);
  // Without right-hand sides only the matrix changes; n of 0 or less changes nothing.
  std::vector<T> dl4 = {4}, d4 = {1, 2}, du4 = {1};
  const Int zero = 0;
  gtsv<T>(&two, &zero, dl4.data(), d4.data(), du4.data(), nullptr, &two, &info);
  EXPECT_EQ(info, 0);
  EXPECT_TRUE(same_values(d4, std::vector<T>{4, 0.5}));
  EXPECT_TRUE(same_values(du4, std::vector<T>{2}));
  for (const Int order : {0, -1}) {
    info = -7;
    gtsv<T>(&order, &nrhs, nullptr, nullptr, nullptr, nullptr, &ldb, &info);
    EXPECT_EQ(info, 0);
  }
}

/// A quiet NaN whose payload is `mark`.
template <class T>
T marked_nan(unsigned mark) {
  using Bits = std::conditional_t<is_single<T>, std::uint32_t, std::uint64_t>;
  return std::bit_cast<T>(std::bit_cast<Bits>(std::numeric_limits<T>::quiet_NaN()) | mark);
}

/// Where two NaNs meet in a product, the result is the NaN of the same operand at every number of columns: of the
/// multiplier in the elimination and the interchange, of the solved row in the back substitution.
TYPED_TEST(SmallGeneral, TwoNaNsInAProductGiveTheNaNOfTheSameOperand) {
  if (emulated()) GTEST_SKIP() << "the emulator picks the NaN of the larger payload, whatever the order";
  using T = TypeParam;
  const T a = marked_nan<T>(0xa);
  const T b = marked_nan<T>(0xb);
  volatile T infinity = std::numeric_limits<T>::infinity();
  const T quotient = infinity / infinity;
  const struct {
    const char* step;
    std::vector<T> dl, d, du, column;
    Index row;
    T expected;
  } cases[] = {
      // The multiplier inf / inf times the NaN b gives the second row.
      {"elimination", {infinity}, {infinity, 1}, {0}, {b, 1}, 1, quotient},
      // The multiplier a / 1 times the NaN b, which moves up a row, gives the second row.
      {"interchange", {1}, {a, 2}, {3}, {1, b}, 1, a},
      // The second row solved, b / a, times du = a gives the first.
      {"substitution", {0}, {1, 1}, {a}, {1, b}, 0, b},
  };
  for (const auto& c : cases) {
    for (const Int nrhs : {1, 2, 3, 5, 8, 16, 17, 40}) {
      SCOPED_TRACE(describe(c.step, nrhs));
      std::vector<T> dl = c.dl, d = c.d, du = c.du, rhs;
      for (Int j = 0; j < nrhs; ++j) rhs.insert(rhs.end(), c.column.begin(), c.column.end());
      const Int n = 2;
      Int info = -7;
      gtsv<T>(&n, &nrhs, dl.data(), d.data(), du.data(), rhs.data(), &n, &info);
      EXPECT_EQ(info, 0);
      std::vector<T> solved(nrhs);
      for (Int j = 0; j < nrhs; ++j) solved[j] = rhs[2 * j + c.row];
      EXPECT_TRUE(same_bits(solved, std::vector<T>(nrhs, c.expected)));
    }
  }
}

}  // namespace
}  // namespace ryn::test
