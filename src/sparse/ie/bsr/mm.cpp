// C := alpha * A * B + beta * C for a general BSR matrix A and dense B and C.
#include "common/scratch.h"
#include "ryn/sparse_bsr.h"
#include "sparse/ie/bsr/block_product.h"
#include "sparse/ie/scaling.h"

namespace ryn::sparse::bsr {
namespace {

constexpr Int work_alignment = 128;

/// Dense operands by rows are held as their transposes.
template <class T>
struct Product {
  Index first;
  Index end;
  Index size;
  Index columns;
  BsrMatrix<T> a;
  bool blocks_by_columns;
  bool dense_by_columns;
  Scaling<T> scaling;
  Matrix<const T> b;
  Matrix<T> c;
};

template <class Size>
constexpr AlphaOn form_for = is_small<Size> ? AlphaOn::sum : AlphaOn::right_factor;

/// Adds block row i of alpha * A * B to `work`, with dense data by columns.
template <Layout Storage, class T, class Size>
[[gnu::noinline]] RYN_FLATTEN void add_by_columns(const Product<T>& product, Size n, Index i, Matrix<T> work) {
  const T alpha = product.scaling.alpha;
  const Index columns = product.columns;
  product.a.for_each_in_row(i, n, [&](Index j, const T* block) RYN_INLINE_LAMBDA {
    const AnyBlock<T> b{&product.b(j * n, 0), 1, product.b.ld};
    add_product<form_for<Size>>(n, n, columns, alpha, Block<T, Storage>{block, n}, b, work);
  });
}

/// The same with dense data by rows.
template <class T, class Size>
[[gnu::noinline]] RYN_FLATTEN void add_by_rows(const Product<T>& product, Size n, Index i, Matrix<T> work) {
  const T alpha = product.scaling.alpha;
  const Index columns = product.columns;
  product.a.for_each_in_row(i, n, [&](Index j, const T* block) RYN_INLINE_LAMBDA {
    const Block<T, Layout::column_major> b{product.b.column(j * n), product.b.ld};
    const auto a = AnyBlock<T>::of(block, n, product.blocks_by_columns);
    add_product<form_for<Size>>(columns, n, n, alpha, b, a.transposed(), work);
  });
}

/// Calls body(size). Complex products outweigh the loops around them, so they fix only the sizes that change the form.
template <class T, class Body>
RYN_INLINE void with_block_size(Index size, Body&& body) {
  if constexpr (is_complex<T>) {
    with_size<2, 3>(size, body);
  } else {
    with_size<2, 3, 4, 5>(size, body);
  }
}

template <class T>
void add_block_row(const Product<T>& product, Index i, Matrix<T> work) {
  with_block_size<T>(product.size, [&](auto n) {
    if (!product.dense_by_columns) return add_by_rows(product, n, i, work);
    if constexpr (is_complex<T>) {
      if (product.blocks_by_columns) return add_by_columns<Layout::column_major>(product, n, i, work);
    }
    add_by_columns<Layout::row_major>(product, n, i, work);
  });
}

/// line := beta * line + sums; a beta of zero copies.
template <class T>
RYN_FLATTEN void merge(Index length, T beta, const T* sums, T* line) {
  const bool keeps = !is_zero(beta);
  sweep<T>(0, length, [=](Index k, auto width) {
    store(line + k, keeps ? beta * load(line + k, width) + load(sums + k, width) : load(sums + k, width));
  });
}

/// Sums each block row in a work block, or in C itself if there is no memory for one.
template <class T>
void multiply_through_work(const Product<T>& product) {
  const Index length = product.dense_by_columns ? product.size : product.columns;
  const Index lines = product.dense_by_columns ? product.columns : product.size;
  const MallocScratch<T> scratch(CheckedSize(length) * lines, work_alignment);
  if (length < 1 || lines < 1) return;

  const T beta = product.scaling.beta;
  for (Index i = product.first; i < product.end; ++i) {
    const Index row = i * product.size;
    const Matrix<T> c = product.dense_by_columns ? product.c.block(row, 0) : product.c.block(0, row);
    if (scratch) {
      const Matrix<T> work(scratch.data(), length);
      std::fill_n(work.data, length * lines, T{});
      add_block_row(product, i, work);
      for (Index k = 0; k < lines; ++k) merge(length, beta, work.column(k), c.column(k));
    } else {
      for (Index k = 0; k < lines; ++k) scale_or_clear(length, beta, c.column(k));
      add_block_row(product, i, c);
    }
  }
}

/// Computes `Columns` columns from `first_column` on straight into C, with everything stored by columns. Small blocks
/// sum a whole block row before alpha is applied, the others each block.
template <int Columns, class T, class Size>
[[gnu::noinline]] RYN_FLATTEN void multiply_columns(const Product<T> product, Size n, Index first_column) {
  using BlockByColumns = Block<T, Layout::column_major>;
  const auto rows_of_b = [&](Index j) { return AnyBlock<T>{&product.b(j * n, first_column), 1, product.b.ld}; };
  for (Index i = product.first; i < product.end; ++i) {
    const Matrix<T> c = product.c.block(i * n, first_column);
    if constexpr (is_small<Size>) {
      for_each_strip<T>(n, [&](Index r, auto width) RYN_INLINE_LAMBDA {
        Tile<T, width, Columns> tile{};
        product.a.for_each_in_row(i, n, [&](Index j, const T* block) RYN_INLINE_LAMBDA {
          add_to_tile(tile, Adding{}, BlockByColumns{block, n}, r, rows_of_b(j), n);
        });
        unrolled<Columns>([&](auto k) RYN_INLINE_LAMBDA { product.scaling.update(&c(r, k), tile[k]); });
      });
    } else {
      for (Index k = 0; k < Columns; ++k) scale_or_clear(n, product.scaling.beta, c.column(k));
      product.a.for_each_in_row(i, n, [&](Index j, const T* block) RYN_INLINE_LAMBDA {
        add_to_columns<AlphaOn::sum, Columns>(n, n, product.scaling.alpha, BlockByColumns{block, n}, rows_of_b(j), c);
      });
    }
  }
}

template <class T>
void multiply(const Product<T>& product) {
  if constexpr (!is_complex<T>) {
    if (product.dense_by_columns && product.blocks_by_columns) {
      return with_block_size<T>(product.size, [&](auto n) {
        for_each_column_group(product.columns, [&](Index j, auto width) { multiply_columns<width>(product, n, j); });
      });
    }
  }
  multiply_through_work(product);
}

}  // namespace
}  // namespace ryn::sparse::bsr

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                          \
  RYN_API Int name(RYN_BSR_MM_PARAMETERS(T)) {                                                                      \
    const sparse::bsr::BsrMatrix<T> a{row_start, row_start + 1, col_index, values, base};                           \
    sparse::bsr::multiply<T>(                                                                                       \
        {first, end, block_size, n, a, by_columns != 0, dense_by_columns != 0, {alpha, beta}, {b, ldb}, {c, ldc}}); \
    return 0;                                                                                                       \
  }
RYN_ENTRY(ryn_sparse_s_bsr_ng_n_mm_rows_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_bsr_ng_n_mm_rows_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_bsr_ng_n_mm_rows_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_bsr_ng_n_mm_rows_i4_avx, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
