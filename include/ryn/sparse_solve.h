// Triangular solves and smoothers of the inspector-executor sparse layer, on CSR and sliced storage.
//
// The core decides which calls may run at the same time; no kernel waits for another. Nothing is checked: a zero on
// the diagonal gives infinities or NaNs. Each family is declared through the type of its members.
#pragma once

#include <cstdint>

#include "ryn/sparse/names.h"
#include "ryn/types.h"

namespace ryn {

namespace sparse {

#define RYN_ROW_SOLVE_PARAMETERS(T)                                                                                 \
  Int unit_diag, Int i, T alpha, const T *values, const Int *col_index, const Int *row_bound, const Int *row_order, \
      const Int *diag_pos, const T *b, T *y, Int base
template <class T>
using RowSolve = Int(RYN_ROW_SOLVE_PARAMETERS(T));
#define RYN_DIAGONAL_SOLVE_PARAMETERS(T) \
  Int unit_diag, Int row, T alpha, const T *values, const void *, const void *, const Int *diag_pos, const T *b, T *y
template <class T>
using DiagonalSolve = Int(RYN_DIAGONAL_SOLVE_PARAMETERS(T));
template <class T>
using DenseSolve = void(const T* block, const T* b, T* x, const T* inv_diag);

/// `Extra` are the vectors of a member's last step.
template <class T, class... Extra>
using ForwardSolveWith = void(Int slice_height, Int nslices, Int tail_rows, const Int* col_index, const T* values,
                              const Int* slice_start, const Int* solve_width, const void*, const Int* row_ptr,
                              const Int* row_col_index, const T* row_values, const T* b, const T* x, T* y, Extra...);
template <class T>
using UnitForwardSolve = ForwardSolveWith<T>;
template <class T>
using ForwardSolve = ForwardSolveWith<T, const T* /*inv_diag*/>;
template <class T>
using RecordingForwardSolve = ForwardSolveWith<T, T* /*pre_scale*/, const T* /*inv_diag*/>;
template <class T>
using CorrectedForwardSolve = ForwardSolveWith<T, T* /*pre_scale*/, T* /*correction*/, const T* /*inv_diag*/>;

template <class T, class... Extra>
using BackwardSolveWith = void(Int slice_height, Int nslices, Int tail_rows, const Int* col_index, const T* values,
                               const Int* slice_start, const void*, const Int* row_ptr, const Int* row_col_index,
                               const T* row_values, const T* b, const T* x, T* y, Extra...);
template <class T>
using UnitBackwardSolve = BackwardSolveWith<T>;
template <class T>
using BackwardSolve = BackwardSolveWith<T, const T* /*inv_diag*/>;
template <class T>
using RecordingBackwardSolve = BackwardSolveWith<T, T* /*row_sums*/, const T* /*inv_diag*/>;

template <class T>
using Symgs = Int(Int n, Int base, const T* values, const Int* row_begin, const Int* row_end, const Int* col_index,
                  T alpha, const T* b, T* x, Int, Int fill_mode);
template <class T>
using SymgsThenMv = Int(Int n, Int base, const T* values, const Int* row_begin, const Int* row_end,
                        const Int* col_index, T alpha, const T* b, T* x, T* y, Int, Int fill_mode);

template <class T>
using CsrSmoother = Int(Int first, Int end, Int, const T* diag, const T* values, const Int* row_ptr,
                        const Int* col_index, T* x, const T* b);
template <class T>
using CompactSmoother = Int(Int m, Int, const std::uint8_t* near_count, const std::uint8_t* far_count,
                            const std::int16_t* offset, const T* values, const T* diag, T* x, const T* b);

}  // namespace sparse

// One element of y := alpha * inv(op(A)) * b; b may be y. `diag_pos` gives, counted from 0 under either base, where a
// row's diagonal entry stands or would stand. All return 0.

/// Row row_order[i] of a lower triangle (ntl), whose `row_bound` holds the beginnings of the rows, or of an upper one
/// (ntu), whose `row_bound` holds their ends.
#define RYN_ENTRY(name, ...) RYN_API sparse::RowSolve<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/csr_solve_triangle.def"
#undef RYN_ENTRY

/// A row of a diagonal matrix (ntd), or of a conjugated complex one (ctd).
#define RYN_ENTRY(name, ...) RYN_API sparse::DiagonalSolve<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/csr_solve_diagonal.def"
#undef RYN_ENTRY

/// A row of a conjugated real diagonal matrix, which does nothing.
#define RYN_ENTRY(name, ...) RYN_API sparse::DiagonalSolve<RYN_SPARSE_ELEMENT_OF(name)> name;
#include "ryn/sparse/csr_solve_conjugate_diagonal.def"
#undef RYN_ENTRY

// x := inv(T) * b for the lower or upper triangle T of a dense block stored by columns; b may be x. The diagonal of the
// block is not read.

RYN_API sparse::DenseSolve<float> ryn_sparse_s_dense_l_sv8x8_i4_avx;
RYN_API sparse::DenseSolve<double> ryn_sparse_d_dense_l_sv8x8_i4_avx;
RYN_API sparse::DenseSolve<ComplexF> ryn_sparse_c_dense_l_sv8x8_i4_avx;
RYN_API sparse::DenseSolve<ComplexD> ryn_sparse_z_dense_l_sv8x8_i4_avx;
RYN_API sparse::DenseSolve<float> ryn_sparse_s_dense_u_sv8x8_i4_avx;
RYN_API sparse::DenseSolve<double> ryn_sparse_d_dense_u_sv8x8_i4_avx;
RYN_API sparse::DenseSolve<ComplexF> ryn_sparse_c_dense_u_sv8x8_i4_avx;
RYN_API sparse::DenseSolve<ComplexD> ryn_sparse_z_dense_u_sv8x8_i4_avx;
RYN_API sparse::DenseSolve<float> ryn_sparse_s_dense_l_sv64x64_i4_avx;
RYN_API sparse::DenseSolve<double> ryn_sparse_d_dense_l_sv64x64_i4_avx;
RYN_API sparse::DenseSolve<ComplexF> ryn_sparse_c_dense_l_sv64x64_i4_avx;
RYN_API sparse::DenseSolve<ComplexD> ryn_sparse_z_dense_l_sv64x64_i4_avx;
RYN_API sparse::DenseSolve<float> ryn_sparse_s_dense_u_sv64x64_i4_avx;
RYN_API sparse::DenseSolve<double> ryn_sparse_d_dense_u_sv64x64_i4_avx;
RYN_API sparse::DenseSolve<ComplexF> ryn_sparse_c_dense_u_sv64x64_i4_avx;
RYN_API sparse::DenseSolve<ComplexD> ryn_sparse_z_dense_u_sv64x64_i4_avx;

// Forward substitution over a run of slices, the last of which has only `tail_rows` rows if that is positive. From b
// each row subtracts the first `solve_width` columns of its slice, then its row part, which leaves r. x is the whole
// solution, and y normally its part that starts at the run's first row; b may be y. The entries of the row part are
// whole arrays, and all others start at the run.

/// y := r.
RYN_API sparse::UnitForwardSolve<float> ryn_sparse_s_sv_fwd_ker_u_i4_avx;
RYN_API sparse::UnitForwardSolve<double> ryn_sparse_d_sv_fwd_ker_u_i4_avx;
RYN_API sparse::UnitForwardSolve<ComplexF> ryn_sparse_c_sv_fwd_ker_u_i4_avx;
RYN_API sparse::UnitForwardSolve<ComplexD> ryn_sparse_z_sv_fwd_ker_u_i4_avx;

/// y := r * inv_diag.
RYN_API sparse::ForwardSolve<float> ryn_sparse_s_sv_fwd_ker_n_i4_avx;
RYN_API sparse::ForwardSolve<double> ryn_sparse_d_sv_fwd_ker_n_i4_avx;
RYN_API sparse::ForwardSolve<ComplexF> ryn_sparse_c_sv_fwd_ker_n_i4_avx;
RYN_API sparse::ForwardSolve<ComplexD> ryn_sparse_z_sv_fwd_ker_n_i4_avx;

/// y := r * inv_diag, and pre_scale := r.
RYN_API sparse::RecordingForwardSolve<float> ryn_sparse_s_sv_fwd_ker0_i4_avx;
RYN_API sparse::RecordingForwardSolve<double> ryn_sparse_d_sv_fwd_ker0_i4_avx;
RYN_API sparse::RecordingForwardSolve<ComplexF> ryn_sparse_c_sv_fwd_ker0_i4_avx;
RYN_API sparse::RecordingForwardSolve<ComplexD> ryn_sparse_z_sv_fwd_ker0_i4_avx;

/// y := (r - correction) * inv_diag, correction := 0, and pre_scale := r.
RYN_API sparse::CorrectedForwardSolve<float> ryn_sparse_s_sv_fwd_ker1_i4_avx;
RYN_API sparse::CorrectedForwardSolve<double> ryn_sparse_d_sv_fwd_ker1_i4_avx;
RYN_API sparse::CorrectedForwardSolve<ComplexF> ryn_sparse_c_sv_fwd_ker1_i4_avx;
RYN_API sparse::CorrectedForwardSolve<ComplexD> ryn_sparse_z_sv_fwd_ker1_i4_avx;

// Backward substitution. The slices are stored from the highest, which may be the short one, down; arrays indexed by
// row point at the first row of the highest slice, and are used at negative offsets. Each row adds all columns of its
// slice, then its row part, which gives s.

/// y := b - s.
RYN_API sparse::UnitBackwardSolve<float> ryn_sparse_s_sv_bwd_ker0_u_i4_avx;
RYN_API sparse::UnitBackwardSolve<double> ryn_sparse_d_sv_bwd_ker0_u_i4_avx;
RYN_API sparse::UnitBackwardSolve<ComplexF> ryn_sparse_c_sv_bwd_ker0_u_i4_avx;
RYN_API sparse::UnitBackwardSolve<ComplexD> ryn_sparse_z_sv_bwd_ker0_u_i4_avx;

/// y := (b - s) * inv_diag.
RYN_API sparse::BackwardSolve<float> ryn_sparse_s_sv_bwd_ker0_i4_avx;
RYN_API sparse::BackwardSolve<double> ryn_sparse_d_sv_bwd_ker0_i4_avx;
RYN_API sparse::BackwardSolve<ComplexF> ryn_sparse_c_sv_bwd_ker0_i4_avx;
RYN_API sparse::BackwardSolve<ComplexD> ryn_sparse_z_sv_bwd_ker0_i4_avx;

/// y := (b - s) * inv_diag, and row_sums := s.
RYN_API sparse::RecordingBackwardSolve<float> ryn_sparse_s_sv_bwd_ker1_i4_avx;
RYN_API sparse::RecordingBackwardSolve<double> ryn_sparse_d_sv_bwd_ker1_i4_avx;
RYN_API sparse::RecordingBackwardSolve<ComplexF> ryn_sparse_c_sv_bwd_ker1_i4_avx;
RYN_API sparse::RecordingBackwardSolve<ComplexD> ryn_sparse_z_sv_bwd_ker1_i4_avx;

// The interface gives these entries names with a double underscore, which must stay as they are.
// NOLINTBEGIN(bugprone-reserved-identifier)
/// One symmetric Gauss-Seidel iteration from alpha * x, on the symmetric matrix given by the diagonal and the lower
/// (fill mode 40) or upper triangle of CSR arrays. Returns 0; 2 without memory for two vectors; or 3 at the first row
/// without a diagonal entry, up to and including which x has been scaled.
RYN_API sparse::Symgs<float> ryn_sparse_s_csr__g_n_symgs_def_i4_avx;
RYN_API sparse::Symgs<double> ryn_sparse_d_csr__g_n_symgs_def_i4_avx;
RYN_API sparse::Symgs<ComplexF> ryn_sparse_c_csr__g_n_symgs_def_i4_avx;
RYN_API sparse::Symgs<ComplexD> ryn_sparse_z_csr__g_n_symgs_def_i4_avx;

/// The same, and then y := A * x.
RYN_API sparse::SymgsThenMv<float> ryn_sparse_s_csr__g_n_symgs_mv_def_i4_avx;
RYN_API sparse::SymgsThenMv<double> ryn_sparse_d_csr__g_n_symgs_mv_def_i4_avx;
RYN_API sparse::SymgsThenMv<ComplexF> ryn_sparse_c_csr__g_n_symgs_mv_def_i4_avx;
RYN_API sparse::SymgsThenMv<ComplexD> ryn_sparse_z_csr__g_n_symgs_mv_def_i4_avx;
// NOLINTEND(bugprone-reserved-identifier)

/// A forward and a backward Gauss-Seidel sweep over end - first rows, whose diagonal is held apart. All arrays start at
/// the first of these rows, and count from 0. Returns 0.
RYN_API sparse::CsrSmoother<float> ryn_sparse_s_csr_lu_smoother_def_ker_i4_avx;
RYN_API sparse::CsrSmoother<double> ryn_sparse_d_csr_lu_smoother_def_ker_i4_avx;
RYN_API sparse::CsrSmoother<ComplexF> ryn_sparse_c_csr_lu_smoother_def_ker_i4_avx;
RYN_API sparse::CsrSmoother<ComplexD> ryn_sparse_z_csr_lu_smoother_def_ker_i4_avx;

/// The same on m compact rows of at most 255 entries: first near_count[k] that meet x[k + offset], then far_count[k]
/// that meet x[m + offset].
RYN_API sparse::CompactSmoother<float> ryn_sparse_s_csr_lu_smoother_opt_ker_i4_avx;
RYN_API sparse::CompactSmoother<double> ryn_sparse_d_csr_lu_smoother_opt_ker_i4_avx;
RYN_API sparse::CompactSmoother<ComplexF> ryn_sparse_c_csr_lu_smoother_opt_ker_i4_avx;
RYN_API sparse::CompactSmoother<ComplexD> ryn_sparse_z_csr_lu_smoother_opt_ker_i4_avx;

}  // namespace ryn
