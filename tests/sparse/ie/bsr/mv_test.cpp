// BSR matrix-vector products, against scalar models of their orders of operations.
#include "sparse/ie/bsr/matrix.h"

namespace ryn::test {
namespace {

template <class T>
class BsrProduct : public ::testing::Test {};
TYPED_TEST_SUITE(BsrProduct, AllTypes);

/// Unsorted, with repeated blocks, an empty row and one without its diagonal block.
const BlockPattern pattern = {{0, 3}, {4, 1, 0, 1}, {}, {0, 4, 0}, {2, 4}};
constexpr Int general = 20, triangular = 23, block_triangular = 25, block_diagonal = 26;
constexpr Int lower = 40, upper = 41, full = 42;

// Off the diagonal, any fill but lower selects the blocks to the right. Inside a diagonal block
// only the triangular type cuts by element: with fill full it keeps k >= r, so row 1 of a block of
// size 3 uses elements 1 and 2.
Used selection(Int type, Int fill) {
  return [=](Int i, Int j, Int r, Int k) {
    if (type == general) return true;
    if (i != j) return type != block_diagonal && (j < i) == (fill == lower);
    return type != triangular || (fill == lower ? k <= r : k >= r);
  };
}

/// The general double product by rows at its nine sizes.
template <class T>
T in_trees(T sum, const std::vector<T>& p, bool last_two_rows) {
  const std::size_t n = p.size();
  // The three products are summed from zero before they meet the running sum.
  if (n == 3) return sum + in_order(T{}, p);
  if (n <= 8) {
    // The first four products are paired and added, then the rest as a second group. For n = 6
    // this is (sum + ((p0 + p1) + (p2 + p3))) + (p4 + p5).
    sum += (p[0] + p[1]) + (p[2] + p[3]);
    return sum + (n == 8 ? (p[4] + p[5]) + (p[6] + p[7]) : in_order(T{}, p, 4));
  }
  // Sizes 10, 14 and 18: all but the last two products go round four partial sums, and the last
  // two form a pair of their own. For n = 10, l[0] is p0 + p4 and the pair is p8 + p9. The last
  // two rows of a block combine the partial sums in another order.
  std::vector<T> l(4);
  for (std::size_t k = 0; k < n - 2; ++k) l[k % 4] += p[k];
  return (sum + (last_two_rows ? tree_sum(l, {1, 2}) : tree_sum(l, {2, 1}))) + (p[n - 2] + p[n - 1]);
}

template <class T>
T model(const BlockMatrix<T>& a, Int type, Int fill, Int row, T alpha, const T* x, T beta, T old) {
  const Int n = a.size, i = row / n, r = row % n;
  const bool real_general = type == general && !is_complex<T>;
  const bool trees =
      real_general && !is_single<T> && !a.by_columns && ((n >= 3 && n <= 8) || n == 10 || n == 14 || n == 18);
  // The products of all blocks in the row run through one sum from zero, without a subtotal for
  // each block.
  const bool by_column = real_general && a.by_columns && n >= 2 && n <= 6;
  // Where this holds, alpha multiplies the finished row sum. Otherwise it multiplies x first, and
  // the row starts from beta * y.
  const bool alpha_last = n == 2 || n == 3 || trees || (real_general && a.by_columns);
  const T scaled = is_zero(beta) ? T{} : beta * old;
  const Used used = selection(type, fill);

  T sum = alpha_last ? T{} : scaled;
  a.for_each(i, [&](Int position, Int j) {
    std::vector<T> p;
    for (Int k = 0; k < n; ++k) {
      // Elements outside the selection are poisoned in the matrix and must stay out of the sum. A
      // block without any selected element leaves p empty and adds nothing.
      if (used(i, j, r, k)) p.push_back(a.at(position, r, k) * (alpha_last ? x[j * n + k] : alpha * x[j * n + k]));
    }
    if (trees) {
      sum = in_trees(sum, p, r >= n - 2);
    } else if (alpha_last && !by_column) {
      sum += in_order(T{}, p);
    } else {
      // Rows are dealt to streams only in blocks stored by rows. Size 5 and the cut diagonal block
      // of a triangular product go one term at a time. In the order of by_type, float and double
      // use two streams, complex float four and complex double one.
      const bool sequential = a.by_columns || n == 5 || (type == triangular && i == j);
      sum = in_streams(sequential ? 1 : by_type<T>(2, 2, 4, 1), sum, p);
    }
  });
  // The tree form skips alpha on an empty row, so a poisoned alpha leaves beta * y intact. The
  // other forms that apply alpha last still compute alpha * 0, which is then poison.
  if (trees && a.pattern[i].empty()) return scaled;
  return alpha_last ? scaled + alpha * sum : sum;
}

template <class T>
void multiply(const BlockMatrix<T>& a, Int kernel, Int type, Int fill, Int first, Int end, T alpha, const T* x, T beta,
              T* y) {
  // The three kernel families share their leading arguments and differ only in the options at the
  // end. The layout picks one of the two exports.
  const auto call = [&](auto by_rows, auto by_columns, auto... options) {
    (a.by_columns ? by_columns : by_rows)(first, end, a.size, a.base, beta, alpha, y, x, a.values.data(),
                                          a.starts.data(), a.columns.data(), options...);
  };
  // The kernel is chosen apart from the type it is told, so that a test can hand a kernel a type
  // that belongs to another.
  if (kernel == general) return call(RYN_BSR_KERNEL(bsr0ng_n_mv_ker), RYN_BSR_KERNEL(bsr1ng_n_mv_ker));
  if (kernel == triangular) return call(RYN_BSR_KERNEL(bsr0nt_n_mv_ker), RYN_BSR_KERNEL(bsr1nt_n_mv_ker), type, fill);
  call(RYN_BSR_KERNEL(bsr0nblt_n_mv_ker), RYN_BSR_KERNEL(bsr1nblt_n_mv_ker), type, fill, 51);
}

/// Checks the block rows from `first` on, and that the others stay.
template <class T>
void check_product(Int size, bool by_columns, Int type, Int fill, Int first, T alpha, T beta) {
  SCOPED_TRACE(describe("size", size, "by columns", by_columns, "type", type, "fill", fill, "beta", beta));
  // The argument first is also the index base, so both bases are met. Elements outside the
  // selection are poisoned, and reading one would show in y.
  const BlockMatrix<T> a(pattern, size, by_columns, first, selection(type, fill));
  Random random;
  const Guarded<T> x(random.uniform<T>(a.rows * size));
  // A zero beta must not read y, which is therefore poisoned.
  const Guarded<T> y(is_zero(beta) ? std::vector<T>(x.size(), poison<T>()) : random.uniform<T>(x.size()));
  // A copy of y, in which only the rows from first * size on are replaced. The earlier ones check
  // that the kernel leaves them.
  auto expected = y.values();
  for (Int row = first * size; row < y.size(); ++row)
    expected[row] = model(a, type, fill, row, alpha, x.data(), beta, y[row]);
  multiply(a, type, type, fill, first, a.rows, alpha, x.data(), beta, y.data());
  EXPECT_TRUE(same_values(y, expected));
}

TYPED_TEST(BsrProduct, FollowsItsOrderWithoutMemory) {
  using T = TypeParam;
  Random random;
  // Refusal covers every product below, and the zero expected at the end shows that none of them
  // met it.
  standin::refuse_all_allocations();
  for (const Int size : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15, 18}) {
    for (const bool by_columns : {false, true}) {
      for (const auto& [type, fill] : {std::pair{general, full},
                                       {triangular, lower},
                                       {triangular, full},
                                       {block_triangular, lower},
                                       {block_triangular, upper},
                                       {block_diagonal, lower}}) {
        // Starts at block row 1 with a nonzero beta. The next call takes all rows with a negative
        // zero.
        check_product(size, by_columns, type, fill, 1, random.uniform<T>(), random.uniform<T>());
        check_product(size, by_columns, type, fill, 0, random.uniform<T>(), -T{});
      }
      // Shows which forms apply alpha to an empty row.
      check_product(size, by_columns, general, full, 0, poison<T>(), one<T>);
    }
  }
  EXPECT_EQ(standin::stop_refusing(), 0);
}

TYPED_TEST(BsrProduct, OtherTypesAndEmptyRangesLeaveY) {
  using T = TypeParam;
  const BlockMatrix<T> a(pattern, 3, false, 0);
  const auto x = Random().uniform<T>(15);
  // Each call passes beta zero, which would wipe y if the kernel did any work. The first two give
  // a kernel the other's type, and the third has an end before its start.
  auto y = x;
  multiply(a, triangular, block_triangular, lower, 0, a.rows, one<T>, x.data(), T{}, y.data());
  multiply(a, block_triangular, triangular, lower, 0, a.rows, one<T>, x.data(), T{}, y.data());
  multiply(a, general, general, full, 3, 2, one<T>, x.data(), T{}, y.data());
  EXPECT_TRUE(same_bits(y, x));
}

TYPED_TEST(BsrProduct, WholeMatrixEntryPicksTheLayout) {
  using T = TypeParam;
  Random random;
  standin::refuse_all_allocations();
  for (const Int flag : {0, 2}) {
    // A nonzero flag goes with blocks by columns. The expected values come from the range kernel
    // for that layout, so the entry must match it bit for bit.
    const BlockMatrix<T> a(pattern, 9, flag != 0, 1);
    const T alpha = random.uniform<T>(), beta = random.uniform<T>();
    const auto x = random.uniform<T>(45);
    auto y = x, expected = x;
    multiply(a, general, general, full, 0, a.rows, alpha, x.data(), beta, expected.data());
    EXPECT_EQ(RYN_BSR_KERNEL(bsr_ng_avx512_sp_mv)(a.rows, -1, a.size, a.starts.data(), a.columns.data(),
                                                  a.values.data(), alpha, x.data(), beta, y.data(), a.base, flag),
              0);
    EXPECT_TRUE(same_bits(y, expected));
  }
  EXPECT_EQ(standin::stop_refusing(), 0);
}

/// y + w plus the negated products p of row r.
template <class T>
T diagonal_model(const std::vector<T>& p, Int r, const T* x, T w, T y) {
  const Int n = static_cast<Int>(p.size());
  // Here y joins w before the products, while in every other case it comes last.
  if (std::is_same_v<T, double> && n == 4) return (w + y) + tree_sum(p, {1, 2});
  const auto address = reinterpret_cast<std::uintptr_t>(x);
  // One product is taken ahead when x is not on a 32-byte boundary.
  const Int peel = address % 32 != 0;
  // The last row of a block of odd size is grouped by eight, the others by four.
  const Int step = r == n - 1 && n % 2 == 1 ? 8 : 4;
  // Only complex double is left after this test, and only on a 16-byte boundary and with at least
  // one whole group. Everything else is summed in order.
  if (sizeof(T) < 16 || n == 4 || address % 16 != 0 || n < peel + step) return in_order(w, p) + y;
  // The products from peel to end go to two streams and the rest follow in order. For n = 13 with
  // a peel, end is 13 in most rows, but in the last one 13 - 12 % 8 = 9, which leaves p[9] to
  // p[12].
  const Int end = n - (n - peel) % step;
  return in_order(in_streams(2, peel ? w + p[0] : w, {p.begin() + peel, p.begin() + end}), p, end) + y;
}

TYPED_TEST(BsrProduct, BlockDiagonalUpdate) {
  using T = TypeParam;
  Random random;
  for (const Int n : {1, 2, 3, 4, 5, 6, 7, 9, 13, 27}) {
    // The offset goes to x alone, whose address steers diagonal_model. With complex double and odd
    // n, neighbouring segments lie an odd multiple of 16 bytes apart, so the peel can change from
    // one block row to the next.
    for (const std::size_t offset : {0, 8, 16}) {
      // The long rows of the other types may be grouped in any way.
      const bool exact = sizeof(T) < 16 && n > 7;
      const auto data = [&](Int count) { return exact ? random.small<T>(count) : random.uniform<T>(count); };
      const Guarded<T> blocks(data(3 * n * n)), x(data(3 * n), offset), w(data(3 * n)), y(data(3 * n));
      auto expected = y.values();
      // The call covers block rows 1 and 2, and the first n elements of y must stay.
      for (Int row = n; row < 3 * n; ++row) {
        // The integer division rounds row down to the start of its block: for n = 3, row 4 gives
        // x[3].
        const T* segment = &x[row / n * n];
        std::vector<T> p;
        for (Int k = 0; k < n; ++k) p.push_back(-(blocks[row * n + k] * segment[k]));
        expected[row] = diagonal_model(p, row % n, segment, w[row], y[row]);
      }
      EXPECT_EQ(RYN_BSR_KERNEL(block_diag_mv_ker)(1, 3, n, blocks.data(), x.data(), w.data(), y.data()), 0);
      EXPECT_TRUE(same_values(y, expected)) << describe("size", n, "offset", offset);
    }
  }
}

}  // namespace
}  // namespace ryn::test
