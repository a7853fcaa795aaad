// Sums and products of CSR matrices.
#include <functional>
#include <numeric>

#include "ryn/spblas/csr_algebra.h"
#include "sparse/classic/csr_matrix.h"

namespace ryn::test {
namespace {

// The value that statuses hold before a call. A routine that sets no status returns it and fails
// the comparison.
constexpr Int untouched = 777;

/// Calls a routine for a request, into C, and returns its status.
template <class T>
using Builder = std::function<Int(Int request, CsrMatrix<T>& c)>;

// What a counting call leaves in the pointers of C: the length of each row, stored from place 1
// on, or finished row pointers that start at 1.
enum class Counts { lengths, pointers };

/// Checks that counting and then filling gives `expected`, that one pass with just enough room gives the same, that
/// one place less gives `full_status`, and that every refusal is reported.
template <class T>
void expect_builds(const Dense& expected, Counts counts, Int full_status, const Builder<T>& build) {
  auto counted = CsrMatrix<T>::blank(expected.rows, 0);
  ASSERT_EQ(build(1, counted), 0);
  if (counts == Counts::lengths) {
    // Place 0 must still hold the -1 of a blank matrix. With 1 put there, running sums turn
    // lengths into pointers: {-1, 2, 3} becomes {1, 3, 6}.
    EXPECT_EQ(std::exchange(counted.pointers[0], 1), -1);
    std::partial_sum(counted.pointers.begin(), counted.pointers.end(), counted.pointers.begin());
  }
  auto filled = CsrMatrix<T>::blank(expected.rows, counted.pointers.back() - 1);
  filled.pointers = counted.pointers;
  ASSERT_EQ(build(2, filled), 0);
  EXPECT_EQ(filled.dense(expected.columns).values, expected.values);

  // Filling may store fewer entries than were counted, as some routines drop sums that cancel. The
  // arrays are cut to the final pointers before they are compared.
  const Int size = filled.pointers.back() - 1;
  filled.columns.resize(size);
  filled.values.resize(size);
  auto direct = CsrMatrix<T>::blank(expected.rows, size);
  ASSERT_EQ(build(0, direct), 0);
  expect_same(direct, filled);
  // A positive status tells where the room ran out; its meaning depends on the routine, so the
  // caller supplies the value.
  auto small = CsrMatrix<T>::blank(expected.rows, size - 1);
  EXPECT_EQ(build(0, small), full_status);

  int failures = 0;
  // Every refused allocation must come back as a negative status, so the two counts agree.
  const int refusals = refuse_each_allocation([&] { failures += build(0, direct) < 0; });
  EXPECT_EQ(failures, refusals);
}

// An empty C passes a null pointer as its capacity. Counting has to work with that, and a direct
// product has to treat it as no room at all. `offset` is added to the one-based place at which C
// starts.
template <class T>
Int multiply(Int request, const CsrMatrix<T>& a, const CsrMatrix<T>& b, Int k, CsrMatrix<T>& c, Int offset = 0) {
  Int info = untouched;
  RYN_SPBLAS(T, , mcsr_notr)
  (ptr(1), ptr(a.rows()), &k, &request, nullptr, RYN_ARRAYS(a), RYN_ARRAYS(b), RYN_ARRAYS(c),
   c.size() == 0 ? nullptr : ptr(c.size()), &offset, nullptr, &info);
  return info;
}

/// A' * B, by either method.
template <class T>
struct TransposedProduct {
  CsrMatrix<T> a;
  CsrMatrix<T> b;
  // The columns of A, which are the rows of the product.
  Int n;
  Int k;
  // The number of columns of A that are handled together.
  Int block;
  // The dense blocks conjugate A for any nonzero value, the transposing method for 1 alone.
  Int conjugate = 0;
  // The value 3 sorts the columns of each row of the product; the other tested values leave them
  // in the order found.
  Int sort = 0;
  // An output of by_transposing, which replaces it by n / block. No tested quotient is 9, so a
  // value left alone would be noticed.
  Int hint = 9;

  Int by_dense_blocks(Int request, CsrMatrix<T>& c) const {
    Int info = untouched;
    RYN_SPBLAS(T, , multcsr_tr)
    (&conjugate, ptr(a.rows()), &n, &k, &request, &block, RYN_ARRAYS(a), RYN_ARRAYS(b), RYN_ARRAYS(c), ptr(c.size()),
     &info);
    return info;
  }

  Int by_transposing(Int request, CsrMatrix<T>& c) {
    Int info = untouched;
    RYN_SPBLAS(T, , multcsr_trom)
    (&conjugate, ptr(a.rows()), &n, &k, &request, &sort, &block, RYN_ARRAYS(a), RYN_ARRAYS(b), RYN_ARRAYS(c),
     ptr(c.size()), &hint, &info);
    return info;
  }
};

// Computes A + beta * B for the rows from `first` on. The arrays begin at that row whatever its
// number is. A and B are not const, because a `sort` of 3 sorts their rows in place.
template <class T>
Int add(Int request, Int sort, CsrMatrix<T>& a, T beta, CsrMatrix<T>& b, CsrMatrix<T>& c, Int first = 1) {
  Int info = untouched;
  RYN_SPBLAS(T, , mcsradd_notr)
  (&first, ptr(first + a.rows() - 1), &request, &sort, RYN_ARRAYS(a), &beta, RYN_ARRAYS(b), RYN_ARRAYS(c),
   ptr(c.size()), &info);
  return info;
}

// Computes A + beta * op(B), where op transposes and, for a nonzero `conjugate`, also conjugates.
// The sort request is fixed at 3, so A comes back with sorted rows.
template <class T>
Int add_transposed(Int request, Int conjugate, Int block, CsrMatrix<T>& a, T beta, CsrMatrix<T>& b, CsrMatrix<T>& c) {
  Int info = untouched;
  RYN_SPBLAS(T, , mcsradd_tr)
  (&conjugate, ptr(a.rows()), ptr(b.rows()), &request, ptr(3), RYN_ARRAYS(a), &beta, RYN_ARRAYS(b), RYN_ARRAYS(c),
   ptr(c.size()), &block, &info);
  return info;
}

template <class T>
class CsrAlgebra : public ::testing::Test {};
TYPED_TEST_SUITE(CsrAlgebra, AllTypes);

TYPED_TEST(CsrAlgebra, Product) {
  using T = TypeParam;
  Random random;
  const Dense a = sparse_integers<T>(7, 9, 60, random);
  const Dense b = sparse_integers<T>(9, 12, 30, random);
  const auto sparse_a = CsrMatrix<T>::of(a);
  const auto sparse_b = CsrMatrix<T>::of(b);
  // The status 7 is the last row, the one that lacks a place.
  expect_builds<T>(a * b, Counts::lengths, 7,
                   [&](Int request, auto& c) { return multiply(request, sparse_a, sparse_b, 12, c); });

  const Guarded<T> dense(8 * 12);
  RYN_SPBLAS(T, , csrmultd_ker)
  (ptr(2), ptr(2), ptr(6), ptr(12), RYN_ARRAYS(sparse_a), RYN_ARRAYS(sparse_b), dense.data(), ptr(8));
  // Transposing twice, once with conjugation, leaves conj(A): this kernel conjugates the entries
  // of A. Just rows 2 to 6 are asked for, so rows 1 and 7 must keep their poison.
  Dense slice = a.op('C').op('T') * b;
  for (Index j = 0; j < 12; ++j) slice(0, j) = slice(6, j) = wide(poison<T>());
  EXPECT_TRUE(same_values(dense, slice.stored<T>(8)));
}

TYPED_TEST(CsrAlgebra, ProductsOrderTheirColumnsAndTreatZerosDifferently) {
  using T = TypeParam;
  // The row adds both rows of B. Column 5 gets 1 - 1 = 0, column 2 gets 2 and column 3 gets 3, in
  // the order 5, 2, 3 in which the columns turn up.
  const CsrMatrix<T> row{1, {1, 3}, {1, 2}, numbers<T>({1, 1})};
  const CsrMatrix<T> b{1, {1, 3, 5}, {5, 2, 3, 5}, numbers<T>({1, 2, 3, -1})};
  auto c = CsrMatrix<T>::blank(1, 0);
  EXPECT_EQ(multiply(0, row, b, 5, c), 1);
  c = CsrMatrix<T>::blank(1, 4);
  // The offset of 1 skips this place. It is set to zero so that the expected matrix can name its
  // value.
  c.values[0] = T{};
  EXPECT_EQ(multiply(0, row, b, 5, c, 1), 0);
  expect_same(c, {1, {2, 5}, {-1, 5, 2, 3}, numbers<T>({0, 0, 2, 3})});

  // The same sums as a transposed product. Counting includes the cancelled column 5 and gives
  // three entries, but filling by dense blocks drops it, so two places are enough.
  TransposedProduct<T> product{{1, {1, 2, 3}, {1, 1}, numbers<T>({1, 1})}, b, 1, 5, 4};
  c = CsrMatrix<T>::blank(1, 2);
  product.by_dense_blocks(1, c);
  EXPECT_EQ(c.pointers, (Ints{1, 4}));
  product.by_dense_blocks(2, c);
  expect_same(c, {1, {1, 3}, {2, 3}, numbers<T>({2, 3})});
  c = CsrMatrix<T>::blank(1, 3);
  for (const Int sort : {-1, 3, 4}) {
    product.sort = sort;
    product.by_transposing(0, c);
    EXPECT_EQ(c.columns, (sort == 3 ? Ints{2, 3, 5} : Ints{5, 2, 3}));
  }

  standin::refuse_allocations(4);
  EXPECT_EQ(product.by_transposing(0, c), -3);
  product.a = {1, {1, 1, 1}};
  // An A without entries succeeds and gives empty rows.
  EXPECT_EQ(product.by_transposing(0, c), 0);
  EXPECT_EQ(c.pointers, (Ints{1, 1}));
}

TYPED_TEST(CsrAlgebra, TransposedProducts) {
  using T = TypeParam;
  Random random;
  const Int n = 11;
  const Int k = 6;
  Dense a = sparse_integers<T>(8, n, 70, random);
  // Columns 3 and 4 of A are empty, which for a block size of 2 empties a whole block of the
  // product.
  for (Index i = 0; i < 8; ++i) a(i, 2) = a(i, 3) = 0;
  const Dense b = sparse_integers<T>(8, k, 60, random);
  // The transposing method reports the width of the block that does not fit. There are n / block
  // blocks, at least one, and the last takes the remainder: with n = 11, size 2 gives 5 blocks and
  // a last one of 3, size 4 gives 2 blocks and 7, size 20 a single block of 11.
  for (const auto& [block, conjugate, last_block] : {std::tuple{2, 0, 3}, {4, 1, 7}, {20, 2, n}}) {
    SCOPED_TRACE(block);
    TransposedProduct<T> product{CsrMatrix<T>::of(a), CsrMatrix<T>::of(b), n, k, block, conjugate};
    const Dense expected = a.op(conjugate != 0 ? 'C' : 'T') * b;
    expect_builds<T>(expected, Counts::pointers, n + 1,
                     [&](Int request, auto& c) { return product.by_dense_blocks(request, c); });
    const auto by_transposing = [&](Int request, auto& c) { return product.by_transposing(request, c); };
    expect_builds<T>(a.op(conjugate == 1 ? 'C' : 'T') * b, Counts::pointers, last_block, by_transposing);
    EXPECT_EQ(product.hint, n / block);

    const Guarded<T> dense((n + 1) * k);
    RYN_SPBLAS(T, , csrmultd_ker_t)
    (&conjugate, ptr(8), &n, &k, RYN_ARRAYS(product.a), RYN_ARRAYS(product.b), dense.data(), ptr(n + 1));
    EXPECT_TRUE(same_values(dense, expected.stored<T>(n + 1)));
  }
}

TEST(CsrAlgebraTwoPasses, FillNothingOfABlockThatDoesNotFit) {
  Random random;
  const Dense a = sparse_integers<double>(9, 9, 70, random);
  const Dense b = sparse_integers<double>(9, 4, 70, random);
  TransposedProduct<double> product{CsrMatrix<double>::of(a), CsrMatrix<double>::of(b), 9, 4, 2};
  // Repeating the last pointer appends empty rows up to 8001 in A and B, which leaves the product
  // as it was.
  product.a.pointers.resize(8002, product.a.pointers.back());
  product.b.pointers.resize(8002, product.b.pointers.back());
  expect_builds<double>(a.op('T') * b, Counts::pointers, 3,
                        [&](Int request, auto& c) { return product.by_transposing(request, c); });
  auto c = CsrMatrix<double>::blank(9, 5);
  // Five places are too few for an early block of two rows, hence the status 2. The columns must
  // all still be -1: nothing of the block is written, not even the part that would fit.
  EXPECT_EQ(product.by_transposing(0, c), 2);
  EXPECT_EQ(c.columns, Ints(5, -1));
}

TYPED_TEST(CsrAlgebra, Sums) {
  using T = TypeParam;
  Random random;
  const Int m = 19;
  const Dense a = sparse_integers<T>(m, 14, 15, random);
  const Dense b = sparse_integers<T>(m, 14, 70, random);
  const T beta = rounded<T>(Wide{2, -3});
  const auto unsorted = [](const Dense& dense) {
    auto sparse = CsrMatrix<T>::of(dense);
    // Reversed rows make the result depend on the routine sorting its operands.
    sparse.reverse_rows();
    return sparse;
  };
  auto sparse_a = unsorted(a);
  auto sparse_b = unsorted(b);
  expect_builds<T>(a + wide(beta) * b, Counts::lengths, m,
                   [&](Int request, auto& c) { return add(request, 3, sparse_a, beta, sparse_b, c); });
  expect_same(sparse_a, CsrMatrix<T>::of(a));
  expect_same(sparse_b, CsrMatrix<T>::of(b));

  // The last block size exceeds the rows of B.
  for (const auto& [block, conjugate] : {std::pair{1, 0}, {4, 2}, {30, 1}}) {
    sparse_a = unsorted(a);
    // B is stored already transposed, and conjugated where the routine will conjugate, so op(B) is
    // b again and the expected sum stays the same.
    sparse_b = unsorted(b.op(conjugate != 0 ? 'C' : 'T'));
    expect_builds<T>(a + wide(beta) * b, Counts::lengths, m, [&](Int request, auto& c) {
      return add_transposed(request, conjugate, block, sparse_a, beta, sparse_b, c);
    });
    expect_same(sparse_a, CsrMatrix<T>::of(a));
  }
}

TYPED_TEST(CsrAlgebra, MergePairsRepeatsAndWritesTailsWhole) {
  using T = TypeParam;
  CsrMatrix<T> a{1, {1, 2}, {1}, numbers<T>({10})};
  CsrMatrix<T> b{1, {1, 4}, {1, 1, 1}, numbers<T>({2, 2, 2})};
  // The entry of A pairs with the first of the three equal columns, 10 + 2 = 12. The other two
  // stay separate entries.
  const CsrMatrix<T> sum{1, {1, 4}, {1, 1, 1}, numbers<T>({12, 2, 2})};
  auto c = CsrMatrix<T>::blank(1, 2);
  // Request 3 does nothing and still reports success.
  EXPECT_EQ(add(3, 0, a, one<T>, b, c), 0);
  EXPECT_EQ(c.pointers, (Ints{-1, -1}));
  // After the merged entry one place is left for a tail of two, and none of the tail is written.
  // The status 1 is the row.
  EXPECT_EQ(add(0, 0, a, one<T>, b, c), 1);
  EXPECT_EQ(c.columns, (Ints{1, -1}));
  c = CsrMatrix<T>::blank(1, 3);
  EXPECT_EQ(add(0, 0, a, one<T>, b, c, 50), 0);
  expect_same(c, sum);

  refuse_each_allocation([&] {
    const auto blank = CsrMatrix<T>::blank(1, 3);
    c = blank;
    const Int info = add_transposed(0, 0, 1, a, one<T>, b, c);
    // The status -1 goes with an untouched C. Otherwise the sum must be complete.
    expect_same(c, info == -1 ? blank : sum);
  });
}

}  // namespace
}  // namespace ryn::test
