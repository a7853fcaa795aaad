// Sequences of real plane rotations applied from the left, A := P A. The pivot and the direction are in the name.
//
// The rotations of one column form a chain, while columns are independent; so the columns are taken in blocks, one
// column to a lane, and each block receives the whole sequence before the next is read. The row that the next rotation
// takes again stays in a register. Every element goes through the same four products and two sums, whatever block it
// falls in, so no blocking changes a result.
#include "common/vec.h"
#include "common/views.h"
#include "ryn/lapack_auxiliary.h"

namespace ryn::lapack::auxiliary {
namespace {

enum class Pivot { variable, top, bottom };
enum class Direction { forward, backward };

/// `Count` vectors of N columns each: column q N + l of the block is lane l of vector q.
template <class T, int N, int Count>
struct ColumnBlock {
  using V = Vec<T, N>;
  Matrix<T> a;

  RYN_INLINE void load(Index row, V (&rows)[Count]) const {
    unrolled<Count>([&](auto q) { rows[q] = V::generate([&](int l) { return a(row, q * N + l); }); });
  }

  RYN_INLINE void store(Index row, const V (&rows)[Count]) const {
    unrolled<Count>([&](auto q) { unrolled<N>([&](auto l) { a(row, q * N + l) = rows[q][l]; }); });
  }
};

/// (x, y) := (c x + s y, c y - s x), each product rounded.
template <class V, int Count>
RYN_INLINE void rotate(RealOf<typename V::Element> c, RealOf<typename V::Element> s, V (&x)[Count], V (&y)[Count]) {
  unrolled<Count>([&](auto q) {
    const V new_x = c * x[q] + s * y[q];
    y[q] = c * y[q] - s * x[q];
    x[q] = new_x;
  });
}

/// The whole sequence on one block. Rotation k acts on the rows (first(k), second(k)); the row shared by consecutive
/// rotations is carried from one to the next.
template <Pivot P, Direction D, class T, int N, int Count>
RYN_FLATTEN void sweep_block(Index m, const RealOf<T>* c, const RealOf<T>* s, ColumnBlock<T, N, Count> block) {
  using V = Vec<T, N>;
  V carried[Count];
  V other[Count];
  const Index rotations = m - 1;
  const auto step = [&](Index k, bool carried_first) {
    if (carried_first) {
      rotate(c[k], s[k], carried, other);
    } else {
      rotate(c[k], s[k], other, carried);
    }
  };
  if constexpr (P == Pivot::variable && D == Direction::forward) {
    block.load(0, carried);
    for (Index k = 0; k < rotations; ++k) {
      block.load(k + 1, other);
      rotate(c[k], s[k], carried, other);
      block.store(k, carried);
      unrolled<Count>([&](auto q) { carried[q] = other[q]; });
    }
    block.store(rotations, carried);
  } else if constexpr (P == Pivot::variable) {
    block.load(rotations, carried);
    for (Index k = rotations - 1; k >= 0; --k) {
      block.load(k, other);
      rotate(c[k], s[k], other, carried);
      block.store(k + 1, carried);
      unrolled<Count>([&](auto q) { carried[q] = other[q]; });
    }
    block.store(0, carried);
  } else {
    // The pivot row stays; the other row of rotation k is k + 1 (top) or k (bottom).
    constexpr bool top = P == Pivot::top;
    const Index pivot_row = top ? 0 : rotations;
    block.load(pivot_row, carried);
    const auto apply = [&](Index k) {
      const Index row = top ? k + 1 : k;
      block.load(row, other);
      step(k, top);
      block.store(row, other);
    };
    if constexpr (D == Direction::forward) {
      for (Index k = 0; k < rotations; ++k) apply(k);
    } else {
      for (Index k = rotations - 1; k >= 0; --k) apply(k);
    }
    block.store(pivot_row, carried);
  }
}

/// Blocks of four vectors while they last, then one vector, then halves of it down to single columns.
template <Pivot P, Direction D, class T, int N = lanes_of<T>>
void sweep_columns(Index m, Index n, const RealOf<T>* c, const RealOf<T>* s, Matrix<T> a) {
  Index j = 0;
  if constexpr (N == lanes_of<T>) {
    for (; j + 4 * N <= n; j += 4 * N) sweep_block<P, D>(m, c, s, ColumnBlock<T, N, 4>{a.block(0, j)});
  }
  for (; j + N <= n; j += N) sweep_block<P, D>(m, c, s, ColumnBlock<T, N, 1>{a.block(0, j)});
  if constexpr (N > 1) sweep_columns<P, D, T, N / 2>(m, n - j, c, s, a.block(0, j));
}

template <Pivot P, Direction D, class T>
void lasr(const Int* m, const Int* n, const RealOf<T>* c, const RealOf<T>* s, T* a, const Int* lda) {
  if (*m < 2 || *n < 1) return;
  sweep_columns<P, D, T>(*m, *n, c, s, Matrix<T>(a, *lda));
}

constexpr auto v = Pivot::variable;
constexpr auto t = Pivot::top;
constexpr auto b = Pivot::bottom;
constexpr auto f = Direction::forward;
constexpr auto r = Direction::backward;

}  // namespace
}  // namespace ryn::lapack::auxiliary

namespace ryn {

using lapack::auxiliary::lasr;

#define RYN_LASR(name, T, pivot, direction)                                                                     \
  RYN_API void name(const Int* m, const Int* n, const RealOf<T>* c, const RealOf<T>* s, T* a, const Int* lda) { \
    lasr<lapack::auxiliary::pivot, lapack::auxiliary::direction, T>(m, n, c, s, a, lda);                        \
  }

RYN_LASR(ryn_lapack_ps_avx_slasr_lvf, float, v, f)
RYN_LASR(ryn_lapack_ps_avx_slasr_lvb, float, v, r)
RYN_LASR(ryn_lapack_ps_avx_slasr_ltf, float, t, f)
RYN_LASR(ryn_lapack_ps_avx_slasr_ltb, float, t, r)
RYN_LASR(ryn_lapack_ps_avx_slasr_lbf, float, b, f)
RYN_LASR(ryn_lapack_ps_avx_slasr_lbb, float, b, r)
RYN_LASR(ryn_lapack_ps_avx_dlasr_lvf, double, v, f)
RYN_LASR(ryn_lapack_ps_avx_dlasr_lvb, double, v, r)
RYN_LASR(ryn_lapack_ps_avx_dlasr_ltf, double, t, f)
RYN_LASR(ryn_lapack_ps_avx_dlasr_ltb, double, t, r)
RYN_LASR(ryn_lapack_ps_avx_dlasr_lbf, double, b, f)
RYN_LASR(ryn_lapack_ps_avx_dlasr_lbb, double, b, r)
RYN_LASR(ryn_lapack_ps_avx_clasr_lvf, ComplexF, v, f)
RYN_LASR(ryn_lapack_ps_avx_clasr_lvb, ComplexF, v, r)
RYN_LASR(ryn_lapack_ps_avx_clasr_ltf, ComplexF, t, f)
RYN_LASR(ryn_lapack_ps_avx_clasr_ltb, ComplexF, t, r)
RYN_LASR(ryn_lapack_ps_avx_clasr_lbf, ComplexF, b, f)
RYN_LASR(ryn_lapack_ps_avx_clasr_lbb, ComplexF, b, r)
RYN_LASR(ryn_lapack_ps_avx_zlasr_lvf, ComplexD, v, f)
RYN_LASR(ryn_lapack_ps_avx_zlasr_lvb, ComplexD, v, r)
RYN_LASR(ryn_lapack_ps_avx_zlasr_ltf, ComplexD, t, f)
RYN_LASR(ryn_lapack_ps_avx_zlasr_ltb, ComplexD, t, r)
RYN_LASR(ryn_lapack_ps_avx_zlasr_lbf, ComplexD, b, f)
RYN_LASR(ryn_lapack_ps_avx_zlasr_lbb, ComplexD, b, r)

}  // namespace ryn
