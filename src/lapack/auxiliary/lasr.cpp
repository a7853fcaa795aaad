// Sequences of real plane rotations applied from the left, A := P A. The pivot and the direction are in the name.
//
// The rotations of one column form a chain, while columns are independent; so the columns are taken in blocks, one
// column to a lane, and each block receives the whole sequence before the next is read. The row that the next rotation
// takes again stays in a register; the other rows stream past, a square of them at a time, loaded down the columns and
// transposed in registers. Every element goes through the same four products and two sums, whatever block it falls in,
// so no blocking changes a result.
#include <array>
#include <utility>

#include "common/transpose.h"
#include "common/vec.h"
#include "common/views.h"
#include "ryn/lapack_auxiliary.h"

namespace ryn::lapack::auxiliary {
namespace {

enum class Pivot { variable, top, bottom };
enum class Direction { forward, backward };

/// N columns, lane l holding column l; a row is gathered and scattered element by element.
template <class T, int N>
struct ColumnBlock {
  using V = Vec<T, N>;
  Matrix<T> a;

  RYN_INLINE V load(Index row) const {
    return V::generate([&](int l) { return a(row, l); });
  }

  RYN_INLINE void store(Index row, V values) const {
    unrolled<N>([&](auto l) { a(row, l) = values[l]; });
  }
};

/// As many columns as a vector has lanes, whose rows can also move a square at a time, loaded down the columns.
template <class T>
struct SquareBlock {
  static constexpr int N = lanes_of<T>;
  using V = Vec<T, N>;
  using Rows = std::array<V, N>;
  Matrix<T> a;

  /// Rows r .. r + N - 1, each across the N columns.
  RYN_INLINE Rows load(Index r) const {
    Rows rows;
    unrolled<N>([&](auto l) { rows[l] = V::load(&a(r, l)); });
    transpose(rows);
    return rows;
  }

  RYN_INLINE void store(Index r, Rows rows) const {
    transpose(rows);
    unrolled<N>([&](auto l) { rows[l].store(&a(r, l)); });
  }
};

/// (x, y) := (c x + s y, c y - s x), each product rounded.
template <class V>
RYN_INLINE void rotate(RealOf<typename V::Element> c, RealOf<typename V::Element> s, V& x, V& y) {
  const V new_x = c * x + s * y;
  y = c * y - s * x;
  x = new_x;
}

/// The whole sequence on a block of N columns. One row of every rotation is carried from one to the next: the pivot
/// row, or for the variable pivot the row that the next rotation takes again. The other rows stream past in the order
/// of the rotations, a square at a time while whole squares remain in a block as wide as a vector, and one at a time
/// otherwise.
template <Pivot P, Direction D, class T, int N>
RYN_FLATTEN void sweep_block(Index m, const RealOf<T>* c, const RealOf<T>* s, Matrix<T> a) {
  constexpr bool forward = D == Direction::forward;
  constexpr bool carried_last = P == Pivot::bottom || (P == Pivot::variable && !forward);
  // The carried row is the first of the pair for the top pivot and for the variable pivot going forward.
  constexpr bool carried_first = P == Pivot::top || (P == Pivot::variable && forward);
  // For the variable pivot, the row stored is one step behind the row loaded.
  constexpr Index lag = P == Pivot::variable ? (forward ? -1 : 1) : 0;
  constexpr int square = N == lanes_of<T> ? N : 0;
  using V = Vec<T, N>;
  const ColumnBlock<T, N> single{a};
  const Index rotations = m - 1;
  const Index carried_row = carried_last ? rotations : 0;
  const auto streamed_row = [](Index k) { return carried_last ? k : k + 1; };
  V carried = single.load(carried_row);
  // Rotation k on the carried row and `row`; the variable pivot then hands its finished row over and carries the other.
  const auto rotate_with = [&](Index k, V& row) {
    if constexpr (carried_first) {
      rotate(c[k], s[k], carried, row);
    } else {
      rotate(c[k], s[k], row, carried);
    }
    if constexpr (P == Pivot::variable) std::swap(row, carried);
  };
  Index k = forward ? 0 : rotations - 1;
  const auto remaining = [&] { return forward ? rotations - k : k + 1; };
  if constexpr (square > 0) {
    const SquareBlock<T> block{a};
    for (; remaining() >= square; k += forward ? square : -square) {
      const Index first = forward ? k : k - square + 1;  // the lowest rotation of the square
      auto rows = block.load(streamed_row(first));
      if constexpr (forward) {
        unrolled<square>([&](auto t) { rotate_with(first + t, rows[t]); });
      } else {
        unrolled<square>([&](auto t) { rotate_with(first + square - 1 - t, rows[square - 1 - t]); });
      }
      block.store(streamed_row(first) + lag, rows);
    }
  }
  for (; remaining() > 0; k += forward ? 1 : -1) {
    V row = single.load(streamed_row(k));
    rotate_with(k, row);
    single.store(streamed_row(k) + lag, row);
  }
  const Index last_row = P == Pivot::variable ? (forward ? rotations : 0) : carried_row;
  single.store(last_row, carried);
}

/// Blocks as wide as a vector while they last, then narrower blocks down to single columns.
template <Pivot P, Direction D, class T, int N = lanes_of<T>>
void sweep_columns(Index m, Index n, const RealOf<T>* c, const RealOf<T>* s, Matrix<T> a) {
  Index j = 0;
  for (; j + N <= n; j += N) sweep_block<P, D, T, N>(m, c, s, a.block(0, j));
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
