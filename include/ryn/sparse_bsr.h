// Products and solves with matrices in block compressed sparse row (BSR) storage.
//
// The blocks are square, of order `block_size`. A name with `bsr0`, or a flag `by_columns` of 0, means that each block
// is stored by rows; `bsr1`, or any other flag, by columns. Block rows count from 0, the entries of the index arrays
// from `base`. A kernel that takes the block rows [first, end) is given whole arrays. A beta of zero overwrites the
// result unread; alpha is never tested. Nothing is checked, and the result is 0 unless stated.
#pragma once

#include "ryn/sparse/names.h"
#include "ryn/types.h"

#define RYN_BSR_MV_PARAMETERS(T)                                                                    \
  Int first, Int end, Int block_size, Int base, T beta, T alpha, T *y, const T *x, const T *values, \
      const Int *row_start, const Int *col_index

#define RYN_BSR_WHOLE_MV_PARAMETERS(T)                                                                       \
  Int block_rows, Int, Int block_size, const Int *row_start, const Int *col_index, const T *values, T alpha, \
      const T *x, T beta, T *y, Int base, Int by_columns

#define RYN_BLOCK_DIAG_MV_PARAMETERS(T) \
  Int first, Int end, Int block_size, const T *blocks, const T *x, const T *w, T *y

#define RYN_BSR_MM_PARAMETERS(T)                                                                              \
  Int first, Int end, Int, Int n, Int block_size, Int by_columns, const Int *row_start, const Int *col_index, \
      const T *values, T alpha, Int dense_by_columns, const T *b, Int ldb, T beta, T *c, Int ldc, Int base

#define RYN_BSR_SPMMD_F_PARAMETERS(T)                                                                           \
  Int a_count, const Int *a_col_index, const T *a_values, const T *b_values, const Int *b_row_start,            \
      const Int *b_row_end, const Int *b_col_index, T *c, Int ldc, T alpha, Int a_by_columns, Int b_by_columns, \
      Int block_size

#define RYN_BSR_SPMMD_C_PARAMETERS(T)                                                                                 \
  Int a_count, const Int *a_col_index, const T *a_values, Int scaled_columns, Int first_scaled_block,                 \
      const T *b_values, const Int *b_row_start, const Int *b_row_end, const Int *b_col_index, T *c, T beta, T alpha, \
      Int a_by_columns, Int b_by_columns, Int block_size, Int ldc

#define RYN_BSR_SV_PARAMETERS(T)                                                                          \
  Int unit, Int position, Int block_size, Int by_columns, T alpha, const T *values, const Int *col_index, \
      const Int *row_bound, const Int *row_order, const Int *diag_position, const T *x, T *y, Int base,   \
      const sparse::StoreAuxiliary *factors, Int type, Int factors_transposed

#define RYN_BSR_DIAG_SV_PARAMETERS(T) \
  char trans, Int block_row, Int block_size, T alpha, Int, const T *x, T *y, const sparse::StoreAuxiliary *factors

#define RYN_BSR_DIAG_SM_PARAMETERS(T)                                                          \
  Int block_row, Int block_rows, Int block_size, Int layout, Int n, T alpha, const T *x, T *y, \
      const sparse::StoreAuxiliary *factors

#define RYN_BSR_SV_NOOPT_PARAMETERS(T)                                                            \
  Int block_rows, Int block_size, Int by_columns, T alpha, const T *values, const Int *col_index, \
      const Int *row_start, const Int *row_end, const T *x, T *y, Int diag, Int base, char uplo

#define RYN_BSR_SMOOTHER_LOWER_PARAMETERS(T)                                                         \
  Int first, Int end, const T *inverses, Int block_size, Int, const T *values, const Int *row_start, \
      const Int *col_index, T *r, T *x

#define RYN_BSR_SMOOTHER_UPPER_PARAMETERS(T)                                                      \
  Int first, Int end, Int block_columns, const T *inverses, Int block_size, Int, const T *values, \
      const Int *row_start, const Int *col_index, T *x, T *y

#define RYN_BSR_FUSED_PARAMETERS(T)                                                                         \
  Int first, Int end, const T *inverses, Int block_size, Int, Int base, const T *values, const Int *counts, \
      const Int *col_index

namespace ryn {

namespace sparse {
struct BsrFusedSolve;
struct StoreAuxiliary;
}  // namespace sparse

/// y := alpha * A * x + beta * y. Beta comes first.
#define RYN_ENTRY(name, ...) RYN_API void name(RYN_BSR_MV_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)));
#include "ryn/sparse/bsr_mv.def"
#undef RYN_ENTRY

/// The same for all block rows.
#define RYN_ENTRY(name, ...) RYN_API Int name(RYN_BSR_WHOLE_MV_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)));
#include "ryn/sparse/bsr_mv_whole.def"
#undef RYN_ENTRY

/// The product with the whole blocks of a block triangular or block diagonal matrix. Any other type leaves y as it is.
#define RYN_ENTRY(name, ...) \
  RYN_API void name(RYN_BSR_MV_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)), Int type, Int fill, Int);
#include "ryn/sparse/bsr_mv_block_triangle.def"
#undef RYN_ENTRY

/// The product with a triangular matrix and its stored diagonal. Any other type leaves y as it is.
#define RYN_ENTRY(name, ...) RYN_API void name(RYN_BSR_MV_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)), Int type, Int fill);
#include "ryn/sparse/bsr_mv_triangle.def"
#undef RYN_ENTRY

/// y := y + w - D * x, for one diagonal block, by rows, in each block row.
RYN_API Int ryn_sparse_s_block_diag_mv_ker_i4_avx(RYN_BLOCK_DIAG_MV_PARAMETERS(float));
RYN_API Int ryn_sparse_d_block_diag_mv_ker_i4_avx(RYN_BLOCK_DIAG_MV_PARAMETERS(double));
RYN_API Int ryn_sparse_c_block_diag_mv_ker_i4_avx(RYN_BLOCK_DIAG_MV_PARAMETERS(ComplexF));
RYN_API Int ryn_sparse_z_block_diag_mv_ker_i4_avx(RYN_BLOCK_DIAG_MV_PARAMETERS(ComplexD));

/// C := alpha * A * B + beta * C, for dense B and C of n columns.
RYN_API Int ryn_sparse_s_bsr_ng_n_mm_rows_i4_avx(RYN_BSR_MM_PARAMETERS(float));
RYN_API Int ryn_sparse_d_bsr_ng_n_mm_rows_i4_avx(RYN_BSR_MM_PARAMETERS(double));
RYN_API Int ryn_sparse_c_bsr_ng_n_mm_rows_i4_avx(RYN_BSR_MM_PARAMETERS(ComplexF));
RYN_API Int ryn_sparse_z_bsr_ng_n_mm_rows_i4_avx(RYN_BSR_MM_PARAMETERS(ComplexD));

/// Adds alpha times one block row of A times the BSR matrix B to the matching rows of C, which is stored by columns.
/// A and C are positioned at that block row, and every index is used as it is stored.
#define RYN_ENTRY(name, ...) RYN_API Int name(RYN_BSR_SPMMD_F_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)));
#include "ryn/sparse/bsr_spmmd_by_columns.def"
#undef RYN_ENTRY

/// The same for C by rows, of which `scaled_columns` columns are first multiplied by beta.
#define RYN_ENTRY(name, ...) RYN_API Int name(RYN_BSR_SPMMD_C_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)));
#include "ryn/sparse/bsr_spmmd_by_rows.def"
#undef RYN_ENTRY

/// Solves block row row_order[position] of L * y = alpha * x (ntl), or of U * y = alpha * x (ntu). `row_bound` holds
/// the starts of the rows, and `diag_position`, from 0, their first blocks that are not left of the diagonal. In a
/// block triangular or block diagonal matrix the diagonal block is applied through its LU factors; in any other it is
/// triangular, and must be stored. For U, `row_bound` holds the ends of the rows, and the diagonal block may be
/// missing.
#define RYN_ENTRY(name, ...) RYN_API Int name(RYN_BSR_SV_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)));
#include "ryn/sparse/bsr_solve_triangle.def"
#undef RYN_ENTRY

/// Solves one block row of op(D) * y = alpha * x with the LU factors of its diagonal block.
#define RYN_ENTRY(name, ...) RYN_API Int name(RYN_BSR_DIAG_SV_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)));
#include "ryn/sparse/bsr_solve_diagonal.def"
#undef RYN_ENTRY

/// The same, never transposed, for n right-hand sides that are stored without padding.
#define RYN_ENTRY(name, ...) RYN_API Int name(RYN_BSR_DIAG_SM_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)));
#include "ryn/sparse/bsr_solve_diagonal_many.def"
#undef RYN_ENTRY

/// Solves a whole block triangular system, factoring each diagonal block; a missing one is the identity. A letter other
/// than the capitals 'L' and 'U' selects the block diagonal. Returns 2, with y untouched, if there is no memory.
#define RYN_ENTRY(name, ...) RYN_API Int name(RYN_BSR_SV_NOOPT_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)));
#include "ryn/sparse/bsr_solve_unanalysed.def"
#undef RYN_ENTRY

/// The lower sweep of the LU smoother: r := r - L * x and x := inverse(D) * r, block row by block row. Block row 0 gets
/// the second step whatever the range. Blocks and `inverses` are stored by rows, and the base is row_start[0].
#define RYN_ENTRY(name, ...) RYN_API Int name(RYN_BSR_SMOOTHER_LOWER_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)));
#include "ryn/sparse/bsr_smoother_lower.def"
#undef RYN_ENTRY

/// The upper sweep: x := x - inverse(D) * U * x and y := y + x, last block row first. Returns 2 if there is no memory.
#define RYN_ENTRY(name, ...) RYN_API Int name(RYN_BSR_SMOOTHER_UPPER_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)));
#include "ryn/sparse/bsr_smoother_upper.def"
#undef RYN_ENTRY

/// The lower sweep on the blocks of L alone: `counts` of them in each block row, with `values` and `col_index`
/// positioned at the first row visited. The complex kernels only update r, and leave x to their caller.
RYN_API Int ryn_sparse_s_bsr_ng_fused_lower_solve_i4_avx(RYN_BSR_FUSED_PARAMETERS(float), float* r, float* x,
                                                         const sparse::BsrFusedSolve* record);
RYN_API Int ryn_sparse_d_bsr_ng_fused_lower_solve_i4_avx(RYN_BSR_FUSED_PARAMETERS(double), double* r, double* x,
                                                         const sparse::BsrFusedSolve* record);
RYN_API Int ryn_sparse_c_bsr_ng_fused_lower_solve_i4_avx(RYN_BSR_FUSED_PARAMETERS(ComplexF), ComplexF* r, ComplexF* x);
RYN_API Int ryn_sparse_z_bsr_ng_fused_lower_solve_i4_avx(RYN_BSR_FUSED_PARAMETERS(ComplexD), ComplexD* r, ComplexD* x);

/// The upper sweep on the blocks of U alone, whose block rows are stored last one first. `work` starts with
/// `block_size` zeros, and is left so; the real kernels use as many elements again.
RYN_API Int ryn_sparse_s_bsr_ng_fused_upper_solve_i4_avx(RYN_BSR_FUSED_PARAMETERS(float), float* x, float* y,
                                                         float* work, const sparse::BsrFusedSolve* record);
RYN_API Int ryn_sparse_d_bsr_ng_fused_upper_solve_i4_avx(RYN_BSR_FUSED_PARAMETERS(double), double* x, double* y,
                                                         double* work, const sparse::BsrFusedSolve* record);
RYN_API Int ryn_sparse_c_bsr_ng_fused_upper_solve_i4_avx(RYN_BSR_FUSED_PARAMETERS(ComplexF), ComplexF* x, ComplexF* y,
                                                         ComplexF* work);
RYN_API Int ryn_sparse_z_bsr_ng_fused_upper_solve_i4_avx(RYN_BSR_FUSED_PARAMETERS(ComplexD), ComplexD* x, ComplexD* y,
                                                         ComplexD* work);

}  // namespace ryn
