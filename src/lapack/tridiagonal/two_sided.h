// The two-sided elimination of a tridiagonal matrix without pivoting, which runs from both ends towards the meeting
// row mid = n / 2 + 1, and the sweeps of its solve. The factorisation, its solve and the driver share them.
//
// Rows count from 0 here: the meeting row is n / 2. The factored form holds the reciprocal pivots in d, the top
// multipliers in dl before the meeting row and the bottom multipliers from it on; du is never written.
#pragma once

#include <array>

#include "common/quotient.h"
#include "common/unroll.h"
#include "common/views.h"

namespace ryn::lapack::tridiagonal {

/// A pivot fails when it is zero or NaN; a complex one when both parts are zero or either is NaN.
template <class T>
bool fails(T pivot) {
  return is_zero(pivot) || is_nan(pivot);
}

/// 1 / p: a division for real data, in double for single complex, through one 80-bit reciprocal for double complex.
template <class T>
T reciprocal(T pivot) {
  return quotient(one<T>, pivot);
}

/// The factorisation, and with a right-hand side b also the first sweep of its solve. Returns 0, or the row (from 1)
/// of the first pivot that fails in the order 1, n, 2, n - 1, ..., mid.
template <class T>
Int factor_two_sided(Index n, T* dl, T* d, const T* du, T* b) {
  // The pivot row i reduces row i + 1, and the right-hand side with it.
  const auto top = [&](Index i) {
    if (fails(d[i])) return false;
    const T r = reciprocal(d[i]);
    const T m = r * dl[i];
    d[i] = r;
    d[i + 1] = d[i + 1] - m * du[i];
    dl[i] = m;
    if (b != nullptr) b[i + 1] = b[i + 1] - m * b[i];
    return true;
  };
  // The pivot row i reduces row i - 1; the right-hand side waits for the solve.
  const auto bottom = [&](Index i) {
    if (fails(d[i])) return false;
    const T r = reciprocal(d[i]);
    const T m = r * dl[i - 1];
    d[i] = r;
    d[i - 1] = d[i - 1] - m * du[i - 1];
    dl[i - 1] = m;
    return true;
  };
  const Index steps = (n - 1) / 2;
  for (Index t = 0; t < steps; ++t) {
    if (!top(t)) return static_cast<Int>(t + 1);
    if (!bottom(n - 1 - t)) return static_cast<Int>(n - t);
  }
  if (n % 2 == 0 && !top(n / 2 - 1)) return static_cast<Int>(n / 2);
  const Index mid = n / 2;
  if (fails(d[mid])) return static_cast<Int>(mid + 1);
  d[mid] = reciprocal(d[mid]);
  return 0;
}

/// W columns of B, solved side by side: at each row all of them are updated before the next row.
template <int W, class T>
struct Columns {
  std::array<T*, W> column;

  static Columns at(T* b, Index ldb, Index first) {
    Columns group;
    unrolled<W>([&](auto k) { group.column[k] = b + (first + k) * ldb; });
    return group;
  }

  /// b(i) := b(i) - f * b(from).
  RYN_INLINE void subtract(Index i, T f, Index from) const {
    unrolled<W>([&](auto k) { column[k][i] = column[k][i] - f * column[k][from]; });
  }

  /// b(i) := (b(i) - f * b(from)) * r.
  RYN_INLINE void subtract_and_scale(Index i, T f, Index from, T r) const {
    unrolled<W>([&](auto k) { column[k][i] = (column[k][i] - f * column[k][from]) * r; });
  }

  RYN_INLINE void scale(Index i, T r) const {
    unrolled<W>([&](auto k) { column[k][i] = column[k][i] * r; });
  }
};

/// The solve with A of path N, from its second sweep on: the first is the one that the top steps of the factorisation
/// make on a right-hand side.
template <int W, class T>
void finish_plain_solve(Index n, const T* dl, const T* d, const T* du, Columns<W, T> b) {
  b.scale(n - 1, d[n - 1]);
  for (Index i = n - 2; i >= 0; --i) b.subtract_and_scale(i, du[i], i + 1, d[i]);
  for (Index i = n / 2 + 1; i < n; ++i) b.subtract(i, dl[i - 1], i - 1);
}

template <int W, class T>
void plain_solve(Index n, const T* dl, const T* d, const T* du, Columns<W, T> b) {
  for (Index i = 0; i < n / 2; ++i) b.subtract(i + 1, dl[i], i);
  finish_plain_solve(n, dl, d, du, b);
}

/// The mirror of the plain solve: with du in the place of dl and the multipliers in the place of du, the solve with
/// the transpose; conjugated, with the conjugate transpose.
template <bool Conjugate, class T>
void mirrored_solve(Index n, const T* x, const T* d, const T* y, Columns<1, T> b) {
  const Index mid = n / 2;
  for (Index i = n - 2; i >= mid; --i) b.subtract(i, conj_if<Conjugate>(y[i]), i + 1);
  b.scale(0, conj_if<Conjugate>(d[0]));
  for (Index i = 1; i < n; ++i) b.subtract_and_scale(i, conj_if<Conjugate>(x[i - 1]), i - 1, conj_if<Conjugate>(d[i]));
  for (Index i = mid - 1; i >= 0; --i) b.subtract(i, conj_if<Conjugate>(y[i]), i + 1);
}

}  // namespace ryn::lapack::tridiagonal
