// Every descriptor against the matrix it stands for, on exact data with poison in all that must not be read.
#include "sparse/ie/bsr_mv_default/call.h"

namespace ryn::test {
namespace {

/// Unsorted rows; one is empty, one lacks its diagonal block, one holds it twice, and one repeats another block.
const BlockPattern pattern = {{3, 0, 1}, {0, 4, 1, 2, 1}, {}, {4, 0, 2}, {1, 4, 3, 1}};

/// What legal codes mean.
struct Meaning : Codes {
  // Only one triangle is read, and each element off the diagonal also acts in its mirrored place.
  bool mirrors = (type == symmetric || type == hermitian) && fill != full;
  bool only_diagonal = type == diagonal || type == block_diagonal;
  // The general type ignores the code for the diagonal.
  bool has_unit = diag == unit && type != general;
  bool cuts = mirrors || type == triangular;
  /// An operation that leaves a fully stored matrix as it is counts as none.
  bool transposes = operation != as_is && (mirrors || operation != (type == symmetric   ? transpose
                                                                    : type == hermitian ? conj_transpose
                                                                                        : as_is));
  // Alpha and beta take part only here. Every other product is added to y as it stands, and
  // check() passes poison for both factors to prove that they are not used.
  bool scales = only_diagonal || (!mirrors && !transposes);

  // Whether element (r, k) of the block at (i, j) may be read. Types that cut decide by element
  // inside a diagonal block and by block elsewhere. For a lower triangle, block (1, 1) gives its
  // element (1, 0) but not (0, 1), while block (1, 0) is used whole.
  bool uses(Int i, Int j, Int r, Int k) const {
    const auto on_side = [&](Int row, Int column) { return fill == lower ? column <= row : column >= row; };
    if (only_diagonal) return i == j && !has_unit && (type == block_diagonal || r == k);
    if (cuts && i == j) return on_side(r, k) && !(has_unit && r == k);
    // Types that do not cut lose the whole diagonal block to a unit diagonal, not just its
    // diagonal elements. This holds for block triangles and for symmetric or Hermitian matrices
    // with full storage.
    return (on_side(i, j) || !(cuts || type == block_triangular)) && !(has_unit && i == j);
  }

  /// Whether the element at (row, column) enters conjugated, in its own place or in the mirrored one.
  bool conjugates(Int row, Int column, bool mirrored) const {
    // A Hermitian matrix equals its conjugate transpose, so only the plain transpose differs: it
    // conjugates the stored element and leaves the mirrored one alone. Elements on the diagonal
    // are taken as stored, and full storage needs no conjugation.
    if (type == hermitian) return mirrors && row != column && mirrored != (operation == transpose);
    return operation == conj_transpose;
  }
};

/// Adds the share of block row i in op(A) * x to `sums`.
template <class T>
void add_share(const Meaning& m, const BlockMatrix<T>& a, Int i, const T* x, std::vector<T>& sums) {
  const Int n = a.size;
  int diagonal_blocks = 0;
  a.for_each(i, [&](Int position, Int j) {
    // The diagonal types take the first diagonal block of a row and ignore repeats. All other
    // types add up every repeat.
    if (j == i && ++diagonal_blocks > 1 && m.only_diagonal) return;
    for (Int e = 0; e < n * n; ++e) {
      if (!m.uses(i, j, e / n, e % n)) continue;
      const T value = a.at(position, e / n, e % n);
      // Block (1, 4) of size 3 has its element e = 5 at r = 1, k = 2, which is row 4 and column 14
      // of the whole matrix.
      const Int row = i * n + e / n, column = j * n + e % n;
      const auto entering = [&](bool mirrored) { return m.conjugates(row, column, mirrored) ? conj(value) : value; };
      if (m.mirrors || !m.transposes) sums[row] += entering(false) * x[column];
      // A mirrored element on the diagonal is its own mirror image and must not be added twice.
      if (m.mirrors ? row != column : m.transposes) sums[column] += entering(true) * x[row];
    }
  });
  // Types that cut blocks add x once for each diagonal block they meet, and once if there is none.
  // Block row 1 of the pattern holds two, so its unit diagonal counts as 2. The other types count
  // it once whatever is stored.
  const int unit_terms = !m.has_unit ? 0 : m.cuts ? std::max(diagonal_blocks, 1) : 1;
  for (Int r = i * n; r < (i + 1) * n; ++r) sums[r] += from_real<T>(static_cast<RealOf<T>>(unit_terms)) * x[r];
}

// Compares one descriptor, block size and layout with the model over several ranges of block rows.
template <class T>
void check(Codes codes, Int size, bool by_columns, Random& random) {
  SCOPED_TRACE(describe(codes, "size", size, "by columns", by_columns));
  const Meaning m{codes};
  const BlockMatrix<T> a(pattern, size, by_columns, random.integer(0, 1),
                         [&](Int i, Int j, Int r, Int k) { return m.uses(i, j, r, k); });
  // Elements that the descriptor excludes are NaN already and must stay so; only the others get
  // new values.
  for (T& value : a.values) value = is_nan(value) ? value : random.small<T>();
  const Index order = a.rows * size;
  // The offset is a multiple of the real type's size, so complex vectors may also start between
  // two complex elements.
  const Guarded<T> x(random.small<T>(order), random.integer(0, 7) * sizeof(RealOf<T>));

  // The last range ends before it starts and must leave y as it was.
  for (const auto& [first, end] : {std::pair{0, 2}, std::pair{2, 5}, std::pair{3, 1}}) {
    const T alpha = m.scales ? random.small<T>() : poison<T>();
    // Negative zero has to count as zero as well.
    const T beta = !m.scales ? poison<T>() : random.integer(0, 1) == 0 ? -T{} : random.small<T>();
    std::vector<T> expected = random.small<T>(order), sums(order);
    // With a zero beta the old y must not be read at all: multiplying the poison by zero would
    // still give NaN.
    if (is_zero(beta)) expected.assign(order, poison<T>());
    const Guarded<T> y(expected, random.integer(0, 7) * sizeof(RealOf<T>));

    // Scaled products gather in `sums` first. The others go straight onto the old y, and may reach
    // block rows outside the range, since a transposed or mirrored block writes to the row of its
    // column.
    for (Int i = first; i < end; ++i) add_share(m, a, i, x.data(), m.scales ? sums : expected);
    for (Index e = first * size; m.scales && e < end * size; ++e) {
      expected[e] = alpha * sums[e] + (is_zero(beta) ? T{} : beta * expected[e]);
    }
    ASSERT_EQ(multiply(codes, a, first, end, x.data(), y.data(), alpha, beta), 0);
    ASSERT_TRUE(same_values(y, expected)) << "from block row " << first;
  }
}

// Full storage is legal only for the symmetric and Hermitian types, which gives 96 descriptors in
// all.
std::vector<Codes> legal_codes() {
  std::vector<Codes> all;
  for (Int type = general; type <= block_diagonal; ++type) {
    for (const Int operation : {as_is, transpose, conj_transpose}) {
      for (const Int fill : {lower, upper, full}) {
        if (fill == full && type != symmetric && type != hermitian) continue;
        all.push_back({operation, type, fill, non_unit});
        all.push_back({operation, type, fill, unit});
      }
    }
  }
  return all;
}

template <class T>
class DefaultBsrProduct : public ::testing::Test {};
TYPED_TEST_SUITE(DefaultBsrProduct, AllTypes);

TYPED_TEST(DefaultBsrProduct, MultipliesByTheMatrixOfEachDescriptor) {
  Random random;
  for (const Codes codes : legal_codes()) {
    for (const Int size : {1, 2, 3, 4, 5, 6, 7, 8, is_complex<TypeParam> ? 13 : 23}) {
      for (const bool by_columns : {false, true}) check<TypeParam>(codes, size, by_columns, random);
    }
  }
}

TYPED_TEST(DefaultBsrProduct, UnknownCodesTakeFixedBranches) {
  using T = TypeParam;
  // Each pair holds an unknown descriptor and the legal one it must match bit for bit. An unknown
  // operation acts as the conjugate transpose, but as none for the symmetric, Hermitian and
  // diagonal types. An unknown fill means full storage where that exists and the upper triangle
  // otherwise. An unknown diagonal means unit, except for the diagonal types, which then read what
  // is stored.
  const std::pair<Codes, Codes> alike[] = {
      {{13, general, 43, 52}, {conj_transpose, general}},
      {{13, symmetric, lower, 52}, {as_is, symmetric, lower, unit}},
      {{13, symmetric, 43, 52}, {as_is, symmetric, full, unit}},
      {{13, hermitian, upper, 52}, {as_is, hermitian, upper, unit}},
      {{13, hermitian, 39}, {as_is, hermitian, full}},
      {{13, triangular, full, 52}, {conj_transpose, triangular, upper, unit}},
      {{13, block_triangular, full, 52}, {conj_transpose, block_triangular, upper, unit}},
      {{13, diagonal, full, 52}, {as_is, diagonal}},
      {{13, block_diagonal, full, 52}, {conj_transpose, block_diagonal}},
  };
  Random random;
  const BlockMatrix<T> a(pattern, 4, false, 0);
  const auto x = random.uniform<T>(20), old = random.uniform<T>(20);
  const auto result = [&](Codes codes) {
    auto y = old;
    EXPECT_EQ(multiply(codes, a, 0, a.rows, x.data(), y.data(), x[0], x[1]), 0);
    return y;
  };
  for (const auto& [unknown, legal] : alike) EXPECT_TRUE(same_bits(result(unknown), result(legal))) << unknown;
  // A type just outside the known range returns success and leaves y alone.
  for (const Int type : {19, 27}) EXPECT_TRUE(same_bits(result({as_is, type}), old));
}

TYPED_TEST(DefaultBsrProduct, OnlyRowSumsTakeScratchEvenForAnEmptyRange) {
  using T = TypeParam;
  const BlockMatrix<T> a(pattern, 3, false, 0);
  const auto x = Random().uniform<T>(15);
  for (const Codes codes : legal_codes()) {
    for (const Int end : {0, a.rows}) {
      SCOPED_TRACE(describe(codes, end));
      const Meaning m{codes};
      // These products gather a block row in scratch memory before they scale it. The diagonal
      // types scale too, but need no scratch.
      const bool sums_rows = m.scales && !m.only_diagonal;
      auto y = x;
      standin::refuse_all_allocations();
      EXPECT_EQ(multiply(codes, a, 0, end, x.data(), y.data()), sums_rows ? 2 : 0);
      // The scratch holds one segment of x, three elements for blocks of size 3, and is requested
      // once per call however many rows follow.
      EXPECT_EQ(standin::take_requests(), std::vector(sums_rows ? 1 : 0, standin::Request{3 * sizeof(T), 4096}));
      // A refused request must be noticed before y is written.
      EXPECT_TRUE(!sums_rows || same_bits(y, x));
    }
  }
}

TYPED_TEST(DefaultBsrProduct, BlocksWithoutElementsWriteNothing) {
  using T = TypeParam;
  BlockMatrix<T> a(pattern, 1, false, 0);
  const auto x = Random().uniform<T>(5);
  for (const Int size : {0, -1}) {
    // The arrays still hold blocks of size 1; only the size that multiply() hands to the kernel
    // changes.
    a.size = size;
    for (const Codes codes : legal_codes()) {
      const Meaning m{codes};
      // Row sums still ask for their segment, and no core grants a negative size.
      const bool refused = size < 0 && m.scales && !m.only_diagonal;
      const Guarded<T> y(x);
      EXPECT_EQ(multiply(codes, a, 0, a.rows, x.data(), y.data()), refused ? 2 : 0) << codes;
      EXPECT_TRUE(same_bits(y, x)) << codes;
    }
  }
}

}  // namespace
}  // namespace ryn::test
