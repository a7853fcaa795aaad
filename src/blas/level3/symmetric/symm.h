// The product of a symmetric or Hermitian matrix and a general one.
#pragma once

#include "blas/level3/symmetric/triangle.h"

namespace ryn::blas::symmetric {

/// C := alpha * A * B + beta * C, or alpha * B * A + beta * C on the right side.
template <class T>
struct SymmCall {
  Side side;
  Int m;
  Int n;
  T alpha;
  Triangle<const T> a;
  Matrix<const T> b;
  T beta;
  Matrix<T> c;

  bool left() const { return side == Side::left; }
  bool changes_nothing() const { return m == 0 || n == 0 || (is_zero(alpha) && is_one(beta)); }

  void apply_beta() const {
    if (!is_one(beta)) gemm_mscale(m, n, beta, c);
  }
};

/// The whole operation without any memory, from the caller's letters, which it asks the core about again.
template <bool Hermitian, class T>
void symm_unbuffered(const char* side, const char* uplo, SymmCall<T> call);

}  // namespace ryn::blas::symmetric
