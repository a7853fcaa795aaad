// C := A' * B in blocks of rows of C, which are blocks of columns of A. There are two methods: accumulating a block in
// a dense array, which suits a C of few columns, and transposing A's block for the plain product.
#include "ryn/spblas/csr_algebra.h"
#include "sparse/classic/algebra/algebra.h"
#include "sparse/classic/auxiliary/sort_rows.h"
#include "sparse/classic/dense_vector.h"

namespace ryn::classic {
namespace {

/// A is m by n.
template <class T>
struct TransposedProduct : SparseProduct<T> {
  Index m;
  Index n;
  Index block_size;
  bool conjugate;
  Request request;
  Index capacity;

  T a_value(Index p) const { return conjugate ? conj(this->a.values[p]) : this->a.values[p]; }
};

// Through dense blocks.

/// For each block, clears a dense row of cells for each of its rows; calls add(cells, row of B, position in A) for
/// each entry of A; and then finish(row of C, cells), whose first nonzero result is returned.
template <class Cell, class T, class Add, class Finish>
Int accumulate_blocks(const TransposedProduct<T>& product, Add add, Finish finish) {
  const Index k = product.columns;
  const ColumnBlocks<T> blocks(product.m, product.a);
  if (blocks.refused()) return no_memory;
  const WorkArray<Cell> cells(std::int64_t{std::min(product.block_size, product.n)} * k);
  if (cells.refused()) return no_memory;

  product.c.set_pointer(0, 0);
  for (const Index number : Range{0, ceil_div(product.n, product.block_size)}) {
    const Range block = block_of(number, product.block_size, product.n);
    clear(block.size() * k, cells.data());
    blocks.take(block)([&](Index t, Index i, Index p) { add(cells.data() + t * k, product.b.line(i), p); });
    for (const Index row : block) {
      if (const Int status = finish(row, cells.data() + (row - block.first) * k); status != 0) return status;
    }
  }
  return 0;
}

/// Counts every column that a product reaches, even if the products cancel.
template <class T>
Int count_through_dense_blocks(const TransposedProduct<T>& product) {
  const auto mark = [b = product.b](Int* reached, Range b_row, Index) {
    for (const Index q : b_row) reached[b.index(q)] = 1;
  };
  return accumulate_blocks<Int>(product, mark, [&](Index row, const Int* reached) {
    product.c.pointers[row + 1] = std::accumulate(reached, reached + product.columns, product.c.pointers[row]);
    return 0;
  });
}

template <class T>
Int multiply_through_dense_blocks(const TransposedProduct<T>& product) {
  if (product.request != Request::one_pass && product.request != Request::fill)
    return count_through_dense_blocks(product);
  const auto add = [&, b = product.b](T* sums, Range b_row, Index p) {
    const T factor = product.a_value(p);
    for (const Index q : b_row) sums[b.index(q)] += factor * b.values[q];
  };
  Index next = 0;
  return accumulate_blocks<T>(product, add, [&, c = product.c](Index row, const T* sums) {
    for (const Index j : Range{0, product.columns}) {
      if (is_zero(sums[j])) continue;
      // This routine reports the number, from 1, of the row after the one that did not fit.
      if (next >= product.capacity) return static_cast<Int>(row + 2);
      c.values[next] = sums[j];
      c.set_index(next++, j);
    }
    c.set_pointer(row + 1, next);
    return 0;
  });
}

// Through transposed blocks.

constexpr Int no_memory_for_values = -3;

enum class Passes { one, two };

/// A one-pass request met by counting first. Nothing is filled unless all rows fit.
template <class T>
Int count_then_fill(Range rows, const SparseProduct<T>& product, Index capacity) {
  if (const Int status = multiply_rows(Request::count, rows, product, 0, unlimited); status != 0) return status;
  accumulate_lengths(rows.size(), product.c.pointers);
  for (const Index i : rows) {
    if (product.c.line(i).past > capacity) return static_cast<Int>(i + 1);
  }
  return multiply_rows(Request::fill, rows, product, 0, unlimited);
}

/// `pointers` has room for the transposed block's.
template <class T>
Int multiply_block(const TransposedProduct<T>& product, const ColumnBlocks<T>& blocks, Range block, Int* pointers,
                   Passes passes) {
  const Request request = product.request;
  const Range rows{0, block.size()};
  const Compressed<T> c = product.c.from_line(block.first);
  count_entries(rows.size(), Compressed<T>{nullptr, nullptr, pointers}, blocks.peek(block));
  const Int entries = pointers[rows.size()] - pointers[0];
  if (entries == 0) {
    if (request != Request::fill)
      std::fill_n(c.pointers + 1, rows.size(), request == Request::count ? 0 : c.pointers[0]);
    return 0;
  }

  const WorkArray<Int> columns(entries);
  if (columns.refused()) return no_memory;
  const WorkArray<T> values(request == Request::count ? 0 : entries);
  if (values.refused()) return no_memory_for_values;
  place_entries(rows.size(), Compressed<T>{values.data(), columns.data(), pointers}, blocks.take(block),
                [&](Index p) { return product.a_value(p); });

  const SparseProduct<T> plain{{values.data(), columns.data(), pointers}, product.b, c, product.columns};
  if (passes == Passes::two) return count_then_fill(rows, plain, product.capacity);
  return multiply_rows(request, rows, plain, c.pointers[0] - c.base, product.capacity);
}

/// The last block takes the rows that are left over as well as its own. The scratch comes in a fixed order: the
/// rows' cursors and their counts for the block, room for the pointers of the largest block, and then for each block
/// its columns and values.
template <class T>
Int multiply_through_transposed_blocks(const TransposedProduct<T>& product, Int sort, Int& split_hint) {
  constexpr Int two_pass_hint = 4;
  constexpr Index one_pass_rows = 8000;
  const Index n = product.n;
  const Index size = product.block_size;
  const ColumnBlocks<T> blocks(product.m, product.a, true);
  if (blocks.refused()) return no_memory;
  const WorkArray<Int> pointers(std::int64_t{size} + n % size + 1);
  if (pointers.refused()) return no_memory;

  split_hint = std::min(split_hint, static_cast<Int>(n / size));
  const bool count_first =
      product.request == Request::one_pass && split_hint >= two_pass_hint && product.m > one_pass_rows;
  const bool sorted = product.request != Request::count && sort >= 0 && sort <= 3;
  const Compressed<T> c = product.c;
  c.set_pointer(0, 0);
  for (Range block{0, 0}; block.past < n;) {
    block = {block.past, (n - block.past) / size < 2 ? n : block.past + size};
    const Int status = multiply_block(product, blocks, block, pointers.data(), count_first ? Passes::two : Passes::one);
    if (status != 0) return status;
    if (sorted) sort_rows(block, c.pointers, c.indices, c.values);
  }
  if (product.request == Request::count) accumulate_lengths(n, c.pointers);
  return 0;
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                            \
  RYN_API void name(const Int* conjugate, const Int* m, const Int* n, const Int* k, const Int* request,               \
                    const Int* block, const T* a_values, const Int* a_columns, const Int* a_pointers,                 \
                    const T* b_values, const Int* b_columns, const Int* b_pointers, T* c_values, Int* c_columns,      \
                    Int* c_pointers, const Int* capacity, Int* info) {                                                \
    const classic::Request asked{*request};                                                                           \
    const classic::SparseProduct<T> operands{                                                                         \
        {a_values, a_columns, a_pointers}, {b_values, b_columns, b_pointers}, {c_values, c_columns, c_pointers}, *k}; \
    *info = classic::multiply_through_dense_blocks<T>({operands, *m, *n, *block,                                      \
                                                       classic::conjugation_flag<T>(conjugate) != 0, asked,           \
                                                       classic::capacity_for(asked, capacity)});                      \
  }
RYN_ENTRY(ryn_spblas_avx_smultcsr_tr, float)
RYN_ENTRY(ryn_spblas_avx_dmultcsr_tr, double)
RYN_ENTRY(ryn_spblas_avx_cmultcsr_tr, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zmultcsr_tr, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                             \
  RYN_API void name(const Int* conjugate, const Int* m, const Int* n, const Int* k, const Int* request,                \
                    const Int* sort, const Int* block, const T* a_values, const Int* a_columns, const Int* a_pointers, \
                    const T* b_values, const Int* b_columns, const Int* b_pointers, T* c_values, Int* c_columns,       \
                    Int* c_pointers, const Int* capacity, Int* split_hint, Int* info) {                                \
    const classic::Request asked{*request};                                                                            \
    const classic::SparseProduct<T> operands{                                                                          \
        {a_values, a_columns, a_pointers}, {b_values, b_columns, b_pointers}, {c_values, c_columns, c_pointers}, *k};  \
    *info = classic::multiply_through_transposed_blocks<T>(                                                            \
        {operands, *m, *n, *block, classic::conjugation_flag<T>(conjugate) == 1, asked,                                \
         classic::capacity_for(asked, capacity)},                                                                      \
        *sort, *split_hint);                                                                                           \
  }
RYN_ENTRY(ryn_spblas_avx_smultcsr_trom, float)
RYN_ENTRY(ryn_spblas_avx_dmultcsr_trom, double)
RYN_ENTRY(ryn_spblas_avx_cmultcsr_trom, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zmultcsr_trom, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
