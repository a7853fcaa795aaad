// The format converters, on one small matrix whose other forms are written out.
#include "ryn/spblas/convert.h"

#include "sparse/classic/csr_matrix.h"

namespace ryn::test {
namespace {

constexpr Int order = 5;
constexpr Int entries = 9;
// Preset in info and count, so that a call which writes neither can be told from one that stores
// 0.
constexpr Int untouched = 77;

///  1 . . 2 .
///  3 4 . . .
///  . . . . .
///  . 5 . 6 7
///  . . 8 . 9
template <class T>
CsrMatrix<T> example(Int base) {
  CsrMatrix<T> a{base, {0, 2, 4, 4, 7, 9}, {0, 3, 0, 1, 1, 3, 4, 2, 4}, numbers<T>({1, 2, 3, 4, 5, 6, 7, 8, 9})};
  // The third row is empty, so its pointer repeats. With base 1 the pointers become 1, 3, 5, 5, 8,
  // 10 and the columns of the first row 1 and 4.
  for (Int& pointer : a.pointers) pointer += base;
  for (Int& column : a.columns) column += base;
  return a;
}

/// The part of the example on and below the diagonal, or on and above it.
template <class T>
Dense triangle(bool upper) {
  const Dense a = example<T>(0).dense(order);
  return Dense::generate(order, order, [&](Index i, Index j) { return (upper ? j >= i : j <= i) ? a(i, j) : 0; });
}

template <class T>
class Converters : public ::testing::Test {};
TYPED_TEST_SUITE(Converters, AllTypes);

TYPED_TEST(Converters, Coordinates) {
  using T = TypeParam;
  // A blank matrix has one pointer more than it has rows, so entries - 1 rows give nine slots: one
  // row index for each entry.
  auto coo = CsrMatrix<T>::blank(entries - 1, entries);
  Ints& rows = coo.pointers;
  Int count = untouched;
  // The same count goes to every call, so what the forward conversions leave in it is what the
  // backward ones are given.
  const auto convert = [&](Ints job, CsrMatrix<T>& csr) {
    Int info = untouched;
    RYN_SPBLAS(T, ryn_, csrcoo)
    (job.data(), &order, csr.values.data(), csr.columns.data(), csr.pointers.data(), &count, coo.values.data(),
     rows.data(), coo.columns.data(), &info);
    return info;
  };
  auto a = example<T>(0);
  // Room for eight entries is one too few, which gives 1, and a last job value of 0 gives 2.
  // Neither call may touch count.
  EXPECT_EQ(convert({0, 0, 1, 0, entries - 1, 3}, a), 1);
  EXPECT_EQ(convert({0, 0, 1, 0, entries, 0}, a), 2);
  EXPECT_EQ(count, untouched);
  // The last job value sets how much is written: 1 stores the rows but leaves the columns at -1, 2
  // still leaves the values NaN, and 3 completes the matrix for the way back.
  EXPECT_EQ(convert({0, 0, 1, 0, entries, 1}, a), 0);
  EXPECT_EQ(rows, (Ints{1, 1, 2, 2, 4, 4, 4, 5, 5}));
  EXPECT_EQ(coo.columns, Ints(entries, -1));
  EXPECT_EQ(convert({0, 0, 1, 0, entries, 2}, a), 0);
  EXPECT_TRUE(is_nan(coo.values[0]));
  EXPECT_EQ(convert({0, 0, 1, 0, entries, 3}, a), 0);

  auto back = CsrMatrix<T>::blank(order, entries, 0);
  // This call must leave the pointers at -1 and the next one supplies them; only after both is the
  // example whole again.
  EXPECT_EQ(convert({2, 0, 1, 0, 0, 2}, back), 0);
  EXPECT_EQ(back.pointers, Ints(order + 1, -1));
  convert({1, 0, 1, 0, 0, 1}, back);
  expect_same(back, a);

  // Reversing all three arrays in step keeps the matrix, but the fourth row now arrives as 7, 6,
  // 5. A job that starts with 2 must sort it again, one that starts with 1 must keep the order of
  // arrival.
  std::ranges::reverse(rows);
  std::ranges::reverse(coo.columns);
  std::ranges::reverse(coo.values);
  convert({2, 1, 1, 0, 0, 0}, back);
  expect_same(back, example<T>(1));
  convert({1, 0, 1, 0, 0, 0}, back);
  a.reverse_rows();
  expect_same(back, a);
}

TYPED_TEST(Converters, CompressedColumns) {
  using T = TypeParam;
  auto csr = example<T>(1);
  auto csc = CsrMatrix<T>::blank(order, entries, 0);
  const auto convert = [&](Ints job) {
    Int info = untouched;
    RYN_SPBLAS(T, ryn_, csrcsc)
    (job.data(), &order, csr.values.data(), csr.columns.data(), csr.pointers.data(), csc.values.data(),
     csc.columns.data(), csc.pointers.data(), &info);
    EXPECT_EQ(info, 0);
  };
  csr.reverse_rows();
  convert({0, 1, 0, 0, 0, 0});
  EXPECT_TRUE(is_nan(csc.values[0]));
  convert({0, 1, 0, 0, 0, 1});
  // The compressed columns of a matrix are the compressed rows of its transpose. Coming back, the
  // rows are sorted although they went in reversed.
  expect_same(csc, CsrMatrix<T>::of(csr.dense(order).op('T'), 0));
  convert({1, 1, 0, 0, 0, 1});
  expect_same(csr, example<T>(1));
}

TYPED_TEST(Converters, Diagonals) {
  using T = TypeParam;
  auto csr = example<T>(0);
  auto rest = CsrMatrix<T>::blank(order, 5);
  const Guarded<T> dia(5 * order);
  Ints distances(5);
  Int count = untouched;
  const auto convert = [&](Ints job) {
    Int info = untouched;
    RYN_SPBLAS(T, ryn_, csrdia)
    (job.data(), &order, csr.values.data(), csr.columns.data(), csr.pointers.data(), dia.data(), &order,
     distances.data(), &count, rest.values.data(), rest.columns.data(), rest.pointers.data(), &info);
    return info;
  };
  standin::refuse_allocations(0);
  // The refused allocation shows as -1 with count unchanged. The repeated call succeeds, and
  // success leaves info as it was.
  EXPECT_EQ(convert({0, 0, 1, 0, 0, 10}), -1);
  EXPECT_EQ(count, untouched);
  EXPECT_EQ(convert({0, 0, 1, 0, 0, 10}), untouched);
  // A distance is column minus row, and each diagonal is stored by row number. The 5 in row 3,
  // column 1, counted from 0, has distance -2, the second diagonal, and so lands in cell 5 + 3 =
  // 8.
  EXPECT_EQ(distances, (Ints{0, -2, -1, 1, 3}));
  EXPECT_TRUE(
      same_values(dia, numbers<T>({1, 4, 0, 6, 9, 0, 0, 0, 5, 8, 0, 3, 0, 0, 0, 0, 0, 0, 7, 0, 2, 0, 0, 0, 0})));
  EXPECT_EQ(rest.pointers[0], -1);

  csr = CsrMatrix<T>::blank(order, 18, 1);
  // With 0 at the end the zeros on the diagonals are dropped. With 1 every diagonal position
  // inside the matrix is kept: the first row has distances 0, 1 and 3, hence 3 entries, and the
  // rows have 3 + 4 + 4 + 4 + 3 = 18.
  convert({1, 1, 0, 0, 0, 0});
  EXPECT_EQ(csr.pointers, example<T>(1).pointers);
  EXPECT_EQ(csr.dense(order).values, example<T>(1).dense(order).values);
  convert({1, 1, 0, 0, 0, 1});
  EXPECT_EQ(csr.pointers, (Ints{1, 4, 8, 12, 16, 19}));

  csr = example<T>(0);
  // Here the caller chooses the diagonals. Distance 9 lies outside the matrix and the second 0 is
  // a repeat, so both get zeros, and the entries off the main diagonal go to rest.
  distances = {0, 9, 0};
  count = 3;
  convert({0, 0, 1, 0, 0, 1});
  EXPECT_TRUE(same_values(std::vector(dia.begin(), dia.begin() + 15),
                          numbers<T>({1, 4, 0, 6, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
  expect_same(rest, {1, {1, 2, 3, 3, 5, 6}, {4, 1, 2, 5, 3}, numbers<T>({2, 3, 5, 7, 8})});
}

TYPED_TEST(Converters, Blocks) {
  using T = TypeParam;
  auto csr = example<T>(0);
  auto bsr = CsrMatrix<T>::blank(3, 7);
  // A stride of 5 leaves one spare cell after the four values of each block, which must stay NaN.
  bsr.values.resize(7 * 5, poison<T>());
  const auto convert = [&](Ints job, Int m, Int block = 2, Int stride = 5) {
    Int info = untouched;
    RYN_SPBLAS(T, ryn_, csrbsr)
    (job.data(), &m, &block, &stride, csr.values.data(), csr.columns.data(), csr.pointers.data(), bsr.values.data(),
     bsr.columns.data(), bsr.pointers.data(), &info);
    return info;
  };
  EXPECT_EQ(convert({0, 0, 1, 0, 0, 1}, order, 0), 1);
  EXPECT_EQ(convert({0, 0, 1, 0, 0, -1}, order, 2, 3), 2);
  standin::refuse_allocations(0);
  EXPECT_EQ(convert({0, 0, 1, 0, 0, 1}, order), -1);
  EXPECT_EQ(convert({0, 0, 1, 0, 0, -1}, order), 0);
  EXPECT_EQ(bsr.pointers, (Ints{7, -1, -1, -1}));
  csr.reverse_rows();
  convert({0, 0, 1, 0, 0, 0}, order);
  // Blocks are listed as they are first met. The reversed first row has columns 3 and 0, which
  // fall in blocks 2 and 1.
  EXPECT_EQ(bsr.pointers, (Ints{1, 3, 6, 8}));
  EXPECT_EQ(bsr.columns, (Ints{2, 1, 3, 2, 1, 3, 2}));
  EXPECT_TRUE(is_nan(bsr.values[0]));

  for (const Int base : {0, 1}) {
    csr = example<T>(0);
    convert({0, 0, base, 0, 0, 1}, order);
    // The base of the block matrix also selects the layout inside a block: by rows for 0, by
    // columns for 1.
    auto first_block = numbers<T>(base == 0 ? Ints{1, 0, 3, 4} : Ints{1, 3, 0, 4});
    first_block.push_back(poison<T>());
    EXPECT_TRUE(same_values(std::vector(bsr.values.begin(), bsr.values.begin() + 5), first_block));
    csr = CsrMatrix<T>::blank(6, entries);
    convert({1, 1, base, 1, 0, 1}, 3);
    auto padded = example<T>(1);
    padded.end_row();
    expect_same(csr, padded);
    // Keeping the zeros gives 7 blocks of 4 values, 28 in all. The middle block row has three
    // blocks, so its two rows have 6 entries each.
    csr = CsrMatrix<T>::blank(6, 28);
    convert({1, 0, base, 0, 0, 0}, 3);
    EXPECT_EQ(csr.pointers, (Ints{0, 4, 8, 14, 20, 24, 28}));
    EXPECT_TRUE(is_nan(csr.values[0]));
  }
}

TYPED_TEST(Converters, Skyline) {
  using T = TypeParam;
  for (const Int upper : {0, 1}) {
    // The lower part runs along rows, from the first entry to the diagonal, and the upper part
    // down columns. Row 3 of the lower part is 5, 0, 6, and the empty row still stores a zero for
    // its diagonal.
    const auto expected = numbers<T>(upper ? Ints{1, 4, 0, 2, 0, 0, 6, 7, 9} : Ints{1, 3, 4, 0, 5, 0, 6, 8, 0, 9});
    const Int total = expected.size();
    auto csr = example<T>(1);
    const Guarded<T> sky(total);
    Ints pointers(order + 1);
    const auto convert = [&](Ints job) {
      Int info = untouched;
      RYN_SPBLAS(T, ryn_, csrsky)
      (job.data(), &order, csr.values.data(), csr.columns.data(), csr.pointers.data(), sky.data(), pointers.data(),
       &info);
      return info;
    };
    csr.reverse_rows();
    EXPECT_EQ(convert({0, 1, 0, upper, 0, 1}), untouched);
    EXPECT_EQ(pointers, (upper ? Ints{0, 1, 2, 3, 7, 9} : Ints{0, 1, 3, 4, 7, 10}));
    EXPECT_EQ(convert({0, 1, 0, upper, total - 1, 0}), 1);
    EXPECT_EQ(pointers[0], upper ? 0 : 1);
    EXPECT_TRUE(is_nan(sky[0]));
    EXPECT_EQ(convert({0, 1, 0, upper, total, 0}), 0);
    EXPECT_TRUE(same_values(sky, expected));

    const auto part = CsrMatrix<T>::of(triangle<T>(upper));
    csr = CsrMatrix<T>::blank(order, part.size());
    EXPECT_EQ(convert({1, 1, 0, upper, 0, 0}), untouched);
    expect_same(csr, part);
  }
}

TYPED_TEST(Converters, DenseMatrices) {
  using T = TypeParam;
  const Int ld = order + 1;
  const Dense whole = example<T>(0).dense(order);
  std::vector<T> dense;
  CsrMatrix<T> csr;
  const auto convert = [&](Ints job) {
    Int info = untouched;
    RYN_SPBLAS(T, ryn_, dnscsr)
    (job.data(), &order, &order, dense.data(), &ld, csr.values.data(), csr.columns.data(), csr.pointers.data(), &info);
    return info;
  };
  for (const Int by_columns : {0, 1}) {
    for (const Int region : {0, 1, 2}) {
      const Int base_code = region;
      const Dense part = region == 2 ? whole : triangle<T>(region == 1);
      const auto expected = CsrMatrix<T>::of(part, base_code != 0);
      dense = whole.op(by_columns ? 'N' : 'T').stored<T>(ld);
      csr = CsrMatrix<T>::blank(order, expected.size());
      EXPECT_EQ(convert({0, by_columns, base_code, region, 0, 0}), 0);
      EXPECT_EQ(csr.pointers, expected.pointers);
      EXPECT_EQ(convert({0, by_columns, base_code, region, 0, 1}), 1);
      // One cell short, the call stops in the last row and reports its number in the base of the
      // output: 4 or 5.
      EXPECT_EQ(convert({0, by_columns, base_code, region, expected.size() - 1, 1}), 4 + expected.base);
      EXPECT_EQ(convert({0, by_columns, base_code, region, expected.size(), 1}), 0);
      expect_same(csr, expected);

      // The way back must write zeros inside its region and leave the 20s outside it alone.
      const Dense filler = Dense::generate(order, order, [](Index, Index) { return 20; });
      dense = filler.stored<T>(ld);
      EXPECT_EQ(convert({1, by_columns, base_code, region, 0, 0}), 0);
      const Dense written = Dense::generate(order, order, [&](Index i, Index j) {
        return region == 2 || (region == 1 ? j >= i : j <= i) ? whole(i, j) : filler(i, j);
      });
      EXPECT_TRUE(same_values(dense, written.op(by_columns ? 'N' : 'T').stored<T>(ld)));
    }
  }
  csr = example<T>(0);
  // Entry 5 belongs to the fourth row, and its column is now one past the end, so the row is
  // reported as 4.
  csr.columns[5] = order;
  EXPECT_EQ(convert({1, 0, 0, 2, 0, 0}), 4);
  EXPECT_EQ(convert({2, 0, 0, 2, 0, 0}), 0);
}

}  // namespace
}  // namespace ryn::test
