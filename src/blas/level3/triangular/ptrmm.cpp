// The product with a packed triangle. One block of it at a time is unpacked into a work area, for the routines of full
// storage. Each block of B is first added to the part of B that depends on it, and then multiplied by its own triangle.
#include <algorithm>

#include "blas/level3/triangular/kernels.h"
#include "common/scratch.h"

namespace ryn::blas::triangular {
namespace {

constexpr Int block_order = 128;
constexpr Int piece_columns = 1000;
template <class T>
constexpr Int piece_rows = by_precision<T>(1024, 512);
constexpr Int alignment = 128;
constexpr Int thinnest_blocked = 4;

/// The letters of the call, which the product of a diagonal block reads for itself.
struct Letters {
  const char* side;
  const char* uplo;
  const char* transa;
  const char* diag;
};

template <class T>
class PackedProduct {
 public:
  PackedProduct(Letters letters, const Shape& shape, T alpha, PackedTriangle<T> a, Matrix<T> b)
      : letters_(letters), p_{shape, alpha, {nullptr, 0}, b}, a_(a) {}

  /// Returns false, with B untouched, if there is no memory.
  bool run() {
    work_ = Scratch<T>(block_order * std::max(piece_rows<T>, piece_columns), alignment);
    if (!work_) return false;
    if (!p_.left()) {
      multiply_panel(p_);
      return true;
    }
    if (p_.order > 2 * piece_rows<T> && !prepare_packing()) return false;
    for_each_block(p_.all_systems(), piece_columns, [&](Span columns) { multiply_panel(p_.panel(columns)); });
    return true;
  }

 private:
  /// With many pieces of rows to serve, a block of B is packed once for all of them.
  bool prepare_packing() {
    descriptor_ = gemm_descriptor<T>();
    descriptor_.block = {piece_rows<T>, piece_columns, block_order};
    descriptor_.routines.get_bufs_size(GemmBufferKind::b, GemmClip::to_problem, &p_.order, &p_.systems, &p_.order,
                                       &descriptor_);
    packed_b_ = Scratch<T>(descriptor_.b.bytes / sizeof(T), alignment);
    return static_cast<bool>(packed_b_);
  }

  void multiply_panel(const Problem<T>& panel) {
    const Direction direction = p_.product_direction();
    const Direction of_pieces = p_.left() || p_.transposed() ? direction : Direction::forward;
    const auto ldb = static_cast<Int>(panel.b.ld);
    walk_blocks(p_.all_elements(), block_order, direction, [&](Span block) {
      T* const source = panel.b_from(block.first, 0).data;
      if (packed_b_) {
        descriptor_.routines.copy_b[0](&block.count, &panel.systems, source, &ldb, packed_b_.data(),
                                       &descriptor_.b.panel_stride, nullptr);
      }
      walk_blocks(p_.deeper_than(block), p_.left() ? piece_rows<T> : piece_columns, of_pieces,
                  [&](Span piece) { add_block(panel, piece, block); });

      unpack_triangle(block);
      const Int m = p_.left() ? block.count : panel.systems;
      const Int n = p_.left() ? panel.systems : block.count;
      trmm<T>(letters_.side, letters_.uplo, letters_.transa, letters_.diag, &m, &n, &p_.alpha, work_.data(),
              &block.count, source, &ldb);
    });
  }

  void add_block(const Problem<T>& panel, Span target, Span source) {
    const Matrix<T> stored =
        p_.coupled_as_stored() ? unpack_rectangle(target, source) : unpack_rectangle(source, target);
    if (packed_b_) {
      const auto ldw = static_cast<Int>(stored.ld);
      const auto ldb = static_cast<Int>(panel.b.ld);
      gemm_par<T>(
          {p_.transposed() ? "T" : "N", "N", &target.count, &panel.systems, &source.count, &p_.alpha, stored.data, &ldw,
           packed_b_.data(), &descriptor_.b.panel_stride, &one<T>, &panel.b(target.first, 0), &ldb},
          GemmPath::packed_b, descriptor_);
    } else {
      for_each_block(panel.all_systems(), p_.left() ? piece_columns : piece_rows<T>,
                     [&](Span systems) { panel.panel(systems).add_product(p_.alpha, target, source, stored); });
    }
  }

  Matrix<T> unpack_rectangle(Span rows, Span columns) const {
    const Matrix<T> to(work_.data(), rows.count);
    for (Index j = 0; j < columns.count; ++j) {
      std::copy_n(a_.column(columns.first + j) + rows.first, rows.count, to.column(j));
    }
    return to;
  }

  /// The other triangle of the block is never read, and is left as it is.
  void unpack_triangle(Span block) const {
    const Matrix<T> to(work_.data(), block.count);
    for (Index j = 0; j < block.count; ++j) {
      const T* const from = a_.column(block.first + j) + block.first;
      const Index begin = p_.upper() ? 0 : j + 1;
      const Index end = p_.upper() ? j : block.count;
      std::copy(from + begin, from + end, to.column(j) + begin);
      to(j, j) = p_.unit() ? 1 : from[j];
    }
  }

  Letters letters_;
  Problem<T> p_;  ///< Without an A of its own.
  PackedTriangle<T> a_;
  GemmDescriptor<T> descriptor_{};
  Scratch<T> work_;
  Scratch<T> packed_b_;
};

template <class T>
void ptrmm(Letters letters, const Int* m, const Int* n, const T* alpha, const T* ap, T* b, const Int* ldb) {
  if (*n <= 0 || *m <= 0) return;
  const Matrix<T> result(b, *ldb);
  if (is_zero(*alpha)) return gemm_mscale<T>(*m, *n, *alpha, result);
  const Shape shape =
      shape_of(*letters.side, *letters.uplo, real_op_of(*letters.transa), non_unit_by_default(*letters.diag), *m, *n);
  const PackedTriangle<T> a{ap, shape.uplo, shape.order};
  if (std::min(*m, *n) >= thinnest_blocked && PackedProduct<T>(letters, shape, *alpha, a, result).run()) return;
  ptrmm_unblocked(shape, *alpha, a, result);
}

}  // namespace
}  // namespace ryn::blas::triangular

namespace ryn {

RYN_API void ryn_blas_avx_xsptrmm(const char* side, const char* uplo, const char* transa, const char* diag,
                                  const Int* m, const Int* n, const float* alpha, const float* ap, float* b,
                                  const Int* ldb) {
  blas::triangular::ptrmm({side, uplo, transa, diag}, m, n, alpha, ap, b, ldb);
}

RYN_API void ryn_blas_avx_xdptrmm(const char* side, const char* uplo, const char* transa, const char* diag,
                                  const Int* m, const Int* n, const double* alpha, const double* ap, double* b,
                                  const Int* ldb) {
  blas::triangular::ptrmm({side, uplo, transa, diag}, m, n, alpha, ap, b, ldb);
}

}  // namespace ryn
