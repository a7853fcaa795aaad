// The core's routines behind the sparse matrix handle: analysis for the hinted operations, transposition, copies and
// conversions of stores, and the threaded drivers of the products of two sparse matrices.
#pragma once

#include "frame/core/import.h"

namespace ryn::sparse {
struct Handle;
struct OperationHint;
struct InspectorWork;
}  // namespace ryn::sparse

/// The five arguments of a stored operand x: base, values, column indices, row starts, row ends.
#define RYN_SPARSE_STORE(T, x) \
  Int x##_base, const T *x##_val, const Int *x##_col, const Int *x##_row_start, const Int *x##_row_end

/// The three variables that receive the arrays of a sparse result; they hold what a finishing stage hands in.
#define RYN_SPARSE_RESULT(T) T **c_val, Int **c_col, Int **c_row_ptr

#define RYN_SPARSE_SPMM_PARAMETERS(T) \
  Int rows, Int columns, RYN_SPARSE_STORE(T, a), RYN_SPARSE_STORE(T, b), Int c_base, RYN_SPARSE_RESULT(T), Int request
#define RYN_SPARSE_SYRK_PARAMETERS(T)                                                                     \
  Int request, Int op, Int rows, Int columns, RYN_SPARSE_STORE(T, a), RYN_SPARSE_STORE(T, t), Int c_base, \
      RYN_SPARSE_RESULT(T)
#define RYN_SPARSE_SYPR_PARAMETERS(T)                                                                                 \
  Int request, Int op, Int rows, Int columns, RYN_SPARSE_STORE(T, a), RYN_SPARSE_STORE(T, t), Int b_type, Int b_fill, \
      Int b_diag, ::ryn::sparse::Handle *b, Int b_base, RYN_SPARSE_RESULT(T)
#define RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(T) \
  Int rows, Int columns, RYN_SPARSE_STORE(T, a), RYN_SPARSE_STORE(T, b), T *c, Int layout, Int ldc, T alpha, T beta

/// The block converter's job: (0, base, layout flag, 0, 0, -1 to count or 1 to fill), then scalars by address.
#define RYN_SPARSE_CSRBSR_PARAMETERS(T)                                                             \
  const Int *job, const Int *order, const Int *block_size, const Int *block_area, const T *csr_val, \
      const Int *csr_col, const Int *csr_row_ptr, T *bsr_val, Int *bsr_col, Int *bsr_row_ptr

/// op(A) as CSR arrays; `shared` nonzero when they are A's own.
#define RYN_SPARSE_EXPORT_CSR_DATA_PARAMETERS(T) \
  ::ryn::sparse::Handle *a, Int op, Int *rows, Int *columns, Int **row_ptr, Int **col_index, T **values, Int *shared

namespace ryn {

#define RYN_SPARSE_ANALYSIS_PARAMETERS \
  ::ryn::sparse::Handle *handle, ::ryn::sparse::OperationHint *hint, ::ryn::sparse::InspectorWork *work

RYN_CORE Int ryn_sparse_optimize_csr_mv_i4(RYN_SPARSE_ANALYSIS_PARAMETERS);
RYN_CORE Int ryn_sparse_optimize_bsr_mv_i4(RYN_SPARSE_ANALYSIS_PARAMETERS);
RYN_CORE Int ryn_sparse_optimize_csr_dotmv_i4(RYN_SPARSE_ANALYSIS_PARAMETERS);
RYN_CORE Int ryn_sparse_optimize_csr_mm_i4(RYN_SPARSE_ANALYSIS_PARAMETERS);
RYN_CORE Int ryn_sparse_optimize_bsr_mm_i4(RYN_SPARSE_ANALYSIS_PARAMETERS);
RYN_CORE Int ryn_sparse_optimize_csr_trsv_i4(RYN_SPARSE_ANALYSIS_PARAMETERS);
RYN_CORE Int ryn_sparse_optimize_bsr_trsv_i4(RYN_SPARSE_ANALYSIS_PARAMETERS);
RYN_CORE Int ryn_sparse_optimize_bsr_trsm_i4(RYN_SPARSE_ANALYSIS_PARAMETERS);
RYN_CORE Int ryn_sparse_optimize_csr_symgs_i4(RYN_SPARSE_ANALYSIS_PARAMETERS);
RYN_CORE Int ryn_sparse_optimize_csr_lu_smoother_i4(RYN_SPARSE_ANALYSIS_PARAMETERS);
RYN_CORE Int ryn_sparse_optimize_bsr_lu_smoother_i4(RYN_SPARSE_ANALYSIS_PARAMETERS);

/// Copies the caller's arrays of the primary store into arrays of the store's own.
RYN_CORE Int ryn_sparse_copy_sparse_matrix_i4(sparse::Handle* handle);

/// Leaves op(A), op 11 or 12, in the handle's transposed store, in the handle's format; for op 12 the conjugated
/// values of complex data are that store's internal array.
RYN_CORE Int ryn_sparse_transposeMatrix_i4(sparse::Handle* handle, Int op);

RYN_CORE Int ryn_sparse_s_export_csr_data_i4(RYN_SPARSE_EXPORT_CSR_DATA_PARAMETERS(float));
RYN_CORE Int ryn_sparse_d_export_csr_data_i4(RYN_SPARSE_EXPORT_CSR_DATA_PARAMETERS(double));
RYN_CORE Int ryn_sparse_c_export_csr_data_i4(RYN_SPARSE_EXPORT_CSR_DATA_PARAMETERS(ComplexF));
RYN_CORE Int ryn_sparse_z_export_csr_data_i4(RYN_SPARSE_EXPORT_CSR_DATA_PARAMETERS(ComplexD));

RYN_CORE Int ryn_sparse_s_csrbsr_i4(RYN_SPARSE_CSRBSR_PARAMETERS(float));
RYN_CORE Int ryn_sparse_d_csrbsr_i4(RYN_SPARSE_CSRBSR_PARAMETERS(double));
RYN_CORE Int ryn_sparse_c_csrbsr_i4(RYN_SPARSE_CSRBSR_PARAMETERS(ComplexF));
RYN_CORE Int ryn_sparse_z_csrbsr_i4(RYN_SPARSE_CSRBSR_PARAMETERS(ComplexD));

/// A BSR matrix with another block size: 0, -1 when this route does not apply, or a failure.
#define RYN_SPARSE_BLOCK_CHANGE_PARAMETERS \
  ::ryn::sparse::Handle *a, Int block_size, Int layout, Int op, ::ryn::sparse::Handle **c
RYN_CORE Int ryn_sparse_s_bsrbsr_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS);
RYN_CORE Int ryn_sparse_d_bsrbsr_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS);
RYN_CORE Int ryn_sparse_c_bsrbsr_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS);
RYN_CORE Int ryn_sparse_z_bsrbsr_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS);
RYN_CORE Int ryn_sparse_s_convert_bsr_transpose_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS);
RYN_CORE Int ryn_sparse_d_convert_bsr_transpose_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS);
RYN_CORE Int ryn_sparse_c_convert_bsr_transpose_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS);
RYN_CORE Int ryn_sparse_z_convert_bsr_transpose_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS);

/// Turns the primary store into the three-array form in place.
RYN_CORE Int ryn_sparse_s_convert_4arrays_format_i4(sparse::Handle* a, float zero);
RYN_CORE Int ryn_sparse_d_convert_4arrays_format_i4(sparse::Handle* a, double zero);
RYN_CORE Int ryn_sparse_c_convert_4arrays_format_i4(sparse::Handle* a, ComplexF zero);
RYN_CORE Int ryn_sparse_z_convert_4arrays_format_i4(sparse::Handle* a, ComplexD zero);

// The interface gives these entries names with a double underscore, which must stay as they are.
// NOLINTBEGIN(bugprone-reserved-identifier)
RYN_CORE Int ryn_sparse_s_csr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(float));
RYN_CORE Int ryn_sparse_d_csr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(double));
RYN_CORE Int ryn_sparse_c_csr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(ComplexF));
RYN_CORE Int ryn_sparse_z_csr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(ComplexD));
RYN_CORE Int ryn_sparse_s_bsr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(float), Int a_layout, Int b_layout, Int size);
RYN_CORE Int ryn_sparse_d_bsr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(double), Int a_layout, Int b_layout, Int size);
RYN_CORE Int ryn_sparse_c_bsr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(ComplexF), Int a_layout, Int b_layout, Int size);
RYN_CORE Int ryn_sparse_z_bsr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(ComplexD), Int a_layout, Int b_layout, Int size);

RYN_CORE Int ryn_sparse_s_csr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(float));
RYN_CORE Int ryn_sparse_d_csr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(double));
RYN_CORE Int ryn_sparse_c_csr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(ComplexF));
RYN_CORE Int ryn_sparse_z_csr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(ComplexD));
RYN_CORE Int ryn_sparse_s_bsr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(float), Int layout, Int size);
RYN_CORE Int ryn_sparse_d_bsr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(double), Int layout, Int size);
RYN_CORE Int ryn_sparse_c_bsr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(ComplexF), Int layout, Int size);
RYN_CORE Int ryn_sparse_z_bsr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(ComplexD), Int layout, Int size);

RYN_CORE Int ryn_sparse_s_csr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(float));
RYN_CORE Int ryn_sparse_d_csr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(double));
RYN_CORE Int ryn_sparse_c_csr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(ComplexF));
RYN_CORE Int ryn_sparse_z_csr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(ComplexD));
RYN_CORE Int ryn_sparse_s_bsr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(float), Int a_layout, Int b_layout, Int size);
RYN_CORE Int ryn_sparse_d_bsr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(double), Int a_layout, Int b_layout, Int size);
RYN_CORE Int ryn_sparse_c_bsr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(ComplexF), Int a_layout, Int b_layout, Int size);
RYN_CORE Int ryn_sparse_z_bsr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(ComplexD), Int a_layout, Int b_layout, Int size);
// NOLINTEND(bugprone-reserved-identifier)

RYN_CORE Int ryn_sparse_s_csr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(float));
RYN_CORE Int ryn_sparse_d_csr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(double));
RYN_CORE Int ryn_sparse_c_csr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(ComplexF));
RYN_CORE Int ryn_sparse_z_csr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(ComplexD));
RYN_CORE Int ryn_sparse_s_bsr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(float), Int a_layout, Int b_layout,
                                            Int size);
RYN_CORE Int ryn_sparse_d_bsr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(double), Int a_layout, Int b_layout,
                                            Int size);
RYN_CORE Int ryn_sparse_c_bsr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(ComplexF), Int a_layout, Int b_layout,
                                            Int size);
RYN_CORE Int ryn_sparse_z_bsr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(ComplexD), Int a_layout, Int b_layout,
                                            Int size);

}  // namespace ryn
