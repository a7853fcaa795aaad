// Matrix-matrix products and sums of the inspector-executor sparse layer.
//
// The core calls these kernels from its threads, each call with the rows [first, end) of the result, counted from 0, or
// with one row. Markers, cursors and work rows belong to one call at a time. Nothing is checked and nothing allocated,
// and a result of type Int is always 0. In a name, `_c_` stands for dense matrices stored by rows and `_f_` by columns.
// With a beta of zero, what it would scale is not read. Each family is declared through the type of its members.
#pragma once

#include "ryn/sparse/names.h"
#include "ryn/types.h"

namespace ryn {

namespace sparse {

template <class T>
using CsrMm = Int(Int first, Int end, Int n, T alpha, const T* values, const Int* col_index, const Int* row_start,
                  const Int* row_end, const T* b, Int ldb, T* c, Int ldc, T beta, Int base);

using SpmmCount = void(Int first, Int end, Int* marker, const Int* a_row_start, const Int* a_row_end, const void*,
                       const Int* a_col, const Int* b_row_start, const Int* b_row_end, const Int* b_col,
                       Int* c_row_count);
#define RYN_CSR_SPMM_PARAMETERS(T)                                                                                     \
  Int, Int branch_free, Int first, Int end, Int *marker, const Int *a_row_start, const Int *a_row_end, const T *a_val, \
      const Int *a_col, const Int *b_row_start, const Int *b_row_end, const Int *b_col, const T *b_val, Int b_base,    \
      Int c_base, const Int *c_row_ptr, T *c_val, Int *c_col
template <class T>
using CsrSpmm = void(RYN_CSR_SPMM_PARAMETERS(T));
#define RYN_BSR_SPMM_PARAMETERS(T)                                                                                  \
  Int, Int, Int first, Int end, Int *marker, const Int *a_row_start, const Int *a_row_end, const T *a_val,          \
      const Int *a_col, const Int *b_row_start, const Int *b_row_end, const Int *b_col, const T *b_val, Int b_base, \
      Int c_base, const Int *c_row_ptr, T *c_val, Int *c_col, Int block_size
template <class T>
using BsrSpmm = void(RYN_BSR_SPMM_PARAMETERS(T));

/// The five arguments that describe the operand `x`, whose positions and columns count from its base.
#define RYN_SPARSE_OPERAND(T, x) \
  Int x##_base, const T *x##_val, const Int *x##_col, const Int *x##_row_start, const Int *x##_row_end

using SyprCount = void(Int* marker, Int* work_col, Int* cursor, Int first, Int end, RYN_SPARSE_OPERAND(void, a),
                       RYN_SPARSE_OPERAND(void, b), RYN_SPARSE_OPERAND(void, t), Int* c_row_count, Int* row_products);
#define RYN_CSR_SYPR_PARAMETERS(T)                                                                         \
  Int *marker, Int *work_col, T *work_val, Int *cursor, Int first, Int end, Int, RYN_SPARSE_OPERAND(T, a), \
      RYN_SPARSE_OPERAND(T, b), RYN_SPARSE_OPERAND(T, t), Int c_base, T *c_val, Int *c_col, const Int *c_row_ptr
template <class T>
using CsrSypr = void(RYN_CSR_SYPR_PARAMETERS(T));
#define RYN_BSR_SYPR_PARAMETERS(T)                                                                                \
  Int *marker, Int *work_col, T *work_val, Int *cursor, Int first, Int end, RYN_SPARSE_OPERAND(T, a),             \
      RYN_SPARSE_OPERAND(T, b), RYN_SPARSE_OPERAND(T, t), Int c_base, T *c_val, Int *c_col, const Int *c_row_ptr, \
      Int block_size
template <class T>
using BsrSypr = void(RYN_BSR_SYPR_PARAMETERS(T));

using SyrkCount = void(Int* marker, Int* cursor, Int first, Int end, RYN_SPARSE_OPERAND(void, a),
                       RYN_SPARSE_OPERAND(void, t), Int* c_row_count);
#define RYN_CSR_SYRK_PARAMETERS(T)                                                                              \
  Int *marker, Int *cursor, Int first, Int end, RYN_SPARSE_OPERAND(T, a), RYN_SPARSE_OPERAND(T, t), Int c_base, \
      T *c_val, Int *c_col, const Int *c_row_ptr
template <class T>
using CsrSyrk = void(RYN_CSR_SYRK_PARAMETERS(T));
template <class T>
using BsrSyrk = void(RYN_CSR_SYRK_PARAMETERS(T), Int block_size);

// In the next four, `Alpha` is T for the kernels with `_alf_` in their names, and nothing for the others.

// The lists of parameters take the declaration of that alpha after the type, where there is one.

#define RYN_ROW_MAJOR_SPMMD_PARAMETERS(T, ...)                                                                     \
  Int a_count, const Int *a_col, const T *a_val, Int c_count, Int c_first, const T *b_val, const Int *b_row_start, \
      const Int *b_row_end, const Int *b_col, T *c, T beta __VA_OPT__(, __VA_ARGS__)
template <class T, class... Alpha>
using RowMajorSpmmd = Int(RYN_ROW_MAJOR_SPMMD_PARAMETERS(T, Alpha... alpha));
#define RYN_COLUMN_MAJOR_SPMMD_PARAMETERS(T, ...)                                                              \
  Int a_count, const Int *a_col, const T *a_val, const T *b_val, const Int *b_row_start, const Int *b_row_end, \
      const Int *b_col, T *c, Int ldc __VA_OPT__(, __VA_ARGS__)
template <class T, class... Alpha>
using ColumnMajorSpmmd = Int(RYN_COLUMN_MAJOR_SPMMD_PARAMETERS(T, Alpha... alpha));
#define RYN_SYRKD_PARAMETERS(T, ...)                                                                \
  Int first, Int end, Int c_order, RYN_SPARSE_OPERAND(T, a), RYN_SPARSE_OPERAND(T, t), Int *cursor, \
      __VA_OPT__(__VA_ARGS__, ) T beta, T *c, Int ldc
template <class T, class... Alpha>
using Syrkd = void(RYN_SYRKD_PARAMETERS(T, Alpha... alpha));
#define RYN_TRANSPOSED_SYRKD_PARAMETERS(T, ...) \
  Int first, Int end, Int c_order, RYN_SPARSE_OPERAND(T, a), __VA_OPT__(__VA_ARGS__, ) T beta, T *c, Int ldc
template <class T, class... Alpha>
using TransposedSyrkd = void(RYN_TRANSPOSED_SYRKD_PARAMETERS(T, Alpha... alpha));

#define RYN_SYPRD_PARAMETERS(T)                                                                                       \
  Int first, Int end, Int c_order, Int b_order, RYN_SPARSE_OPERAND(T, a), const T *b, Int ldb, T alpha, T beta, T *c, \
      Int ldc, T *work
template <class T>
using Syprd = void(RYN_SYPRD_PARAMETERS(T));

/// `Marker` is Int* for unsorted rows, and nothing for sorted ones.
template <class T, class... Marker>
using AddRow = void(Int block_size, Int column_bound, Int a_base, Int b_base, Int c_base, Int a_layout, Int b_layout,
                    Int c_layout, const Int* a_row_start, const Int* a_row_end, const Int* a_col, const T* a_val,
                    const Int* b_row_start, const Int* b_row_end, const Int* b_col, const T* b_val, Int* c_col,
                    T* c_val, T alpha, Marker... marker);

}  // namespace sparse

// C := alpha * A * B + beta * C for a CSR matrix A and n dense columns.

/// Row i of A ends where row i + 1 starts: `row_end` is not read. Complex B and C must have no padding, since their
/// leading dimensions are taken to be n.
RYN_API sparse::CsrMm<float> ryn_sparse_s_csr_ng_n_mm_c_ker_i4_avx;
RYN_API sparse::CsrMm<double> ryn_sparse_d_csr_ng_n_mm_c_ker_i4_avx;
RYN_API sparse::CsrMm<ComplexF> ryn_sparse_c_csr_ng_n_mm_c_ker_i4_avx;
RYN_API sparse::CsrMm<ComplexD> ryn_sparse_z_csr_ng_n_mm_c_ker_i4_avx;

/// The base is not subtracted from column indices: the caller shifts B.
RYN_API sparse::CsrMm<float> ryn_sparse_s_csr_ng_n_mm_f_ker_i4_avx;
RYN_API sparse::CsrMm<double> ryn_sparse_d_csr_ng_n_mm_f_ker_i4_avx;
RYN_API sparse::CsrMm<ComplexF> ryn_sparse_c_csr_ng_n_mm_f_ker_i4_avx;
RYN_API sparse::CsrMm<ComplexD> ryn_sparse_z_csr_ng_n_mm_f_ker_i4_avx;

// Products with a sparse result. A count kernel puts the length of row i into c_row_count[i + 1], from which the caller
// makes `c_row_ptr`. Then either the plain kernel writes columns and values, or a `_pattern` kernel writes the columns
// and a `_values` kernel, as often as needed, the values. Columns stand in the order in which they are first reached,
// on which the `_values` kernels rely, and entries that cancel are kept. Nothing is conjugated.
//
// The marker has an entry for each column, and must be negative; all but the sypr and syrk counts leave it so. In a BSR
// name, the letters r and c say whether blocks are stored by rows or by columns.

// The interface gives these entries names with a double underscore, which must stay as they are.
// NOLINTBEGIN(bugprone-reserved-identifier)
// spmm: C := A * B. Positions and columns are used as subscripts as they stand; the bases serve only to turn a column
// of B into one of C. No row of B repeats a column.

/// Successive calls on a marker must take rising rows, starting from a marker of -1.
RYN_API sparse::SpmmCount ryn_sparse_s_csr__g_n_spmm_notr_row_struct_i4_avx;
RYN_API sparse::SpmmCount ryn_sparse_d_csr__g_n_spmm_notr_row_struct_i4_avx;
RYN_API sparse::SpmmCount ryn_sparse_c_csr__g_n_spmm_notr_row_struct_i4_avx;
RYN_API sparse::SpmmCount ryn_sparse_z_csr__g_n_spmm_notr_row_struct_i4_avx;

/// The marker is indexed by the columns of B. Unless `branch_free` is 0, rows are cleared and then added to.
#define RYN_ENTRY(name, ...) RYN_API sparse::CsrSpmm<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/csr_spmm.def"
#undef RYN_ENTRY

/// The letters are those of A, B and C. The marker is indexed by the columns of C.
#define RYN_ENTRY(name, ...) RYN_API sparse::BsrSpmm<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/bsr_spmm.def"
#undef RYN_ENTRY

// sypr: the upper triangle of C := A * B * T, with whole diagonal blocks. T stands for the transpose of A and has
// sorted rows; B is stored in full. The work row takes a row of A * B. cursor[k] is a number of leading entries of row
// k of T that lie left of column `first`, for which 0 will do; it is advanced.

/// Adds to the counts, and to row_products[i + 1] the multiplications that row i takes.
RYN_API sparse::SyprCount ryn_sparse_s_csr__g_n_sypr_notr_row_struct_i4_avx;
RYN_API sparse::SyprCount ryn_sparse_d_csr__g_n_sypr_notr_row_struct_i4_avx;
RYN_API sparse::SyprCount ryn_sparse_c_csr__g_n_sypr_notr_row_struct_i4_avx;
RYN_API sparse::SyprCount ryn_sparse_z_csr__g_n_sypr_notr_row_struct_i4_avx;

#define RYN_ENTRY(name, ...) RYN_API sparse::CsrSypr<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/csr_sypr.def"
#undef RYN_ENTRY

/// The first letter is that of A and T, the second that of B and C.
#define RYN_ENTRY(name, ...) RYN_API sparse::BsrSypr<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/bsr_sypr.def"
#undef RYN_ENTRY

// syrk: the upper triangle of C := A * T, with whole diagonal blocks. T has exactly the transposed structure of A, in
// sorted rows. cursor[k] is exactly the number of entries of row k of T left of column `first`, and is left so for
// `end`.

/// Adds to the counts.
RYN_API sparse::SyrkCount ryn_sparse_s_csr__g_n_syrk_notr_struct_i4_avx;
RYN_API sparse::SyrkCount ryn_sparse_d_csr__g_n_syrk_notr_struct_i4_avx;
RYN_API sparse::SyrkCount ryn_sparse_c_csr__g_n_syrk_notr_struct_i4_avx;
RYN_API sparse::SyrkCount ryn_sparse_z_csr__g_n_syrk_notr_struct_i4_avx;

#define RYN_ENTRY(name, ...) RYN_API sparse::CsrSyrk<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/csr_syrk.def"
#undef RYN_ENTRY

/// For single real data the marker must also cover the columns of A, whose negative entries become -2.
#define RYN_ENTRY(name, ...) RYN_API sparse::BsrSyrk<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/bsr_syrk.def"
#undef RYN_ENTRY

// Products with a dense result.

/// Adds alpha times one row of A * B to the row `c`, after scaling its `c_count` elements from `c_first` on by beta.
/// Positions and columns are used as subscripts as they stand.
#define RYN_ENTRY(name, ...) \
  RYN_API sparse::RowMajorSpmmd<RYN_SPARSE_ELEMENT_OF(name) __VA_OPT__(, RYN_SPARSE_ELEMENT_OF(name))> name;
#include "ryn/sparse/csr_spmmd_by_rows.def"
#undef RYN_ENTRY

/// The same for a row whose elements are `ldc` apart, which is not scaled.
#define RYN_ENTRY(name, ...) \
  RYN_API sparse::ColumnMajorSpmmd<RYN_SPARSE_ELEMENT_OF(name) __VA_OPT__(, RYN_SPARSE_ELEMENT_OF(name))> name;
#include "ryn/sparse/csr_spmmd_by_columns.def"
#undef RYN_ENTRY

/// The upper triangle of C := alpha * A * B * A^H + beta * C, for the Hermitian B of which the upper triangle is given.
/// `work` has `b_order` elements.
#define RYN_ENTRY(name, ...) RYN_API sparse::Syprd<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/csr_syprd.def"
#undef RYN_ENTRY

/// The upper triangle of C := alpha * A * T + beta * C, with T and the cursor as for syrk.
#define RYN_ENTRY(name, ...) \
  RYN_API sparse::Syrkd<RYN_SPARSE_ELEMENT_OF(name) __VA_OPT__(, RYN_SPARSE_ELEMENT_OF(name))> name;
#include "ryn/sparse/csr_syrkd.def"
#undef RYN_ENTRY

/// Scales the whole upper triangle of C by beta, and adds to both triangles alpha * S^H * S, where S is the rows
/// [first, end) of A. Calls that run at the same time need a C each.
#define RYN_ENTRY(name, ...) \
  RYN_API sparse::TransposedSyrkd<RYN_SPARSE_ELEMENT_OF(name) __VA_OPT__(, RYN_SPARSE_ELEMENT_OF(name))> name;
#include "ryn/sparse/csr_syrkd_transposed.def"
#undef RYN_ENTRY
// NOLINTEND(bugprone-reserved-identifier)

// One row of C := alpha * A + B, in CSR (block size 1) or BSR. Every array is passed at the row. A block is transposed
// in storage if its layout code differs from that of C.

/// Merges sorted rows. `column_bound` exceeds every column.
RYN_API sparse::AddRow<float> ryn_sparse_s_add_sorted_ker_i4_avx;
RYN_API sparse::AddRow<double> ryn_sparse_d_add_sorted_ker_i4_avx;
RYN_API sparse::AddRow<ComplexF> ryn_sparse_c_add_sorted_ker_i4_avx;
RYN_API sparse::AddRow<ComplexD> ryn_sparse_z_add_sorted_ker_i4_avx;

/// The columns of A, then the other ones of B. The marker, indexed by column from 0, is all 0 before and after.
RYN_API sparse::AddRow<float, Int*> ryn_sparse_s_add_unsorted_ker_i4_avx;
RYN_API sparse::AddRow<double, Int*> ryn_sparse_d_add_unsorted_ker_i4_avx;
RYN_API sparse::AddRow<ComplexF, Int*> ryn_sparse_c_add_unsorted_ker_i4_avx;
RYN_API sparse::AddRow<ComplexD, Int*> ryn_sparse_z_add_unsorted_ker_i4_avx;

}  // namespace ryn
