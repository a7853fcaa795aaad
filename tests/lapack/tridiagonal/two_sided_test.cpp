// The two-sided factorisation of diagonally dominant tridiagonal matrices, its solve and its driver.
#include "support/quotients.h"
#include "systems.h"

namespace ryn::test {
namespace {

// Checks the ps_avx tridiagonal routines for each scalar type of the suite. Tridiagonal supplies a
// dominant matrix, Arrays copies it between guards, factor overwrites dl and d with multipliers
// and reciprocal pivots, and solve reads those together with du. The factors are compared bit by
// bit with factor_model, the solutions with solved() run on the matrix as it was before the
// factorisation. The driver does both jobs in one call; it is compared with itself for one and two
// right-hand sides, and run on a matrix with a zero pivot.
template <class T>
class TwoSided : public ::testing::Test {};
TYPED_TEST_SUITE(TwoSided, AllTypes);

// Works in place on dl and d, so a test that still needs the matrix has to keep its own copy.
template <class T>
constexpr auto factor = by_type<T>(ryn_lapack_ps_avx_sdttrfb, ryn_lapack_ps_avx_ddttrfb, ryn_lapack_ps_avx_cdttrfb,
                                   ryn_lapack_ps_avx_zdttrfb);
template <class T>
constexpr auto solve = by_type<T>(ryn_lapack_ps_avx_xsdttrsb, ryn_lapack_ps_avx_xddttrsb, ryn_lapack_ps_avx_xcdttrsb,
                                  ryn_lapack_ps_avx_xzdttrsb);
// Factors in place and leaves the solution in B, so each call needs fresh copies of both.
template <class T>
constexpr auto driver = by_type<T>(ryn_lapack_ps_avx_sdtsvb, ryn_lapack_ps_avx_ddtsvb, ryn_lapack_ps_avx_cdtsvb,
                                   ryn_lapack_ps_avx_zdtsvb);

/// The diagonals between guards, as the routines take them.
template <class T>
struct Arrays {
  // An order of 1 gives empty dl and du; the matrix a itself stays unchanged and can still serve
  // as the reference.
  explicit Arrays(const Tridiagonal<T>& a) : n(static_cast<Int>(a.n)), dl(a.dl), d(a.d), du(a.du) {}

  Int n;
  Guarded<T> dl;
  Guarded<T> d;
  Guarded<T> du;
  // No test expects -7, so a routine that forgets to write info fails the comparison.
  Int info = -7;
};

/// The factorisation as its contract tells it, step by step: top and bottom steps in turn, then the meeting row.
template <class T>
void factor_model(Tridiagonal<T>& a) {
  const Index n = a.n;
  // Removes the coupling between rows pivot and other, whose two off-diagonal entries both sit at
  // index off. The pivot is replaced by its reciprocal and dl[off] by the multiplier, while du
  // stays as it was. The tests compare bits, so the reciprocal must be rounded first and then
  // multiplied; dividing dl by d directly could round differently.
  const auto step = [&](Index pivot, Index other, Index off) {
    const T r = usual_quotient(one<T>, a.d[pivot]);
    const T m = r * a.dl[off];
    a.d[pivot] = r;
    a.d[other] = a.d[other] - m * a.du[off];
    a.dl[off] = m;
  };
  // For n = 5 the steps take pivots 0, 4, 1, 3 and meet in row 2. For n = 4 the loop runs once,
  // with pivots 0 and 3, and leaves rows 1 and 2 coupled. For n = 1 it does not run.
  for (Index t = 0; t < (n - 1) / 2; ++t) {
    step(t, t + 1, t);
    step(n - 1 - t, n - 2 - t, n - 2 - t);
  }
  // An even order has two rows left in the middle; one more step from the top joins them, for n =
  // 4 with pivot 1 acting on row 2.
  if (n % 2 == 0) step(n / 2 - 1, n / 2, n / 2 - 1);
  // The meeting row has no neighbour left to eliminate, but its pivot is stored as a reciprocal
  // like the others.
  a.d[n / 2] = usual_quotient(one<T>, a.d[n / 2]);
}

TYPED_TEST(TwoSided, FactorsKeepTheirStorageContract) {
  using T = TypeParam;
  for (const Int n : tridiagonal_orders) {
    SCOPED_TRACE(describe("n", n));
    Tridiagonal<T> model(n, n);
    // The guarded copy has to be taken before factor_model overwrites the model in place.
    Arrays<T> arrays(model);
    factor<T>(&arrays.n, arrays.dl.data(), arrays.d.data(), arrays.du.data(), &arrays.info);
    factor_model(model);
    EXPECT_EQ(arrays.info, 0);
    EXPECT_TRUE(same_bits(arrays.d.values(), model.d));
    EXPECT_TRUE(same_bits(arrays.dl.values(), model.dl));
    EXPECT_TRUE(same_bits(arrays.du.values(), model.du));
  }
}

// Pivots are tested in the order in which they are used, so info names the first failure in that
// order and not the smallest row. With n = 5 and zeros in rows 1 and 4, the bottom row 4 is tested
// before row 1, and info is 5, counted from 1. Zeros of either sign and NaN count as failures.
TYPED_TEST(TwoSided, ReportsTheFirstFailingPivotInItsOrderOfTests) {
  using T = TypeParam;
  const T nan = from_real<T>(std::numeric_limits<RealOf<T>>::quiet_NaN());
  struct Case {
    Int n;
    std::vector<Index> bad_rows;  // from 0
    T value;
    Int info;
  };
  // The rows given fail on entry; no step has changed them by the time they are tested.
  const Case cases[] = {{1, {0}, T{}, 1}, {1, {0}, nan, 1},    {2, {0}, -T{}, 1}, {3, {0, 2}, T{}, 1},
                        {3, {2}, nan, 3}, {5, {1, 4}, T{}, 5}, {8, {7}, -T{}, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(describe("n", c.n, "info", c.info));
    Tridiagonal<T> a(c.n, 3);
    for (const Index row : c.bad_rows) a.d[row] = c.value;
    Arrays<T> arrays(a);
    factor<T>(&arrays.n, arrays.dl.data(), arrays.d.data(), arrays.du.data(), &arrays.info);
    EXPECT_EQ(arrays.info, c.info);
  }
}

TYPED_TEST(TwoSided, SolvesAllPathsWithEveryGroupOfColumns) {
  using T = TypeParam;
  for (const Int n : tridiagonal_orders) {
    for (const Int nrhs : {1, 3, 4, 5, 9, 19}) {
      SCOPED_TRACE(describe("n", n, "nrhs", nrhs));
      Tridiagonal<T> a(n, n + 7);
      // The dense form is taken from a, which the factorisation of the guarded copies does not
      // touch; one factorisation then serves the six letters.
      const Dense dense = a.dense();
      Arrays<T> arrays(a);
      factor<T>(&arrays.n, arrays.dl.data(), arrays.d.data(), arrays.du.data(), &arrays.info);
      ASSERT_EQ(arrays.info, 0);
      for (const char trans : {'N', 'n', 't', 'T', 'C', 'c'}) {
        SCOPED_TRACE(describe("trans", trans));
        RightHandSides<T> b(n, nrhs, nrhs);
        // Must be computed before the solve, which overwrites b with the solution.
        const Dense expected = solved(dense.op(trans), b.dense());
        const bool plain = trans == 'N' || trans == 'n';
        // The caller exchanges the off-diagonals for a transposed system: du goes first and the
        // multipliers in dl last. The routine is told of the transposition by the letter, but
        // takes the arrays in the order of their use.
        const T* x = plain ? arrays.dl.data() : arrays.du.data();
        const T* y = plain ? arrays.du.data() : arrays.dl.data();
        Int info = -7;
        solve<T>(&trans, &arrays.n, &b.nrhs, x, arrays.d.data(), y, b.values.data(), &b.ldb, &info);
        EXPECT_EQ(info, 0);
        EXPECT_TRUE(solves<T>(b.dense(), expected));
        // Each column comes out as it does alone, and the rows below n are left as they were.
        for (Int j = 0; j < nrhs; ++j) {
          // The same seed gives the right-hand sides that b held before its solve, so column j can
          // be solved again by itself.
          RightHandSides<T> alone(n, nrhs, nrhs);
          T* column = alone.values.data() + j * alone.ldb;
          const Int one_column = 1;
          solve<T>(&trans, &arrays.n, &one_column, x, arrays.d.data(), y, column, &alone.ldb, &info);
          // Compares n + 1 entries, since ldb is n + 1 and the poisoned row belongs to the
          // comparison. Equal bits mean that a result does not depend on how many columns are
          // solved together.
          EXPECT_TRUE(same_bits(std::vector(column, column + n + 1),
                                std::vector(b.values.data() + j * b.ldb, b.values.data() + (j + 1) * b.ldb)));
        }
      }
    }
  }
}

TYPED_TEST(TwoSided, ConjugatedSolveIsTheTransposedSolveOfConjugates) {
  using T = TypeParam;
  // For real types the body is empty and the test passes without a call.
  if constexpr (is_complex<T>) {
    const Int n = 7;
    Tridiagonal<T> a(n, 11);
    Arrays<T> arrays(a);
    factor<T>(&arrays.n, arrays.dl.data(), arrays.d.data(), arrays.du.data(), &arrays.info);
    // The conjugates are taken of the factors, not of the matrix, so both solves start from the
    // same factorisation.
    std::vector<T> dl = arrays.dl.values(), d = arrays.d.values(), du = arrays.du.values();
    for (auto* diagonal : {&dl, &d, &du}) {
      for (T& value : *diagonal) value = conj(value);
    }
    RightHandSides<T> b(n, 2, 5);
    // Same seed as b, hence the same right-hand sides.
    RightHandSides<T> c(n, 2, 5);
    Int info;
    solve<T>("C", &arrays.n, &b.nrhs, arrays.du.data(), arrays.d.data(), arrays.dl.data(), b.values.data(), &b.ldb,
             &info);
    solve<T>("T", &arrays.n, &c.nrhs, du.data(), d.data(), dl.data(), c.values.data(), &c.ldb, &info);
    EXPECT_TRUE(same_bits(b.values.values(), c.values.values()));
  }
}

TYPED_TEST(TwoSided, UnknownLettersAndEmptySystemsTouchNothing) {
  using T = TypeParam;
  Tridiagonal<T> a(5, 2);
  Arrays<T> arrays(a);
  RightHandSides<T> b(5, 3, 1);
  const auto before = b.values.values();
  // A letter outside N, T and C in either case is no error here: info becomes 0 and B keeps its
  // bits. The matrix is not factored first, as its contents do not matter to these calls.
  for (const char* trans : {"X", " ", "?"}) {
    Int info = -7;
    solve<T>(trans, &arrays.n, &b.nrhs, arrays.dl.data(), arrays.d.data(), arrays.du.data(), b.values.data(), &b.ldb,
             &info);
    EXPECT_EQ(info, 0);
  }
  EXPECT_TRUE(same_bits(b.values.values(), before));
  // No row of B exists for n of 0 or less: nothing may be read or written.
  Guarded<T> none(0);
  for (const Int n : {0, -1}) {
    for (const char* trans : {"N", "T", "C"}) {
      Int info = -7;
      const Int nrhs = 2, ldb = 1;
      solve<T>(trans, &n, &nrhs, none.data(), none.data(), none.data(), none.data(), &ldb, &info);
      EXPECT_EQ(info, 0);
    }
    Int info = -7;
    factor<T>(&n, none.data(), none.data(), none.data(), &info);
    EXPECT_EQ(info, 0);
    info = -7;
    const Int nrhs = 1, ldb = 1;
    driver<T>(&n, &nrhs, none.data(), none.data(), none.data(), none.data(), &ldb, &info);
    EXPECT_EQ(info, 0);
  }
  // nrhs = 0 does not factor the matrix.
  Int info = -7;
  const Int zero = 0;
  driver<T>(&arrays.n, &zero, arrays.dl.data(), arrays.d.data(), arrays.du.data(), b.values.data(), &b.ldb, &info);
  EXPECT_EQ(info, 0);
  // Had the driver factored, d would hold reciprocals instead of the entries of a.
  EXPECT_TRUE(same_bits(arrays.d.values(), a.d));
}

// The driver takes another path for a single right-hand side. Both runs here call the driver, once
// with one column and once with two, and the results must agree to the bit.
TYPED_TEST(TwoSided, FusedDriverAgreesWithFactorAndSolve) {
  using T = TypeParam;
  for (const Int n : tridiagonal_orders) {
    SCOPED_TRACE(describe("n", n));
    Tridiagonal<T> a(n, 3 * n);
    Arrays<T> fused(a);
    Arrays<T> separate(a);
    RightHandSides<T> one(n, 1, 4);
    RightHandSides<T> two(n, 2, 4);
    // The second column of two becomes the one column of the other run, so the two solutions can
    // be compared.
    std::copy_n(one.values.data(), n, two.values.data() + two.ldb);
    driver<T>(&fused.n, &one.nrhs, fused.dl.data(), fused.d.data(), fused.du.data(), one.values.data(), &one.ldb,
              &fused.info);
    driver<T>(&separate.n, &two.nrhs, separate.dl.data(), separate.d.data(), separate.du.data(), two.values.data(),
              &two.ldb, &separate.info);
    EXPECT_EQ(fused.info, 0);
    EXPECT_EQ(separate.info, 0);
    EXPECT_TRUE(same_bits(fused.dl.values(), separate.dl.values()));
    EXPECT_TRUE(same_bits(fused.d.values(), separate.d.values()));
    EXPECT_TRUE(same_bits(std::vector(one.values.data(), one.values.data() + n),
                          std::vector(two.values.data() + two.ldb, two.values.data() + two.ldb + n)));
    // The right-hand side is generated again from seed 4, because the driver has replaced it by
    // the solution.
    EXPECT_TRUE(solves<T>(one.dense(), solved(a.dense(), RightHandSides<T>(n, 1, 4).dense())));
  }
}

TYPED_TEST(TwoSided, FusedDriverHasUpdatedTheRightHandSideWhenItFails) {
  using T = TypeParam;
  // Row 3 has pivot 2 - 1 - 1 = 0 after the updates from rows 4 and 2.
  Tridiagonal<T> a(4, 1);
  // Together with the three assignments below, this gives the diagonal 1, 2, 2, 1 and ones in both
  // off-diagonals.
  a.d = {from_real<T>(1), from_real<T>(1), from_real<T>(2), from_real<T>(1)};
  a.dl = {from_real<T>(1), T{}, from_real<T>(1)};
  a.du = {from_real<T>(1), T{}, from_real<T>(1)};
  a.d[1] = from_real<T>(2);
  a.dl[1] = from_real<T>(1);
  a.du[1] = from_real<T>(1);
  // Top: row 1 leaves d(2) = 2 - 1 = 1; bottom: row 4 leaves d(3) = 2 - 1 = 1; top: row 2 leaves d(3) = 1 - 1 = 0.
  Arrays<T> arrays(a);
  Guarded<T> b(std::vector<T>{from_real<T>(1), from_real<T>(2), from_real<T>(3), from_real<T>(4)});
  const Int nrhs = 1, ldb = 4;
  driver<T>(&arrays.n, &nrhs, arrays.dl.data(), arrays.d.data(), arrays.du.data(), b.data(), &ldb, &arrays.info);
  // The zero pivot is d[2], reported as row 3 because info counts from 1.
  EXPECT_EQ(arrays.info, 3);
  EXPECT_TRUE(
      same_values(b.values(), std::vector<T>{from_real<T>(1), from_real<T>(1), from_real<T>(2), from_real<T>(4)}));
  // With two right-hand sides B is untouched.
  Arrays<T> again(a);
  // Four rows by two columns with ldb = 4, so there is no spare row between the columns.
  Guarded<T> c(std::vector<T>(8, from_real<T>(1)));
  const Int two = 2;
  driver<T>(&again.n, &two, again.dl.data(), again.d.data(), again.du.data(), c.data(), &ldb, &again.info);
  EXPECT_EQ(again.info, 3);
  EXPECT_TRUE(same_values(c.values(), std::vector<T>(8, from_real<T>(1))));
}

}  // namespace
}  // namespace ryn::test
