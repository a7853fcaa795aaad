// The routines behind the triangular entries.
#pragma once

#include "blas/level3/triangular/problem.h"
#include "ryn/triangular.h"

/// The exported entry `name` of element type T, which hands its arguments to `routine` unchanged.
#define RYN_TRIANGULAR_ENTRY(name, T, routine) \
  RYN_API void name(RYN_TRIANGULAR_PARAMETERS(T)) { blas::triangular::routine(RYN_TRIANGULAR_ARGUMENTS); }

namespace ryn::blas::triangular {

/// The greatest orders that the two kernels below take.
template <class T>
inline constexpr int trmm_kernel_order = by_type<T>(128, 128, 32, 64);
template <class T>
inline constexpr int trsm_kernel_order = by_type<T>(64, 64, 32, 32);

/// The whole product, with the arguments of the exported routine.
template <class T>
void trmm(RYN_TRIANGULAR_PARAMETERS(T));

/// The product with a diagonal block, alpha included.
template <class T>
void trmm_kernel(const Problem<T>& p);

/// Solves a diagonal block with the reciprocals of its diagonal, without alpha. Not for double data on the left.
template <class T>
void trsm_kernel(const Problem<T>& p);

/// Solves a diagonal block of any order on the left by divisions, without alpha.
void trsm_by_halving(const Problem<double>& p);

/// The whole solve for a non-unit diagonal and an alpha that is not zero, without blocks or reciprocals.
template <class T>
void trsm_unblocked(const Problem<T>& p);

/// A triangle whose columns follow one another without gaps.
template <class T>
struct PackedTriangle {
  const T* data;
  Uplo uplo;
  Index order;

  /// Element i of the result is A(i, j), for the rows i that are stored.
  const T* column(Index j) const { return data + j * (uplo == Uplo::upper ? j + 1 : 2 * order - j - 1) / 2; }
};

/// The whole product straight from packed storage, without any memory.
template <class T>
void ptrmm_unblocked(const Shape& shape, T alpha, PackedTriangle<T> a, Matrix<T> b);

}  // namespace ryn::blas::triangular
