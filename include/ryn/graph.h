// Graph kernels: semiring products of sparse matrices, and the partitions, sorts and merges around them.
//
// Every family has twenty members, <stem>_def_<P>_<I>_<V>_avx: P (i32, i64) is the type of the row pointers, I (i32,
// i64) that of the indices, and V (bl, fp32, fp64, i32, i64) that of the stored values. The word after the semiring in
// a stem is the result type R. Scalars are passed by value, ranges exclude their end, an empty or reversed range
// touches nothing, and a row whose pointers do not rise is empty. No argument is checked, and the result is 0 unless
// something else is said.
//
// Integers wrap. A floating-point value becomes an integer by truncation, and the most negative one if it is a NaN or
// out of range. A `_nomatval` family never reads the matrix values, and counts each as the unit of its product.
#pragma once

#include <cstdint>

#include "ryn/types.h"

/// Expands to X(name, P, I, V, ...) for each member of a family.
#define RYN_GRAPH_FAMILY(X, stem, ...)                  \
  RYN_GRAPH_VALUE_TYPES(X, stem, i32, i32, __VA_ARGS__) \
  RYN_GRAPH_VALUE_TYPES(X, stem, i32, i64, __VA_ARGS__) \
  RYN_GRAPH_VALUE_TYPES(X, stem, i64, i32, __VA_ARGS__) \
  RYN_GRAPH_VALUE_TYPES(X, stem, i64, i64, __VA_ARGS__)

#define RYN_GRAPH_VALUE_TYPES(X, stem, P, I, ...)    \
  RYN_GRAPH_MEMBER(X, stem, P, I, bl, __VA_ARGS__)   \
  RYN_GRAPH_MEMBER(X, stem, P, I, fp32, __VA_ARGS__) \
  RYN_GRAPH_MEMBER(X, stem, P, I, fp64, __VA_ARGS__) \
  RYN_GRAPH_MEMBER(X, stem, P, I, i32, __VA_ARGS__)  \
  RYN_GRAPH_MEMBER(X, stem, P, I, i64, __VA_ARGS__)

#define RYN_GRAPH_MEMBER(X, stem, P, I, V, ...) X(stem##_def_##P##_##I##_##V##_avx, P, I, V, __VA_ARGS__)

#define RYN_DECLARE_MEMBER(name, P, I, V, Signature, ...) RYN_API Signature<P, I, V __VA_OPT__(, ) __VA_ARGS__> name;
/// Declares a family with the function type Signature<P, I, V>, or Signature<P, I, V, R> if R is given.
#define RYN_DECLARE(stem, ...) RYN_GRAPH_FAMILY(RYN_DECLARE_MEMBER, stem, __VA_ARGS__)

namespace ryn::graph {

using bl = std::uint8_t;  ///< A number from 0 to 255 in products, a truth value in the min and plus merges.
using fp32 = float;
using fp64 = double;
using i32 = std::int32_t;
using i64 = std::int64_t;

// Partitions, searches, sorts and merges.

/// Writes the nparts + 1 boundaries of row ranges with about equally many entries, and the number of empty rows
/// unless its address is null. row_ptr[0] is 0.
template <class P, class I, class V>
using Partition = Int(i64 nrows, Int nparts, const P* row_ptr, i64* boundaries, i64* empty_rows);
RYN_DECLARE(ryn_graph_compute_work_balancing, Partition)

/// Returns 1 and the position after the match, or 0 and the number of entries below `key`.
template <class P, class I, class V>
using Search = Int(I key, I n, const I* list, I* pos);
RYN_DECLARE(ryn_graph_binary_search, Search)

/// Sorts ascending. The insertion sorts are stable, and do not write to a sorted list.
template <class P, class I, class V>
using KeySort = Int(i64 n, I* keys);
RYN_DECLARE(ryn_graph_sort1, KeySort)
RYN_DECLARE(ryn_graph_insertion_sort1, KeySort)

/// The same, moving each value, bit for bit, with its key.
template <class P, class I, class V>
using PairSort = Int(i64 n, I* keys, V* values);
RYN_DECLARE(ryn_graph_sort2, PairSort)
RYN_DECLARE(ryn_graph_insertion_sort2, PairSort)

/// Folds elements [first, end) of `nparts` vectors, `stride` elements apart, into those of y. For `any` the last
/// element that is not zero wins. For bl, `min` is "and" and `plus` is "or", stored as 0 or 1.
template <class P, class I, class V>
using Merge = Int(i64 first, i64 end, i64 stride, Int nparts, const V* parts, V* y);
RYN_DECLARE(ryn_graph_merge_any, Merge)
RYN_DECLARE(ryn_graph_merge_min, Merge)
RYN_DECLARE(ryn_graph_merge_plus, Merge)

// Matrix-vector products.

/// A slice of end - first rows or columns of A x. `values`, `pointers` and `indices` start at the slice, and only the
/// differences of the pointers count. Times semirings multiply in V and convert the product; min-plus converts both
/// operands, and has no infinity.
template <class P, class I, class V, class R>
using MatrixVector = Int(i64 first, i64 end, R* y, const V* x, const V* values, const P* pointers, const I* indices);

/// By rows: y starts at the slice and is overwritten, or takes the results in by the `_plus` or `_min` of the stem.
/// Any-times keeps the product of a row's first entry, and leaves y alone for an empty row.
RYN_DECLARE(ryn_graph_mxv_plus_times_fp32, MatrixVector, fp32)
RYN_DECLARE(ryn_graph_mxv_plus_times_fp32_plus, MatrixVector, fp32)
RYN_DECLARE(ryn_graph_mxv_plus_times_fp32_nomatval, MatrixVector, fp32)
RYN_DECLARE(ryn_graph_mxv_plus_times_fp32_nomatval_plus, MatrixVector, fp32)
RYN_DECLARE(ryn_graph_mxv_plus_times_i32, MatrixVector, i32)
RYN_DECLARE(ryn_graph_mxv_plus_times_i32_nomatval, MatrixVector, i32)
RYN_DECLARE(ryn_graph_mxv_any_times_fp32, MatrixVector, fp32)
RYN_DECLARE(ryn_graph_mxv_any_times_fp32_nomatval, MatrixVector, fp32)
RYN_DECLARE(ryn_graph_mxv_any_times_i32, MatrixVector, i32)
RYN_DECLARE(ryn_graph_mxv_any_times_i32_nomatval, MatrixVector, i32)
RYN_DECLARE(ryn_graph_mxv_min_plus_i32, MatrixVector, i32)
RYN_DECLARE(ryn_graph_mxv_min_plus_i32_min, MatrixVector, i32)
RYN_DECLARE(ryn_graph_mxv_min_plus_i32_nomatval, MatrixVector, i32)
RYN_DECLARE(ryn_graph_mxv_min_plus_i32_nomatval_min, MatrixVector, i32)

/// By columns: x starts at the slice, and each entry in turn updates its row of the partial result y, which the caller
/// has initialised. Any-times keeps the last product.
RYN_DECLARE(ryn_graph_mxv_csc_plus_times_fp32, MatrixVector, fp32)
RYN_DECLARE(ryn_graph_mxv_csc_plus_times_fp32_nomatval, MatrixVector, fp32)
RYN_DECLARE(ryn_graph_mxv_csc_plus_times_i32, MatrixVector, i32)
RYN_DECLARE(ryn_graph_mxv_csc_plus_times_i32_nomatval, MatrixVector, i32)
RYN_DECLARE(ryn_graph_mxv_csc_any_times_fp32, MatrixVector, fp32)
RYN_DECLARE(ryn_graph_mxv_csc_any_times_fp32_nomatval, MatrixVector, fp32)
RYN_DECLARE(ryn_graph_mxv_csc_any_times_i32, MatrixVector, i32)
RYN_DECLARE(ryn_graph_mxv_csc_any_times_i32_nomatval, MatrixVector, i32)
RYN_DECLARE(ryn_graph_mxv_csc_min_plus_i32, MatrixVector, i32)
RYN_DECLARE(ryn_graph_mxv_csc_min_plus_i32_nomatval, MatrixVector, i32)

// Matrix-matrix products. Each factor is converted to R before the multiplication.

/// C(i, j) := row i of A . column j of B on the pattern of A; all index lists ascend strictly. The arrays of C start at
/// the first entry of the range. With `prune_empty`, an entry without a shared index or (except for `_nomaskval`) with
/// a zero in `c_values` has its column index complemented. Returns the number of such marks.
template <class P, class I, class V, class R>
using AliasedDot = i64(I first, I end, const P* a_row_ptr, const I* a_col_idx, const V* a_values, const P* b_col_ptr,
                       const I* b_row_idx, const V* b_values, I* c_col_idx, R* c_values, Int prune_empty);
RYN_DECLARE(ryn_graph_mxm_dot_aliased_phase2_plus_times_i32, AliasedDot, i32)
RYN_DECLARE(ryn_graph_mxm_dot_aliased_phase2_plus_times_i32_nomaskval, AliasedDot, i32)
RYN_DECLARE(ryn_graph_mxm_dot_aliased_phase2_plus_times_i32_nomatval, AliasedDot, i32)
RYN_DECLARE(ryn_graph_mxm_dot_aliased_phase2_plus_times_i32_nomatval_nomaskval, AliasedDot, i32)
RYN_DECLARE(ryn_graph_mxm_dot_aliased_phase2_plus_times_i64, AliasedDot, i64)
RYN_DECLARE(ryn_graph_mxm_dot_aliased_phase2_plus_times_i64_nomaskval, AliasedDot, i64)
RYN_DECLARE(ryn_graph_mxm_dot_aliased_phase2_plus_times_i64_nomatval, AliasedDot, i64)
RYN_DECLARE(ryn_graph_mxm_dot_aliased_phase2_plus_times_i64_nomatval_nomaskval, AliasedDot, i64)

/// The same on a pattern of C's own. All positions are absolute, and null values of A or B count as ones.
template <class P, class I, class V, class R>
using FallbackDot = i64(i64 first, i64 end, Int mask_has_values, const P* a_row_ptr, const I* a_col_idx,
                        const V* a_values, const P* b_col_ptr, const I* b_row_idx, const V* b_values,
                        const P* c_row_ptr, I* c_col_idx, R* c_values, Int allow_deletions);
RYN_DECLARE(ryn_graph_mxm_dot_fallback_phase2_plus_times_fp32, FallbackDot, fp32)
RYN_DECLARE(ryn_graph_mxm_dot_fallback_phase2_plus_times_i32, FallbackDot, i32)
RYN_DECLARE(ryn_graph_mxm_dot_fallback_phase2_plus_times_i64, FallbackDot, i64)

/// counts[i + 1] := the length of row i of A B. No row of B repeats a column. `markers` has a word for each column of
/// B, none of them i + 1 for a row i of the range; a column that row i reaches is left with that value.
template <class P, class I, class V>
using CountRows = Int(i64 first, i64 end, const P* a_row_ptr, const I* a_col_idx, const P* b_row_ptr,
                      const I* b_col_idx, P* counts, i64* markers);
RYN_DECLARE(ryn_graph_mxm_gus_phase1, CountRows)

/// Fills the rows of C = A B, whose pointers come from those counts, and sorts them by column. The markers must be
/// below marker_base + c_row_ptr[first]; a column is left with marker_base plus its last position in C before the
/// sort, so later ranges need no clearing. Values that the semiring ignores may be null.
template <class P, class I, class V, class R>
using FillRows = Int(i64 first, i64 end, const P* a_row_ptr, const I* a_col_idx, const V* a_values, const P* b_row_ptr,
                     const I* b_col_idx, const V* b_values, const P* c_row_ptr, I* c_col_idx, R* c_values, i64* markers,
                     i64 marker_base);
RYN_DECLARE(ryn_graph_mxm_gus_phase2_plus_times_fp32, FillRows, fp32)
RYN_DECLARE(ryn_graph_mxm_gus_phase2_plus_times_i32, FillRows, i32)
RYN_DECLARE(ryn_graph_mxm_gus_phase2_plus_times_i64, FillRows, i64)
RYN_DECLARE(ryn_graph_mxm_gus_phase2_plus_first_fp32, FillRows, fp32)
RYN_DECLARE(ryn_graph_mxm_gus_phase2_plus_second_fp32, FillRows, fp32)
RYN_DECLARE(ryn_graph_mxm_gus_phase2_any_pair_bl, FillRows, bl)

// Variable block rows: runs of similar rows, each stored as the ascending union of their columns and a dense block over
// it, by columns and padded with zeros. The indices of every row ascend strictly.

/// Starts a block at each row whose first column, last column or length is `threshold` or more away from those of the
/// block's first row. Leading empty rows are in no block; any other run of them is one. `block_starts` has room for
/// nrows + 1 entries, and ends with nrows.
template <class P, class I, class V>
using BlockRows = Int(i64 nrows, const P* row_ptr, const I* col_idx, P* block_starts, i64* nblocks, i64 threshold);
RYN_DECLARE(ryn_graph_vbsr_compute_row_blocking, BlockRows)

/// Writes the running sums of the blocks' column counts and dense sizes, and the largest sizes. It is fastest if no
/// union exceeds the longest row by more than twice `union_slack`. Returns 1, having written nothing, without memory.
template <class P, class I, class V>
using SizeBlocks = Int(i64 nrows, const P* row_ptr, const I* col_idx, const P* block_starts, i64 nblocks,
                       i64 union_slack, P* column_offsets, P* dense_offsets, i64* max_dense, i64* max_columns,
                       i64* max_rows);
RYN_DECLARE(ryn_graph_vbsr_compute_ia_arrays, SizeBlocks)

/// Writes the columns and the dense block of the block whose pointers start at `row_ptr`. Both merge buffers have room
/// for `ncolumns` indices.
template <class P, class I, class V>
using FillBlock = Int(i64 nrows, i64 ncolumns, const P* row_ptr, const I* col_idx, const V* values, I* first_buffer,
                      I* second_buffer, I* columns, V* dense);
RYN_DECLARE(ryn_graph_vbsr_fill_block, FillBlock)

// Sparse dot products. A floating-point product is added to the integer sum in V, and the sum truncated, at each match.

/// y[i] := row x_idx[i] of A . the sparse vector x.
template <class P, class I, class V>
using SparseDot = Int(i64 n, const I* x_idx, const V* x_values, const P* a_row_ptr, const I* a_col_idx,
                      const V* a_values, i32* y);
RYN_DECLARE(ryn_graph_plus_times_int32_sparse_dot, SparseDot)

/// C(r, g) := row r of a block . row g of A, for each column g of the block whose row of A is not empty, where C's
/// pattern has that entry. `cursors` and `sums` are work arrays of `nrows` elements.
template <class P, class I, class V>
using BlockDot = Int(i64 ncolumns, i64 nrows, const I* columns, const V* dense, const P* a_row_ptr, const I* a_col_idx,
                     const V* a_values, I* cursors, i32* sums, const P* c_row_ptr, const I* c_col_idx, i32* c_values);
RYN_DECLARE(ryn_graph_plus_times_int32_vbsr_sparse_dot, BlockDot)

}  // namespace ryn::graph

#undef RYN_DECLARE
#undef RYN_DECLARE_MEMBER
