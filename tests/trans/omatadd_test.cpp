/*
 * Checks the scaled sum of two matrices, each with its own operation, against the model. The
 * result goes to an array of its own or over one of the operands, and the whole array is compared
 * so that stray writes into gaps show. Separate tests cover factors of zero, empty matrices and
 * unknown letters.
 */
#include "model.h"

namespace ryn::test {
namespace {

enum class Result { apart, over_a, over_b };

template <class T>
struct Omatadd : ::testing::Test {
  static inline const auto add = by_type<T>(ryn_trans_avx_ryn_somatadd, ryn_trans_avx_ryn_domatadd,
                                            ryn_trans_avx_ryn_comatadd, ryn_trans_avx_ryn_zomatadd);

  /// Compares all of c, gaps included, with the model.
  void check(char ordering, char op_a, char op_b, Index rows, Index cols, Result result) {
    // Different paddings keep the leading dimensions apart, so mixing up two of them shows.
    const Layout in_a(ordering, op_a, rows, cols, 1);
    const Layout in_b(ordering, op_b, rows, cols, 2);
    const Layout in_apart(ordering, 'N', rows, cols, 3);
    const Guarded<T> a(random.uniform<T>(in_a.size));
    const Guarded<T> b(random.uniform<T>(in_b.size));
    const Guarded<T> apart(in_apart.size, sizeof(RealOf<T>));
    const auto& c = result == Result::over_a ? a : result == Result::over_b ? b : apart;
    const auto& in_c = result == Result::over_a ? in_a : result == Result::over_b ? in_b : in_apart;
    const T alpha = random.uniform<T>();
    const T beta = random.uniform<T>();

    // The model fills a copy and runs before the call, because c may be a or b and the call then
    // destroys that operand.
    auto expected = c.values();
    for (Index i = 0; i < rows; ++i) {
      for (Index j = 0; j < cols; ++j) {
        expected[in_c(i, j)] = scaled(alpha, op_a, a[in_a(i, j)]) + scaled(beta, op_b, b[in_b(i, j)]);
      }
    }
    add(ordering, op_a, op_b, rows, cols, alpha, a.data(), in_a.ld, beta, b.data(), in_b.ld, c.data(), in_c.ld);
    EXPECT_TRUE(same_bits(c, expected)) << describe(ordering, op_a, op_b, rows, cols, static_cast<int>(result));
  }

  Random random;
};
TYPED_TEST_SUITE(Omatadd, AllTypes);

TYPED_TEST(Omatadd, MatchesTheModelForEveryPair) {
  for (const auto& [rows, cols] : {std::pair{1, 21}, {21, 1}, {47, 35}}) {
    // An ordering of 'Q' is expected to act as rows, as Layout takes it.
    for (const char ordering : {'R', 'c', 'Q'}) {
      for (const char op_a : {'N', 't', 'R', 'c'}) {
        for (const char op_b : {'n', 'T', 'r', 'C'}) {
          this->check(ordering, op_a, op_b, rows, cols, Result::apart);
          // An operand can be overwritten only if it is not transposed: then its layout is also
          // that of the result, and each element depends only on its own place.
          if (!transposes(op_a)) this->check(ordering, op_a, op_b, rows, cols, Result::over_a);
          if (!transposes(op_b)) this->check(ordering, op_a, op_b, rows, cols, Result::over_b);
        }
      }
    }
  }
}

TYPED_TEST(Omatadd, AZeroFactorDoesNotSkipItsOperand) {
  using T = TypeParam;
  const Guarded<T> nans(4);
  const std::vector<T> zeros(4);
  // The first call fills the first four elements and the second the rest. They start at zero, so a
  // skipped operand would leave a number and not a NaN.
  std::vector<T> c(8);
  this->add('R', 'N', 'N', 2, 2, T{}, nans.data(), 2, one<T>, zeros.data(), 2, c.data(), 2);
  this->add('R', 'N', 'T', 2, 2, one<T>, zeros.data(), 2, T{}, nans.data(), 2, c.data() + 4, 2);
  EXPECT_TRUE(std::ranges::all_of(c, is_nan<T>));
}

TYPED_TEST(Omatadd, WritesNothingForAnEmptyMatrixOrAnUnknownOperation) {
  using T = TypeParam;
  const std::vector<T> zeros(4);
  const Guarded<T> c(4);
  // The unknown letter is tried in each position, the second time beside a valid 'T', so both must
  // be checked before anything is written.
  for (const auto& [op_a, op_b, rows, cols] :
       {std::tuple{'X', 'N', 2, 2}, {'T', 'X', 2, 2}, {'N', 'T', 0, 2}, {'N', 'N', 2, 0}}) {
    this->add('R', op_a, op_b, rows, cols, one<T>, zeros.data(), 2, one<T>, zeros.data(), 2, c.data(), 2);
  }
  // A new array of the same size has the same initial contents.
  EXPECT_TRUE(same_bits(c, Guarded<T>(4)));
}

}  // namespace
}  // namespace ryn::test
