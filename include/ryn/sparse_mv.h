// Matrix-vector kernels of the inspector-executor sparse layer.
//
// The core calls them from its threads, each call with a share of the matrix. Nothing is checked and nothing allocated.
// An array "at the range" has its element 0 at the call's first row, slice or entry; the others are whole. No dot
// product conjugates. Each family is declared through the type of its members.
#pragma once

#include "ryn/sparse/names.h"
#include "ryn/types.h"

namespace ryn {

namespace sparse {

struct StoreAuxiliary;
struct SymgsSchedule;

template <class T>
using RowRangeMv = void(Int first, Int end, Int base, T beta, T alpha, T* y, const T* x, const T* values,
                        const Int* row_start, const Int* col_index);
#define RYN_ROW_RANGE_DOT_MV_PARAMETERS(T)                                                                        \
  Int first, Int end, Int base, T beta, T alpha, T *y, T *dot, const T *x, const T *values, const Int *row_start, \
      const Int *col_index
template <class T>
using RowRangeDotMv = void(RYN_ROW_RANGE_DOT_MV_PARAMETERS(T));
template <class T>
using PatternMv = void(Int first, Int end, Int base, T beta, T alpha, T* y, const T* x, const Int* row_start,
                       const Int* col_index);
#define RYN_TRANSPOSED_MV_PARAMETERS(T)                                                                     \
  Int nrows, Int ncols, Int base, T beta, T alpha, T *y, const T *x, const T *values, const Int *row_start, \
      const Int *col_index
template <class T>
using TransposedMv = void(RYN_TRANSPOSED_MV_PARAMETERS(T));
#define RYN_DEFAULT_MV_PARAMETERS(T)                                                                              \
  Int first, Int end, Int base, const Int *begins, const Int *ends, const Int *indices, const T *values, T alpha, \
      T beta, const T *x, T *y, Int operation, Int matrix_type, Int fill_mode, Int diag_type
template <class T>
using DefaultMv = Int(RYN_DEFAULT_MV_PARAMETERS(T));

template <class T>
using AddingMerge = void(Int first, Int end, Int stride, Int count, const T* parts, T* y);
template <class T>
using ScalingMerge = void(Int first, Int end, Int stride, Int count, T alpha, T beta, const T* parts, T* y);

template <class T>
using DiaMv = void(Int nblocks, Int tail_rows, Int ncols, const Int* block_diag_start, const Int* diag_col,
                   const T* diag_values, T alpha, T beta, const T* x, T* y);

template <class T>
using EsbMv = void(Int slice_height, Int first, Int end, Int tail_rows, Int, const T* values, const Int* col_index,
                   const Int* slice_start, const Int* slice_end, const T* x, T* y, Int, T alpha, T beta);
template <class T>
using FixedEsbMv = void(Int first, Int end, Int tail_rows, Int, const T* values, const Int* col_index,
                        const Int* slice_start, const Int* slice_end, const T* x, T* y, Int, T alpha, T beta);
template <class T>
using EsbDotMv = void(Int slice_height, Int first, Int end, Int tail_rows, Int, const T* values, const Int* col_index,
                      const Int* slice_start, const Int* slice_end, const T* x, T* y, T* dot, Int, T alpha, T beta);
template <class T>
using FixedEsbDotMv = void(Int first, Int end, Int tail_rows, Int, const T* values, const Int* col_index,
                           const Int* slice_start, const Int* slice_end, const T* x, T* y, T* dot, Int, T alpha,
                           T beta);

template <class T>
using ForwardMv = void(Int slice_height, Int nslices, Int tail_rows, const Int* fwd_col_index, const T* fwd_values,
                       const Int* fwd_slice_start, const T* x, T* y);
template <class T>
using BackwardMv = void(Int slice_height, Int nslices, Int tail_rows, const Int* bwd_col_index, const T* bwd_values,
                        const Int* bwd_slice_start, const T* x, T* y, const T* x_rows, const T* diag);
template <class T>
using SplitMv = void(Int slice_height, Int nslices, Int tail_rows, const Int* fwd_col_index, const T* fwd_values,
                     const Int* fwd_slice_start, const Int* bwd_col_index, const T* bwd_values,
                     const Int* bwd_slice_start, const T* x, T* y, const T* x_rows, const T* diag);
template <class T>
using SplitDotMv = void(Int slice_height, Int nslices, Int tail_rows, const Int* fwd_col_index, const T* fwd_values,
                        const Int* fwd_slice_start, const Int* bwd_col_index, const T* bwd_values,
                        const Int* bwd_slice_start, const T* x, T* y, const T* x_rows, const T* diag, T* dot);

template <class T>
using SymgsMv = void(const StoreAuxiliary* auxiliary, const SymgsSchedule* schedule, Int matrix_type, Int fill_mode,
                     Int, const T* x, T* y, Int thread_index);
template <class T>
using SymgsDotMv = void(const StoreAuxiliary* auxiliary, const SymgsSchedule* schedule, Int matrix_type, Int fill_mode,
                        Int, const T* x, T* y, Int thread_index, T* dot);
template <class T>
using DenseSymgsMv = void(const StoreAuxiliary*, const SymgsSchedule* schedule, Int matrix_type, Int fill_mode, Int,
                          const T* x, T* y);

}  // namespace sparse

// CSR, rows [first, end). x is addressed by the column indices as they are stored; all other arrays are at the range.

/// y := alpha * A * x, where beta is ignored, or with _beta y := alpha * A * x + beta * y, where y is read even when
/// beta is zero.
#define RYN_ENTRY(name, ...) RYN_API sparse::RowRangeMv<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/csr_mv_rows.def"
#undef RYN_ENTRY

/// The same two products, which also store the sum of y[i] * x[first + base + i] in `dot`.
#define RYN_ENTRY(name, ...) RYN_API sparse::RowRangeDotMv<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/csr_dotmv_rows.def"
#undef RYN_ENTRY

/// y := alpha * A * x + beta * y for a matrix whose entries are all 1. Here y and `row_start` are whole, and y is not
/// read when beta is zero.
#define RYN_ENTRY(name, ...) RYN_API sparse::PatternMv<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/csr_mv_pattern.def"
#undef RYN_ENTRY

/// y := alpha * A^T * x + beta * y for `nrows` rows of A. Here x is at the range, and y is whole and counts from 0.
#define RYN_ENTRY(name, ...) RYN_API sparse::TransposedMv<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/csr_mv_transposed.def"
#undef RYN_ENTRY

/// Any operation on any type of matrix, over the rows (CSC: columns) [first, end) of whole arrays. Returns 0.
///
/// Where a row yields one element of the result, y := alpha * op(A) * x + beta * y on the range. Where it scatters, as
/// under a transposition or with one triangle of a symmetric matrix, its share of op(A) * x is added into y, and alpha
/// and beta are ignored. For a triangular type in CSC form, the fill mode names the triangle of the transpose.
#define RYN_ENTRY(name, ...) RYN_API sparse::DefaultMv<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/csr_mv_default.def"
#undef RYN_ENTRY

// Merges of `count` partial results, `stride` elements apart, on the elements [first, end) of whole vectors.

/// y := y + the sum of the parts.
RYN_API sparse::AddingMerge<float> ryn_sparse_s_csr_mv_merge1_i4_avx;
RYN_API sparse::AddingMerge<double> ryn_sparse_d_csr_mv_merge1_i4_avx;
RYN_API sparse::AddingMerge<ComplexF> ryn_sparse_c_csr_mv_merge1_i4_avx;
RYN_API sparse::AddingMerge<ComplexD> ryn_sparse_z_csr_mv_merge1_i4_avx;

/// y := beta * y + the sum of alpha * part, for at least one part. y is not read when beta is zero.
RYN_API sparse::ScalingMerge<float> ryn_sparse_s_csr_mv_merge_i4_avx;
RYN_API sparse::ScalingMerge<double> ryn_sparse_d_csr_mv_merge_i4_avx;
RYN_API sparse::ScalingMerge<ComplexF> ryn_sparse_c_csr_mv_merge_i4_avx;
RYN_API sparse::ScalingMerge<ComplexD> ryn_sparse_z_csr_mv_merge_i4_avx;

/// y := alpha * A * x + beta * y on `nblocks` blocks of 8 rows and `tail_rows` rows more. Each block lists diagonals,
/// by the column in which they meet its first row and with 8 values. All arrays but x are at the range.
RYN_API sparse::DiaMv<float> ryn_sparse_s_dia_mv_ker_i4_avx;
RYN_API sparse::DiaMv<double> ryn_sparse_d_dia_mv_ker_i4_avx;
RYN_API sparse::DiaMv<ComplexF> ryn_sparse_c_dia_mv_ker_i4_avx;
RYN_API sparse::DiaMv<ComplexD> ryn_sparse_z_dia_mv_ker_i4_avx;

// Sliced ELLPACK, slices [first, end), of which the last has only `tail_rows` rows unless that is 0. All arrays but x
// are at the range. Slice s stores slice_end[s] - slice_start[s] entries, rounded up to whole slice columns.

/// y := alpha * A * x + beta * y, for a given height or for heights 8 and 4. y is not read when beta is zero.
#define RYN_ENTRY(name, ...) RYN_API sparse::EsbMv<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/esb_mv.def"
#undef RYN_ENTRY
#define RYN_ENTRY(name, ...) RYN_API sparse::FixedEsbMv<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/esb_mv_fixed.def"
#undef RYN_ENTRY

/// The same, and the dot product of the new y with the same rows of x is stored in `dot`.
#define RYN_ENTRY(name, ...) RYN_API sparse::EsbDotMv<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/esb_dotmv.def"
#undef RYN_ENTRY
#define RYN_ENTRY(name, ...) RYN_API sparse::FixedEsbDotMv<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/esb_dotmv_fixed.def"
#undef RYN_ENTRY

// A = F + B + D, with a forward and a backward part in slices whose starts count slice columns. Of the `nslices`
// slices the last has only `tail_rows` rows if that is positive. All arrays but x are at the range.

/// y := F * x.
RYN_API sparse::ForwardMv<float> ryn_sparse_s_mv_fwd_ker_i4_avx;
RYN_API sparse::ForwardMv<double> ryn_sparse_d_mv_fwd_ker_i4_avx;
RYN_API sparse::ForwardMv<ComplexF> ryn_sparse_c_mv_fwd_ker_i4_avx;
RYN_API sparse::ForwardMv<ComplexD> ryn_sparse_z_mv_fwd_ker_i4_avx;

/// y := y + B * x + D * x_rows.
RYN_API sparse::BackwardMv<float> ryn_sparse_s_mv_bwd_ker_i4_avx;
RYN_API sparse::BackwardMv<double> ryn_sparse_d_mv_bwd_ker_i4_avx;
RYN_API sparse::BackwardMv<ComplexF> ryn_sparse_c_mv_bwd_ker_i4_avx;
RYN_API sparse::BackwardMv<ComplexD> ryn_sparse_z_mv_bwd_ker_i4_avx;

/// Both in one pass, with the same bits.
RYN_API sparse::SplitMv<float> ryn_sparse_s_mv_all_ker_i4_avx;
RYN_API sparse::SplitMv<double> ryn_sparse_d_mv_all_ker_i4_avx;
RYN_API sparse::SplitMv<ComplexF> ryn_sparse_c_mv_all_ker_i4_avx;
RYN_API sparse::SplitMv<ComplexD> ryn_sparse_z_mv_all_ker_i4_avx;

/// The same, and the dot product of y with `x_rows` is added to `dot`.
RYN_API sparse::SplitDotMv<float> ryn_sparse_s_dotmv_all_ker_i4_avx;
RYN_API sparse::SplitDotMv<double> ryn_sparse_d_dotmv_all_ker_i4_avx;
RYN_API sparse::SplitDotMv<ComplexF> ryn_sparse_c_dotmv_all_ker_i4_avx;
RYN_API sparse::SplitDotMv<ComplexD> ryn_sparse_z_dotmv_all_ker_i4_avx;

// A = L + D + U as optimised for symmetric Gauss-Seidel, with whole vectors. The triangular type asks for
// y := U * x (upper) or y := y + (L + D) * x (lower), and for nothing under another fill mode.

/// Computes the rows of one thread. Any other type asks for y := A * x.
RYN_API sparse::SymgsMv<float> ryn_sparse_s_mv_symgs_ker_i4_avx;
RYN_API sparse::SymgsMv<double> ryn_sparse_d_mv_symgs_ker_i4_avx;
RYN_API sparse::SymgsMv<ComplexF> ryn_sparse_c_mv_symgs_ker_i4_avx;
RYN_API sparse::SymgsMv<ComplexD> ryn_sparse_z_mv_symgs_ker_i4_avx;

/// The same. For y := A * x only, the dot product of those rows of x and y is added to `dot`.
RYN_API sparse::SymgsDotMv<float> ryn_sparse_s_dotmv_symgs_ker_i4_avx;
RYN_API sparse::SymgsDotMv<double> ryn_sparse_d_dotmv_symgs_ker_i4_avx;
RYN_API sparse::SymgsDotMv<ComplexF> ryn_sparse_c_dotmv_symgs_ker_i4_avx;
RYN_API sparse::SymgsDotMv<ComplexD> ryn_sparse_z_dotmv_symgs_ker_i4_avx;

/// On a matrix kept dense: the upper product of order 8, stored by columns, or the lower one of order 64, stored by
/// rows. Every other request does nothing, and neither name forms a dot product.
RYN_API sparse::DenseSymgsMv<float> ryn_sparse_s_mv_symgs_ker_1thr_i4_avx;
RYN_API sparse::DenseSymgsMv<double> ryn_sparse_d_mv_symgs_ker_1thr_i4_avx;
RYN_API sparse::DenseSymgsMv<ComplexF> ryn_sparse_c_mv_symgs_ker_1thr_i4_avx;
RYN_API sparse::DenseSymgsMv<ComplexD> ryn_sparse_z_mv_symgs_ker_1thr_i4_avx;
RYN_API sparse::DenseSymgsMv<float> ryn_sparse_s_dotmv_symgs_ker_1thr_i4_avx;
RYN_API sparse::DenseSymgsMv<double> ryn_sparse_d_dotmv_symgs_ker_1thr_i4_avx;
RYN_API sparse::DenseSymgsMv<ComplexF> ryn_sparse_c_dotmv_symgs_ker_1thr_i4_avx;
RYN_API sparse::DenseSymgsMv<ComplexD> ryn_sparse_z_dotmv_symgs_ker_1thr_i4_avx;

}  // namespace ryn
