// Products with a range of rows of a general CSR matrix.
#include "ryn/sparse_mv.h"
#include "sparse/ie/models.h"

namespace ryn::test {
namespace {

// Compares products of a CSR matrix and a vector over rows 3 to 35 with models that repeat the
// order of summation. Random rows are turned into CSR arrays, the model works out the result from
// the same rows, and the kernel's output must match it. Row lengths are controlled because the
// mean length decides which order applies. The tests cover products with and without a dot,
// products that use only the pattern, and the transposed product.
template <class T>
class RowRange : public ::testing::Test {};
TYPED_TEST_SUITE(RowRange, AllTypes);

constexpr Int order = 36;
constexpr Int first = 3;

/// Rows whose mean length is below, at and above the one at which real kernels change their order of summation.
template <class T>
SparseRows<T> rows_of_mean_length(Random& random, Int mean) {
  SparseRows<T> rows(order);
  for (Int i = first; i < order; ++i) {
    // Lengths come in threes, mean - d, mean and mean + d, so the mean over the range is exact.
    // With mean 4, rows 3 to 5 get 2, 4 and 6 entries, and rows 9 to 11 get 0, 4 and 8.
    rows[i].resize(mean + (i % 3 - 1) * mean * (i / 3 % 4 + 1) / 4);
    for (auto& entry : rows[i]) entry = {random.integer(0, order - 1), random.uniform<T>()};
  }
  return rows;
}

template <class T>
Stages row_stages(bool long_rows) {
  if (!is_complex<T> && !long_rows) return {};
  return stages_for<T>({{4, {1, 2}}}, {{4, {2, 1}}}, {{4, {2, 1}}}, {{2, {1}}});
}

TYPED_TEST(RowRange, ProductsAndDotsKeepTheirOrders) {
  using T = TypeParam;
  Random random;
  const T alpha = random.uniform<T>(), beta = random.uniform<T>();
  for (const Int mean : {2, 4, 5, 14}) {
    for (const std::size_t offset : {std::size_t{0}, sizeof(RealOf<T>), sizeof(T)}) {
      for (const bool with_beta : {false, true}) {
        SCOPED_TRACE(describe(mean, offset, with_beta));
        // Only the mean of 5 is odd, so one-based indices are exercised there alone.
        const Int base = mean % 2;
        const auto rows = rows_of_mean_length<T>(random, mean);
        const Csr<T> a(rows, base);
        const Guarded<T> values(a.values, offset), x(random.uniform<T>(order), offset);
        const auto old = old_output(random, order - first, with_beta ? beta : T{});
        std::vector<T> expected;
        for (Int i = first; i < order; ++i) {
          // The starts include the base, which has to come off to reach the row's first value.
          const T* lead = is_complex<T> ? values.data() + a.starts[i] - base : nullptr;
          const T sum = model_sum(terms_of(rows[i], x.data()), row_stages<T>(mean > 4), {}, lead);
          expected.push_back(scaled(alpha, sum, with_beta ? beta : T{}, old[i - first]));
        }

        // Both kinds of kernel receive the random beta, but without with_beta the model uses zero,
        // so the plain kernels must ignore that argument. Here y[0] belongs to row 3, and x is
        // moved back by the base so that one-based columns index it directly.
        Guarded<T> y(old), dot_y(old), dot(1);
        (with_beta ? SPARSE_KERNEL(csr_ng_n_mv_ker_beta) : SPARSE_KERNEL(csr_ng_n_mv_ker))(
            first, order, base, beta, alpha, y.data(), x.data() - base, values.data(), &a.starts[first],
            a.columns.data());
        (with_beta ? SPARSE_KERNEL(csr_ng_n_dotmv_ker_beta) : SPARSE_KERNEL(csr_ng_n_dotmv_ker))(
            first, order, base, beta, alpha, dot_y.data(), dot.data(), x.data() - base, values.data(), &a.starts[first],
            a.columns.data());
        EXPECT_TRUE(same_values(y, expected));
        EXPECT_TRUE(same_values(dot_y, expected));
        const auto dot_stages = stages_for<T>({}, {}, {{8, {2, 1}}}, {{8, {1}}});
        // The dot pairs the newly written y with x from element 3 on, 33 terms in all.
        EXPECT_EQ(dot[0], model_sum(dot_terms(&x[first], y.data(), y.size()), dot_stages, {}, &x[first]));
      }
    }
  }
}

TYPED_TEST(RowRange, BetaKernelsAlwaysReadYAndAnEmptyRangeStoresAZeroDot) {
  using T = TypeParam;
  const Int starts[] = {0, 0};
  const T x = one<T>;
  T y = poison<T>(), dot = poison<T>();
  // The single row has no entries, so no values or columns are needed. Zero times the NaN in y is
  // still NaN, which proves that y was read.
  SPARSE_KERNEL(csr_ng_n_mv_ker_beta)(0, 1, 0, T{}, one<T>, &y, &x, nullptr, starts, nullptr);
  EXPECT_TRUE(is_nan(y));
  SPARSE_KERNEL(csr_ng_n_dotmv_ker)(0, 0, 0, T{}, one<T>, &y, &dot, &x, nullptr, starts, nullptr);
  EXPECT_EQ(dot, T{});
}

TYPED_TEST(RowRange, PatternProductSumsInLanesFromAMeanOfFour) {
  using T = TypeParam;
  Random random;
  const T alpha = random.uniform<T>();
  const auto x = random.uniform<T>(order);
  for (const Int mean : {3, 4, 11}) {
    for (const T beta : {T{}, random.uniform<T>()}) {
      const auto rows = rows_of_mean_length<T>(random, mean);
      const Csr<T> a(rows);
      auto expected = old_output(random, order, beta);
      Guarded<T> y(expected);
      for (Int i = first; i < order; ++i) {
        std::vector<T> terms;
        for (const auto& entry : rows[i]) terms.push_back(x[entry.column]);
        // A mean of exactly 4 already selects the staged order here, while the product with stored
        // values needs a mean above 4.
        expected[i] = scaled(alpha, model_sum(terms, row_stages<T>(mean >= 4)), beta, expected[i]);
      }
      // The arrays are passed from row 0 this time, so y[0] to y[2] must keep their old contents.
      SPARSE_KERNEL(csr_ng_n_mv_ker_b)
      (first, order, 0, beta, alpha, y.data(), x.data(), a.starts.data(), a.columns.data());
      EXPECT_TRUE(same_values(y, expected)) << mean;
    }
  }
}

TYPED_TEST(RowRange, TransposedProductScalesAllOfYAndScatters) {
  using T = TypeParam;
  Random random;
  const T alpha = random.uniform<T>();
  const auto x = random.uniform<T>(order);
  const auto rows = random_rows<T>(random, order, 12);
  const Csr<T> a(rows, 1);
  for (const T beta : {T{}, random.uniform<T>()}) {
    auto expected = old_output(random, order, beta);
    Guarded<T> y(expected);
    // A zero beta stores zero instead of multiplying, since a NaN left in y would survive the
    // product.
    for (T& element : expected) element = is_zero(beta) ? T{} : beta * element;
    for (Int i = first; i < order; ++i) {
      for (const auto& [j, value] : rows[i]) expected[j] += (alpha * x[i]) * value;
    }
    // The kernel gets a count of 33 rows and pointers that already stand at row 3, so rows 0 to 2
    // must add nothing.
    SPARSE_KERNEL(csr_ng_t_mv_ker)
    (order - first, order, 1, beta, alpha, y.data(), &x[first], a.values_of(first), &a.starts[first],
     a.columns_of(first));
    EXPECT_TRUE(same_values(y, expected));
  }
}

}  // namespace
}  // namespace ryn::test
