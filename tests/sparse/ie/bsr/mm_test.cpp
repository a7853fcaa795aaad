// BSR times dense, and BSR times BSR into a dense matrix, against scalar models of their orders of operations.
#include "sparse/ie/bsr/matrix.h"

namespace ryn::test {
namespace {

template <class T>
class BsrDenseResult : public ::testing::Test {};
TYPED_TEST_SUITE(BsrDenseResult, AllTypes);

// Block row 1 is unsorted and block row 2 is empty. The pattern serves as A in the dense products
// and as B in the sparse ones.
const BlockPattern pattern = {{0, 3}, {3, 1, 0}, {}, {2, 3}};

/// A dense operand with poisoned padding.
template <class T>
struct Operand {
  Int rows;
  Int columns;
  bool by_columns;
  // One more than a column (or row) needs, so each ends in a padding element. With 4 rows and 3
  // columns by columns, ld is 5, data has 15 elements and (2, 1) lies at 2 + 1 * 5 = 7.
  Int ld = (by_columns ? rows : columns) + 1;
  Guarded<T> data{ld * (by_columns ? columns : rows)};

  Int place(Int r, Int j) const { return by_columns ? r + j * ld : r * ld + j; }
  T& operator()(Int r, Int j) const { return data[place(r, j)]; }

  // Goes down the columns in either layout, so element (r, j) gets the same random number
  // whichever way it is stored. The padding is not written.
  void fill(Random& random) const {
    for (Int e = 0; e < rows * columns; ++e) (*this)(e % rows, e / rows) = random.uniform<T>();
  }
};

/// Element (row, j) of the product. `scaled` is beta times its old value.
template <class T>
T model(const BlockMatrix<T>& a, const Operand<T>& b, Int row, Int j, T alpha, T scaled, bool refused) {
  const Int n = a.size;
  // Real types with both operands by columns take one path, and everything else the path that asks
  // for a buffer.
  const bool direct = !is_complex<T> && a.by_columns && b.by_columns;
  const bool small = n == 2 || n == 3;
  // Decides whether the terms are added straight onto beta * C or gathered from zero first. The
  // two round differently. On the buffered path, a refused buffer forces the first.
  const bool in_place = direct ? !small : refused;
  T work = in_place ? scaled : T{};
  a.for_each(row / n, [&](Int position, Int q) {
    T sum{};
    for (Int k = 0; k < n; ++k) {
      const T left = a.at(position, row % n, k), right = b(q * n + k, j);
      sum += left * right;
      // Direct and small: bare products over the whole row, with alpha applied once at the return.
      if (direct && small) work += left * right;
      // Buffered and larger: alpha enters every term, on the side of B when B is by columns and
      // otherwise on the side of A. The grouping matters because the results are compared as
      // values, without a tolerance.
      if (!direct && !small) work += b.by_columns ? left * (alpha * right) : (alpha * left) * right;
    }
    // True for direct larger sizes and for buffered sizes 2 and 3: each block's own sum is scaled,
    // then added.
    if (direct != small) work += alpha * sum;
  });
  return in_place ? work : scaled + (direct ? alpha * work : work);
}

template <class T>
void check_dense_product(const BlockMatrix<T>& a, bool by_columns, Int columns, T beta, bool refused) {
  SCOPED_TRACE(describe("size", a.size, "layouts", a.by_columns, by_columns, "columns", columns, "refused", refused));
  Random random;
  const T alpha = random.uniform<T>();
  const Operand<T> b{a.rows * a.size, columns, by_columns}, c{a.rows * a.size, columns, by_columns};
  b.fill(random);
  // With a zero beta C stays poisoned, so a kernel that read it would carry the poison into the
  // result.
  if (!is_zero(beta)) c.fill(random);
  auto expected = c.data.values();
  // The call starts at block row 1, so the first a.size rows must come back as they were.
  for (Int row = a.size; row < c.rows; ++row) {
    for (Int j = 0; j < columns; ++j) {
      expected[c.place(row, j)] = model(a, b, row, j, alpha, is_zero(beta) ? T{} : beta * c(row, j), refused);
    }
  }

  if (refused) standin::refuse_all_allocations();
  EXPECT_EQ(RYN_BSR_KERNEL(bsr_ng_n_mm_rows)(1, a.rows, -1, columns, a.size, a.by_columns, a.starts.data(),
                                             a.columns.data(), a.values.data(), alpha, by_columns, b.data.data(), b.ld,
                                             beta, c.data.data(), c.ld, a.base),
            0);
  standin::stop_refusing();
  EXPECT_TRUE(same_values(c.data, expected));
  std::vector<standin::Request> requests;
  // One buffer, for a block row of the result, is expected whether it is granted or refused, even
  // with no columns. For doubles of size 3 and 15 columns that is 3 * 15 * 8 = 360 bytes.
  if (is_complex<T> || !a.by_columns || !by_columns) requests.push_back({a.size * columns * sizeof(T), 128});
  EXPECT_EQ(standin::take_requests(), requests);
}

TYPED_TEST(BsrDenseResult, DenseProductWithAndWithoutMemory) {
  using T = TypeParam;
  for (const Int size : {1, 2, 3, 4, 5, 6, 15}) {
    // The low bit of layouts puts A by columns, the high bit the dense operands.
    for (const Int layouts : {0, 1, 2, 3}) {
      const BlockMatrix<T> a(pattern, size, layouts % 2 == 1, size % 2);
      for (const bool refused : {false, true}) {
        for (const Int columns : {0, 1, 15})
          check_dense_product(a, layouts > 1, columns, Random(3).uniform<T>(), refused);
        // Beta is a negative zero here, so C starts out poisoned.
        check_dense_product(a, layouts > 1, 6, -T{}, refused);
      }
    }
  }
}

/// Multiplies block row 1 of A with B. By rows, beta meets all columns but those of the first block, and the last one.
template <class T>
void check_sparse_product(const BlockMatrix<T>& a, const BlockMatrix<T>& b, bool by_columns, T beta) {
  const Int n = a.size;
  SCOPED_TRACE(describe("size", n, "layouts", a.by_columns, b.by_columns, by_columns));
  Random random;
  const T alpha = random.uniform<T>();
  const Operand<T> c{n, b.rows * n, by_columns};
  c.fill(random);
  // Column n is the first that beta meets by rows. A zero beta must overwrite this poison, while
  // any other beta, and the product by columns, must let it through.
  c(0, n) = poison<T>();
  auto expected = c.data.values();
  for (Int r = 0; r < n; ++r) {
    // Runs over columns n to c.columns - 2, the c.columns - n - 1 columns announced to the kernel
    // below. For n = 3 these are columns 3 to 10, eight of them.
    for (Int j = n; !by_columns && j < c.columns - 1; ++j)
      expected[c.place(r, j)] = is_zero(beta) ? T{} : beta * c(r, j);
    a.for_each(1, [&](Int p, Int k) {
      b.for_each(k, [&](Int q, Int w) {
        for (Int j = 0; j < n; ++j) {
          T sum{};
          for (Int t = 0; t < n; ++t) sum += a.at(p, r, t) * b.at(q, t, j);
          // Each pair of blocks is summed from zero, scaled and added in storage order, so a
          // repeated block of A counts twice.
          expected[c.place(r, w * n + j)] += alpha * sum;
        }
      });
    });
  }

  // Both matrices have base 0, so starts serve directly as positions. The kernel gets only this
  // row's slice of columns and values.
  const Int first = a.starts[1], count = a.starts[2] - first;
  if (by_columns) {
    EXPECT_EQ(RYN_BSR_KERNEL(bsr_ng_n_spmmd_f_ker)(count, &a.columns[first], &a.at(first, 0, 0), b.values.data(),
                                                   &b.starts[0], &b.starts[1], b.columns.data(), c.data.data(), c.ld,
                                                   alpha, a.by_columns, b.by_columns, n),
              0);
  } else {
    EXPECT_EQ(RYN_BSR_KERNEL(bsr_ng_n_spmmd_c_ker)(count, &a.columns[first], &a.at(first, 0, 0), c.columns - n - 1, 1,
                                                   b.values.data(), &b.starts[0], &b.starts[1], b.columns.data(),
                                                   c.data.data(), beta, alpha, a.by_columns, b.by_columns, n, c.ld),
              0);
  }
  EXPECT_TRUE(same_values(c.data, expected));
}

TYPED_TEST(BsrDenseResult, SparseProductInEveryLayout) {
  using T = TypeParam;
  for (const Int size : {1, 2, 3, 4, 5, 6, 15}) {
    for (const Int layouts : {0, 1, 2, 3}) {
      // Block row 0 of A makes the slice begin at position 1 and not 0. Row 1 repeats block column
      // 3 and, through 2, meets the empty row of B.
      const BlockMatrix<T> a({{1}, {3, 2, 0, 3}}, size, layouts % 2 == 1, 0), b(pattern, size, layouts > 1, 0);
      check_sparse_product(a, b, true, T{});
      check_sparse_product(a, b, false, T{});
      check_sparse_product(a, b, false, Random(3).uniform<T>());
    }
  }
}

}  // namespace
}  // namespace ryn::test
