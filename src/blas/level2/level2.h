// The level-2 routines that other parts of the library build on, for all four element types.
#pragma once

#include "common/options.h"
#include "common/views.h"

namespace ryn::blas {

/// y := beta * y, as the matrix-vector products begin. One leaves y alone, and zero clears it unread. With a step of
/// 0 the one element is multiplied n times, in lanes.
template <class T>
void apply_beta(Index n, T beta, Strided<T> y);

/// y := alpha * op(A) * x + beta * y for an m by n matrix A, with the bits and the mode query of the exported routine.
template <class T>
void gemv(Op op, Index m, Index n, T alpha, ConstMatrix<T> a, ConstStrided<T> x, T beta, Strided<T> y);

}  // namespace ryn::blas
