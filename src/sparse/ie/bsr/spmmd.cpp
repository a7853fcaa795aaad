// One block row of the product of two BSR matrices, added to a dense matrix. Each product of two blocks is summed from
// zero, multiplied by alpha and added to C on its own.
#include "ryn/sparse_bsr.h"
#include "sparse/ie/bsr/block_product.h"

namespace ryn::sparse::bsr {
namespace {

template <class T>
struct RowProduct {
  Index count;
  BsrMatrix<T> a;  ///< Positioned at the block row, which has `count` blocks.
  bool a_by_columns;
  BsrMatrix<T> b;
  bool b_by_columns;
  Index size;
  T alpha;
};

/// Adds the product to c, which by rows is held as its transpose. The blocks of A are then the right factors, and those
/// of B the left ones, both transposed. `Left` is the layout of the left factors.
template <Layout Left, class T, class Size>
[[gnu::noinline]] RYN_FLATTEN void add_blocks(const RowProduct<T> product, Size n, Layout result, Matrix<T> c) {
  const bool transposed = result == Layout::row_major;
  const bool right_by_columns = transposed ? !product.a_by_columns : product.b_by_columns;
  product.a.for_each_block(0, product.count, n, [&](Index k, const T* a) RYN_INLINE_LAMBDA {
    product.b.for_each_in_row(k, n, [&](Index j, const T* b) RYN_INLINE_LAMBDA {
      const Block<T, Left> left{transposed ? b : a, n};
      const auto right = AnyBlock<T>::of(transposed ? a : b, n, right_by_columns);
      add_product<AlphaOn::sum>(n, n, n, product.alpha, left, right,
                                transposed ? c.block(j * n, 0) : c.block(0, j * n));
    });
  });
}

template <class T>
void add_row_product(const RowProduct<T>& product, Layout result, Matrix<T> c) {
  if (product.size < 1) return;
  with_layout(result == Layout::row_major ? !product.b_by_columns : product.a_by_columns, [&](auto left) {
    with_size<2, 3>(product.size, [&](auto n) { add_blocks<left>(product, n, result, c); });
  });
}

template <class T>
RYN_FLATTEN void scale_rows(Index rows, Index first_column, Index columns, T beta, Matrix<T> transposed) {
  for (Index r = 0; r < rows; ++r) scale_or_clear(columns, beta, transposed.column(r) + first_column);
}

}  // namespace
}  // namespace ryn::sparse::bsr

namespace ryn {

using namespace sparse::bsr;

#define RYN_ROW_PRODUCT(T)                                                                    \
  RowProduct<T> {                                                                             \
    a_count, {nullptr, nullptr, a_col_index, a_values}, a_by_columns != 0,                    \
        {b_row_start, b_row_end, b_col_index, b_values}, b_by_columns != 0, block_size, alpha \
  }

#define RYN_ENTRY(name)                                                                \
  RYN_API Int name(RYN_BSR_SPMMD_F_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {          \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                             \
    add_row_product(RYN_ROW_PRODUCT(T), sparse::Layout::column_major, Matrix(c, ldc)); \
    return 0;                                                                          \
  }
#include "ryn/sparse/bsr_spmmd_by_columns.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name)                                                                                   \
  RYN_API Int name(RYN_BSR_SPMMD_C_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                             \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                \
    scale_rows(block_size, Index{first_scaled_block} * block_size, scaled_columns, beta, Matrix(c, ldc)); \
    add_row_product(RYN_ROW_PRODUCT(T), sparse::Layout::row_major, Matrix(c, ldc));                       \
    return 0;                                                                                             \
  }
#include "ryn/sparse/bsr_spmmd_by_rows.def"
#undef RYN_ENTRY

}  // namespace ryn
