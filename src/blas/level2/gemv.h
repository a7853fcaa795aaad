// The two halves of gemv, which run after y has been scaled.
#pragma once

#include "blas/level2/runs.h"

namespace ryn::blas::level2 {

/// The operands of y += alpha * op(A) * x. A is m by n, and neither is 0.
template <class T>
struct Product {
  Layout layout;
  Index m;
  Index n;
  T alpha;
  Matrix<const T> a;
  Strided<const T> x;
  Strided<T> y;

  bool contiguous() const { return x.contiguous() && y.contiguous(); }
};

/// y += alpha * A * x, by blocks of columns.
template <class T>
void add_product(const Product<T>& product);

/// y += alpha * op(A) * x for either transposition, by a dot product for each column.
template <class T>
void add_transposed_product(Op op, const Product<T>& product);

}  // namespace ryn::blas::level2
