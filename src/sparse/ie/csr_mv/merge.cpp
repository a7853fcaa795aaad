// Merges the partial results of threads whose products scatter, the columns of `parts`, into a range of y.
#include <algorithm>

#include "ryn/sparse_mv.h"
#include "sparse/ie/scaling.h"

namespace ryn::sparse {
namespace {

/// Adds 7 or 9 real parts to y by a tree, in whole vectors. Returns the first element that is left.
template <class T>
Index add_by_tree(Index first, Index end, Matrix<const T> parts, Index count, T* y) {
  constexpr Width<lanes_of<T>> width;
  // Stops once less than a whole vector remains. With 8 lanes and the range [0, 20) it runs at 0
  // and 8 and returns 16, which leaves elements 16 to 19 to the caller.
  for (; first <= end - width; first += width) {
    const auto part = [&](Index k) { return load(&parts(first, k), width); };
    const auto pair = [&](Index k) { return part(k) + part(k + 1); };
    const auto head = pair(0) + pair(2);
    const auto last = part(count - 1) + load(y + first, width);
    // The old y joins the last part first. For 7, `last` holds part 6 and pair(4) supplies parts 4
    // and 5; for 9, `last` holds part 8 and pair(6) supplies parts 6 and 7. Any other count would
    // miss, repeat or overrun parts.
    store(y + first, count == 7 ? head + (last + pair(4)) : (pair(4) + pair(6)) + (last + head));
  }
  return first;
}

/// Sums the parts from the left, and adds the sum to y.
template <class T>
void add_sum(Index first, Index end, Matrix<const T> parts, Index count, T* y) {
  sweep<T>(first, end, [=](Index i, auto width) {
    // Part 0 is read without a test, so count must be at least 1.
    auto sum = load(&parts(i, 0), width);
    for (Index k = 1; k < count; ++k) sum += load(&parts(i, k), width);
    store(y + i, sum + load(y + i, width));
  });
}

template <class T>
RYN_FLATTEN void add_parts(Index first, Index end, Matrix<const T> parts, Index count, T* y) {
  if (count <= 0) return;
  // For these counts y takes the parts one by one, ((y + p0) + p1) and so on, whereas smaller
  // counts sum the parts first and add y last. Joining the two paths would change the rounding.
  if (count == 8 || count > 9) {
    for (Index k = 0; k < count; ++k) add_sum(first, end, parts.block(0, k), 1, y);
    return;
  }
  if constexpr (!is_complex<T>) {
    // Only 7 and 9 still reach this test. The tail that the tree leaves goes through `add_sum`, so
    // it may round differently from the elements before it.
    if (count >= 7) first = add_by_tree(first, end, parts, count, y);
  }
  add_sum(first, end, parts, count, y);
}

template <class T>
RYN_FLATTEN void scale_parts(Index first, Index end, Matrix<const T> parts, Index count, Scaling<T> scaling, T* y) {
  // Beta must be applied exactly once, so part 0 takes the full update and the later parts only
  // add alpha times themselves. With alpha 2, beta 3, y 1 and parts 4 and 5, y becomes 11 and then
  // 21.
  scaling.update_range(first, end, parts.column(0), y);
  for (Index k = 1; k < count; ++k) {
    sweep<T, 2>(first, end, [=](Index i, auto width) {
      store(y + i, load(y + i, width) + scaling.alpha * load(&parts(i, k), width));
    });
  }
}

}  // namespace
}  // namespace ryn::sparse

namespace ryn {

#define RYN_ENTRY(name, T)                                                             \
  RYN_API void name(Int first, Int end, Int stride, Int count, const T* parts, T* y) { \
    sparse::add_parts<T>(first, end, {parts, stride}, count, y);                       \
  }
RYN_ENTRY(ryn_sparse_s_csr_mv_merge1_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_csr_mv_merge1_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_csr_mv_merge1_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_csr_mv_merge1_i4_avx, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                              \
  RYN_API void name(Int first, Int end, Int stride, Int count, T alpha, T beta, const T* parts, T* y) { \
    sparse::scale_parts<T>(first, end, {parts, stride}, count, {alpha, beta}, y);                       \
  }
RYN_ENTRY(ryn_sparse_s_csr_mv_merge_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_csr_mv_merge_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_csr_mv_merge_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_csr_mv_merge_i4_avx, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
