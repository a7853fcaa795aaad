// What the tests of the packed routines share: triangles packed from dense matrices, and back.
#pragma once

#include <limits>

#include "../models.h"
#include "ryn/level2_packed.h"

namespace ryn::test {

/// Where A(i, j) of a packed triangle of order n lies.
inline Index packed_place(char uplo, Index n, Index i, Index j) {
  return uplo == 'U' ? i + j * (j + 1) / 2 : i + j * (2 * n - j - 1) / 2;
}

/// The triangle of `a` named by uplo, packed.
template <class T>
std::vector<T> packed(char uplo, const Dense& a) {
  std::vector<T> result;
  for (Index j = 0; j < a.columns; ++j) {
    for (Index i = 0; i < a.rows; ++i) {
      if (in_triangle(uplo, i, j)) result.push_back(rounded<T>(a(i, j)));
    }
  }
  return result;
}

/// The packed triangle as a dense matrix, with zeros in the other triangle.
template <class T>
Dense unpacked(char uplo, Index n, const std::vector<T>& ap) {
  return Dense::generate(
      n, n, [&](Index i, Index j) { return in_triangle(uplo, i, j) ? wide(ap[packed_place(uplo, n, i, j)]) : Wide{}; });
}

template <class T>
constexpr T infinite = from_real<T>(std::numeric_limits<RealOf<T>>::infinity());

/// Poisons the imaginary parts of the diagonal, which a Hermitian routine must not read.
template <class T>
void poison_imaginary_diagonal(char uplo, Index n, std::vector<T>& ap) {
  if constexpr (is_complex<T>) {
    for (Index j = 0; j < n; ++j) ap[packed_place(uplo, n, j, j)].im = poison<RealOf<T>>();
  }
}

}  // namespace ryn::test
