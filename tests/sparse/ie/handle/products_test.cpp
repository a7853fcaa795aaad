// Products of two sparse matrices: sp2m and spmm, syrk and sypr, and spmmd, with the core's drivers running the
// library's phase kernels.
#include "sparse/ie/handle/handles.h"
#include "standin/sparse_handle.h"

namespace ryn::test {
namespace {

template <class T>
class Products : public ::testing::Test {};
TYPED_TEST_SUITE(Products, AllTypes);

using standin::take_sparse_calls;

struct Result {
  Handle* handle = nullptr;
  Result() = default;
  Result(const Result&) = delete;
  ~Result() {
    if (handle != nullptr) {
      EXPECT_EQ(ryn_sparse_destroy_i4_avx(handle), 0);
    }
  }
};

Int sp2m(Int op_a, Handle* a, Int op_b, Handle* b, Int request, Handle** c, Int a_type = 20, Int b_type = 20) {
  return ryn_sparse_sp2m_i4_avx(op_a, a_type, 41, 50, a, op_b, b_type, 41, 50, b, request, c);
}

/// The rows and columns of op(m) give the shape of the other factor.
template <class T>
Grid<T> factor(Random& random, Int op, Int rows, Int columns, Int size = 1) {
  return op == 10 ? random_dense<T>(random, rows, columns, size) : random_dense<T>(random, columns, rows, size);
}

TYPED_TEST(Products, Sp2mOfEveryPairingOfCsrAndCsc) {
  using T = TypeParam;
  Random random;
  for (const Int a_format : {csr, csc}) {
    for (const Int b_format : {csr, csc}) {
      for (const Int op_a : {10, 11, 12}) {
        for (const Int op_b : {10, 11, 12}) {
          SCOPED_TRACE(describe(a_format, b_format, op_a, op_b));
          const Int a_base = op_a % 2, b_base = op_b == 11;
          const Matrix<T> a(factor<T>(random, op_a, 5, 4), a_format, a_base, op_a != 12);
          const Matrix<T> b(factor<T>(random, op_b, 4, 6), b_format, b_base);
          Result c;
          ASSERT_EQ(sp2m(op_a, a.handle, op_b, b.handle, 90, &c.handle), 0);
          const Handle& h = *c.handle;
          EXPECT_EQ(std::tuple(h.format, h.rows, h.columns, h.base), std::tuple(a_format, 5, 6, a_base & b_base));
          EXPECT_EQ(h.store()->entries, h.store()->row_start[a_format == csc ? 6 : 5] - h.store()->base);
          EXPECT_EQ(dense_of<T>(c.handle), product(op_of(a.dense, op_a), op_of(b.dense, op_b)));
        }
      }
    }
  }
}

TYPED_TEST(Products, SpmmOfBsrMatricesInEveryLayout) {
  using T = TypeParam;
  Random random;
  for (const Int a_layout : {101, 102}) {
    for (const Int b_layout : {101, 102}) {
      for (const Int op : {10, 11, 12}) {
        SCOPED_TRACE(describe(a_layout, b_layout, op));
        const Matrix<T> a(factor<T>(random, op, 6, 4, 2), bsr, 1, true, 2, a_layout);
        const Matrix<T> b(random_dense<T>(random, 4, 8, 2), bsr, a_layout == b_layout ? 1 : 0, false, 2, b_layout);
        Result c;
        ASSERT_EQ(ryn_sparse_spmm_i4_avx(op, a.handle, b.handle, &c.handle), 0);
        const MatrixStore& s = *c.handle->store();
        const Int layout = a_layout == 102 && b_layout == 102;
        EXPECT_EQ(std::tuple(s.rows, s.columns, s.block_size, s.block_layout, s.base, s.block_pairing),
                  std::tuple(3, 4, 2, layout, a_layout == b_layout ? 1 : 0, s.base ^ layout));
        EXPECT_EQ(c.handle->block_pairing, s.base ^ layout);
        EXPECT_EQ(dense_of<T>(c.handle), product(op_of(a.dense, op), b.dense));
      }
    }
  }
}

TYPED_TEST(Products, StagesGiveTheWholeProduct) {
  using T = TypeParam;
  Random random;
  for (const Int format : {csr, csc, bsr}) {
    SCOPED_TRACE(format);
    const Int size = format == bsr ? 2 : 1;
    const Matrix<T> a(random_dense<T>(random, 6, 4, size), format, 0, true, size);
    const Matrix<T> b(random_dense<T>(random, 4, 6, size), format, 0, true, size);
    Result whole, staged, structure;
    ASSERT_EQ(sp2m(10, a.handle, 10, b.handle, 90, &whole.handle), 0);
    ASSERT_EQ(sp2m(10, a.handle, 10, b.handle, 91, &staged.handle), 0);
    EXPECT_EQ(staged.handle->store()->col_index, nullptr);
    Handle* const first = staged.handle;
    ASSERT_EQ(sp2m(10, a.handle, 10, b.handle, 92, &staged.handle), 0);
    EXPECT_EQ(staged.handle, first);
    EXPECT_EQ(dense_of<T>(staged.handle), dense_of<T>(whole.handle));

    take_sparse_calls();
    ASSERT_EQ(sp2m(10, a.handle, 10, b.handle, 93, &structure.handle), 0);
    const MatrixStore& w = *whole.handle->store();
    EXPECT_TRUE(std::equal(w.col_index, w.col_index + w.entries, structure.handle->store()->col_index));
    Result pattern;
    ASSERT_EQ(sp2m(10, a.handle, 10, b.handle, 91, &pattern.handle), 0);
    ASSERT_EQ(sp2m(10, a.handle, 10, b.handle, 94, &pattern.handle), 0);
    const auto calls = take_sparse_calls();
    ASSERT_EQ(calls.size(), 3u);
    // The structure of blocks is that of their indices: no block size goes to the CSR driver.
    EXPECT_EQ(calls[0].routine, "csr_spmm");
    EXPECT_EQ(calls[0].arguments[0], format == csc ? 6 : 6 / size);
    EXPECT_EQ(calls[2].routine, "csr_spmm");
    const MatrixStore& s = *pattern.handle->store();
    EXPECT_EQ(s.values, nullptr);
    EXPECT_EQ(s.entries, w.entries);
    EXPECT_TRUE(std::equal(w.col_index, w.col_index + w.entries, s.col_index));
  }
}

TEST(Products, Sp2mChecksItsArguments) {
  Random random;
  const Matrix<double> a(random_dense<double>(random, 4, 4), csr, 0), b(random_dense<double>(random, 4, 4), csc, 0);
  const Matrix<double> o(random_dense<double>(random, 4, 4), bsr, 0), wide(random_dense<double>(random, 4, 5), csr, 0);
  const Matrix<float> s(random_dense<float>(random, 4, 4), csr, 0);
  const Matrix<double> blocks(random_dense<double>(random, 4, 4, 2), bsr, 0, true, 2);
  Result c;
  Handle* none = nullptr;
  EXPECT_EQ(sp2m(10, nullptr, 10, b.handle, 90, &c.handle), 1);
  EXPECT_EQ(sp2m(10, a.handle, 10, nullptr, 90, &c.handle), 1);
  EXPECT_EQ(sp2m(10, a.handle, 10, b.handle, 90, nullptr), 1);
  EXPECT_EQ(sp2m(10, a.handle, 10, b.handle, 92, &none), 1);
  EXPECT_EQ(sp2m(10, a.handle, 10, b.handle, 94, &none), 1);
  EXPECT_EQ(sp2m(13, a.handle, 10, b.handle, 90, &c.handle), 3);
  EXPECT_EQ(sp2m(10, a.handle, 9, b.handle, 90, &c.handle), 3);
  EXPECT_EQ(sp2m(10, a.handle, 10, b.handle, 90, &c.handle, 21), 6);
  EXPECT_EQ(sp2m(10, a.handle, 10, b.handle, 90, &c.handle, 20, 22), 6);
  EXPECT_EQ(sp2m(10, a.handle, 10, o.handle, 90, &c.handle), 6);
  EXPECT_EQ(sp2m(10, o.handle, 10, b.handle, 90, &c.handle), 6);
  EXPECT_EQ(sp2m(10, a.handle, 10, s.handle, 90, &c.handle), 3);
  EXPECT_EQ(sp2m(10, a.handle, 10, wide.handle, 90, &c.handle), 0);
  Result d;
  EXPECT_EQ(sp2m(10, wide.handle, 10, a.handle, 90, &d.handle), 3);
  EXPECT_EQ(sp2m(10, wide.handle, 10, b.handle, 90, &d.handle), 3);
  EXPECT_EQ(sp2m(10, wide.handle, 11, b.handle, 90, &d.handle), 3);
  EXPECT_EQ(sp2m(10, o.handle, 10, blocks.handle, 90, &d.handle), 6);
  a.handle->data_type = 6;
  EXPECT_EQ(sp2m(10, a.handle, 10, b.handle, 90, &d.handle), 5);
  a.handle->data_type = 0;
  EXPECT_EQ(ryn_sparse_spmm_i4_avx(10, a.handle, s.handle, &d.handle), 3);
  EXPECT_EQ(ryn_sparse_spmm_i4_avx(10, nullptr, s.handle, &d.handle), 1);
  EXPECT_EQ(ryn_sparse_spmm_i4_avx(12, a.handle, o.handle, &d.handle), 6);
  EXPECT_EQ(ryn_sparse_spmm_i4_avx(0, a.handle, b.handle, &d.handle), 3);
  EXPECT_EQ(d.handle, nullptr);

  // The structure alone does not read the values of B.
  EXPECT_EQ(sp2m(10, s.handle, 10, a.handle, 93, &d.handle), 0);
  standin::sparse_settings().transpose_status = 2;
  Result e;
  EXPECT_EQ(sp2m(12, s.handle, 10, s.handle, 90, &e.handle), 5);
  EXPECT_EQ(e.handle, nullptr);
}

TEST(Products, AFailedOrIncompleteStageLeavesTheResult) {
  Random random;
  const Matrix<double> a(random_dense<double>(random, 4, 4), csr, 0);
  Result c;
  ASSERT_EQ(sp2m(10, a.handle, 10, a.handle, 91, &c.handle), 0);
  standin::sparse_settings().driver_status = 7;
  EXPECT_EQ(sp2m(10, a.handle, 10, a.handle, 92, &c.handle), 7);
  EXPECT_EQ(c.handle->store()->col_index, nullptr);
  Result d;
  EXPECT_EQ(sp2m(10, a.handle, 10, a.handle, 90, &d.handle), 7);
  EXPECT_EQ(d.handle, nullptr);
  standin::sparse_settings().driver_status = 0;

  Int* const ptr = std::exchange(c.handle->store()->row_start, nullptr);
  EXPECT_EQ(sp2m(10, a.handle, 10, a.handle, 92, &c.handle), 5);
  c.handle->store()->row_start = ptr;
  void* const store = std::exchange(c.handle->primary, nullptr);
  EXPECT_EQ(sp2m(10, a.handle, 10, a.handle, 94, &c.handle), 2);
  c.handle->primary = store;

  standin::sparse_settings().no_row_pointer = true;
  ASSERT_EQ(sp2m(10, a.handle, 10, a.handle, 90, &d.handle), 0);
  EXPECT_EQ(d.handle->store()->entries, -1);
  EXPECT_EQ(d.handle->store()->row_start, nullptr);
  EXPECT_EQ(d.handle->store()->row_end, nullptr);
}

TYPED_TEST(Products, AConjugatedCopyOfBIsMadeOnce) {
  using T = TypeParam;
  Random random;
  const Matrix<T> a(random_dense<T>(random, 3, 4), csr, 0), b(random_dense<T>(random, 5, 4), csc, 1, false);
  for (int k = 0; k < 2; ++k) {
    Result c;
    standin::settings().watch_memory = true;
    standin::take_requests();
    ASSERT_EQ(sp2m(10, a.handle, 12, b.handle, 90, &c.handle), 0);
    const auto requests = standin::take_requests();
    EXPECT_EQ(b.store()->internal != nullptr, is_complex<T>);
    EXPECT_EQ(requests.size(), is_complex<T> && k == 0 ? 8u : 7u);
    EXPECT_EQ(dense_of<T>(c.handle), product(a.dense, op_of(b.dense, 12)));
  }
}

/// B of another data type may take part in the structure alone; its values are then neither read nor conjugated.
TEST(Products, TheStructureOfMixedTypesLeavesBsValuesAlone) {
  Random random;
  const Matrix<ComplexD> a(random_dense<ComplexD>(random, 3, 4), csr, 0);
  const Matrix<float> b(random_dense<float>(random, 5, 4), csc, 0);
  Grid<ComplexD> pattern{5, 4};
  for (Int k = 0; k < 20; ++k) pattern.a[k] = {b.dense.a[k], 0};
  const Matrix<ComplexD> same(pattern, csc, 0);
  Result c, expected;
  ASSERT_EQ(sp2m(10, a.handle, 12, b.handle, 93, &c.handle), 0);
  EXPECT_EQ(b.store()->internal, nullptr);
  ASSERT_EQ(sp2m(10, a.handle, 11, same.handle, 93, &expected.handle), 0);
  const MatrixStore& s = *c.handle->store();
  const MatrixStore& e = *expected.handle->store();
  ASSERT_EQ(s.entries, e.entries);
  EXPECT_TRUE(std::equal(s.row_start, s.row_start + 4, e.row_start));
  EXPECT_TRUE(std::equal(s.col_index, s.col_index + s.entries, e.col_index));
  EXPECT_EQ(sp2m(10, a.handle, 12, b.handle, 90, &c.handle), 3);
}

TYPED_TEST(Products, RefusedMemoryLeavesNoBlock) {
  using T = TypeParam;
  Random random;
  const Matrix<T> a(random_dense<T>(random, 3, 4), csr, 0), b(random_dense<T>(random, 5, 3), csc, 1);
  // The transposed stores and the conjugated copy stay with the operands.
  Handle* c = nullptr;
  ASSERT_EQ(sp2m(12, a.handle, 12, b.handle, 90, &c), 0);
  ASSERT_EQ(ryn_sparse_destroy_i4_avx(c), 0);
  refuse_each_allocation([&] {
    Handle* c = nullptr;
    const Int status = sp2m(12, a.handle, 12, b.handle, 90, &c);
    EXPECT_EQ(c == nullptr, status != 0);
    if (status == 0) {
      EXPECT_EQ(dense_of<T>(c), product(op_of(a.dense, 12), op_of(b.dense, 12)));
      EXPECT_EQ(ryn_sparse_destroy_i4_avx(c), 0);
    } else {
      EXPECT_EQ(status, 2);
    }
  });
  refuse_each_allocation([&] {
    Handle* c = nullptr;
    const Int status = ryn_sparse_syrk_i4_avx(11, a.handle, &c);
    EXPECT_EQ(c == nullptr, status != 0);
    if (c != nullptr) {
      EXPECT_EQ(ryn_sparse_destroy_i4_avx(c), 0);
    }
  });
}

TYPED_TEST(Products, SyrkIsTheUpperTriangleOfOpATimesItsAdjoint) {
  using T = TypeParam;
  Random random;
  for (const Int format : {csr, bsr}) {
    for (const Int op : {10, 11, 12}) {
      for (const Int base : {0, 1}) {
        SCOPED_TRACE(describe(format, op, base));
        const Int size = format == bsr ? 2 : 1;
        const Matrix<T> a(random_dense<T>(random, 6, 10, size), format, base, false, size, base ? 102 : 101);
        Result c;
        ASSERT_EQ(ryn_sparse_syrk_i4_avx(op, a.handle, &c.handle), 0);
        const Int n = (op == 10 ? 6 : 10) / size;
        const MatrixStore& s = *c.handle->store();
        EXPECT_EQ(std::tuple(c.handle->rows, c.handle->columns, c.handle->base, s.base, s.block_size),
                  std::tuple(n, n, base, base, size));
        const Grid<T> x = op_of(a.dense, op);
        EXPECT_EQ(dense_of<T>(c.handle), upper(product(x, transposed(x, true)), size));
      }
    }
  }
  const Matrix<T> a(random_dense<T>(random, 3, 3), csc, 0);
  Result c;
  EXPECT_EQ(ryn_sparse_syrk_i4_avx(10, a.handle, &c.handle), 6);
  EXPECT_EQ(ryn_sparse_syrk_i4_avx(13, a.handle, &c.handle), 3);
  EXPECT_EQ(ryn_sparse_syrk_i4_avx(10, nullptr, &c.handle), 1);
}

/// B from the triangle that `fill` names, and the matrix it stands for.
template <class T>
std::pair<Grid<T>, Grid<T>> triangle(Random& random, Int n, Int type, Int fill, Int size) {
  Grid<T> full = random_dense<T>(random, n, n, size);
  for (Int i = 0; i < n; ++i) {
    for (Int j = 0; j < i; ++j) full(i, j) = type == 22 ? conj(full(j, i)) : full(j, i);
    if (type == 22) full(i, i) = from_real<T>(real_part(full(i, i)));
  }
  Grid<T> stored = full;
  for (Int i = 0; i < n; ++i) {
    for (Int j = 0; j < n; ++j) {
      if (fill == 40 ? j / size > i / size : j / size < i / size) stored(i, j) = T{};
    }
  }
  return {full, stored};
}

TYPED_TEST(Products, SyprWithASymmetricOrHermitianB) {
  using T = TypeParam;
  Random random;
  for (const Int format : {csr, bsr}) {
    for (const Int op : {10, 11, 12}) {
      for (const Int type : {21, 22}) {
        for (const Int fill : {40, 41}) {
          SCOPED_TRACE(describe(format, op, type, fill));
          const Int size = format == bsr ? 2 : 1;
          const Int layout = op == 11 ? 102 : 101;
          const Matrix<T> a(factor<T>(random, op, 4, 6, size), format, 0, true, size, layout);
          const auto [full, stored] = triangle<T>(random, 6, type, fill, size);
          const Matrix<T> b(stored, format, fill == 40, false, size, layout);
          Result c;
          ASSERT_EQ(ryn_sparse_sypr_i4_avx(op, a.handle, b.handle, type, fill, 50, &c.handle, 90), 0);
          EXPECT_EQ(b.store()->three_arrays, 1);
          const MatrixStore& s = *c.handle->store();
          EXPECT_EQ(std::tuple(c.handle->rows, c.handle->base, s.base, s.entries),
                    std::tuple(4 / size, fill == 40, fill == 40, s.row_start[4 / size] - s.base));
          const Grid<T> x = op_of(a.dense, op);
          EXPECT_EQ(dense_of<T>(c.handle), upper(product(product(x, full), transposed(x, true)), size));
        }
      }
    }
  }
}

TYPED_TEST(Products, RefusedMemoryLeavesNoBlockInSypr) {
  using T = TypeParam;
  Random random;
  const Matrix<T> a(random_dense<T>(random, 3, 4), csr, 0);
  // A^H is 4 x 3.
  const auto b_matrices = triangle<T>(random, 3, 22, 40, 1);
  const Grid<T>& full = b_matrices.first;
  const Matrix<T> b(b_matrices.second, csr, 0, false);
  Handle* c = nullptr;
  ASSERT_EQ(ryn_sparse_sypr_i4_avx(12, a.handle, b.handle, 22, 40, 50, &c, 90), 0);
  ASSERT_EQ(ryn_sparse_destroy_i4_avx(c), 0);
  refuse_each_allocation([&] {
    Handle* d = nullptr;
    const Int status = ryn_sparse_sypr_i4_avx(12, a.handle, b.handle, 22, 40, 50, &d, 90);
    EXPECT_EQ(d == nullptr, status != 0);
    if (status == 0) {
      const Grid<T> x = op_of(a.dense, 12);
      EXPECT_EQ(dense_of<T>(d), upper(product(product(x, full), transposed(x, true))));
      EXPECT_EQ(ryn_sparse_destroy_i4_avx(d), 0);
    } else {
      EXPECT_EQ(status, 2);
    }
  });
}

TEST(Products, SyprChecksBsDescriptor) {
  Random random;
  const Matrix<double> a(random_dense<double>(random, 3, 4), csr, 0);
  const auto [full, stored] = triangle<double>(random, 4, 21, 41, 1);
  const Matrix<double> b(stored, csr, 0), c_b(stored, csc, 0);
  Result c, d;
  // B declared as the unit diagonal is not read.
  ASSERT_EQ(ryn_sparse_sypr_i4_avx(10, a.handle, nullptr, 24, 0, 51, &c.handle, 90), 0);
  EXPECT_EQ(dense_of<double>(c.handle), upper(product(a.dense, transposed(a.dense))));
  EXPECT_EQ(ryn_sparse_sypr_i4_avx(10, a.handle, nullptr, 24, 0, 51, &d.handle, 93), 6);
  struct Case {
    Int type, fill, diag, status;
  };
  for (const Case& x :
       {Case{20, 41, 50, 6}, Case{21, 42, 50, 6}, Case{21, 41, 51, 6}, Case{23, 41, 50, 6}, Case{26, 0, 50, 6},
        Case{21, 43, 50, 3}, Case{21, 41, 52, 3}, Case{27, 41, 50, 3}, Case{19, 41, 50, 3}}) {
    SCOPED_TRACE(describe(x.type, x.fill, x.diag));
    EXPECT_EQ(ryn_sparse_sypr_i4_avx(10, a.handle, b.handle, x.type, x.fill, x.diag, &d.handle, 90), x.status);
  }
  EXPECT_EQ(ryn_sparse_sypr_i4_avx(10, a.handle, nullptr, 21, 41, 50, &d.handle, 90), 1);
  EXPECT_EQ(ryn_sparse_sypr_i4_avx(10, a.handle, c_b.handle, 21, 41, 50, &d.handle, 90), 6);
  EXPECT_EQ(ryn_sparse_sypr_i4_avx(10, c_b.handle, c_b.handle, 21, 41, 50, &d.handle, 90), 6);
  EXPECT_EQ(ryn_sparse_sypr_i4_avx(10, a.handle, b.handle, 21, 41, 50, &d.handle, 92), 1);
  EXPECT_EQ(ryn_sparse_sypr_i4_avx(9, a.handle, b.handle, 21, 41, 50, &d.handle, 90), 3);
  const Matrix<float> single(random_dense<float>(random, 4, 4), csr, 0);
  EXPECT_EQ(ryn_sparse_sypr_i4_avx(10, a.handle, single.handle, 21, 41, 50, &d.handle, 90), 3);
  // Even for the structure alone, which would bring B into the three-array form in A's data type.
  const Matrix<float> four_arrays(random_dense<float>(random, 4, 4), csr, 0, false);
  EXPECT_EQ(ryn_sparse_sypr_i4_avx(10, a.handle, four_arrays.handle, 21, 41, 50, &d.handle, 93), 3);
  EXPECT_EQ(four_arrays.store()->three_arrays, 0);
  a.handle->data_type = 8;
  EXPECT_EQ(ryn_sparse_sypr_i4_avx(10, a.handle, b.handle, 21, 41, 50, &d.handle, 90), 5);
  EXPECT_EQ(ryn_sparse_sypr_i4_avx(10, a.handle, nullptr, 24, 0, 51, &d.handle, 90), 5);
  a.handle->data_type = 0;
  EXPECT_EQ(d.handle, nullptr);

  // A failed finishing stage leaves the handle as it was.
  ASSERT_EQ(ryn_sparse_sypr_i4_avx(10, a.handle, b.handle, 21, 41, 50, &d.handle, 91), 0);
  standin::sparse_settings().driver_status = 9;
  EXPECT_EQ(ryn_sparse_sypr_i4_avx(10, a.handle, b.handle, 21, 41, 50, &d.handle, 92), 9);
  standin::sparse_settings().driver_status = 0;
  ASSERT_EQ(ryn_sparse_sypr_i4_avx(10, a.handle, b.handle, 21, 41, 50, &d.handle, 92), 0);
  EXPECT_EQ(dense_of<double>(d.handle), upper(product(product(a.dense, full), transposed(a.dense))));
}

template <class T>
Int spmmd(Int op, Handle* a, Handle* b, Int layout, T* c, Int ldc) {
  return by_type<T>(ryn_sparse_s_spmmd_i4_avx, ryn_sparse_d_spmmd_i4_avx, ryn_sparse_c_spmmd_i4_avx,
                    ryn_sparse_z_spmmd_i4_avx)(op, a, b, layout, c, ldc);
}

/// A dense result with room beyond each line, which must be left as it is.
template <class T>
Grid<T> read_dense(const std::vector<T>& c, Int rows, Int columns, Int layout, Int ld) {
  Grid<T> m{rows, columns};
  for (Int i = 0; i < rows; ++i) {
    for (Int j = 0; j < columns; ++j) m(i, j) = c[layout == 101 ? i * ld + j : i + j * ld];
  }
  return m;
}

TYPED_TEST(Products, SpmmdOfEveryPairingInBothLayouts) {
  using T = TypeParam;
  Random random;
  for (const Int a_format : {csr, csc, bsr}) {
    for (const Int b_format : {csr, csc, bsr}) {
      if ((a_format == bsr) != (b_format == bsr)) continue;
      for (const Int op : {10, 11, 12}) {
        for (const Int layout : {101, 102}) {
          SCOPED_TRACE(describe(a_format, b_format, op, layout));
          const Int size = a_format == bsr ? 2 : 1;
          const Int base = a_format == bsr ? layout == 102 : op % 2;
          const Matrix<T> a(factor<T>(random, op, 4, 6, size), a_format, base, true, size, layout);
          const Matrix<T> b(random_dense<T>(random, 6, 8, size), b_format, base, false, size, layout);
          const Int ld = layout == 101 ? 9 : 5;
          Guarded<T> c(std::vector<T>(layout == 101 ? 4 * ld : 8 * ld, from_real<T>(7)));
          ASSERT_EQ(spmmd(op, a.handle, b.handle, layout, c.data(), ld), 0);
          const Grid<T> expected = product(op_of(a.dense, op), b.dense);
          EXPECT_EQ(read_dense(c.values(), 4, 8, layout, ld), expected);
          for (Int k = 0; k < c.size(); ++k) {
            if (k % ld >= (layout == 101 ? 8 : 4)) {
              EXPECT_EQ(c[k], from_real<T>(7)) << k;
            }
          }
        }
      }
    }
  }
}

TEST(Products, SpmmdChecksItsArguments) {
  Random random;
  const Matrix<double> a(random_dense<double>(random, 4, 4), csr, 0), b(random_dense<double>(random, 4, 4), csc, 0);
  const Matrix<double> wide(random_dense<double>(random, 5, 4), csc, 0);
  const Matrix<double> rows0(random_dense<double>(random, 4, 4, 2), bsr, 0, true, 2, 101);
  const Matrix<double> columns0(random_dense<double>(random, 4, 4, 2), bsr, 0, true, 2, 102);
  const Matrix<double> columns1(random_dense<double>(random, 4, 4, 2), bsr, 1, true, 2, 102);
  const Matrix<double> rows1(random_dense<double>(random, 4, 4, 2), bsr, 1, true, 2, 101);
  const Matrix<double> small(random_dense<double>(random, 2, 2), bsr, 1, true, 1, 102);
  const Matrix<float> s(random_dense<float>(random, 4, 4), csr, 0);
  std::vector<double> c(64);
  EXPECT_EQ(spmmd<double>(10, nullptr, b.handle, 101, c.data(), 4), 1);
  EXPECT_EQ(spmmd<double>(10, a.handle, b.handle, 101, nullptr, 4), 1);
  EXPECT_EQ(spmmd(9, a.handle, b.handle, 101, c.data(), 4), 3);
  EXPECT_EQ(spmmd(10, a.handle, b.handle, 100, c.data(), 4), 3);
  EXPECT_EQ(spmmd(10, a.handle, b.handle, 101, c.data(), -1), 3);
  EXPECT_EQ(spmmd(10, a.handle, rows0.handle, 101, c.data(), 4), 6);
  EXPECT_EQ(spmmd(10, a.handle, s.handle, 101, c.data(), 4), 3);
  EXPECT_EQ(spmmd(10, a.handle, wide.handle, 101, c.data(), 4), 3);
  EXPECT_EQ(spmmd(10, columns0.handle, columns1.handle, 102, c.data(), 4), 6);
  EXPECT_EQ(spmmd(10, rows1.handle, rows0.handle, 102, c.data(), 4), 6);
  EXPECT_EQ(spmmd(10, columns1.handle, small.handle, 102, c.data(), 4), 6);
  // Only a negative leading dimension is refused here.
  standin::sparse_settings().driver_status = 4;
  EXPECT_EQ(spmmd(10, a.handle, b.handle, 101, c.data(), 0), 4);
}

TEST(Products, SpmmdKeepsTheTransposedStoreOfB) {
  Random random;
  const Matrix<double> a(random_dense<double>(random, 3, 4), csr, 0), b(random_dense<double>(random, 4, 5), csc, 1);
  std::vector<double> c(15);
  ASSERT_EQ(spmmd(10, a.handle, b.handle, 102, c.data(), 3), 0);
  const MatrixStore* transposed = b.handle->transposed;
  ASSERT_NE(transposed, nullptr);
  standin::settings().watch_memory = true;
  standin::take_requests();
  ASSERT_EQ(spmmd(10, a.handle, b.handle, 102, c.data(), 3), 0);
  EXPECT_TRUE(standin::take_requests().empty());
  EXPECT_EQ(b.handle->transposed, transposed);
  EXPECT_EQ(read_dense(c, 3, 5, 102, 3), product(a.dense, b.dense));
}

TEST(Products, CscOperandsReachTheCsrDriverTransposed) {
  Random random;
  const Matrix<double> a(random_dense<double>(random, 3, 4), csc, 0), b(random_dense<double>(random, 4, 5), csc, 0);
  std::vector<double> c(15);
  take_sparse_calls();
  ASSERT_EQ(spmmd(10, a.handle, b.handle, 101, c.data(), 5), 0);
  Result d;
  ASSERT_EQ(sp2m(10, a.handle, 10, b.handle, 90, &d.handle), 0);
  const auto calls = take_sparse_calls();
  ASSERT_EQ(calls.size(), 2u);
  const auto word = [](const void* p) { return reinterpret_cast<std::intptr_t>(p); };
  EXPECT_EQ(calls[0].routine, "csr_spmmd");
  EXPECT_EQ(std::vector(calls[0].arguments.begin(), calls[0].arguments.begin() + 5),
            (std::vector<std::int64_t>{5, 3, 0, 0, 102}));
  EXPECT_EQ(calls[0].arguments[9], word(b.store()->values));
  EXPECT_EQ(calls[1].routine, "csr_spmm");
  EXPECT_EQ(std::vector(calls[1].arguments.begin(), calls[1].arguments.begin() + 2), (std::vector<std::int64_t>{5, 3}));
  EXPECT_EQ(calls[1].arguments[9], word(b.store()->values));
}

}  // namespace
}  // namespace ryn::test
