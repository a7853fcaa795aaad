// imatcopy: b := alpha * op(a), where b takes the place of a with a leading dimension of its own. No work memory is
// used, and places that receive no element of b keep what they held.
#include "ryn/trans.h"
#include "trans/kernels.h"
#include "trans/square.h"

namespace ryn::trans {
namespace {

/// Moves the columns of a to those of b, in the direction that reads every element before it is overwritten.
template <class T>
RYN_FLATTEN void imatcopy_n(Extent extent, Matrix<T> a, Matrix<T> b, Scale<T> scale) {
  if (b.ld <= a.ld) {
    for (Index j = 0; j < extent.cols; ++j) map_vector<T>(extent.rows, {a.column(j), 1}, {b.column(j), 1}, scale);
    return;
  }
  for (Index j = extent.cols - 1; j >= 0; --j) {
    sweep<T>(0, extent.rows, [&](Index done, auto width) {
      const Index i = extent.rows - done - width;
      store(&b(i, j), scale(load(&a(i, j), width)));
    });
  }
}

/// Where a transposition in place sends each element, in offsets from the start of the matrix.
///
/// Followed from element to element, the moves form closed cycles and, where a and b do not fill the same places, open
/// chains. A chain starts at an element whose place b does not need, and ends at a place that held no element.
struct Permutation {
  std::size_t rows;
  std::size_t cols;
  std::size_t lda;
  std::size_t ldb;

  bool is_source(std::size_t x) const { return x % lda < rows && x / lda < cols; }
  bool is_destination(std::size_t x) const { return x % ldb < cols && x / ldb < rows; }

  /// Only for a source: from anywhere else it may lead out of the caller's memory, or wrap.
  std::size_t next(std::size_t x) const { return x % lda * ldb + x / lda; }

  /// Whether the source x is the head of a chain, or the lowest place of a cycle.
  bool leads(std::size_t x) const {
    if (!is_destination(x)) return true;
    std::size_t y = next(x);
    while (y > x && is_source(y)) y = next(y);
    return y == x;
  }
};

/// Moves every element of the chain or cycle that `leader` leads.
template <class T>
RYN_INLINE void follow(Permutation moves, std::size_t leader, T* data, Scale<T> scale) {
  auto carried = load(data + leader, Width<1>{});
  std::size_t place = moves.next(leader);
  while (place != leader && moves.is_source(place)) {
    const auto displaced = load(data + place, Width<1>{});
    store(data + place, scale(carried));
    carried = displaced;
    place = moves.next(place);
  }
  store(data + place, scale(carried));
}

/// The transposition of any shape, by cycle following.
template <class T>
RYN_FLATTEN void imatcopy_t(Permutation moves, T* data, Scale<T> scale) {
  for (std::size_t j = 0; j < moves.cols; ++j) {
    for (std::size_t i = 0; i < moves.rows; ++i) {
      const std::size_t place = j * moves.lda + i;
      if (moves.leads(place)) follow(moves, place, data, scale);
    }
  }
}

/// The paths for a square that keeps its leading dimension do not read the ordering.
template <class T>
void imatcopy(char ordering, char trans, std::size_t rows, std::size_t cols, T alpha, T* ab, std::size_t lda,
              std::size_t ldb) {
  const auto op = operation_of<T>(trans);
  if (rows == 0 || cols == 0 || !op) return;
  const Extent extent = extent_of(ordering, rows, cols);
  const Scale<T> scale(alpha, op->conjugates);
  const bool square = rows == cols && lda == ldb;
  const bool dense_square = square && lda == rows;

  if (!op->transposes) {
    if (dense_square || is_ordering(ordering)) imatcopy_n(extent, Matrix(ab, lda), Matrix(ab, ldb), scale);
    return;
  }
  if (square && !op->conjugates) return imatcopy_square_t(rows, alpha, Matrix(ab, lda));
  if constexpr (is_complex<T>) {
    if (dense_square) return imatcopy_square_c(rows, alpha, Matrix(ab, lda));
  }
  if (is_ordering(ordering)) imatcopy_t({std::size_t(extent.rows), std::size_t(extent.cols), lda, ldb}, ab, scale);
}

}  // namespace
}  // namespace ryn::trans

namespace ryn {

RYN_API void ryn_trans_avx_ryn_simatcopy(char ordering, char trans, std::size_t rows, std::size_t cols, float alpha,
                                         float* ab, std::size_t lda, std::size_t ldb) {
  trans::imatcopy(ordering, trans, rows, cols, alpha, ab, lda, ldb);
}

RYN_API void ryn_trans_avx_ryn_dimatcopy(char ordering, char trans, std::size_t rows, std::size_t cols, double alpha,
                                         double* ab, std::size_t lda, std::size_t ldb) {
  trans::imatcopy(ordering, trans, rows, cols, alpha, ab, lda, ldb);
}

RYN_API void ryn_trans_avx_ryn_cimatcopy(char ordering, char trans, std::size_t rows, std::size_t cols, ComplexF alpha,
                                         ComplexF* ab, std::size_t lda, std::size_t ldb) {
  trans::imatcopy(ordering, trans, rows, cols, alpha, ab, lda, ldb);
}

RYN_API void ryn_trans_avx_ryn_zimatcopy(char ordering, char trans, std::size_t rows, std::size_t cols, ComplexD alpha,
                                         ComplexD* ab, std::size_t lda, std::size_t ldb) {
  trans::imatcopy(ordering, trans, rows, cols, alpha, ab, lda, ldb);
}

}  // namespace ryn
