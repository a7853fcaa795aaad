// Forward and backward substitution over a run of slices. A slice's entries are split in two: the sliced part refers
// only to rows that are final when the slice starts, and is applied to all its rows at once; the row part carries the
// dependencies within the slice, and is applied row by row.
#include <algorithm>

#include "ryn/sparse_solve.h"
#include "sparse/ie/slices.h"

namespace ryn::sparse {
namespace {

/// The sums of a slice wait on the stack. A slice with more rows is taken in bands of this many, which its sliced part
/// cannot tell, since it does not refer to the slice's own rows.
constexpr Index band_rows = 512;

template <class T>
struct Schedule {
  SliceRun run;
  SliceCursor<T> entries;
  const Int* slice_start;
  CsrMatrix<T> row_part;

  Index width_of(Index s) const { return slice_start[s + 1] - slice_start[s]; }
};

/// x is whole, and the others are indexed by the rows of the call. They may overlap; the last three may be null.
template <class T>
struct Vectors {
  const T* b;
  const T* x;
  T* y;
  const T* inv_diag = nullptr;
  T* sums = nullptr;
  T* correction = nullptr;

  /// Stores row i, given what is left of its right-hand side and the sum to be recorded.
  RYN_INLINE void finish(Index i, T rest, T sum) const {
    if (correction != nullptr) rest -= correction[i];
    y[i] = inv_diag != nullptr ? rest * inv_diag[i] : rest;
    if (correction != nullptr) correction[i] = T{};
    if (sums != nullptr) sums[i] = sum;
  }
};

/// `start` plus the terms of a row part. Single precision has an order of its own for the short slice.
template <class T, class Terms>
RYN_INLINE T add_row_part(T start, Row<T> row, Terms terms, bool in_tail) {
  if constexpr (std::is_same_v<T, float>) {
    if (in_tail) return aligned_sum(Order<Tree<8, 16, 4, 2, 1>, Tree<4, 2, 1>>{}, row.values, row.count, terms, start);
  }
  constexpr auto order = by_type<T>(Order<Tree<8, 4, 2, 1>>{}, Order<Tree<4, 8, 2, 1>>{}, eights_in_one_register<T>,
                                    eights_in_one_register<T>);
  return aligned_sum(order, row.values, row.count, terms, start);
}

template <class T>
RYN_FLATTEN void solve_forward(Schedule<T> a, const Int* solve_width, Vectors<T> v) {
  alignas(32) T sums[band_rows];
  for (Index s = 0; s < a.run.count; ++s) {
    const bool in_tail = a.run.is_tail(s);
    Slice<T> slice = a.entries.take(a.run.height, in_tail ? 0 : a.width_of(s));
    slice.width = solve_width[s];

    for (Index band = 0, end = a.run.rows_of(s); band < end; band += band_rows) {
      const Index top = s * a.run.height + band;
      const Index rows = std::min(band_rows, end - band);
      for_each_tile<T>(rows, [&](Index r, auto tile) RYN_INLINE_LAMBDA {
        tile.load_from(v.b + top + r);
        tile.template add_slice</*Subtract=*/true>(slice, band + r, v.x);
        tile.store_to(sums + r);
      });
      for (Index r = 0; r < rows; ++r) {
        const Row<T> row = a.row_part.row(top + r);
        const T rest = add_row_part(sums[r], row, negated(row.products_with(v.x)), in_tail);
        v.finish(top + r, rest, rest);
      }
    }
  }
}

/// Slice 0 is the highest, and the only one that can be short; slice s starts at row -s * height.
template <class T>
RYN_FLATTEN void solve_backward(Schedule<T> a, Vectors<T> v) {
  alignas(32) T sums[band_rows];
  const Index count = a.run.has_tail() ? std::max<Index>(a.run.count, 1) : a.run.count;
  for (Index s = 0; s < count; ++s) {
    const bool in_tail = s == 0 && a.run.has_tail();
    const Slice<T> slice = a.entries.take(a.run.height, a.width_of(s));

    for (Index end = in_tail ? a.run.tail_rows : a.run.height; end > 0; end -= band_rows) {
      const Index rows = std::min(band_rows, end);
      const Index band = end - rows;
      const Index top = band - s * a.run.height;
      for_each_tile<T>(rows, [&](Index r, auto tile) RYN_INLINE_LAMBDA {
        tile.add_slice(slice, band + r, v.x);
        tile.store_to(sums + r);
      });
      for (Index r = rows - 1; r >= 0; --r) {
        const Row<T> row = a.row_part.row(top + r);
        const T sum = add_row_part(sums[r], row, row.products_with(v.x), in_tail);
        v.finish(top + r, v.b[top + r] - sum, sum);
      }
    }
  }
}

}  // namespace
}  // namespace ryn::sparse

namespace ryn {

#define RYN_SLICE_PARAMETERS(T) \
  Int slice_height, Int nslices, Int tail_rows, const Int *col_index, const T *values, const Int *slice_start
#define RYN_ROW_PARAMETERS(T) \
  const void *, const Int *row_ptr, const Int *row_col_index, const T *row_values, const T *b, const T *x, T *y
#define RYN_SCHEDULE                                                        \
  {                                                                         \
    {slice_height, nslices, tail_rows}, {values, col_index}, slice_start, { \
      row_ptr, row_ptr + 1, row_col_index, row_values                       \
    }                                                                       \
  }

#define RYN_ENTRY(name, T)                                                                    \
  RYN_API void name(RYN_SLICE_PARAMETERS(T), const Int* solve_width, RYN_ROW_PARAMETERS(T)) { \
    sparse::solve_forward<T>(RYN_SCHEDULE, solve_width, {b, x, y});                           \
  }
RYN_ENTRY(ryn_sparse_s_sv_fwd_ker_u_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_sv_fwd_ker_u_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_sv_fwd_ker_u_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_sv_fwd_ker_u_i4_avx, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                       \
  RYN_API void name(RYN_SLICE_PARAMETERS(T), const Int* solve_width, RYN_ROW_PARAMETERS(T), const T* inv_diag) { \
    sparse::solve_forward<T>(RYN_SCHEDULE, solve_width, {b, x, y, inv_diag});                                    \
  }
RYN_ENTRY(ryn_sparse_s_sv_fwd_ker_n_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_sv_fwd_ker_n_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_sv_fwd_ker_n_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_sv_fwd_ker_n_i4_avx, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                \
  RYN_API void name(RYN_SLICE_PARAMETERS(T), const Int* solve_width, RYN_ROW_PARAMETERS(T), T* pre_scale, \
                    const T* inv_diag) {                                                                  \
    sparse::solve_forward<T>(RYN_SCHEDULE, solve_width, {b, x, y, inv_diag, pre_scale});                  \
  }
RYN_ENTRY(ryn_sparse_s_sv_fwd_ker0_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_sv_fwd_ker0_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_sv_fwd_ker0_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_sv_fwd_ker0_i4_avx, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                \
  RYN_API void name(RYN_SLICE_PARAMETERS(T), const Int* solve_width, RYN_ROW_PARAMETERS(T), T* pre_scale, \
                    T* correction, const T* inv_diag) {                                                   \
    sparse::solve_forward<T>(RYN_SCHEDULE, solve_width, {b, x, y, inv_diag, pre_scale, correction});      \
  }
RYN_ENTRY(ryn_sparse_s_sv_fwd_ker1_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_sv_fwd_ker1_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_sv_fwd_ker1_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_sv_fwd_ker1_i4_avx, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                            \
  RYN_API void name(RYN_SLICE_PARAMETERS(T), RYN_ROW_PARAMETERS(T)) { \
    sparse::solve_backward<T>(RYN_SCHEDULE, {b, x, y});               \
  }
RYN_ENTRY(ryn_sparse_s_sv_bwd_ker0_u_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_sv_bwd_ker0_u_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_sv_bwd_ker0_u_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_sv_bwd_ker0_u_i4_avx, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                               \
  RYN_API void name(RYN_SLICE_PARAMETERS(T), RYN_ROW_PARAMETERS(T), const T* inv_diag) { \
    sparse::solve_backward<T>(RYN_SCHEDULE, {b, x, y, inv_diag});                        \
  }
RYN_ENTRY(ryn_sparse_s_sv_bwd_ker0_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_sv_bwd_ker0_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_sv_bwd_ker0_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_sv_bwd_ker0_i4_avx, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                            \
  RYN_API void name(RYN_SLICE_PARAMETERS(T), RYN_ROW_PARAMETERS(T), T* row_sums, const T* inv_diag) { \
    sparse::solve_backward<T>(RYN_SCHEDULE, {b, x, y, inv_diag, row_sums});                           \
  }
RYN_ENTRY(ryn_sparse_s_sv_bwd_ker1_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_sv_bwd_ker1_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_sv_bwd_ker1_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_sv_bwd_ker1_i4_avx, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
