// The sparse matrix handle of the inspector-executor layer: construction around the caller's arrays, export, hints,
// optimisation, value editing, copies, conversions, and the products of two sparse matrices.
//
// Every routine returns a status: 0 success, 1 a required pointer is null, 2 memory was refused, 3 an argument has an
// invalid value, 5 a store the operation needs is missing or the data type is unknown, 6 not supported; a status from
// the core is passed on as it comes. Integers are passed by value; a descriptor is three integers (matrix type, fill
// mode, diagonal); an operation is 10, 11 or 12 (none, transpose, conjugate transpose).
#pragma once

#include "ryn/sparse/names.h"
#include "ryn/types.h"

namespace ryn::sparse {
struct Handle;
}  // namespace ryn::sparse

#define RYN_SPARSE_CREATE_COO_PARAMETERS(T)                                                                     \
  ::ryn::sparse::Handle **handle, Int base, Int rows, Int columns, Int entries, Int *row_index, Int *col_index, \
      T *values
#define RYN_SPARSE_CREATE_CSR_PARAMETERS(T)                                                                      \
  ::ryn::sparse::Handle **handle, Int base, Int rows, Int columns, Int *row_start, Int *row_end, Int *col_index, \
      T *values
#define RYN_SPARSE_CREATE_BSR_PARAMETERS(T)                                                                      \
  ::ryn::sparse::Handle **handle, Int base, Int block_layout, Int block_rows, Int block_columns, Int block_size, \
      Int *row_start, Int *row_end, Int *col_index, T *values
#define RYN_SPARSE_EXPORT_CSR_PARAMETERS                                                                              \
  ::ryn::sparse::Handle *handle, Int *base, Int *rows, Int *columns, Int **row_start, Int **row_end, Int **col_index, \
      void **values
#define RYN_SPARSE_EXPORT_BSR_PARAMETERS                                                                             \
  ::ryn::sparse::Handle *handle, Int *base, Int *block_layout, Int *block_rows, Int *block_columns, Int *block_size, \
      Int **row_start, Int **row_end, Int **col_index, void **values
#define RYN_SPARSE_HINT_PARAMETERS ::ryn::sparse::Handle *handle, Int op, Int type, Int fill, Int diag
#define RYN_SPARSE_UPDATE_VALUES_PARAMETERS(T) \
  ::ryn::sparse::Handle *handle, Int count, const Int *row_index, const Int *col_index, T *values
#define RYN_SPARSE_SPMMD_PARAMETERS(T) \
  Int op, ::ryn::sparse::Handle *a, ::ryn::sparse::Handle *b, Int layout, T *c, Int ldc

namespace ryn {

// Constructors. The handle refers to the caller's arrays, which must outlive it; only the last row end is read. When
// memory runs out after the handle itself was made, the status is 2 and the handle, without a store, is left in
// *handle for destroy.
#define RYN_ENTRY(name, ...) RYN_API Int name(RYN_SPARSE_CREATE_COO_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)));
#include "ryn/sparse/create_coo.def"
#undef RYN_ENTRY
/// With csc, column starts, column ends and row indices in place of the row arrays.
#define RYN_ENTRY(name, ...) RYN_API Int name(RYN_SPARSE_CREATE_CSR_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)));
#include "ryn/sparse/create_compressed.def"
#undef RYN_ENTRY
/// A block layout of 101 stores blocks by rows, any other value by columns.
#define RYN_ENTRY(name, ...) RYN_API Int name(RYN_SPARSE_CREATE_BSR_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)));
#include "ryn/sparse/create_bsr.def"
#undef RYN_ENTRY

// The stored addresses, not copies. The four type letters share one body, which does not read the data type.
#define RYN_ENTRY(name, ...) RYN_API Int name(RYN_SPARSE_EXPORT_CSR_PARAMETERS);
#include "ryn/sparse/export_compressed.def"
#undef RYN_ENTRY
#define RYN_ENTRY(name, ...) RYN_API Int name(RYN_SPARSE_EXPORT_BSR_PARAMETERS);
#include "ryn/sparse/export_bsr.def"
#undef RYN_ENTRY

/// Frees the handle, its stores, what hangs from them, its hints and its QR state.
RYN_API Int ryn_sparse_destroy_i4_avx(::ryn::sparse::Handle* handle);
/// 0 when both addresses are given; writes nothing.
RYN_API Int ryn_sparse_get_error_info_i4_avx(::ryn::sparse::Handle* handle, Int* info);
/// Always 6: there is no verbose output.
RYN_API Int ryn_sparse_set_verbose_mode_i4_avx(Int mode);
/// Sets the core's 128-word parameter array to its defaults; 3 for a null address.
RYN_API Int ryn_sparse_ee_init_i4_avx(Int* parameters);

// Hints: the operations to expect, analysed by the core at the next optimize.
RYN_API Int ryn_sparse_set_mv_hint_i4_avx(RYN_SPARSE_HINT_PARAMETERS, Int expected_calls);
RYN_API Int ryn_sparse_set_dotmv_hint_i4_avx(RYN_SPARSE_HINT_PARAMETERS, Int expected_calls);
RYN_API Int ryn_sparse_set_mm_hint_i4_avx(RYN_SPARSE_HINT_PARAMETERS, Int dense_layout, Int dense_columns,
                                          Int expected_calls);
RYN_API Int ryn_sparse_set_sv_hint_i4_avx(RYN_SPARSE_HINT_PARAMETERS, Int expected_calls);
RYN_API Int ryn_sparse_set_sm_hint_i4_avx(RYN_SPARSE_HINT_PARAMETERS, Int dense_layout, Int dense_columns,
                                          Int expected_calls);
RYN_API Int ryn_sparse_set_symgs_hint_i4_avx(RYN_SPARSE_HINT_PARAMETERS, Int expected_calls);
RYN_API Int ryn_sparse_set_lu_smoother_hint_i4_avx(RYN_SPARSE_HINT_PARAMETERS, Int expected_calls);
/// 81 lets optimize make copies of the matrix, 80 forbids it.
RYN_API Int ryn_sparse_set_memory_hint_i4_avx(::ryn::sparse::Handle* handle, Int hint);
RYN_API Int ryn_sparse_set_qr_hint_i4_avx(::ryn::sparse::Handle* handle, Int hint);
/// Analyses every hint set since the last call. The statuses of the core's analyses are not reported.
RYN_API Int ryn_sparse_optimize_i4_avx(::ryn::sparse::Handle* handle);

// Value editing, without a change of pattern. Row and column are in the handle's base.
RYN_API Int ryn_sparse_s_set_value_i4_avx(::ryn::sparse::Handle* handle, Int row, Int column, float value);
RYN_API Int ryn_sparse_d_set_value_i4_avx(::ryn::sparse::Handle* handle, Int row, Int column, double value);
RYN_API Int ryn_sparse_c_set_value_i4_avx(::ryn::sparse::Handle* handle, Int row, Int column, ComplexF value);
RYN_API Int ryn_sparse_z_set_value_i4_avx(::ryn::sparse::Handle* handle, Int row, Int column, ComplexD value);
/// Replaces every value of a CSR or BSR matrix, and drops hints and what was derived from the old values. Both index
/// arrays must be null; a count of 0 stands for all entries.
RYN_API Int ryn_sparse_s_update_values_i4_avx(RYN_SPARSE_UPDATE_VALUES_PARAMETERS(float));
RYN_API Int ryn_sparse_d_update_values_i4_avx(RYN_SPARSE_UPDATE_VALUES_PARAMETERS(double));
RYN_API Int ryn_sparse_c_update_values_i4_avx(RYN_SPARSE_UPDATE_VALUES_PARAMETERS(ComplexF));
RYN_API Int ryn_sparse_z_update_values_i4_avx(RYN_SPARSE_UPDATE_VALUES_PARAMETERS(ComplexD));

/// A new handle with its own copy of the arrays. The descriptor is checked and not otherwise used.
RYN_API Int ryn_sparse_copy_i4_avx(::ryn::sparse::Handle* source, Int type, Int fill, Int diag,
                                   ::ryn::sparse::Handle** copy);
/// op(A) in CSR, or in BSR with the given block size and layout (101 or 102).
RYN_API Int ryn_sparse_convert_csr_i4_avx(::ryn::sparse::Handle* a, Int op, ::ryn::sparse::Handle** c);
RYN_API Int ryn_sparse_convert_bsr_i4_avx(::ryn::sparse::Handle* a, Int block_size, Int block_layout, Int op,
                                          ::ryn::sparse::Handle** c);

/// C := op(A) * op(B) as a new handle, whole (request 90) or in stages (91 to 94: count; finish; structure; finish the
/// structure). Both descriptors must be general.
RYN_API Int ryn_sparse_sp2m_i4_avx(Int op_a, Int a_type, Int a_fill, Int a_diag, ::ryn::sparse::Handle* a, Int op_b,
                                   Int b_type, Int b_fill, Int b_diag, ::ryn::sparse::Handle* b, Int request,
                                   ::ryn::sparse::Handle** c);
/// C := op(A) * B as a new handle.
RYN_API Int ryn_sparse_spmm_i4_avx(Int op, ::ryn::sparse::Handle* a, ::ryn::sparse::Handle* b,
                                   ::ryn::sparse::Handle** c);
/// C := op(A) * op(A)^H (^T for real data) as a new handle.
RYN_API Int ryn_sparse_syrk_i4_avx(Int op, ::ryn::sparse::Handle* a, ::ryn::sparse::Handle** c);
/// C := op(A) * B * op(A)^H for a symmetric or Hermitian B stored by one triangle, or the syrk of A for a B declared
/// as the unit diagonal.
RYN_API Int ryn_sparse_sypr_i4_avx(Int op, ::ryn::sparse::Handle* a, ::ryn::sparse::Handle* b, Int b_type, Int b_fill,
                                   Int b_diag, ::ryn::sparse::Handle** c, Int request);

/// The dense C := op(A) * B, stored by rows (layout 101) or by columns (102) with the leading dimension ldc.
RYN_API Int ryn_sparse_s_spmmd_i4_avx(RYN_SPARSE_SPMMD_PARAMETERS(float));
RYN_API Int ryn_sparse_d_spmmd_i4_avx(RYN_SPARSE_SPMMD_PARAMETERS(double));
RYN_API Int ryn_sparse_c_spmmd_i4_avx(RYN_SPARSE_SPMMD_PARAMETERS(ComplexF));
RYN_API Int ryn_sparse_z_spmmd_i4_avx(RYN_SPARSE_SPMMD_PARAMETERS(ComplexD));

}  // namespace ryn
