// The handle's constructors, exports, destroy and small services, and the copy of a handle.
#include "ryn/sparse_mv.h"
#include "sparse/ie/handle/handles.h"
#include "standin/sparse_handle.h"

namespace ryn::test {
namespace {

// Creates handles through the library's constructors and reads the handle and store fields
// directly, to pin down what is recorded, what is exported and what destroy releases. Constructors
// keep the addresses of the caller's arrays, so in most tests the arrays are locals or vectors
// that outlive the handle. Where destroy is to free the arrays as well, they come from
// ryn_serv_malloc and the store is marked as owner by hand. Other tests follow a handle from
// creation to a product, and refuse the allocations of the constructors in turn.
template <class T>
class Handles : public ::testing::Test {};
TYPED_TEST_SUITE(Handles, AllTypes);

// by_type takes its choices in the order float, double, ComplexF, ComplexD, so float has code 1
// and double 0, ComplexF 3 and ComplexD 2.
template <class T>
constexpr Int data_type = by_type<T>(1, 0, 3, 2);

TYPED_TEST(Handles, ConstructorsRecordTheCallersArrays) {
  using T = TypeParam;
  Random random;
  for (const Int format : {csr, csc, bsr}) {
    for (const Int base : {0, 1}) {
      for (const bool three : {true, false}) {
        SCOPED_TRACE(describe(format, base, three));
        const Int size = format == bsr ? 2 : 1;
        // Layout 102 has an effect for BSR alone; there the 6x4 matrix becomes 3x2 blocks.
        const Matrix<T> m(random_dense<T>(random, 6, 4, size), format, base, three, size, 102);
        const Handle& h = *m.handle;
        EXPECT_EQ(h.data_type, data_type<T>);
        EXPECT_EQ(h.format, format);
        EXPECT_EQ(h.base, base);
        EXPECT_EQ(h.memory_hint, 81);
        EXPECT_EQ(h.inherited, 1);
        EXPECT_EQ(h.rows, 6 / size);
        EXPECT_EQ(h.columns, 4 / size);
        EXPECT_EQ(h.state, 0);
        // The handle keeps 0 for formats without blocks, while the store below has base ^ 0, that
        // is the base, in its own field. For BSR in layout 102 the flag is 1 and the two fields
        // agree.
        EXPECT_EQ(h.block_pairing, format == bsr ? base ^ 1 : 0);
        const MatrixStore& s = *m.store();
        // Index entries are counted here, not values: a BSR matrix of three 2x2 blocks has 3
        // entries and 12 values.
        EXPECT_EQ(s.entries, std::ssize(m.arrays.index));
        EXPECT_EQ(s.block_size, size);
        EXPECT_EQ(s.block_layout, format == bsr ? 1 : 0);
        EXPECT_EQ(s.block_pairing, base ^ s.block_layout);
        EXPECT_EQ(s.owns_arrays, 0);
        // No argument states the form. The constructor has just the two pointers to go by, and
        // create passes starts + 1 as the ends when there are three arrays.
        EXPECT_EQ(s.three_arrays, three ? 1 : 0);
        EXPECT_EQ(s.row_start, m.arrays.starts.data());
        EXPECT_EQ(s.values, m.arrays.values.data());
        EXPECT_NE(s.auxiliary, nullptr);
        // Ownership is kept separately: the auxiliary record owns its arrays although the store
        // does not own the caller's.
        EXPECT_EQ(s.auxiliary->owns_arrays, 1);
        EXPECT_NE(s.optimisation, nullptr);
        EXPECT_EQ(dense_of<T>(m.handle), m.dense);
      }
    }
  }
}

TEST(Handles, ConstructorsRefuseBadArguments) {
  Int starts[] = {0, 1, 2}, index[] = {0, 1};
  double values[] = {1, 2};
  Handle* h = nullptr;
  struct Case {
    Int base, rows, columns, size;
    Int* index;
    Int status;
  };
  // Each case spoils one argument: the base, the rows, the columns, the block size twice, and the
  // index array.
  for (const Case& c : {Case{2, 2, 2, 1, index, 3}, Case{0, 0, 2, 1, index, 3}, Case{0, 2, -1, 1, index, 3},
                        Case{0, 2, 2, -1, index, 3}, Case{0, 2, 2, 0, index, 3}, Case{0, 2, 2, 1, nullptr, 1}}) {
    SCOPED_TRACE(describe(c.base, c.rows, c.columns, c.size));
    EXPECT_EQ(
        ryn_sparse_d_create_bsr_i4_avx(&h, c.base, 101, c.rows, c.columns, c.size, starts, starts + 1, c.index, values),
        c.status);
    // CSR has no block size, so the two cases that spoil it are left to BSR.
    if (c.size == 1) {
      EXPECT_EQ(ryn_sparse_d_create_csr_i4_avx(&h, c.base, c.rows, c.columns, starts, starts + 1, c.index, values),
                c.status);
    }
  }
  // The values are null too, but the missing handle pointer is enough for status 1.
  EXPECT_EQ(ryn_sparse_s_create_csc_i4_avx(nullptr, 0, 2, 2, starts, starts + 1, index, nullptr), 1);
  EXPECT_EQ(ryn_sparse_z_create_coo_i4_avx(&h, 0, 2, 2, 2, starts, index, nullptr), 1);
  // With both a null array and a count of 0, the null pointer decides: status 1. The next call has
  // its values, and the count of 0 then gives 3.
  EXPECT_EQ(ryn_sparse_c_create_coo_i4_avx(&h, 0, 2, 2, 0, starts, index, nullptr), 1);
  EXPECT_EQ(ryn_sparse_d_create_coo_i4_avx(&h, 0, 2, 2, 0, starts, index, values), 3);
  // A refused argument must leave the caller's pointer as it was, unlike a refused allocation,
  // which may leave a handle to destroy.
  EXPECT_EQ(h, nullptr);
  // The values of CSR are not tested.
  EXPECT_EQ(ryn_sparse_d_create_csr_i4_avx(&h, 0, 2, 2, starts, starts + 1, index, nullptr), 0);
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
}

TEST(Handles, BsrLayoutIsRowMajorOnlyFor101) {
  Int starts[] = {1, 2}, index[] = {1};
  float values[4] = {};
  // The pairing is the base xor the layout flag: base 1 with 101 gives 1 ^ 0 = 1, and base 1 with
  // 102 gives 1 ^ 1 = 0. Layout 0 is accepted and treated like 102.
  for (const auto& [layout, base, flag, pairing] :
       {std::tuple{101, 1, 0, 1}, {102, 1, 1, 0}, {102, 0, 1, 1}, {0, 0, 1, 1}}) {
    Handle* h = nullptr;
    ASSERT_EQ(ryn_sparse_s_create_bsr_i4_avx(&h, base, layout, 1, 1, 2, starts, starts + 1, index, values), 0);
    EXPECT_EQ(h->store()->block_layout, flag);
    EXPECT_EQ(h->block_pairing, pairing);
    Int got_base, got_layout, rows, columns, size, *s, *e, *i;
    void* v;
    // The z export works on a matrix of floats, because the values go out as an untyped pointer.
    EXPECT_EQ(ryn_sparse_z_export_bsr_i4_avx(h, &got_base, &got_layout, &rows, &columns, &size, &s, &e, &i, &v), 0);
    // The layout is rebuilt from the flag, so a matrix created with layout 0 is reported as 102.
    EXPECT_EQ(got_layout, flag == 0 ? 101 : 102);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(v, values);
    EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
  }
}

TEST(Handles, COOStoreHoldsTheArguments) {
  // Indices count from 1, in line with the base passed below; the shape is 2x3 with three entries.
  Int rows[] = {1, 2, 2}, columns[] = {2, 1, 2};
  ComplexD values[3] = {};
  Handle* h = nullptr;
  ASSERT_EQ(ryn_sparse_z_create_coo_i4_avx(&h, 1, 2, 3, 3, rows, columns, values), 0);
  const sparse::CooStore& s = *h->coo();
  EXPECT_EQ(std::tuple(s.rows, s.columns, s.entries, s.base, s.owns_arrays), std::tuple(2, 3, 3, 1, 0));
  // The stored addresses are the caller's own, which is why owns_arrays is 0 and destroy leaves
  // these stack arrays alone.
  EXPECT_EQ(std::tuple(s.row_index, s.col_index, s.values), std::tuple(rows, columns, static_cast<void*>(values)));
  EXPECT_EQ(h->data_type, 2);
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
}

TEST(Handles, ExportsHandOutTheStoredAddresses) {
  Random random;
  // Separate row ends make the exported ends an address of their own, not one that follows from
  // the starts.
  const Matrix<double> m(random_dense<double>(random, 3, 5), csr, 1, false);
  Int base, rows, columns, *starts, *ends, *index;
  void* values;
  // Any type letter, whatever the data type.
  EXPECT_EQ(ryn_sparse_s_export_csr_i4_avx(m.handle, &base, &rows, &columns, &starts, &ends, &index, &values), 0);
  EXPECT_EQ(std::tuple(base, rows, columns, starts, ends, index, values),
            std::tuple(1, 3, 5, m.store()->row_start, m.store()->row_end, m.store()->col_index, m.store()->values));
  // The format must match the name of the export: this handle holds CSR.
  EXPECT_EQ(ryn_sparse_d_export_csc_i4_avx(m.handle, &base, &rows, &columns, &starts, &ends, &index, &values), 3);
  EXPECT_EQ(ryn_sparse_d_export_csr_i4_avx(m.handle, &base, &rows, nullptr, &starts, &ends, &index, &values), 1);
  EXPECT_EQ(ryn_sparse_d_export_csr_i4_avx(nullptr, &base, &rows, &columns, &starts, &ends, &index, &values), 1);
  void* primary = std::exchange(m.handle->primary, nullptr);
  // A handle without a store gives 5 here, while the copy of such a handle gives 1.
  EXPECT_EQ(ryn_sparse_c_export_csr_i4_avx(m.handle, &base, &rows, &columns, &starts, &ends, &index, &values), 5);
  m.handle->primary = primary;
}

/// The four names of each form share one body.
TEST(Handles, EveryTypeLetterExportsTheSameArrays) {
  using Compressed = Int(RYN_SPARSE_EXPORT_CSR_PARAMETERS);
  using Blocks = Int(RYN_SPARSE_EXPORT_BSR_PARAMETERS);
  // The order matters further down: the CSR routines come first, so entry 0 is one for CSR and
  // entry 4 the first one for CSC.
  const std::pair<Int, Compressed*> compressed[] = {
      {csr, ryn_sparse_s_export_csr_i4_avx}, {csr, ryn_sparse_d_export_csr_i4_avx},
      {csr, ryn_sparse_c_export_csr_i4_avx}, {csr, ryn_sparse_z_export_csr_i4_avx},
      {csc, ryn_sparse_s_export_csc_i4_avx}, {csc, ryn_sparse_d_export_csc_i4_avx},
      {csc, ryn_sparse_c_export_csc_i4_avx}, {csc, ryn_sparse_z_export_csc_i4_avx}};
  Blocks* const blocks[] = {ryn_sparse_s_export_bsr_i4_avx, ryn_sparse_d_export_bsr_i4_avx,
                            ryn_sparse_c_export_bsr_i4_avx, ryn_sparse_z_export_bsr_i4_avx};
  Random random;
  for (const auto& [format, routine] : compressed) {
    const Matrix<ComplexF> m(random_dense<ComplexF>(random, 2, 3), format, 1, false);
    Int base, rows, columns, *starts, *ends, *index;
    void* values;
    EXPECT_EQ(routine(m.handle, &base, &rows, &columns, &starts, &ends, &index, &values), 0);
    EXPECT_EQ(std::tuple(base, rows, columns, starts, ends, index, values),
              std::tuple(1, 2, 3, m.store()->row_start, m.store()->row_end, m.store()->col_index, m.store()->values));
    EXPECT_EQ(routine(m.handle, &base, &rows, &columns, &starts, &ends, nullptr, &values), 1);
    const Int other = format == csr ? csc : csr;
    // Picks an export of the opposite format, entry 4 for a CSR matrix and entry 0 for a CSC one,
    // which must refuse the handle with 3.
    const auto& twin = compressed[other == csr ? 0 : 4].second;
    EXPECT_EQ(twin(m.handle, &base, &rows, &columns, &starts, &ends, &index, &values), 3);
  }
  for (Blocks* routine : blocks) {
    const Matrix<double> m(random_dense<double>(random, 4, 6, 2), bsr, 0, true, 2, 101);
    Int base, layout, rows, columns, size, *starts, *ends, *index;
    void* values;
    EXPECT_EQ(routine(m.handle, &base, &layout, &rows, &columns, &size, &starts, &ends, &index, &values), 0);
    EXPECT_EQ(std::tuple(base, layout, rows, columns, size, starts, index, values),
              std::tuple(0, 101, 2, 3, 2, m.store()->row_start, m.store()->col_index, m.store()->values));
    EXPECT_EQ(routine(m.handle, &base, nullptr, &rows, &columns, &size, &starts, &ends, &index, &values), 1);
    // Only the format field is changed, to show that the block export decides by it; it is put
    // back before the matrix is destroyed.
    m.handle->format = csr;
    EXPECT_EQ(routine(m.handle, &base, &layout, &rows, &columns, &size, &starts, &ends, &index, &values), 3);
    m.handle->format = bsr;
  }
}

/// Create, hint, optimize, multiply by row ranges as the core's threads would, and destroy.
TEST(Handles, TheWholeRoad) {
  Random random;
  const Grid<double> a = random_dense<double>(random, 9, 7);
  // The handle keeps pointers into these vectors, so they must stay unchanged and alive until
  // destroy at the end.
  Arrays<double> arrays(a, csr, 0);
  Handle* h = nullptr;
  ASSERT_EQ(create(&h, arrays, 9, 7), 0);
  ASSERT_EQ(ryn_sparse_set_mv_hint_i4_avx(h, 10, 20, 0, 0, 100), 0);
  ASSERT_EQ(ryn_sparse_optimize_i4_avx(h), 0);
  // Optimising acts on the hint: the state leaves the 0 of a new handle, and the record for
  // products is filled.
  EXPECT_EQ(h->state, 4);
  EXPECT_NE(h->analysed[static_cast<int>(sparse::HintKind::mv)], nullptr);
  Int base, rows, columns, *starts, *ends, *index;
  void* values;
  ASSERT_EQ(ryn_sparse_d_export_csr_i4_avx(h, &base, &rows, &columns, &starts, &ends, &index, &values), 0);
  // Small integers keep products and sums exact, so the result can be compared with == in spite of
  // the different order of summation.
  const std::vector<double> x = random.small<double>(7);
  Guarded<double> y(9);
  for (const auto& [first, end] : {std::pair{0, 4}, {4, 9}}) {
    // The core hands each share its rows, and the entries from the first of them.
    const Int position = starts[first] - base;
    // Shifting x by the base lets the stored indices be used unchanged: with base 1, index 1 would
    // reach the first element. The output starts at the first row of the share, and the argument 2
    // is the factor expected in the check below.
    ryn_sparse_d_csr_ng_n_mv_ker_i4_avx(first, end, base, 0, 2, y.data() + first, x.data() - base,
                                        static_cast<double*>(values) + position, starts + first, index + position);
  }
  for (Int i = 0; i < 9; ++i) {
    double sum = 0;
    for (Int j = 0; j < 7; ++j) sum += a(i, j) * x[j];
    EXPECT_EQ(y[i], 2 * sum) << i;
  }
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
}

TEST(Handles, SmallServices) {
  Handle* h = nullptr;
  Int starts[] = {0, 1}, index[] = {0};
  double values[] = {1};
  ASSERT_EQ(ryn_sparse_d_create_csr_i4_avx(&h, 0, 1, 1, starts, starts + 1, index, values), 0);
  // An odd start value shows that the call succeeds without writing to the output.
  Int info = -5;
  EXPECT_EQ(ryn_sparse_get_error_info_i4_avx(h, &info), 0);
  EXPECT_EQ(info, -5);
  EXPECT_EQ(ryn_sparse_get_error_info_i4_avx(h, nullptr), 1);
  EXPECT_EQ(ryn_sparse_get_error_info_i4_avx(nullptr, &info), 1);
  for (const Int mode : {0, 1, -3}) EXPECT_EQ(ryn_sparse_set_verbose_mode_i4_avx(mode), 6);

  // Filled with 7, so that an entry left unwritten by the call would differ from the expected
  // zeros.
  std::vector<Int> parameters(128, 7);
  EXPECT_EQ(ryn_sparse_ee_init_i4_avx(nullptr), 3);
  EXPECT_EQ(ryn_sparse_ee_init_i4_avx(parameters.data()), 0);
  std::vector<Int> expected(128);
  expected[1] = 6;
  expected[5] = 512;
  expected[6] = 1;
  EXPECT_EQ(parameters, expected);

  EXPECT_EQ(ryn_sparse_destroy_i4_avx(nullptr), 1);
  // An unknown data type makes destroy refuse before it releases anything: the store is still
  // there, and the handle can be destroyed once the type is put back.
  h->data_type = 7;
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 5);
  EXPECT_NE(h->primary, nullptr);
  h->data_type = 0;
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
}

// Memory for slots that destroy will release; it has to come from the library's allocator, the
// partner of ryn_serv_free.
void* block(std::size_t bytes = 8) { return ryn_serv_malloc(bytes, 64); }

/// Destroy frees what an owning store and its records hold, a single array of row pointers once, and every jitter.
TEST(Handles, DestroyReleasesEverythingOwned) {
  for (const bool three : {true, false}) {
    Handle* h = nullptr;
    auto* starts = static_cast<Int*>(block(3 * sizeof(Int)));
    std::fill_n(starts, 3, 0);
    // With three arrays the ends lie inside the block of the starts, and freeing them separately
    // would be wrong; with four they are a block of their own.
    Int* ends = three ? starts + 1 : static_cast<Int*>(block(2 * sizeof(Int)));
    // In the three-array form this writes starts[1] and starts[2] once more, so that both rows are
    // empty either way.
    ends[0] = ends[1] = 0;
    ASSERT_EQ(ryn_sparse_d_create_csr_i4_avx(&h, 0, 2, 2, starts, ends, static_cast<Int*>(block()),
                                             static_cast<double*>(block())),
              0);
    MatrixStore& s = *h->store();
    // The constructor marks the arrays as the caller's. Setting the flag by hand hands over the
    // four arrays, which is allowed here because they came from block().
    s.owns_arrays = 1;
    s.internal = block();
    s.auxiliary->always_owned[1] = block();
    s.auxiliary->diagonal = block();
    s.auxiliary->further_arrays[3] = block();
    auto& o = *s.optimisation;
    // Nested records are allocated at full size and then cleared, since destroy looks through
    // their pointers and an uninitialised one would be freed as if it were real.
    o.analysis[1] = static_cast<sparse::AnalysisArrays*>(block(sizeof(sparse::AnalysisArrays)));
    *o.analysis[1] = {};
    o.analysis[1]->arrays_8[1] = block();
    o.dense = static_cast<sparse::SymgsSchedule*>(block(sizeof(sparse::SymgsSchedule)));
    *o.dense = {};
    o.dense->array_55 = block();
    o.dense->upper.values = block();
    o.fused = static_cast<sparse::BsrFusedSolve*>(block(sizeof(sparse::BsrFusedSolve)));
    *o.fused = {};
    o.fused->arrays[6] = block();
    o.pattern = static_cast<sparse::PatternArrays*>(block(sizeof(sparse::PatternArrays)));
    *o.pattern = {};
    o.values[1] = static_cast<sparse::ValueArrays*>(block(sizeof(sparse::ValueArrays)));
    *o.values[1] = {};
    o.values[1]->arrays[4] = block();
    o.arrays[2] = block();
    // The QR record is made by the hint call, and h->qr must not be used before it.
    ASSERT_EQ(ryn_sparse_set_qr_hint_i4_avx(h, 1), 0);
    h->qr->arrays_39[13] = block();
    h->qr->double_arrays[1] = block();
    EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
  }
}

TEST(Handles, AuxiliaryArraysAreFreedOnlyWhenOwned) {
  Handle* h = nullptr;
  Int starts[] = {0, 0}, index[1];
  double values[1];
  ASSERT_EQ(ryn_sparse_d_create_csr_i4_avx(&h, 0, 1, 1, starts, starts + 1, index, values), 0);
  void* diagonal = block();
  // With the flag at 0 the diagonal remains the test's property. It is freed below after destroy,
  // which would be a second free if destroy had released it.
  h->store()->auxiliary->owns_arrays = 0;
  h->store()->auxiliary->diagonal = diagonal;
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
  ryn_serv_free(diagonal);
}

TYPED_TEST(Handles, RefusedAllocationsLeaveAHandleForDestroy) {
  using T = TypeParam;
  Int starts[] = {0, 1, 2}, index[] = {0, 1};
  // Eight values are enough for the largest case, two BSR blocks of 2x2; the other formats use the
  // first two.
  T values[8] = {};
  for (const Int format : {coo, csr, csc, bsr}) {
    const auto make = [&](Handle** h) {
      switch (format) {
        // COO takes the first two elements of starts, 0 and 1, as its row indices.
        case coo:
          return by_type<T>(ryn_sparse_s_create_coo_i4_avx, ryn_sparse_d_create_coo_i4_avx,
                            ryn_sparse_c_create_coo_i4_avx,
                            ryn_sparse_z_create_coo_i4_avx)(h, 0, 2, 2, 2, starts, index, values);
        case csr:
          return by_type<T>(ryn_sparse_s_create_csr_i4_avx, ryn_sparse_d_create_csr_i4_avx,
                            ryn_sparse_c_create_csr_i4_avx,
                            ryn_sparse_z_create_csr_i4_avx)(h, 0, 2, 2, starts, starts + 1, index, values);
        case csc:
          return by_type<T>(ryn_sparse_s_create_csc_i4_avx, ryn_sparse_d_create_csc_i4_avx,
                            ryn_sparse_c_create_csc_i4_avx,
                            ryn_sparse_z_create_csc_i4_avx)(h, 0, 2, 2, starts, starts + 1, index, values);
        default:
          return by_type<T>(ryn_sparse_s_create_bsr_i4_avx, ryn_sparse_d_create_bsr_i4_avx,
                            ryn_sparse_c_create_bsr_i4_avx,
                            ryn_sparse_z_create_bsr_i4_avx)(h, 0, 101, 2, 2, 2, starts, starts + 1, index, values);
      }
    };
    const int refused = refuse_each_allocation([&] {
      Handle* h = nullptr;
      const Int status = make(&h);
      if (status == 0) {
        EXPECT_NE(h->primary, nullptr);
      } else {
        EXPECT_EQ(status, 2);
        // If the handle itself was refused, h is null. If a later record was refused, the caller
        // receives a handle without a store and still has to destroy it.
        if (h != nullptr) {
          EXPECT_EQ(h->primary, nullptr);
        }
      }
      if (h != nullptr) {
        EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
      }
    });
    // COO allocates the handle and its store. The compressed formats add the store's auxiliary and
    // optimisation records, which makes four.
    EXPECT_EQ(refused, format == coo ? 2 : 4);
  }
}

}  // namespace
}  // namespace ryn::test
