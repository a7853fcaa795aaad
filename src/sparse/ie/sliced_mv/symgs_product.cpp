// Products with a matrix that is optimised for symmetric Gauss-Seidel: a thread's blocks of the sliced form, or all of
// the dense form.
#include <algorithm>

#include "ryn/sparse_mv.h"
#include "sparse/ie/codes.h"
#include "sparse/ie/in_double.h"
#include "sparse/ie/records.h"
#include "sparse/ie/slices.h"

namespace ryn::sparse {
namespace {

/// The pieces of A = U + (L + D) that a call asks for.
struct Pieces {
  // U without the diagonal, which goes with `lower`.
  bool upper;
  bool lower;

  // Any type but triangular asks for both pieces, whatever the fill. A triangular one asks for the
  // piece that its fill names, and for none if the fill is neither upper nor lower.
  Pieces(MatrixType type, FillMode fill)
      : upper(type != MatrixType::triangular || fill == FillMode::upper),
        lower(type != MatrixType::triangular || fill == FillMode::lower) {}
};

// Finds slice s directly instead of through a SliceCursor, since a thread may begin in the middle
// of the arrays. slice_start counts slice columns: with a height of 8, a start of 5 and a next
// start of 7, the entries begin at 40 and the width is 2.
template <class T>
RYN_INLINE Slice<T> slice_of(const SlicedTriangle& triangle, Index s, Index height) {
  const Index first = triangle.slice_start[s] * height;
  return {static_cast<const T*>(triangle.values) + first, triangle.col_index + first, height,
          triangle.slice_start[s + 1] - triangle.slice_start[s]};
}

/// `sum` plus the dot product of the rows of one slice. Full and short slices have their own orders.
template <class T>
RYN_INLINE T add_slice_dot(T sum, Index rows, bool full, const T* x, const T* y) {
  // Floating-point addition isn't associative, so a change to either order can change the last
  // digits of the result.
  constexpr auto full_order =
      by_type<T>(Order<Tree<8, 4, 2, 1>, Tree<4, 2, 1>>{}, Order<InBlocksOf<16, Tree<4, 2, 1>>, Tree<2, 1>>{},
                 slice_dot_order<T>, slice_dot_order<T>);
  constexpr auto short_order = by_type<T>(Order<Tree<8, 4, 2, 1>>{}, Order<Tree<4, 8, 2, 1>, Tree<2, 1>>{},
                                          eights_in_one_register<T>, eights_in_one_register<T>);
  // `full` is decided at run time, but each order is a constant, so both sums are compiled.
  return full ? ordered_sum(full_order, rows, products(x, y), sum)
              : ordered_sum(short_order, rows, products(x, y), sum);
}

/// `dot` may be null.
template <class T>
RYN_FLATTEN void multiply_tasks(const StoreAuxiliary* auxiliary, const SymgsSchedule& a, Pieces pieces, Index thread,
                                const T* x, T* y, T* dot) {
  // y stays as it is when no piece is asked for.
  if (!pieces.upper && !pieces.lower) return;
  const Index first_task = a.thread_task_start[thread];
  const Index end_task = a.thread_task_start[thread + 1];
  // A thread without tasks leaves y and *dot alone.
  if (first_task >= end_task) return;

  // The diagonal belongs to the lower piece, and `auxiliary` is read only when that piece is
  // wanted.
  const T* diagonal = pieces.lower ? static_cast<const T*>(auxiliary->diagonal) : nullptr;
  // U alone and the whole matrix overwrite y, while L + D alone is added to it. A call for the
  // upper piece followed by one for the lower thus leaves A * x in y. Rows and columns share one
  // numbering, so x also serves as `x_rows`.
  const SplitProduct<T> product{.x = x, .y = y, .x_rows = x, .diagonal = diagonal, .adds_to_y = !pieces.upper};
  // A dot product is formed only with the whole matrix; for a single piece *dot isn't touched.
  const bool with_dot = dot != nullptr && pieces.upper && pieces.lower;
  const Index height = a.slice_height;
  // Set once for the thread and not for each task: the slices of its blocks follow each other in
  // task order, so s has to run on from one block to the next.
  Index s = a.thread_slice_start[thread];
  for (Index task = first_task; task < end_task; ++task) {
    // Tasks are numbered in the order of execution, and this gives the block whose rows a task
    // computes.
    const Index block = a.task_block[task];
    // Each block is summed from zero and then added to *dot, so the division into blocks affects
    // the rounding.
    T sum{};
    // Every block starts a new slice, and its last one may be short. A block of 20 rows with a
    // height of 8 takes three slices, of 8, 8 and 4 rows.
    for (Index top = a.block_start[block], end = a.block_start[block + 1]; top < end; ++s) {
      const Index rows = std::min(height, end - top);
      // An empty Slice has width 0 and adds nothing to the rows.
      product.multiply(top, rows, pieces.upper ? slice_of<T>(a.upper, s, height) : Slice<T>{},
                       pieces.lower ? slice_of<T>(a.lower, s, height) : Slice<T>{});
      // Has to follow multiply(), which stores the rows of y that are read here.
      if (with_dot) sum = add_slice_dot(sum, rows, rows == height, x + top, y + top);
      top += rows;
    }
    // A plain addition, so threads that run at the same time need a `dot` of their own.
    if (with_dot) *dot += sum;
  }
}

// The dense products round each term to the precision of the data, and sum in double precision.

/// y := U * x for a block of order 8 stored by columns.
template <class T>
RYN_FLATTEN void multiply_dense_upper(const T* block, const T* x, T* y) {
  constexpr int order = 8;
  constexpr Width<1> single;
  // Row i sums the columns after i, so the diagonal is left out. Row 7 has no terms and stores
  // zero.
  unrolled<order>([&](auto i) {
    decltype(in_double(Vec<T, 1>{})) sum{};
    unrolled<order - 1 - i>([&](int step) {
      // For i = 5 the two steps give j = 6 and 7, whose elements are at 5 + 6 * 8 = 53 and 5 + 7 *
      // 8 = 61 of the block.
      const int j = i + 1 + step;
      sum += in_double(load(x + j, single) * load(block + i + j * order, single));
    });
    store(y + i, rounded_to<T>(sum));
  });
}

/// y := y + (L + D) * x for a block of order 64 stored by rows.
template <class T>
RYN_FLATTEN void multiply_dense_lower(const T* block, const T* x, T* y) {
  constexpr int order = 64;
  for (Index i = 0; i < order; ++i) {
    // Multiplies in the precision of T and widens the product afterwards; widening the factors
    // first would give other results.
    const auto terms = [=](Index j, auto width) { return in_double(products(block + i * order, x)(j, width)); };
    using Sum = Vec<TermOf<decltype(terms)>, 1>;
    Sum sum;
    // Complex rows add their terms one by one, and real rows in groups. Both take i + 1 terms, so
    // the diagonal is included: row 0 has one term and row 63 has 64.
    if constexpr (is_complex<T>) {
      sum = Sum::broadcast(ordered_sum(Order<>{}, i + 1, terms));
    } else {
      sum = Sum::broadcast(aligned_sum(Order<Tree<4, 2, 1>>{}, x, i + 1, terms));
    }
    // The old y joins the sum while that is still in double precision, so the row is rounded to T
    // just once.
    store(y + i, rounded_to<T>(sum + in_double(Vec<T, 1>::load(y + i))));
  }
}

// Handles a single piece only: the upper one of order 8 or the lower one of order 64. Every other
// combination returns with y unchanged. As in multiply_tasks, the upper piece overwrites y and the
// lower one adds to it.
template <class T>
void multiply_dense(const SymgsSchedule& a, Pieces pieces, const T* x, T* y) {
  if (pieces.upper == pieces.lower) return;
  // The schedule stores the values without a type, so the kernel called must match the element
  // type they were stored with.
  const T* block = static_cast<const T*>(a.dense_values);
  if (pieces.upper && a.dense_order == 8) multiply_dense_upper(block, x, y);
  if (pieces.lower && a.dense_order == 64) multiply_dense_lower(block, x, y);
}

}  // namespace
}  // namespace ryn::sparse

namespace ryn {

// Builds a Pieces from the entry's own `matrix_type` and `fill_mode`. The casts don't check that a
// number is one of the enumerators.
#define RYN_PIECES                                                  \
  {                                                                 \
    sparse::MatrixType{matrix_type}, sparse::FillMode { fill_mode } \
  }

// One call does the tasks of one thread, so a whole product takes a call for each thread index of
// the schedule.
#define RYN_ENTRY(name, T)                                                                                           \
  RYN_API void name(const sparse::StoreAuxiliary* auxiliary, const sparse::SymgsSchedule* schedule, Int matrix_type, \
                    Int fill_mode, Int, const T* x, T* y, Int thread_index) {                                        \
    sparse::multiply_tasks<T>(auxiliary, *schedule, RYN_PIECES, thread_index, x, y, nullptr);                        \
  }
RYN_ENTRY(ryn_sparse_s_mv_symgs_ker_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_mv_symgs_ker_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_mv_symgs_ker_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_mv_symgs_ker_i4_avx, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                           \
  RYN_API void name(const sparse::StoreAuxiliary* auxiliary, const sparse::SymgsSchedule* schedule, Int matrix_type, \
                    Int fill_mode, Int, const T* x, T* y, Int thread_index, T* dot) {                                \
    sparse::multiply_tasks<T>(auxiliary, *schedule, RYN_PIECES, thread_index, x, y, dot);                            \
  }
RYN_ENTRY(ryn_sparse_s_dotmv_symgs_ker_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_dotmv_symgs_ker_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_dotmv_symgs_ker_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_dotmv_symgs_ker_i4_avx, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                 \
  RYN_API void name(const sparse::StoreAuxiliary*, const sparse::SymgsSchedule* schedule, Int matrix_type, \
                    Int fill_mode, Int, const T* x, T* y) {                                                \
    sparse::multiply_dense<T>(*schedule, RYN_PIECES, x, y);                                                \
  }
RYN_ENTRY(ryn_sparse_s_mv_symgs_ker_1thr_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_mv_symgs_ker_1thr_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_mv_symgs_ker_1thr_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_mv_symgs_ker_1thr_i4_avx, ComplexD)
RYN_ENTRY(ryn_sparse_s_dotmv_symgs_ker_1thr_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_dotmv_symgs_ker_1thr_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_dotmv_symgs_ker_1thr_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_dotmv_symgs_ker_1thr_i4_avx, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
