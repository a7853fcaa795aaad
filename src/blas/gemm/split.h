// Complex matrices taken apart into real ones and put together again, for R = float and double.
#pragma once

#include "blas/gemm/operand.h"
#include "common/transpose.h"

namespace ryn::blas {

/// Writes the parts of the m x n matrix op(X).
template <class R>
void split_parts(Index m, Index n, Operand<Complex<R>> x, Matrix<R> re, Matrix<R> im);

/// Writes the parts of alpha * op(X). An alpha of one is not multiplied.
template <class R>
void split_scaled(Index m, Index n, Complex<R> alpha, Operand<Complex<R>> x, Matrix<R> re, Matrix<R> im);

/// Writes the parts of op(X) and their sums, as three matrices of leading dimension m.
template <class R>
void gemm3m_copy(Index m, Index n, Operand<Complex<R>> x, R* re, R* im, R* sum);

/// C := re + i * im.
template <class R>
void join_parts(Index m, Index n, ConstMatrix<R> re, ConstMatrix<R> im, Matrix<Complex<R>> c);

/// Calls body(offset, vector) with the complex numbers re + i * im, in one or two vectors.
template <class R, int N, class Body>
RYN_INLINE void with_interleaved(Vec<R, N> re, Vec<R, N> im, Body&& body) {
  if constexpr (N == 1) {
    body(0, as_complex(join(re, im)));
  } else {
    const auto halves = interleave(re, im);
    body(0, halves[0]);
    body(N / 2, halves[1]);
  }
}

}  // namespace ryn::blas
