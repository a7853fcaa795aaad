// omatcopy and omatcopy2: b := alpha * op(a), out of place. Large matrices go to the core, whose threads come back to
// the sequential routine with a part each.
#include <cstring>

#include "frame/core/trans.h"
#include "ryn/trans.h"
#include "trans/blocked.h"
#include "trans/kernels.h"

namespace ryn::trans {
namespace {

/// The core is asked when both sides and the size exceed these.
constexpr std::size_t sequential_side = 16;
constexpr std::size_t sequential_bytes = 32768;

/// A transposition bypasses the cache when the leading dimensions span more than this, and a has enough columns.
constexpr std::size_t cached_bytes = 16 << 20;
constexpr Index streaming_columns = 64;

/// A matrix whose columns are `ld` elements apart, and the elements of a column `stride`.
template <class T>
struct StridedMatrix {
  StridedMatrix(T* first, Index leading_dimension, Index step) : data(first), ld(leading_dimension), stride(step) {}

  Strided<T> column(Index j) const { return {data + j * ld, stride}; }
  Strided<T> row(Index i) const { return {data + i * stride, ld}; }
  StridedMatrix block(Index i, Index j) const { return {&column(j)[i], ld, stride}; }

  bool is_dense(Index rows) const { return stride == 1 && ld == rows; }

  /// The same matrix, for a stride of 1.
  Matrix<T> plain() const { return {data, ld}; }

  T* data;
  Index ld;
  Index stride;
};

void copy_bytes(void* destination, const void* source, std::size_t count) {
  if (destination != nullptr && source != nullptr) std::memcpy(destination, source, count);
}

template <class T>
RYN_FLATTEN void scale_columns(Extent extent, StridedMatrix<const T> a, StridedMatrix<T> b, Scale<T> scale) {
  for (Index j = 0; j < extent.cols; ++j) map_vector(extent.rows, a.column(j), b.column(j), scale);
}

template <class T, class Map>
RYN_FLATTEN void transpose_by_elements(Extent extent, StridedMatrix<const T> a, StridedMatrix<T> b, Map map) {
  for (Index j = 0; j < extent.cols; ++j) {
    for (Index i = 0; i < extent.rows; ++i) store(b.row(j) + i, map(load(a.column(j) + i, Width<1>{})));
  }
}

template <class T, class Map>
void transpose_by_halving(Extent extent, StridedMatrix<const T> a, StridedMatrix<T> b, Map map) {
  by_halving<T>(extent, [&](Index i, Index j, Extent part) {
    if (a.stride == 1 && b.stride == 1) {
      transpose_by_squares(part, a.plain().block(i, j), b.plain().block(j, i), map);
    } else {
      transpose_by_elements(part, a.block(i, j), b.block(j, i), map);
    }
  });
}

template <class T>
void omatcopy2_t(Extent extent, StridedMatrix<const T> a, StridedMatrix<T> b) {
  if (a.stride != 1 || b.stride != 1 || a.ld == 0) return transpose_by_halving(extent, a, b, Move{});
  // A single line is a vector copy; with a unit leading dimension on the other side, a contiguous one.
  if (extent.cols == 1) return map_vector<T>(extent.rows, a.column(0), b.row(0), Move{});
  if (extent.rows == 1) return map_vector<T>(extent.cols, a.row(0), b.column(0), Move{});

  // The span, not the extent, tells the size of the whole when this is one thread's part of it.
  const bool large = bytes_of<T>(a.ld, b.ld).value() > cached_bytes && extent.cols >= streaming_columns;
  transpose_blocked(extent, a.plain(), b.plain(), large ? Stores::streaming : Stores::cached);
}

/// An alpha of one is not multiplied in a transposition, nor in the plain copy of one dense block; elsewhere it is.
template <class T>
void omatcopy2_seq(char ordering, char trans, std::size_t rows, std::size_t cols, T alpha, StridedMatrix<const T> a,
                   StridedMatrix<T> b) {
  const auto op = operation_of<T>(trans);
  if (rows == 0 || cols == 0 || !op || !is_ordering(ordering)) return;
  const Extent extent = extent_of(ordering, rows, cols);
  const Scale<T> scale(alpha, op->conjugates);

  if (!op->transposes) {
    const bool one_block = a.is_dense(extent.rows) && b.is_dense(extent.rows);
    if (one_block && is_one(alpha) && !op->conjugates) return copy_bytes(b.data, a.data, rows * cols * sizeof(T));
    return scale_columns(extent, a, b, scale);
  }
  if (!is_one(alpha)) return transpose_by_halving(extent, a, b, scale);
  if constexpr (is_complex<T>) {
    if (op->conjugates) return transpose_by_halving(extent, a, b, Conjugate{});
  }
  omatcopy2_t(extent, a, b);
}

template <class T>
void omatcopy2(char ordering, char trans, std::size_t rows, std::size_t cols, T alpha, StridedMatrix<const T> a,
               StridedMatrix<T> b) {
  if (rows > sequential_side && cols > sequential_side && rows * cols * sizeof(T) > sequential_bytes) {
    const auto threaded = by_type<T>(ryn_trans_ryn_somatcopy2_par, ryn_trans_ryn_domatcopy2_par,
                                     ryn_trans_ryn_comatcopy2_par, ryn_trans_ryn_zomatcopy2_par);
    threaded(ordering, trans, rows, cols, alpha, a.data, a.ld, a.stride, b.data, b.ld, b.stride);
  } else {
    omatcopy2_seq(ordering, trans, rows, cols, alpha, a, b);
  }
}

}  // namespace
}  // namespace ryn::trans

namespace ryn {

// omatcopy is omatcopy2 with unit strides; the _seq forms keep to the caller's thread.

#define RYN_ENTRY(name, T)                                                                              \
  RYN_API void name(char ordering, char trans, std::size_t rows, std::size_t cols, T alpha, const T* a, \
                    std::size_t lda, T* b, std::size_t ldb) {                                           \
    trans::omatcopy2(ordering, trans, rows, cols, alpha, trans::StridedMatrix(a, lda, 1),               \
                     trans::StridedMatrix(b, ldb, 1));                                                  \
  }
RYN_ENTRY(ryn_trans_avx_ryn_somatcopy, float)
RYN_ENTRY(ryn_trans_avx_ryn_domatcopy, double)
RYN_ENTRY(ryn_trans_avx_ryn_comatcopy, ComplexF)
RYN_ENTRY(ryn_trans_avx_ryn_zomatcopy, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T, driver)                                                                      \
  RYN_API void name(char ordering, char trans, std::size_t rows, std::size_t cols, T alpha, const T* a, \
                    std::size_t lda, std::size_t stridea, T* b, std::size_t ldb, std::size_t strideb) { \
    driver(ordering, trans, rows, cols, alpha, trans::StridedMatrix(a, lda, stridea),                   \
           trans::StridedMatrix(b, ldb, strideb));                                                      \
  }
RYN_ENTRY(ryn_trans_avx_ryn_somatcopy2, float, trans::omatcopy2)
RYN_ENTRY(ryn_trans_avx_ryn_domatcopy2, double, trans::omatcopy2)
RYN_ENTRY(ryn_trans_avx_ryn_comatcopy2, ComplexF, trans::omatcopy2)
RYN_ENTRY(ryn_trans_avx_ryn_zomatcopy2, ComplexD, trans::omatcopy2)
RYN_ENTRY(ryn_trans_avx_ryn_somatcopy2_seq, float, trans::omatcopy2_seq)
RYN_ENTRY(ryn_trans_avx_ryn_domatcopy2_seq, double, trans::omatcopy2_seq)
RYN_ENTRY(ryn_trans_avx_ryn_comatcopy2_seq, ComplexF, trans::omatcopy2_seq)
RYN_ENTRY(ryn_trans_avx_ryn_zomatcopy2_seq, ComplexD, trans::omatcopy2_seq)
#undef RYN_ENTRY

}  // namespace ryn
