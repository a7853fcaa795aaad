// set_value and update_values.
#include "frame/core/sparse_handle.h"
#include "sparse/ie/handle/handles.h"
#include "standin/sparse_handle.h"

namespace ryn::test {
namespace {

// Checks the two ways to change stored values through a handle: one entry by its coordinates, or
// the whole array at once. The tests build a small matrix or raw arrays, call the typed function
// that the two helpers choose, then compare the return code and the dense image or the arrays.
// Much of this concerns data derived from the values: a single write must reach the diagonal,
// dense and conjugated copies, while a full replacement drops some records and marks others for
// refresh. Several refused calls are checked for side effects too.
template <class T>
class Values : public ::testing::Test {};
TYPED_TEST_SUITE(Values, AllTypes);

template <class T>
Int set_value(Handle* h, Int row, Int column, T value) {
  return by_type<T>(ryn_sparse_s_set_value_i4_avx, ryn_sparse_d_set_value_i4_avx, ryn_sparse_c_set_value_i4_avx,
                    ryn_sparse_z_set_value_i4_avx)(h, row, column, value);
}

// The helper takes the values before rows and columns so that these two can default to null, while
// the library function takes them last. Keep the swap in mind when adding a call.
template <class T>
Int update_values(Handle* h, Int count, T* values, const Int* rows = nullptr, const Int* columns = nullptr) {
  return by_type<T>(ryn_sparse_s_update_values_i4_avx, ryn_sparse_d_update_values_i4_avx,
                    ryn_sparse_c_update_values_i4_avx,
                    ryn_sparse_z_update_values_i4_avx)(h, count, rows, columns, values);
}

/// A value that no small integer matrix holds.
template <class T>
T value_at(Int k) {
  // Each k gives a different value, so a write to the wrong place shows up in a comparison. The
  // imaginary part is not zero, so losing it would show as well: k = 3 gives 13 or {13, -1}.
  return by_type<T>(static_cast<float>(10 + k), 10.0 + k, ComplexF{10.0f + k, -1}, ComplexD{10.0 + k, -2});
}

// The tests hang these blocks into a store and do not free them themselves, so they come from the
// library's allocator and not from new or a vector.
void* block(std::size_t bytes = 8) { return ryn_serv_malloc(bytes, 64); }

TYPED_TEST(Values, SetValueWritesOneStoredEntry) {
  using T = TypeParam;
  Random random;
  for (const Int format : {csr, csc, bsr}) {
    for (const Int base : {0, 1}) {
      for (const Int layout : {101, 102}) {
        SCOPED_TRACE(describe(format, base, layout));
        // Both dimensions, 6 and 8, are multiples of the block size 2, so no block is cut off at
        // the edge.
        const Int size = format == bsr ? 2 : 1;
        const Matrix<T> m(random_dense<T>(random, 6, 8, size), format, base, false, size, layout);
        Grid<T> expected = m.dense;
        // With every stored value replaced by one, a nonzero in the dense image means that the
        // place is stored. The real values could not tell this, as a stored block may contain
        // zeros.
        const Grid<T> pattern = dense_of<T>(*m.store(), format, std::vector<T>(m.arrays.values.size(), one<T>).data());
        Int k = 0;
        for (Int i = 0; i < 6; ++i) {
          for (Int j = 0; j < 8; ++j) {
            // k also advances at places that are not stored, so entry (i, j) is offered 10 + 8 * i
            // + j; (2, 3) gets 29.
            const T value = value_at<T>(k++);
            const bool stored = !is_zero(pattern(i, j));
            EXPECT_EQ(set_value(m.handle, i + base, j + base, value), stored ? 0 : 3) << i << ' ' << j;
            if (stored) expected(i, j) = value;
          }
        }
        // Comparing after all 48 calls also catches a refused call that wrote somewhere, or a
        // write that hit a neighbour.
        EXPECT_EQ(dense_of<T>(m.handle), expected);
      }
    }
  }
}

TEST(Values, SetValueFindsTheBlockElement) {
  // Two block rows of 2 by 2 blocks, with blocks only at (0, 0) and (1, 1). The second block
  // begins at values[4].
  Int starts[] = {0, 1, 2}, columns[] = {0, 1};
  double values[8] = {};
  Handle* h = nullptr;
  ASSERT_EQ(ryn_sparse_d_create_bsr_i4_avx(&h, 0, 102, 2, 2, 2, starts, starts + 1, columns, values), 0);
  // Blocks by columns: local column times 2 plus local row.
  EXPECT_EQ(ryn_sparse_d_set_value_i4_avx(h, 3, 2, 5), 0);
  // Row 3 and column 2 fall in block (1, 1) at local row 1 and local column 0, hence 4 + 0 * 2 + 1
  // = 5. Storage by rows would give 6 instead.
  EXPECT_EQ(values[4 + 0 * 2 + 1], 5);
  EXPECT_EQ(ryn_sparse_d_set_value_i4_avx(h, 2, 3, 6), 0);
  EXPECT_EQ(values[4 + 1 * 2 + 0], 6);
  // Three ways to miss: a row past the last one, a block that is not stored, and a negative row.
  // The last needs a check before the division, since -1 / 2 is 0 in C++ and would select block
  // row 0.
  EXPECT_EQ(ryn_sparse_d_set_value_i4_avx(h, 4, 0, 6), 3);
  EXPECT_EQ(ryn_sparse_d_set_value_i4_avx(h, 0, 3, 6), 3);
  EXPECT_EQ(ryn_sparse_d_set_value_i4_avx(h, -1, 0, 6), 3);
  EXPECT_EQ(ryn_sparse_d_set_value_i4_avx(nullptr, 0, 0, 6), 1);
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);

  // The same structure with base 1. The tail of the zero-based starts, {1, 2}, serves as the
  // one-based block columns.
  Int one_based[] = {1, 2, 3};
  ASSERT_EQ(ryn_sparse_d_create_bsr_i4_avx(&h, 1, 101, 2, 2, 2, one_based, one_based + 1, starts + 1, values), 0);
  // Index 0 lies below the base. After subtracting it, -1 / 2 truncates to block 0, so only a
  // range check can refuse these two calls.
  EXPECT_EQ(ryn_sparse_d_set_value_i4_avx(h, 1, 0, 6), 3);
  EXPECT_EQ(ryn_sparse_d_set_value_i4_avx(h, 0, 1, 6), 3);
  EXPECT_EQ(ryn_sparse_d_set_value_i4_avx(h, 1, 2, 7), 0);
  // Layout 101 stores blocks by rows: local row 0 and local column 1 give element 1, where layout
  // 102 would give 2.
  EXPECT_EQ(values[1], 7);
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
}

TEST(Values, SetValueReachesTheLastRowOfABsrMatrixOf2To31Rows) {
  // 2^21 block rows of 1024 rows each, with one block at the foot.
  constexpr Int block_rows = 1 << 21, size = 1024;
  // All starts are 0 but the last, which leaves every block row empty except the one at the foot.
  std::vector<Int> starts(std::size_t{block_rows} + 1, 0);
  starts.back() = 1;
  Int column = 0;
  std::vector<double> values(std::size_t{size} * size);
  Handle* h = nullptr;
  ASSERT_EQ(ryn_sparse_d_create_bsr_i4_avx(&h, 0, 101, block_rows, 1, size, starts.data(), starts.data() + 1, &column,
                                           values.data()),
            0);
  EXPECT_EQ(ryn_sparse_d_set_value_i4_avx(h, 2147483647, 5, 8), 0);
  // 2147483647 is 2097151 * 1024 + 1023, so the write lands in the last local row of the only
  // block.
  EXPECT_EQ(values[(size - 1) * size + 5], 8);
  EXPECT_EQ(ryn_sparse_d_set_value_i4_avx(h, 0, 5, 8), 3);
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
}

TEST(Values, SetValueRefusesRowsOutsideTheMatrix) {
  Int starts[] = {1, 2, 3}, columns[] = {1, 2};
  float values[] = {1, 2};
  Handle* h = nullptr;
  ASSERT_EQ(ryn_sparse_s_create_csr_i4_avx(&h, 1, 2, 2, starts, starts + 1, columns, values), 0);
  // In turn: a row below the base, a row past the end, a negative column, and a place inside the
  // matrix that is not stored.
  EXPECT_EQ(ryn_sparse_s_set_value_i4_avx(h, 0, 1, 9), 3);
  EXPECT_EQ(ryn_sparse_s_set_value_i4_avx(h, 3, 1, 9), 3);
  EXPECT_EQ(ryn_sparse_s_set_value_i4_avx(h, 1, -1, 9), 3);
  EXPECT_EQ(ryn_sparse_s_set_value_i4_avx(h, 2, 1, 9), 3);
  EXPECT_EQ(ryn_sparse_s_set_value_i4_avx(h, 2, 2, 9), 0);
  EXPECT_EQ(std::vector<float>(values, values + 2), (std::vector<float>{1, 9}));
  // The entry was written a moment ago, so only the format can cause this refusal. It is restored
  // before the handle is destroyed.
  h->format = 5;
  EXPECT_EQ(ryn_sparse_s_set_value_i4_avx(h, 2, 2, 9), 3);
  h->format = csr;
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
}

TEST(Values, SetValueOnCooChangesTheFirstOccurrence) {
  // Entry (1, 2) occurs at positions 0 and 2. Only position 0 takes the 9; the 3 at position 2
  // stays.
  Int rows[] = {1, 2, 1}, columns[] = {2, 1, 2};
  float values[] = {1, 2, 3};
  Handle* h = nullptr;
  ASSERT_EQ(ryn_sparse_s_create_coo_i4_avx(&h, 1, 2, 2, 3, rows, columns, values), 0);
  EXPECT_EQ(ryn_sparse_s_set_value_i4_avx(h, 1, 2, 9), 0);
  EXPECT_EQ(ryn_sparse_s_set_value_i4_avx(h, 2, 2, 9), 3);
  EXPECT_EQ(std::vector<float>(values, values + 3), (std::vector<float>{9, 2, 3}));
  // With no entries to search, the same coordinates are no longer found, although the arrays are
  // unchanged.
  h->coo()->entries = 0;
  EXPECT_EQ(ryn_sparse_s_set_value_i4_avx(h, 1, 2, 9), 3);
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
}

TEST(Values, WithoutValuesNothingIsWritten) {
  Int starts[] = {0, 1}, columns[] = {0};
  Handle* h = nullptr;
  ASSERT_EQ(ryn_sparse_c_create_csr_i4_avx(&h, 0, 1, 1, starts, starts + 1, columns, nullptr), 0);
  EXPECT_EQ(ryn_sparse_c_set_value_i4_avx(h, 0, 0, {1, 1}), 5);
  ComplexF values[1] = {};
  // A store that owns its arrays copies new values into its own buffer, and here there is none, so
  // the call fails. Without ownership it can simply adopt the caller's pointer.
  h->store()->owns_arrays = 1;
  EXPECT_EQ(ryn_sparse_c_update_values_i4_avx(h, 1, nullptr, nullptr, values), 5);
  // Ownership must also be cleared before the handle is destroyed, as the index arrays live on the
  // stack.
  h->store()->owns_arrays = 0;
  EXPECT_EQ(ryn_sparse_c_update_values_i4_avx(h, 1, nullptr, nullptr, values), 0);
  EXPECT_EQ(h->store()->values, values);
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
}

/// The reciprocal as this layer forms it: in double precision, by the conjugate over the squared modulus.
template <class T>
T reciprocal(T x) {
  if constexpr (is_complex<T>) {
    // For 1 + 2i the scale is 1 / 5 and the result {0.2, -0.4}. Dividing each part by 5 directly
    // could differ in the last bit, and the test compares exactly.
    const double scale = 1 / (double{x.re} * x.re + double{x.im} * x.im);
    return {static_cast<RealOf<T>>(x.re * scale), static_cast<RealOf<T>>(-x.im * scale)};
  } else {
    // Real numbers are divided in their own precision, so a float is not widened first.
    return 1 / x;
  }
}

TYPED_TEST(Values, SetValueOfADiagonalEntryKeepsTheCopiesInStep) {
  using T = TypeParam;
  Random random;
  Grid<T> square = random_dense<T>(random, 5, 5);
  // Fixes the two cases needed below whatever the random data holds: a stored diagonal entry in
  // row 3, and one in row 2 that is zero and so not stored.
  square(3, 3) = one<T>;
  square(2, 2) = T{};
  const Matrix<T> m(square, csr, 1);
  ASSERT_EQ(ryn_sparse_set_symgs_hint_i4_avx(m.handle, 10, 21, 40, 50, 5), 0);
  ASSERT_EQ(ryn_sparse_optimize_i4_avx(m.handle), 0);
  const auto& aux = *m.store()->auxiliary;
  const auto& dense = *m.store()->optimisation->dense;
  // The copies must exist before the write, or the checks below would have nothing to look at.
  ASSERT_NE(aux.diagonal, nullptr);
  // The dense copy has order 8 although the matrix has 5 rows, so its rows are 8 elements apart
  // and entry (3, 3) is element 27.
  ASSERT_EQ(dense.dense_order, 8);
  const T value = by_type<T>(3.0f, 3.0, ComplexF{1, 2}, ComplexD{1, 2});

  // With base 1 these coordinates mean the zero-based entry (3, 3).
  EXPECT_EQ(set_value(m.handle, 4, 4, value), 0);
  square(3, 3) = value;
  EXPECT_EQ(dense_of<T>(m.handle), square);
  EXPECT_EQ(static_cast<const T*>(aux.diagonal)[3], value);
  EXPECT_EQ(static_cast<const T*>(aux.inverse_diagonal)[3], reciprocal(value));
  EXPECT_EQ(static_cast<const T*>(dense.dense_values)[3 * 8 + 3], value);
  EXPECT_TRUE(is_zero(static_cast<const T*>(aux.diagonal)[2]));

  // Not stored: nothing changes.
  EXPECT_EQ(set_value(m.handle, 3, 3, value), 3);
  EXPECT_TRUE(is_zero(static_cast<const T*>(aux.diagonal)[2]));
  EXPECT_TRUE(is_zero(static_cast<const T*>(dense.dense_values)[2 * 8 + 2]));
  EXPECT_EQ(dense_of<T>(m.handle), square);
}

/// The dense copy covers the leading rows only: a diagonal entry beyond its order leaves it alone.
TYPED_TEST(Values, SetValueWritesTheDenseCopyOnlyWithinItsOrder) {
  using T = TypeParam;
  Random random;
  Grid<T> square = random_dense<T>(random, 10, 10);
  square(2, 2) = one<T>;
  square(9, 9) = one<T>;
  const Matrix<T> m(square, csr, 0);
  ASSERT_EQ(ryn_sparse_set_symgs_hint_i4_avx(m.handle, 10, 21, 40, 50, 5), 0);
  ASSERT_EQ(ryn_sparse_optimize_i4_avx(m.handle), 0);
  auto& dense = *m.store()->optimisation->dense;
  // The optimisation makes no dense copy for this matrix, so the test attaches its own.
  ASSERT_EQ(dense.dense_values, nullptr);
  // A copy of order 8 in a buffer with room for the element that row 9 would address.
  std::vector<T> copy(100, T{});
  dense.dense_order = 8;
  // Row 9 would address element 9 * 8 + 9 = 81, which lies within the 100 elements. A stray write
  // would therefore show in the comparison instead of damaging other memory.
  dense.dense_values = copy.data();
  const T value = by_type<T>(3.0f, 3.0, ComplexF{1, 2}, ComplexD{1, 2});

  EXPECT_EQ(set_value(m.handle, 9, 9, value), 0);
  EXPECT_EQ(static_cast<const T*>(m.store()->auxiliary->diagonal)[9], value);
  EXPECT_EQ(copy, std::vector<T>(100, T{}));
  EXPECT_EQ(set_value(m.handle, 2, 2, value), 0);
  EXPECT_EQ(copy[2 * 8 + 2], value);
  square(9, 9) = value;
  square(2, 2) = value;
  EXPECT_EQ(dense_of<T>(m.handle), square);
  // The buffer belongs to the local vector, so it must be detached before the matrix is destroyed.
  dense.dense_values = nullptr;
}

TYPED_TEST(Values, TheConjugatedCopyFollowsTheValues) {
  using T = TypeParam;
  if constexpr (is_complex<T>) {
    Random random;
    const Matrix<T> m(random_dense<T>(random, 4, 4), csr, 0);
    const Index count = std::ssize(m.arrays.values);
    auto* conjugated = static_cast<T*>(block(sizeof(T) * count));
    // Zeros make it visible that set_value touches only the element it was asked for.
    std::fill_n(conjugated, count, T{});
    m.store()->internal = conjugated;
    EXPECT_EQ(set_value(m.handle, 0, 0, T{5, 6}), 0);
    EXPECT_EQ(conjugated[0], (T{5, -6}));
    EXPECT_TRUE(is_zero(conjugated[1]));
    std::vector<T> fresh = random.small<T>(count);
    // A count of 0 skips the comparison with the matrix's own count and still replaces all values.
    EXPECT_EQ(update_values(m.handle, 0, fresh.data()), 0);
    // The copy is rewritten in place, not dropped: the test reads it through the old pointer.
    for (Index k = 0; k < count; ++k) EXPECT_EQ(conjugated[k], conj(fresh[k]));
  }
}

TEST(Values, UpdateValuesChecksBeforeItReleases) {
  Random random;
  const Matrix<double> m(random_dense<double>(random, 4, 4), csr, 0);
  std::vector<double> fresh(m.arrays.values.size(), 7);
  // The hints and the optimisation create the derived data whose survival is checked after the
  // refused calls.
  ASSERT_EQ(ryn_sparse_set_mv_hint_i4_avx(m.handle, 11, 20, 0, 0, 3), 0);
  ASSERT_EQ(ryn_sparse_set_memory_hint_i4_avx(m.handle, 81), 0);
  ASSERT_EQ(ryn_sparse_optimize_i4_avx(m.handle), 0);
  ASSERT_NE(m.handle->transposed, nullptr);
  const Int rows[] = {0};
  EXPECT_EQ(update_values<double>(nullptr, 0, fresh.data()), 1);
  EXPECT_EQ(update_values(m.handle, -1, fresh.data()), 3);
  // Replacing selected entries is not supported: a row or column array is refused even when the
  // rest is valid.
  EXPECT_EQ(update_values(m.handle, 0, fresh.data(), rows), 6);
  EXPECT_EQ(update_values(m.handle, 0, fresh.data(), nullptr, rows), 6);
  EXPECT_EQ(update_values<double>(m.handle, 0, nullptr), 1);
  EXPECT_EQ(update_values(m.handle, static_cast<Int>(fresh.size()) + 1, fresh.data()), 3);
  // The primary store is taken out for one call only and put back, because the checks below and
  // the release of the matrix need it.
  void* primary = std::exchange(m.handle->primary, nullptr);
  EXPECT_EQ(update_values(m.handle, 0, fresh.data()), 5);
  m.handle->primary = primary;
  // None of the refused calls may have released anything: a check made after the release would
  // leave the handle stripped but its values old.
  EXPECT_NE(m.handle->transposed, nullptr);
  EXPECT_NE(m.store()->auxiliary, nullptr);
  EXPECT_NE(m.handle->pending, nullptr);
  EXPECT_NE(m.handle->analysed[static_cast<int>(sparse::HintKind::mv)], nullptr);

  // Only the tag changes, the store remains CSR. It is set back afterwards so that the matrix is
  // released as what it is.
  for (const Int format : {csc, coo}) {
    m.handle->format = format;
    EXPECT_EQ(update_values(m.handle, 0, fresh.data()), 6);
  }
  m.handle->format = csr;
}

TYPED_TEST(Values, UpdateValuesAdoptsOrCopiesAndDropsWhatDependsOnValues) {
  using T = TypeParam;
  Random random;
  for (const bool owning : {false, true}) {
    SCOPED_TRACE(owning);
    const Matrix<T> m(random_dense<T>(random, 4, 4), csr, 1);
    // Without copies the store keeps the caller's arrays.
    ASSERT_EQ(ryn_sparse_set_memory_hint_i4_avx(m.handle, owning ? 81 : 80), 0);
    if (owning) {
      ASSERT_EQ(ryn_sparse_copy_sparse_matrix_i4(m.handle), 0);
    }
    std::vector<T> fresh = random.small<T>(std::ssize(m.arrays.values));
    ASSERT_EQ(ryn_sparse_set_sv_hint_i4_avx(m.handle, 10, 23, 40, 50, 3), 0);
    ASSERT_EQ(ryn_sparse_set_mv_hint_i4_avx(m.handle, 12, 20, 0, 0, 3), 0);
    ASSERT_EQ(ryn_sparse_optimize_i4_avx(m.handle), 0);
    ASSERT_EQ(m.handle->transposed != nullptr, owning);
    // This reference is used again after the update, so the test relies on the optimisation record
    // itself staying in place.
    auto& o = *m.store()->optimisation;
    o.analysis[0] = static_cast<sparse::AnalysisArrays*>(block(sizeof(sparse::AnalysisArrays)));
    *o.analysis[0] = {};
    // A nested array gives the release of the analysis record something to free besides the
    // record.
    o.analysis[0]->array_6 = block();
    o.values[1] = static_cast<sparse::ValueArrays*>(block(sizeof(sparse::ValueArrays)));
    *o.values[1] = {};
    o.fused = static_cast<sparse::BsrFusedSolve*>(block(sizeof(sparse::BsrFusedSolve)));
    *o.fused = {};
    o.pattern = static_cast<sparse::PatternArrays*>(block(sizeof(sparse::PatternArrays)));
    *o.pattern = {};
    o.arrays[1] = block();
    void* const old_values = m.store()->values;

    EXPECT_EQ(update_values(m.handle, 0, fresh.data()), 0);
    // An owning store keeps its buffer and copies into it; otherwise the store now points at the
    // caller's vector.
    EXPECT_EQ(m.store()->values, owning ? old_values : fresh.data());
    if (owning) {
      EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), static_cast<const T*>(old_values)));
    }
    EXPECT_EQ(m.handle->transposed, nullptr);
    EXPECT_EQ(m.store()->auxiliary, nullptr);
    EXPECT_EQ(m.handle->pending, nullptr);
    for (const auto* head : m.handle->analysed) EXPECT_EQ(head, nullptr);
    // Analysis and value records are dropped, the fused and pattern records stay but are marked
    // for refresh, and the plain array stays as it is.
    EXPECT_EQ(o.analysis[0], nullptr);
    EXPECT_EQ(o.values[1], nullptr);
    EXPECT_EQ(o.fused->refresh, 1);
    EXPECT_EQ(o.pattern->refresh, 1);
    EXPECT_NE(o.arrays[1], nullptr);
    EXPECT_EQ(m.handle->state, 4);
  }
}

TEST(Values, UpdateValuesWithoutAnOptimisationRecordStillReplaces) {
  Random random;
  const Matrix<float> m(random_dense<float>(random, 3, 3), csr, 0);
  std::vector<float> fresh(m.arrays.values.size(), 2);
  ASSERT_EQ(ryn_sparse_set_mv_hint_i4_avx(m.handle, 10, 20, 0, 0, 3), 0);
  // Removes the record before the update, which must then cope with a null pointer and still clear
  // the pending hints.
  ryn_serv_free(std::exchange(m.store()->optimisation, nullptr));
  EXPECT_EQ(ryn_sparse_s_update_values_i4_avx(m.handle, static_cast<Int>(fresh.size()), nullptr, nullptr, fresh.data()),
            0);
  EXPECT_EQ(m.store()->values, fresh.data());
  EXPECT_EQ(m.handle->pending, nullptr);
}

/// A BSR copy counts elements; update_values counts the blocks from the last row end.
TYPED_TEST(Values, UpdateValuesOfABsrCopyCountsItsElements) {
  using T = TypeParam;
  Random random;
  const Matrix<T> m(random_dense<T>(random, 4, 6, 2), bsr, 1, true, 2);
  Handle* copy = nullptr;
  ASSERT_EQ(ryn_sparse_copy_i4_avx(m.handle, 20, 0, 0, &copy), 0);
  const Int count = static_cast<Int>(m.arrays.values.size());
  EXPECT_EQ(copy->store()->entries, count);
  std::vector<T> fresh = random.small<T>(count);
  // A 2 by 2 block has 4 elements, and the count is already in elements. With 5 blocks, 20 is
  // accepted, whereas 80, which takes each element for a block, is refused.
  EXPECT_EQ(update_values(copy, count * 4, fresh.data()), 3);
  EXPECT_EQ(update_values(copy, count, fresh.data()), 0);
  EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), static_cast<const T*>(copy->store()->values)));
  // New data, so that a call with count 0 that did nothing would be noticed.
  fresh = random.small<T>(count);
  EXPECT_EQ(update_values(copy, 0, fresh.data()), 0);
  EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), static_cast<const T*>(copy->store()->values)));
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(copy), 0);
}

}  // namespace
}  // namespace ryn::test
