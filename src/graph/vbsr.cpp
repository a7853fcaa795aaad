// Builds the variable block row format in three steps: finding the blocks, sizing them, and filling each.
#include <algorithm>
#include <optional>
#include <utility>

#include "frame/core/services.h"
#include "graph/compressed.h"

namespace ryn::graph {
namespace {

// Finding the blocks.

/// What rows are compared by. The columns of an empty row are not read.
struct Shape {
  i64 length = 0;
  i64 first_column = 0;
  i64 last_column = 0;

  template <class I>
  static Shape of(Line<I> row) {
    return row.size == 0 ? Shape{} : Shape{row.size, row.indices[0], row.indices[row.size - 1]};
  }

  /// Whether a row joins the block that begins with this one. Empty rows join one another and nothing else.
  bool admits(Shape row, i64 threshold) const {
    if (length == 0 || row.length == 0) return length == row.length;
    const auto near = [=](i64 own, i64 other) { return minus(own, threshold) < other && other < plus(own, threshold); };
    return near(length, row.length) && near(first_column, row.first_column) && near(last_column, row.last_column);
  }
};

/// Returns the number of blocks. The walk begins as if in a run of empty rows, so leading ones open no block.
template <class P, class I>
i64 find_blocks(i64 nrows, Compressed<P, I> a, i64 threshold, P* block_starts) {
  i64 nblocks = 0;
  Shape reference;
  for (i64 i = 0; i < nrows; ++i) {
    const Shape shape = Shape::of(a.line(i));
    if (reference.admits(shape, threshold)) continue;
    block_starts[nblocks++] = static_cast<P>(i);
    reference = shape;
  }
  block_starts[nblocks] = static_cast<P>(nrows);
  return nblocks;
}

// Unions of rows.

/// Two arrays of `capacity` indices, which successive merges write in turn.
template <class I>
struct MergeBuffers {
  I* first;
  I* second;
  Index capacity;
};

/// Writes the union of two ascending lists to `out`, unless it is longer than `capacity`.
template <class I>
std::optional<Line<I>> merge_lists(Line<I> a, Line<I> b, I* out, Index capacity) {
  Index p = 0;
  Index q = 0;
  Index size = 0;
  while (p < a.size && q < b.size && size < capacity) {
    const I least = std::min(a.indices[p], b.indices[q]);
    out[size++] = least;
    p += a.indices[p] == least;
    q += b.indices[q] == least;
  }
  if ((a.size - p) + (b.size - q) > capacity - size) return std::nullopt;
  I* end = std::copy(a.indices + p, a.indices + a.size, out + size);
  end = std::copy(b.indices + q, b.indices + b.size, end);
  return Line<I>{out, {}, end - out};
}

/// Merges rows 1 to nrows - 1 of a block into `seed`, the columns of its row 0. Fails if the buffers are too short.
template <class P, class I>
std::optional<Line<I>> unite_rows(std::optional<Line<I>> seed, Compressed<P, I> block, Index nrows,
                                  MergeBuffers<I> buffers) {
  std::optional<Line<I>> united = seed;
  for (Index r = 1; r < nrows && united; ++r) {
    united = merge_lists(*united, block.line(r), buffers.first, buffers.capacity);
    std::swap(buffers.first, buffers.second);
  }
  return united;
}

/// Counts the distinct columns of a block without memory, by taking the least column above the last again and again.
template <class P, class I>
Index count_columns_in_place(Compressed<P, I> block, Index nrows) {
  std::optional<I> last;
  for (Index count = 0;; ++count) {
    std::optional<I> next;
    for (Index r = 0; r < nrows; ++r) {
      const Line<I> row = block.line(r);
      const I* end = row.indices + row.size;
      const I* above = last ? std::upper_bound(row.indices, end, *last) : row.indices;
      if (above != end) next = std::min(next.value_or(*above), *above);
    }
    if (!next) return count;
    last = next;
  }
}

// Sizing the blocks.

/// A block that begins with an empty row has only such rows.
template <class P, class I>
Index count_columns(Compressed<P, I> block, Index nrows, MergeBuffers<I> buffers) {
  const Line<I> first_row = block.line(0);
  if (first_row.size == 0) return 0;
  const auto united = unite_rows<P, I>(first_row, block, nrows, buffers);
  return united ? united->size : count_columns_in_place(block, nrows);
}

/// Merge buffers from the core. Both are asked for whatever becomes of the first, and both are handed back in the same
/// order, null or not.
template <class I>
struct OwnedMergeBuffers : MergeBuffers<I> {
  static constexpr Int alignment = 4096;

  explicit OwnedMergeBuffers(CheckedSize count)
      : MergeBuffers<I>{allocate(count), allocate(count), static_cast<Index>(count.value())} {}
  OwnedMergeBuffers(const OwnedMergeBuffers&) = delete;
  ~OwnedMergeBuffers() {
    ryn_serv_free(this->first);
    ryn_serv_free(this->second);
  }

  // The analyzer does not follow the braces that initialise the base above, and takes its pointers for garbage.
  // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult)
  explicit operator bool() const { return this->first != nullptr && this->second != nullptr; }

  static I* allocate(CheckedSize count) {
    return static_cast<I*>(ryn_serv_malloc(bytes_of<I>(count).value(), alignment));
  }
};

/// Where the sizes of the blocks go.
template <class P>
struct Layout {
  P* column_offsets;
  P* dense_offsets;
  i64* max_dense;
  i64* max_columns;
  i64* max_rows;
};

/// Returns false, having written nothing, if the core refuses the merge buffers.
template <class P, class I>
bool size_blocks(i64 nrows, Compressed<P, I> a, const P* block_starts, i64 nblocks, i64 union_slack, Layout<P> layout) {
  Index longest_row = 0;
  for (i64 i = 0; i < nrows; ++i) longest_row = std::max(longest_row, line_length(a.pointers + i));
  const OwnedMergeBuffers<I> buffers(CheckedSize(union_slack) * 2 + longest_row);
  if (!buffers) return false;

  layout.column_offsets[0] = layout.dense_offsets[0] = 0;
  *layout.max_dense = *layout.max_columns = *layout.max_rows = 0;
  for (i64 b = 0; b < nblocks; ++b) {
    const Index rows = line_length(block_starts + b);
    const i64 columns = count_columns<P, I>({a.pointers + block_starts[b], a.indices}, rows, buffers);
    layout.column_offsets[b + 1] = static_cast<P>(layout.column_offsets[b] + columns);
    layout.dense_offsets[b + 1] = static_cast<P>(layout.dense_offsets[b] + rows * columns);
    *layout.max_dense = std::max(*layout.max_dense, rows * columns);
    *layout.max_columns = std::max(*layout.max_columns, columns);
    *layout.max_rows = std::max<i64>(*layout.max_rows, rows);
  }
  return true;
}

// Filling a block.

/// Stores the values of a row at the places that its columns have in `united`.
template <class I, class W>
void scatter_row(Line<I, const W*> row, Line<I> united, Strided<W> dense_row) {
  Index p = 0;
  for (Index k = 0; k < row.size; ++k) {
    while (p < united.size && united.indices[p] != row.indices[k]) ++p;
    if (p == united.size) return;
    dense_row[p] = row.values[k];
  }
}

/// The capacity of the buffers is the block's number of columns.
template <class P, class I, class W>
void fill_block(Compressed<P, I, const W*> block, Index nrows, MergeBuffers<I> buffers, I* columns, W* dense) {
  const Index ncolumns = buffers.capacity;
  if (nrows == 0) return;
  if (nrows == 1) {
    std::copy_n(block.indices + block.pointers[0], ncolumns, columns);
    std::copy_n(block.values + block.pointers[0], ncolumns, dense);
    return;
  }
  const Compressed pattern{block.pointers, block.indices};
  const auto united = unite_rows(merge_lists(pattern.line(0), {}, buffers.second, ncolumns), pattern, nrows, buffers);
  if (!united) return;
  std::copy_n(united->indices, united->size, columns);
  std::fill_n(dense, nrows * ncolumns, W{});
  for (Index r = 0; r < nrows; ++r) scatter_row(block.line(r), *united, Matrix(dense, nrows).row(r));
}

}  // namespace

#define RYN_FIND_BLOCKS(name, P, I, ...)                                                                          \
  RYN_API Int name(i64 nrows, const P* row_ptr, const I* col_idx, P* block_starts, i64* nblocks, i64 threshold) { \
    *nblocks = find_blocks<P, I>(nrows, {row_ptr, col_idx}, threshold, block_starts);                             \
    return 0;                                                                                                     \
  }

#define RYN_SIZE_BLOCKS(name, P, I, ...)                                                                               \
  RYN_API Int name(i64 nrows, const P* row_ptr, const I* col_idx, const P* block_starts, i64 nblocks, i64 union_slack, \
                   P* column_offsets, P* dense_offsets, i64* max_dense, i64* max_columns, i64* max_rows) {             \
    const Layout<P> layout{column_offsets, dense_offsets, max_dense, max_columns, max_rows};                           \
    return size_blocks<P, I>(nrows, {row_ptr, col_idx}, block_starts, nblocks, union_slack, layout) ? 0 : 1;           \
  }

#define RYN_FILL_BLOCK(name, P, I, V, ...)                                                                          \
  RYN_API Int name(i64 nrows, i64 ncolumns, const P* row_ptr, const I* col_idx, const V* values, I* first_buffer,   \
                   I* second_buffer, I* columns, V* dense) {                                                        \
    const MergeBuffers<I> buffers{first_buffer, second_buffer, count_of(ncolumns)};                                 \
    fill_block(Compressed{row_ptr, col_idx, as_words(values)}, count_of(nrows), buffers, columns, as_words(dense)); \
    return 0;                                                                                                       \
  }

RYN_GRAPH_FAMILY(RYN_FIND_BLOCKS, ryn_graph_vbsr_compute_row_blocking)
RYN_GRAPH_FAMILY(RYN_SIZE_BLOCKS, ryn_graph_vbsr_compute_ia_arrays)
RYN_GRAPH_FAMILY(RYN_FILL_BLOCK, ryn_graph_vbsr_fill_block)

}  // namespace ryn::graph
