// The default matrix-vector product for block compressed sparse row (BSR) storage, which serves every descriptor.
#pragma once

#include "ryn/types.h"

#define RYN_BSR_DEFAULT_MV_PARAMETERS(T)                                                                            \
  Int first, Int end, Int base, const Int *block_row_start, const Int *block_row_end, const Int *block_col,         \
      const T *block_values, T alpha, T beta, const T *x, T *y, Int operation, Int matrix_type, Int fill, Int diag, \
      Int block_layout, Int block_size

namespace ryn {

/// Any operation on any type of matrix, over the block rows [first, end) of whole arrays. Block rows count from 0, the
/// entries of the index arrays from `base`. A `block_layout` of 0 means blocks by rows, any other by columns.
///
/// Where a block row yields one segment of the result, y := alpha * op(A) * x + beta * y on the range, and a beta of
/// zero overwrites y unread. That is so for the diagonal types; for a general, triangular or block triangular matrix
/// that is not transposed; and for a symmetric or Hermitian one stored in full, when the operation leaves it as it is.
/// In all other cases the range's share of op(A) * x is added anywhere into y, and alpha and beta are ignored.
///
/// A unit diagonal replaces the diagonal elements of a triangle, but whole diagonal blocks of a block triangular, block
/// diagonal or fully stored matrix. A general matrix has no unit form. In single precision, a product with a conjugated
/// element is formed and added in double precision, even for real data.
///
/// Returns 0, or 2 with y untouched if the core refuses the one segment of scratch in which rows are summed. An unknown
/// `matrix_type` does nothing.
RYN_API Int ryn_sparse_s_bsr_mv_def_ker_i4_avx(RYN_BSR_DEFAULT_MV_PARAMETERS(float));
RYN_API Int ryn_sparse_d_bsr_mv_def_ker_i4_avx(RYN_BSR_DEFAULT_MV_PARAMETERS(double));
RYN_API Int ryn_sparse_c_bsr_mv_def_ker_i4_avx(RYN_BSR_DEFAULT_MV_PARAMETERS(ComplexF));
RYN_API Int ryn_sparse_z_bsr_mv_def_ker_i4_avx(RYN_BSR_DEFAULT_MV_PARAMETERS(ComplexD));

}  // namespace ryn
