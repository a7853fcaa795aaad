// CSR times dense matrices, against scalar models of each order of operations.
#include "ryn/sparse_products.h"
#include "sparse/ie/models.h"

namespace ryn::test {
namespace {

template <class T>
class CsrTimesDense : public ::testing::Test {};
TYPED_TEST_SUITE(CsrTimesDense, AllTypes);

TYPED_TEST(CsrTimesDense, RowMajorGivesTheSameBitsAtEveryWidth) {
  using T = TypeParam;
  // Rows 0 and 5 lie outside the range. Row 5 is never written, and row 0 of the output must come
  // back unchanged.
  constexpr Int order = 6, first = 1, end = 5;
  Random random;
  auto rows = random_rows<T>(random, order, 7);
  // An empty row inside the range must still be scaled by beta.
  rows[2].clear();
  const T alpha = random.uniform<T>();
  // Takes every width up to 70, then 93, 116 and 139.
  for (Int n = 0; n < 140; n += n < 70 ? 1 : 23) {
    // A negative zero must act like zero.
    for (const T beta : {-T{}, random.uniform<T>()}) {
      const Int base = n % 2;
      const Csr<T> a(rows, base);
      // The complex kernels ignore the leading dimensions.
      const Int ldb = is_complex<T> ? n : n + 1, ldc = is_complex<T> ? n : n + 2;
      // The buffer ends with the last element of the last row, without the padding of the leading
      // dimension.
      const Guarded<T> b(random.uniform<T>((order - 1) * ldb + n));
      auto expected = old_output(random, (end - 1) * ldc + n, beta);
      Guarded<T> c(expected);
      for (Int i = first; i < end; ++i) {
        for (Int j = 0; j < n; ++j) {
          T& element = expected[i * ldc + j];
          // Complex products start from beta * c and add (alpha * value) * b term by term. Real
          // ones sum first and apply alpha and beta once at the end.
          T sum = is_complex<T> && !is_zero(beta) ? beta * element : T{};
          for (const auto& [k, value] : rows[i]) sum += (is_complex<T> ? alpha * value : value) * b[k * ldb + j];
          element = is_complex<T> ? sum : scaled(alpha, sum, beta, element);
        }
      }
      // Row ends are passed as null, so each row stops where the next one starts.
      EXPECT_EQ(
          0, SPARSE_KERNEL(csr_ng_n_mm_c_ker)(first, end, n, alpha, a.values.data(), a.columns.data(), a.starts.data(),
                                              nullptr, b.data(), n + 1, c.data(), n + 2, beta, base));
      EXPECT_TRUE(same_bits(c, expected)) << n;
    }
  }
}

/// How long rows are summed for the column at `place` in a group of `width`.
template <class T>
Stages long_row_stages(Int width, Int place) {
  const Stage pairs{2, {1}}, fours{4, {2, 1}}, eights{8, {2, 1}}, split_eights{8, {4, 2, 1}};
  // In groups of three or four, all columns are summed alike; `place` matters only in pairs.
  if (width >= 3) return stages_for<T>({fours, pairs}, {fours, pairs}, {fours, pairs}, {pairs});
  if (width == 1)
    return stages_for<T>({split_eights, pairs}, {{8, {2, 4, 1}}, pairs}, {eights, pairs}, {{8, {1}}, pairs});
  if (place == 0)
    return stages_for<T>({split_eights, pairs}, {{16, {4, 2, 1}}, fours}, {eights, pairs}, {{4, {1}}, pairs});
  return stages_for<T>({eights, pairs}, {{16, {2, 1}}, fours}, {eights, pairs}, {{4, {1}}, pairs});
}

TYPED_TEST(CsrTimesDense, ColumnMajorOrderDependsOnGroupAndMeanLength) {
  using T = TypeParam;
  // Row i spans i + 1 positions, of which the last is a gap. Gaps between the rows of a slice count in its mean.
  constexpr Int order = 41, ldb = order + 1, ldc = order + 2;
  Random random;
  SparseRows<T> rows(order);
  for (Int i = 0; i < order; ++i) {
    for (Int k = 0; k < i; ++k) rows[i].push_back({random.integer(0, order - 1), random.uniform<T>()});
  }
  auto padded = rows;
  // The gap holds poison, so reading past a row's end shows up in the result.
  for (auto& row : padded) row.push_back({0, poison<T>()});
  const T alpha = random.uniform<T>();
  const auto b = random.uniform<T>(ldb * 9 + 1);

  struct Slice {
    Int first, end;
    bool long_rows;
  };
  // Rows count as long if their mean exceeds 8. Rows 7 and 8 span 7 + 1 + 8 = 16 positions, a mean
  // of 8, and are short. Rows 7 to 9 span 26, about 8.7, and are long, though their entries alone
  // average 8. The gap after the last row does not count, or row 8 alone would have a mean of 9.
  for (const auto [first, end, long_rows] :
       {Slice{0, order, true}, {8, 9, false}, {7, 9, false}, {7, 10, true}, {0, 15, false}, {3, 3, false}}) {
    for (Int n = 0; n <= 9; ++n) {
      const Int base = n / 2 % 2;
      const T beta = n % 3 == 0 ? T{} : random.uniform<T>();
      const Csr<T> a(padded, base);
      std::vector<Int> ends;
      // Row i has i entries, so its end lies one position ahead of the next start.
      for (Int i = 0; i < order; ++i) ends.push_back(a.starts[i] + i);
      auto expected = old_output(random, ldc * n, beta);
      Guarded<T> c(expected);
      for (Int j = 0; j < n; ++j) {
        // Columns go in groups of four and a remainder: with n = 6, columns 4 and 5 are places 0
        // and 1 of a group of two.
        const Stages stages = long_rows ? long_row_stages<T>(std::min(n - j / 4 * 4, 4), j % 4) : Stages{};
        for (Int i = first; i < end; ++i) {
          T& element = expected[i + j * ldc];
          // The kernel uses column indices as stored, without subtracting the base from them, so
          // with base 1 index k meets b[k + 1]. This is why b has a spare element.
          element = scaled(alpha, model_sum(terms_of(rows[i], &b[base + j * ldb]), stages), beta, element);
        }
      }
      // The leading dimensions exceed the row count, so elements of c outside the slice and
      // between columns are compared as well.
      EXPECT_EQ(
          0, SPARSE_KERNEL(csr_ng_n_mm_f_ker)(first, end, n, alpha, a.values.data(), a.columns.data(), a.starts.data(),
                                              ends.data(), b.data(), ldb, c.data(), ldc, beta, base));
      EXPECT_TRUE(same_bits(c, expected)) << describe(first, end, n);
    }
  }
}

}  // namespace
}  // namespace ryn::test
