// Sequences of real plane rotations applied from the left, A := P A. The pivot and the direction are in the name.
//
// The rotations of one column form a chain, while columns are independent; so the columns are taken in blocks, one
// column to a lane, and each block receives the whole sequence before the next is read. The row that the next rotation
// takes again stays in a register; the other rows stream past, a square of them at a time, loaded down the columns and
// transposed. Every element goes through the same four products and two sums, whatever block it falls in, so no
// blocking changes a result.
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

/// A square block: as many columns as a vector has lanes, whose rows are moved a square at a time.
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

/// The whole sequence on a square block. The rows other than the carried one are taken N at a time while whole
/// squares of them remain, each square in the order of the rotations, and the rest one at a time.
template <Pivot P, Direction D, class T>
RYN_FLATTEN void sweep_square(Index m, const RealOf<T>* c, const RealOf<T>* s, Matrix<T> a) {
  constexpr int N = SquareBlock<T>::N;
  constexpr bool forward = D == Direction::forward;
  using V = Vec<T, N>;
  const SquareBlock<T> square{a};
  const ColumnBlock<T, N, 1> single{a};
  const Index rotations = m - 1;
  // The row that stays, and where the streamed rows of rotation k lie.
  const Index carried_row = P == Pivot::bottom || (P == Pivot::variable && !forward) ? rotations : 0;
  const auto streamed_row = [](Index k) {
    return P == Pivot::bottom || (P == Pivot::variable && !forward) ? k : k + 1;
  };
  V carried[1];
  single.load(carried_row, carried);
  // Rotation k on (carried, row): the carried row is the first of the pair for the top pivot and for the variable
  // pivot going forward. The variable pivot then hands its finished row over and carries the other.
  const auto rotate_with = [&](Index k, V& row) {
    V other[1] = {row};
    if constexpr (P == Pivot::top || (P == Pivot::variable && forward)) {
      rotate(c[k], s[k], carried, other);
    } else {
      rotate(c[k], s[k], other, carried);
    }
    row = other[0];
    if constexpr (P == Pivot::variable) std::swap(row, carried[0]);
  };
  // For the variable pivot, the rows stored are one step behind the rows loaded.
  constexpr Index lag = P == Pivot::variable ? (forward ? -1 : 1) : 0;
  Index k = forward ? 0 : rotations - 1;
  const auto remaining = [&] { return forward ? rotations - k : k + 1; };
  while (remaining() >= N) {
    const Index first = forward ? k : k - N + 1;  // the lowest rotation of the square
    auto rows = square.load(streamed_row(first));
    if constexpr (forward) {
      unrolled<N>([&](auto t) { rotate_with(first + t, rows[t]); });
    } else {
      unrolled<N>([&](auto t) { rotate_with(first + N - 1 - t, rows[N - 1 - t]); });
    }
    square.store(streamed_row(first) + lag, rows);
    k += forward ? N : -N;
  }
  for (; remaining() > 0; k += forward ? 1 : -1) {
    V row[1];
    single.load(streamed_row(k), row);
    rotate_with(k, row[0]);
    single.store(streamed_row(k) + lag, row);
  }
  const Index last_row = P == Pivot::variable ? (forward ? rotations : 0) : carried_row;
  single.store(last_row, carried);
}

/// Square blocks while they last, then narrower blocks down to single columns.
template <Pivot P, Direction D, class T, int N = lanes_of<T>>
void sweep_columns(Index m, Index n, const RealOf<T>* c, const RealOf<T>* s, Matrix<T> a) {
  Index j = 0;
  if constexpr (N == lanes_of<T>) {
    for (; j + N <= n; j += N) sweep_square<P, D, T>(m, c, s, a.block(0, j));
  } else {
    for (; j + N <= n; j += N) sweep_block<P, D>(m, c, s, ColumnBlock<T, N, 1>{a.block(0, j)});
  }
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
