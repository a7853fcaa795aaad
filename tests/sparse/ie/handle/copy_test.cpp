// Copies of a handle and conversions to CSR and BSR.
#include <cstdlib>
#include <memory>
#include <vector>

#include "sparse/ie/handle/handles.h"
#include "standin/sparse_handle.h"

namespace ryn::test {
namespace {

// Builds small matrices whose dense content is known, copies or converts their handles through the
// library's calls, and expands the results with dense_of to compare them with the dense originals.
// Sources mostly belong to Matrix, whose destructor expects destroy to return 0, so a test that
// spoils a field of a source handle puts it back before the end of its scope. Results are held by
// Result or destroyed by hand. The refusal tests expect 1 for a missing pointer or store, 2 when
// an allocation or a count fails, 3 for a refused argument value, 5 for an unknown data type and 6
// for an unsupported combination.
template <class T>
class Copies : public ::testing::Test {};
TYPED_TEST_SUITE(Copies, AllTypes);

/// Destroys a result at the end of a scope.
struct Result {
  // Stays null when the call that should fill it is refused, and the destructor then has nothing
  // to destroy.
  Handle* handle = nullptr;
  ~Result() {
    if (handle != nullptr) {
      EXPECT_EQ(ryn_sparse_destroy_i4_avx(handle), 0);
    }
  }
};

TYPED_TEST(Copies, ACopyOwnsArraysOfTheSameMatrix) {
  using T = TypeParam;
  Random random;
  for (const Int format : {csr, csc, bsr}) {
    for (const bool three : {true, false}) {
      SCOPED_TRACE(describe(format, three));
      // Blocks exist in BSR alone: there the 4x6 matrix becomes 2x3 blocks of 2x2, and the other
      // formats use size 1.
      const Int size = format == bsr ? 2 : 1;
      const Matrix<T> m(random_dense<T>(random, 4, 6, size), format, 1, three, size, 102);
      // The source gets a memory hint, a product hint and an optimised state first, so that the
      // checks below can tell what a copy takes over from what it starts afresh.
      ASSERT_EQ(ryn_sparse_set_memory_hint_i4_avx(m.handle, 80), 0);
      // CSC refuses this hint with 6, so for that format the copy is taken from a handle without
      // it.
      ASSERT_EQ(ryn_sparse_set_mv_hint_i4_avx(m.handle, 10, 20, 0, 0, 1), format == csc ? 6 : 0);
      ASSERT_EQ(ryn_sparse_optimize_i4_avx(m.handle), 0);
      // Constructors set 1 here, so finding 5 in the copy shows that the value came from the
      // source and not from a default.
      m.handle->inherited = 5;
      Result copy;
      // The 99 is accepted beside 24, whereas TheCopyChecksItsArguments has 43 refused beside 21:
      // whether the second field matters depends on the first.
      ASSERT_EQ(ryn_sparse_copy_i4_avx(m.handle, 24, 99, 50, &copy.handle), 0);
      const Handle& h = *copy.handle;
      // Type, format, base, memory hint and inherited value follow the source. State 0 and no
      // pending hint mean that the copy must be hinted and optimised again by its user.
      EXPECT_EQ(std::tuple(h.data_type, h.format, h.base, h.memory_hint, h.inherited, h.state, h.pending),
                std::tuple(m.handle->data_type, format, 1, 80, 5, 0, nullptr));
      const MatrixStore& s = *h.store();
      EXPECT_EQ(std::tuple(s.owns_arrays, s.three_arrays, s.block_size, s.block_layout, s.base),
                std::tuple(1, three ? 1 : 0, size, format == bsr ? 1 : 0, 1));
      // A copy counts stored values, while the constructors count index entries: with three blocks
      // of 2x2 the source records 3 entries and its copy 12.
      EXPECT_EQ(s.entries, std::ssize(m.arrays.values));
      // New addresses for the values and the row starts, so the copy does not depend on the
      // vectors inside the source Matrix.
      EXPECT_NE(s.values, m.store()->values);
      EXPECT_NE(s.row_start, m.store()->row_start);
      // In the three-array form the row ends are the row starts moved by one element. A source
      // with separate ends must give a copy with a separate array too, so there the two addresses
      // must differ.
      EXPECT_EQ(s.row_end == s.row_start + 1, three);
      EXPECT_EQ(dense_of<T>(copy.handle), m.dense);
      EXPECT_EQ(s.optimisation->dense, nullptr);
    }
  }
}

// The entries are in no sorted order, (0,1), (1,1), (0,0), and the copy must keep them as given.
// The source arrays live on the stack, so the copy is the one that owns memory, and the source is
// destroyed by hand.
TEST(Copies, ACooCopyOwnsItsArrays) {
  Int rows[] = {0, 1, 0}, columns[] = {1, 1, 0};
  ComplexF values[] = {{1, 2}, {3, 4}, {5, 6}};
  Handle* h = nullptr;
  ASSERT_EQ(ryn_sparse_c_create_coo_i4_avx(&h, 0, 2, 2, 3, rows, columns, values), 0);
  Result copy;
  // Zeros in the second and third descriptor fields are accepted beside 20.
  ASSERT_EQ(ryn_sparse_copy_i4_avx(h, 20, 0, 0, &copy.handle), 0);
  const sparse::CooStore& s = *copy.handle->coo();
  EXPECT_EQ(std::tuple(s.rows, s.columns, s.entries, s.base, s.owns_arrays), std::tuple(2, 2, 3, 0, 1));
  EXPECT_EQ(std::vector<Int>(s.row_index, s.row_index + 3), std::vector<Int>(rows, rows + 3));
  EXPECT_EQ(std::vector<Int>(s.col_index, s.col_index + 3), std::vector<Int>(columns, columns + 3));
  EXPECT_EQ(static_cast<ComplexF*>(s.values)[2], values[2]);
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
}

// Each call spoils one thing, and the shared output pointer must still be null after all of them.
TEST(Copies, TheCopyChecksItsArguments) {
  Random random;
  const Matrix<double> m(random_dense<double>(random, 3, 3), csr, 0);
  Handle* copy = nullptr;
  EXPECT_EQ(ryn_sparse_copy_i4_avx(nullptr, 20, 41, 50, &copy), 1);
  EXPECT_EQ(ryn_sparse_copy_i4_avx(m.handle, 20, 41, 50, nullptr), 1);
  EXPECT_EQ(ryn_sparse_copy_i4_avx(m.handle, 21, 43, 50, &copy), 3);
  EXPECT_EQ(ryn_sparse_copy_i4_avx(m.handle, 26, 0, 49, &copy), 3);
  // Data types run from 0 to 3, so 9 is unknown. The 0 put back below is the code of double, which
  // the destructor of the matrix needs for its destroy to succeed.
  m.handle->data_type = 9;
  EXPECT_EQ(ryn_sparse_copy_i4_avx(m.handle, 20, 41, 50, &copy), 5);
  m.handle->data_type = 0;
  // Takes the store away from the handle for one call. It has to be put back, since destroy
  // reaches the arrays' records through this pointer.
  void* primary = std::exchange(m.handle->primary, nullptr);
  EXPECT_EQ(ryn_sparse_copy_i4_avx(m.handle, 20, 41, 50, &copy), 1);
  m.handle->primary = primary;
  EXPECT_EQ(copy, nullptr);
}

TEST(Copies, HugeOrderCopyIsRefusedWithoutAWrappedCount) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs an 8 GiB row pointer";
  // Zero pages that are never written: the matrix has no entries, and the copy reads only its last row end.
  constexpr Int n = 2147483647;
  // The addition is done in std::size_t because n + 1 is 2147483648, one more than a 32-bit Int
  // can hold.
  const std::unique_ptr<Int, decltype(&std::free)> starts(
      static_cast<Int*>(std::calloc(std::size_t{1} + n, sizeof(Int))), &std::free);
  ASSERT_NE(starts, nullptr);
  // One element each is enough for the column and value arrays: all row pointers are zero, so no
  // entry is ever addressed.
  Int column = 0;
  double value = 0;
  // With separate ends the same zeroed array serves as starts and as ends, which still makes each
  // row empty. The address differs from starts + 1, so the library sees the four-array form.
  for (const bool three : {true, false}) {
    SCOPED_TRACE(three);
    Handle* h = nullptr;
    ASSERT_EQ(
        ryn_sparse_d_create_csr_i4_avx(&h, 0, n, n, starts.get(), starts.get() + (three ? 1 : 0), &column, &value), 0);
    Handle* copy = nullptr;
    // The refusal must come as status 2, with no handle handed out, in both forms of the row
    // pointer.
    EXPECT_EQ(ryn_sparse_copy_i4_avx(h, 20, 0, 50, &copy), 2);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
  }
}

TYPED_TEST(Copies, ARefusedCopyLeavesNothing) {
  using T = TypeParam;
  Random random;
  for (const Int format : {coo, csr, bsr}) {
    // Matrix cannot build COO, since create takes any format but CSR and CSC as BSR. For COO a CSR
    // matrix stands here unused, and the source is made separately below.
    const Matrix<T> m(random_dense<T>(random, 4, 4, 2), format == coo ? csr : format, 0, false, format == bsr ? 2 : 1);
    Int rows[] = {0, 1}, columns[] = {1, 0};
    T values[2] = {};
    Handle* source = m.handle;
    Handle* coo_handle = nullptr;
    if (format == coo) {
      ASSERT_EQ(
          by_type<T>(ryn_sparse_s_create_coo_i4_avx, ryn_sparse_d_create_coo_i4_avx, ryn_sparse_c_create_coo_i4_avx,
                     ryn_sparse_z_create_coo_i4_avx)(&coo_handle, 0, 2, 2, 2, rows, columns, values),
          0);
      source = coo_handle;
    }
    // The lambda must stand on its own for each run: it starts from a null handle, checks the
    // outcome and destroys what it got, so that one run leaves nothing for the next.
    const int refused = refuse_each_allocation([&] {
      Handle* copy = nullptr;
      const Int status = ryn_sparse_copy_i4_avx(source, 20, 41, 50, &copy);
      // Unlike a constructor, a refused copy never hands out a partly built handle: the output is
      // null exactly when the status is not 0.
      EXPECT_EQ(copy == nullptr, status != 0);
      if (status == 0) {
        EXPECT_EQ(ryn_sparse_destroy_i4_avx(copy), 0);
      } else {
        EXPECT_EQ(status, 2);
      }
    });
    // The arrays, the handle and the records of its store.
    EXPECT_EQ(refused, format == coo ? 3 + 2 : 4 + 4);
    if (coo_handle != nullptr) {
      EXPECT_EQ(ryn_sparse_destroy_i4_avx(coo_handle), 0);
    }
  }
}

using standin::take_sparse_calls;

TYPED_TEST(Copies, ConvertCsrGivesOpOfAnyFormat) {
  using T = TypeParam;
  Random random;
  for (const Int format : {csr, csc, bsr}) {
    for (const Int op : {10, 11, 12}) {
      for (const Int base : {0, 1}) {
        SCOPED_TRACE(describe(format, op, base));
        // The matrix is 4x6 in points for all formats; the 2x2 blocks of BSR must be taken apart
        // into single entries by the conversion.
        const Int size = format == bsr ? 2 : 1;
        const Matrix<T> m(random_dense<T>(random, 4, 6, size), format, base, false, size);
        Result c;
        ASSERT_EQ(ryn_sparse_convert_csr_i4_avx(m.handle, op, &c.handle), 0);
        EXPECT_EQ(c.handle->format, csr);
        EXPECT_EQ(c.handle->base, base);
        // Holds even for a CSR source with operation 10, because the sources here have separate
        // row ends. The next test shows the same call on three arrays sharing them instead.
        EXPECT_EQ(c.handle->store()->owns_arrays, 1);
        EXPECT_EQ(dense_of<T>(c.handle), op_of(m.dense, op));
      }
    }
  }
}

TEST(Copies, ConvertCsrSharesTheArraysTheCoreShares) {
  Random random;
  const Matrix<double> m(random_dense<double>(random, 4, 6), csr, 1);
  {
    // The inner scope destroys the sharing result while the source lives on. With owns_arrays 0,
    // that destroy must leave the vectors of the source alone.
    Result c;
    ASSERT_EQ(ryn_sparse_convert_csr_i4_avx(m.handle, 10, &c.handle), 0);
    EXPECT_EQ(c.handle->store()->owns_arrays, 0);
    EXPECT_EQ(c.handle->store()->values, m.store()->values);
    EXPECT_EQ(c.handle->base, 1);
  }
  Result c;
  EXPECT_EQ(ryn_sparse_convert_csr_i4_avx(nullptr, 10, &c.handle), 1);
  EXPECT_EQ(ryn_sparse_convert_csr_i4_avx(m.handle, 10, nullptr), 1);
  EXPECT_EQ(ryn_sparse_convert_csr_i4_avx(m.handle, 13, &c.handle), 3);
  // The first code past the known types 0 to 3.
  m.handle->data_type = 4;
  EXPECT_EQ(ryn_sparse_convert_csr_i4_avx(m.handle, 10, &c.handle), 5);
  m.handle->data_type = 0;
}

TEST(Copies, ConvertBsrOfARectangularMatrixWidensItsRowPointer) {
  Random random;
  const Matrix<double> m(random_dense<double>(random, 6, 9), csr, 0, false);
  Result c;
  // Empties the record of calls, so that the list taken after the conversion holds that
  // conversion's calls alone.
  take_sparse_calls();
  ASSERT_EQ(ryn_sparse_convert_bsr_i4_avx(m.handle, 3, 102, 10, &c.handle), 0);
  const auto calls = take_sparse_calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].routine, "csrbsr");
  // The two block calls carry the same 9 and 3 and differ in the leading value, -1 and then 1. The
  // matrix is 6x9, so 9 is its larger side and 3 the block size.
  EXPECT_EQ(calls[1].arguments, (std::vector<std::int64_t>{-1, 9, 3}));
  EXPECT_EQ(calls[2].arguments, (std::vector<std::int64_t>{1, 9, 3}));
  // 6 / 3 gives 2 rows of blocks and 9 / 3 gives 3 columns; layout 102 is stored as flag 1.
  EXPECT_EQ(std::tuple(c.handle->rows, c.handle->columns, c.handle->store()->block_layout), std::tuple(2, 3, 1));
  EXPECT_EQ(c.handle->store()->owns_arrays, 1);
  EXPECT_EQ(dense_of<double>(c.handle), m.dense);

  Result d;
  const Matrix<double> tall(random_dense<double>(random, 6, 4), csr, 1);
  // Blocks of 3 divide the 6 rows but not the 4 columns, so the request is refused.
  EXPECT_EQ(ryn_sparse_convert_bsr_i4_avx(tall.handle, 3, 101, 10, &d.handle), 3);
  ASSERT_EQ(ryn_sparse_convert_bsr_i4_avx(tall.handle, 2, 101, 12, &d.handle), 0);
  // Operation 12 turns 6x4 into 4x6, which in blocks of 2 makes 2x3. The base of the source, 1, is
  // kept.
  EXPECT_EQ(std::tuple(d.handle->rows, d.handle->columns, d.handle->base), std::tuple(2, 3, 1));
  EXPECT_EQ(dense_of<double>(d.handle), op_of(tall.dense, 12));
}

TEST(Copies, ConvertBsrRefusesABlockTooLargeToCount) {
  // One entry in a matrix of one block, whose area is 2^32 (and, of the second, just over 2^31) values.
  for (const Int n : {65536, 46341}) {
    SCOPED_TRACE(n);
    // The first row holds the one entry and the others are empty, so the starts are 0, 1, 1 and so
    // on. The single block then covers the whole matrix.
    std::vector<Int> starts(std::size_t(n) + 1, 1);
    starts[0] = 0;
    Int column = 0;
    double value = 1;
    Handle* h = nullptr;
    ASSERT_EQ(ryn_sparse_d_create_csr_i4_avx(&h, 0, n, n, starts.data(), starts.data() + 1, &column, &value), 0);
    Result c;
    // In 32 bits 65536 squared wraps to 0, and 46341 squared is 2147488281, which is 4634 above
    // the largest signed value. Together they catch a count that wraps to something small and one
    // that turns negative.
    EXPECT_EQ(ryn_sparse_convert_bsr_i4_avx(h, n, 101, 10, &c.handle), 2);
    EXPECT_EQ(c.handle, nullptr);
    EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
  }
}

TEST(Copies, ConvertBsrChecksItsArguments) {
  Random random;
  // Separate row ends are chosen on purpose: a conversion of BSR first brings the source itself to
  // three arrays, so a flag still at 0 at the end shows that none of these calls got that far.
  const Matrix<float> m(random_dense<float>(random, 4, 4, 2), bsr, 0, false, 2, 101);
  Result c;
  EXPECT_EQ(ryn_sparse_convert_bsr_i4_avx(nullptr, 2, 101, 10, &c.handle), 1);
  EXPECT_EQ(ryn_sparse_convert_bsr_i4_avx(m.handle, 2, 101, 10, nullptr), 1);
  EXPECT_EQ(ryn_sparse_convert_bsr_i4_avx(m.handle, 0, 101, 10, &c.handle), 3);
  EXPECT_EQ(ryn_sparse_convert_bsr_i4_avx(m.handle, 2, 103, 10, &c.handle), 3);
  EXPECT_EQ(ryn_sparse_convert_bsr_i4_avx(m.handle, 2, 101, 9, &c.handle), 3);
  // Both layouts are valid, but a BSR source in 101 cannot be asked for 102, and this gives 6 and
  // not 3.
  EXPECT_EQ(ryn_sparse_convert_bsr_i4_avx(m.handle, 2, 102, 10, &c.handle), 6);
  m.handle->data_type = -1;
  EXPECT_EQ(ryn_sparse_convert_bsr_i4_avx(m.handle, 2, 101, 10, &c.handle), 5);
  m.handle->data_type = 1;
  // Nothing has run.
  EXPECT_EQ(m.store()->three_arrays, 0);
  EXPECT_EQ(c.handle, nullptr);
}

TYPED_TEST(Copies, ConvertBsrOfABsrMatrixTakesTheCoresRoutes) {
  using T = TypeParam;
  Random random;
  struct Case {
    Int size;
    Int op;
    Int block_change;
    std::vector<std::string> calls;
  };
  // The source has blocks of 2. An equal size needs at most a transposition; another size goes
  // through bsrbsr. If that answers -1, the route leads through CSR and two csrbsr calls, with no
  // separate transposition; if it answers 0, the result is transposed where the operation asks for
  // it.
  const Case cases[] = {
      {2, 10, -1, {"convert_4arrays_format"}},
      {2, 11, -1, {"convert_4arrays_format", "convert_bsr_transpose"}},
      {2, 12, -1, {"convert_4arrays_format", "convert_bsr_transpose"}},
      {4, 10, -1, {"convert_4arrays_format", "bsrbsr", "export_csr_data", "csrbsr", "csrbsr"}},
      {1, 12, -1, {"convert_4arrays_format", "bsrbsr", "export_csr_data", "csrbsr", "csrbsr"}},
      {4, 10, 0, {"convert_4arrays_format", "bsrbsr"}},
      {1, 11, 0, {"convert_4arrays_format", "bsrbsr", "convert_bsr_transpose"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.size, c.op, c.block_change));
    const Matrix<T> m(random_dense<T>(random, 8, 4, 4), bsr, 1, false, 2, 102);
    standin::sparse_settings().block_change = c.block_change;
    take_sparse_calls();
    Result r;
    ASSERT_EQ(ryn_sparse_convert_bsr_i4_avx(m.handle, c.size, 102, c.op, &r.handle), 0);
    std::vector<std::string> calls;
    for (const auto& call : take_sparse_calls()) calls.push_back(call.routine);
    EXPECT_EQ(calls, c.calls);
    // The conversion changes its source: the matrix was built with separate row ends and has three
    // arrays afterwards.
    EXPECT_EQ(m.store()->three_arrays, 1);
    if (c.block_change == 0) continue;  // The stand-in's change of block size copies.
    EXPECT_EQ(r.handle->store()->block_size, c.size);
    EXPECT_EQ(r.handle->store()->owns_arrays, 1);
    EXPECT_EQ(dense_of<T>(r.handle), op_of(m.dense, c.op));
  }
  // An answer that is neither 0 nor -1 is passed on to the caller as the status, with no result
  // and no detour through CSR.
  standin::sparse_settings().block_change = 3;
  const Matrix<T> m(random_dense<T>(random, 4, 4, 2), bsr, 0, true, 2, 101);
  Result r;
  EXPECT_EQ(ryn_sparse_convert_bsr_i4_avx(m.handle, 1, 101, 10, &r.handle), 3);
  EXPECT_EQ(ryn_sparse_convert_bsr_i4_avx(m.handle, 1, 101, 11, &r.handle), 3);
  EXPECT_EQ(r.handle, nullptr);
}

TYPED_TEST(Copies, RefusedConversionsLeaveNothing) {
  using T = TypeParam;
  Random random;
  for (const Int format : {csr, csc, bsr}) {
    // The layout stays at its default 101, which the block conversion below also asks for; a BSR
    // source would refuse another one.
    const Matrix<T> m(random_dense<T>(random, 4, 6, 2), format, 0, true, format == bsr ? 2 : 1);
    for (const bool to_bsr : {false, true}) {
      SCOPED_TRACE(describe(format, to_bsr));
      // The number of refusals is not compared, since the routes differ by format and target.
      refuse_each_allocation([&] {
        Handle* c = nullptr;
        const Int status = to_bsr ? ryn_sparse_convert_bsr_i4_avx(m.handle, 2, 101, 11, &c)
                                  : ryn_sparse_convert_csr_i4_avx(m.handle, 12, &c);
        EXPECT_EQ(c == nullptr, status != 0);
        if (status == 0) {
          // Reached once nothing is refused any more. A right result here also shows that the
          // refused runs before it left the source usable.
          EXPECT_EQ(dense_of<T>(c), op_of(m.dense, to_bsr ? 11 : 12));
          EXPECT_EQ(ryn_sparse_destroy_i4_avx(c), 0);
        } else {
          EXPECT_EQ(status, 2);
        }
      });
    }
  }
}

}  // namespace
}  // namespace ryn::test
