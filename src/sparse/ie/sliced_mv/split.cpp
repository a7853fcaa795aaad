// Products with a square matrix that is held as a forward part, a backward part and a diagonal.
#include "ryn/sparse_mv.h"
#include "sparse/ie/slices.h"

namespace ryn::sparse {
namespace {

/// A sliced part; one without `slice_start` is left out of the product.
template <class T>
struct SlicedPart {
  // Must point at the entries of slice 0, since the cursor moves only by the widths that take()
  // computes. The default is a pair of null pointers, which slices of width 0 neither move nor
  // read.
  SliceCursor<T> entries{};
  // Counts slice columns, not entries, and needs one element more than there are slices.
  const Int* slice_start = nullptr;

  // Only the width depends on s; the position comes from the cursor, so the slices have to be
  // taken in rising order from 0. With slice_start = {0, 3, 5} and a height of 8, slice 0 takes 24
  // entries and slice 1 the next 16. A part that is left out yields width 0, for which add_slice
  // does nothing.
  RYN_INLINE Slice<T> take(Index s, Index height) {
    return entries.take(height, slice_start != nullptr ? slice_start[s + 1] - slice_start[s] : 0);
  }
};

/// `dot` may be null.
template <class T>
RYN_FLATTEN void multiply_split(SliceRun run, SlicedPart<T> forward, SlicedPart<T> backward, SplitProduct<T> product,
                                T* dot) {
  // Kept apart from *dot until the end, so the caller's old value enters in a single addition and
  // doesn't affect how the rows are rounded.
  T sum{};
  for (Index s = 0; s < run.count; ++s) {
    // Only the last slice can be short, so each slice starts at a multiple of the height. With a
    // height of 8, three slices and tail_rows = 5, the slices start at rows 0, 8 and 16 and have
    // 8, 8 and 5 rows.
    const Index top = s * run.height;
    const Index rows = run.rows_of(s);
    // Each part has its own cursor, so it doesn't matter which argument is evaluated first. Both
    // take the full height even for a short slice, because its columns are stored that far apart.
    product.multiply(top, rows, forward.take(s, run.height), backward.take(s, run.height));
    // Reads y after multiply() has stored these rows. A call with `dot` must supply `x_rows` as
    // well, even if it has no diagonal.
    if (dot != nullptr)
      sum = ordered_sum(slice_dot_order<T>, rows, products(product.x_rows + top, product.y + top), sum);
  }
  // Adds to *dot, unlike multiply_esb, so the caller has to set it beforehand.
  if (dot != nullptr) *dot += sum;
}

}  // namespace
}  // namespace ryn::sparse

namespace ryn {

// The column indices come before the values in these argument lists, while SliceCursor holds the
// values first; RYN_PART puts them in the cursor's order.
#define RYN_PART_PARAMETERS(T, part) const Int *part##_col_index, const T *part##_values, const Int *part##_slice_start
#define RYN_PART(part) \
  { {part##_values, part##_col_index}, part##_slice_start }

// The fields of SplitProduct that aren't named are zero: there is no diagonal term, and y is
// overwritten.
#define RYN_ENTRY(name, T)                                                                                         \
  RYN_API void name(Int slice_height, Int nslices, Int tail_rows, RYN_PART_PARAMETERS(T, fwd), const T* x, T* y) { \
    sparse::multiply_split<T>({slice_height, nslices, tail_rows}, RYN_PART(fwd), {}, {.x = x, .y = y}, nullptr);   \
  }
// Running one of these and then the matching `bwd` kernel on the same y adds the terms of a row in
// the order of the `all` kernels: forward part, backward part, diagonal.
RYN_ENTRY(ryn_sparse_s_mv_fwd_ker_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_mv_fwd_ker_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_mv_fwd_ker_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_mv_fwd_ker_i4_avx, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                       \
  RYN_API void name(Int slice_height, Int nslices, Int tail_rows, RYN_PART_PARAMETERS(T, bwd), const T* x, T* y, \
                    const T* x_rows, const T* diag) {                                                            \
    sparse::multiply_split<T>({slice_height, nslices, tail_rows}, {}, RYN_PART(bwd),                             \
                              {.x = x, .y = y, .x_rows = x_rows, .diagonal = diag, .adds_to_y = true}, nullptr); \
  }
RYN_ENTRY(ryn_sparse_s_mv_bwd_ker_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_mv_bwd_ker_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_mv_bwd_ker_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_mv_bwd_ker_i4_avx, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                            \
  RYN_API void name(Int slice_height, Int nslices, Int tail_rows, RYN_PART_PARAMETERS(T, fwd),                        \
                    RYN_PART_PARAMETERS(T, bwd), const T* x, T* y, const T* x_rows, const T* diag) {                  \
    sparse::multiply_split<T>({slice_height, nslices, tail_rows}, RYN_PART(fwd), RYN_PART(bwd), {x, y, x_rows, diag}, \
                              nullptr);                                                                               \
  }
RYN_ENTRY(ryn_sparse_s_mv_all_ker_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_mv_all_ker_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_mv_all_ker_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_mv_all_ker_i4_avx, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                            \
  RYN_API void name(Int slice_height, Int nslices, Int tail_rows, RYN_PART_PARAMETERS(T, fwd),                        \
                    RYN_PART_PARAMETERS(T, bwd), const T* x, T* y, const T* x_rows, const T* diag, T* dot) {          \
    sparse::multiply_split<T>({slice_height, nslices, tail_rows}, RYN_PART(fwd), RYN_PART(bwd), {x, y, x_rows, diag}, \
                              dot);                                                                                   \
  }
RYN_ENTRY(ryn_sparse_s_dotmv_all_ker_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_dotmv_all_ker_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_dotmv_all_ker_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_dotmv_all_ker_i4_avx, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
