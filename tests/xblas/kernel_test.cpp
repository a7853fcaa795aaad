// What the entries hide: the reports of bad arguments, and matrices stored by rows.
#include "support/testing.h"
#include "xblas/families.h"

namespace ryn::test {
namespace {

using namespace xblas;

// Checks which argument position and value the kernels report, then compares products that should
// not differ by storage order. operands() bundles one set of random data with the strides and
// precision under test; its split form passes the same x as head and tail. An empty Outcome means
// success. The first test never touches y and checks that it is still zero, while the second
// passes each Outcome to result_of(), which takes y as the result.
class XblasKernels : public ::testing::Test {
 protected:
  Operands<ComplexD> operands(bool split, Int lda = 6, Int incx = 1, Int incy = 1, Int prec = prec_double) {
    return {{2, 1}, a.data(), lda,      x.data(), split ? std::optional(x.data()) : std::nullopt,
            incx,   {},       y.data(), incy,     prec};
  }

  std::vector<ComplexD> result_of(Outcome outcome) {
    EXPECT_FALSE(outcome);
    // Leaves a fresh zero buffer behind, so y.data() changes here: operands() must be called again
    // for the next product, which is why the tests pass lambdas.
    return std::exchange(y, std::vector<ComplexD>(6));
  }

  Random random;
  const std::vector<ComplexD> a = random.uniform<ComplexD>(36);
  const std::vector<ComplexD> x = random.uniform<ComplexD>(6);
  std::vector<ComplexD> y = std::vector<ComplexD>(6);
};

TEST_F(XblasKernels, NameTheFirstBadArgumentAndWriteNothing) {
  const auto bad = [](Int position, Int value) { return Outcome({position, value}); };
  for (Int tail : {0, 1}) {
    const auto good = operands(tail);
    EXPECT_EQ(gemv_x(column_major, no_transpose, -1, 0, good), bad(3, -1));
    EXPECT_EQ(gemv_x(column_major, no_transpose, 2, 0, good), bad(4, 0));
    // An lda of 1 is also too small for 2 rows, yet the zero increment is reported: increments are
    // checked before lda. The tail argument moves later positions up by one.
    EXPECT_EQ(gemv_x(column_major, no_transpose, 2, 2, operands(tail, 1, 0, 0)), bad(9 + tail, 0));
    EXPECT_EQ(gemv_x(column_major, no_transpose, 2, 2, operands(tail, 1, 1, 0)), bad(12 + tail, 0));
    EXPECT_EQ(gemv_x(column_major, transpose, 3, 2, operands(tail, 2)), bad(7, 2));
    EXPECT_EQ(gemv_x(row_major, transpose, 2, 3, operands(tail, 2)), bad(7, 2));

    EXPECT_EQ(gbmv_x(7, 8, 3, 3, 1, 1, good), bad(1, 7));
    EXPECT_EQ(gbmv_x(row_major, 8, 3, 3, 1, 1, good), bad(2, 8));
    // kl must stay below m, so with m = 0 even kl = 0 is refused.
    EXPECT_EQ(gbmv_x(row_major, transpose, 0, 3, 0, 1, good), bad(5, 0));
    EXPECT_EQ(gbmv_x(row_major, transpose, 3, 3, 1, 3, good), bad(6, 3));
    EXPECT_EQ(gbmv_x(row_major, transpose, 3, 3, 1, 1, operands(tail, 2)), bad(9, 2));
    EXPECT_EQ(gbmv_x(row_major, transpose, 3, 3, 1, 1, operands(tail, 3, 1, 0)), bad(14 + tail, 0));
    // An unknown precision returns without an error before the bad order and trans are looked at.
    EXPECT_EQ(gbmv_x(7, 8, 3, 3, 1, 1, operands(tail, 6, 1, 1, 215)), Outcome());

    // Both forms report the value of n, 5, not the lda of 4; only the position differs.
    EXPECT_EQ(symv_x(column_major, upper, 5, operands(tail, 4, 0)), bad(tail ? 6 : 3, 5));
    EXPECT_EQ(symv_x(column_major, upper, 5, operands(tail, 5, 0)), bad(8 + tail, 0));
    EXPECT_EQ(symv_x(column_major, upper, 0, operands(tail, 5, 0)), Outcome());
    // With n = 0 the split form returns before checking the precision; the whole form checks it
    // first.
    EXPECT_EQ(hemv_x(column_major, upper, 0, operands(tail, 6, 1, 1, 7)), tail ? Outcome() : bad(12, 7));
    EXPECT_EQ(hemv_x(7, 8, 2, operands(tail, 6, 1, 0)), tail ? bad(12, 0) : bad(1, 7));
    EXPECT_EQ(hemv_x(row_major, 8, 2, operands(tail, 6, 1, 0)), tail ? bad(12, 0) : bad(2, 8));
  }
  EXPECT_EQ(y, std::vector<ComplexD>(6));
}

TEST_F(XblasKernels, RowsAreTheColumnsOfTheTranspose) {
  const auto expect_same = [&](auto first, auto second) {
    const auto expected = result_of(first());
    EXPECT_EQ(result_of(second()), expected);
  };
  expect_same([&] { return gemv_x(row_major, no_transpose, 3, 5, operands(false)); },
              [&] { return gemv_x(column_major, transpose, 5, 3, operands(false)); });
  // An order of 7 is not refused: it acts as a column-major transpose, with m and n left
  // unswapped.
  expect_same([&] { return gemv_x(7, no_transpose, 3, 5, operands(false)); },
              [&] { return gemv_x(column_major, transpose, 3, 5, operands(false)); });
  expect_same([&] { return gbmv_x(row_major, transpose, 4, 6, 1, 3, operands(false)); },
              [&] { return gbmv_x(column_major, no_transpose, 6, 4, 3, 1, operands(false)); });
  expect_same([&] { return symv_x(row_major, lower, 5, operands(false)); },
              [&] { return symv_x(column_major, upper, 5, operands(false)); });
  expect_same([&] { return symv_x(column_major, 0, 5, operands(false)); },
              [&] { return symv_x(column_major, lower, 5, operands(false)); });
  // The split form is used because it accepts an unknown uplo, which the whole Hermitian form
  // reports.
  expect_same([&] { return hemv_x(column_major, 0, 5, operands(true)); },
              [&] { return hemv_x(row_major, upper, 5, operands(true)); });
}

}  // namespace
}  // namespace ryn::test
