// One triangle of a diagonal block times a vector. The order depends on the triangle, not on the layout.
#pragma once

#include "common/options.h"
#include "sparse/ie/bsr_mv_default/whole_block.h"

namespace ryn::sparse::bsr {

/// Size 2 or 3 with a stored diagonal: the products of each row are summed first.
template <class Arithmetic, class T, int N>
RYN_INLINE void add_small_triangle(AnyBlock<T> a, Constant<N>, Uplo uplo, const T* x, T* y) {
  unrolled<N>([&](auto r) RYN_INLINE_LAMBDA {
    const auto term = [&](Index k) RYN_INLINE_LAMBDA {
      return Arithmetic::product(Single<T>::load(&a(r, k)), Single<T>::load(x + k));
    };
    // The diagonal comes first in either triangle, so the last row of a lower one is (p2 + p0) + p1.
    auto sum = term(r);
    if (uplo == Uplo::lower) {
      unrolled<r>([&](int k) RYN_INLINE_LAMBDA { sum += term(k); });
    } else {
      unrolled<N - 1 - r>([&](int k) RYN_INLINE_LAMBDA { sum += term(r + 1 + k); });
    }
    store(y + r, Arithmetic::add(Single<T>::load(y + r), sum));
  });
}

/// A lower triangle goes by columns, an upper one by dot products.
template <class Arithmetic, class T>
[[gnu::noinline]] RYN_FLATTEN void sweep_triangle(AnyBlock<T> a, Index n, Uplo uplo, Diag diag, const T* x, T* y) {
  for (Index k = 0; k < n; ++k) {
    if (diag == Diag::unit) y[k] += x[k];
    const Index from = diag == Diag::unit ? k + 1 : k;
    if (from == n) return;
    if (uplo == Uplo::lower) {
      add_multiple<Arithmetic>(Strided(&a(from, k), a.row_step), x + k, n - from, y + from);
    } else {
      const Strided row(&a(k, from), a.column_step);
      store(y + k, add_dot<Arithmetic>(Single<T>::load(y + k), row, x + from, n - from, x + from));
    }
  }
}

/// y += the triangle times x.
template <class Arithmetic, class T, class Size>
RYN_INLINE void add_triangle(AnyBlock<T> a, Size n, Uplo uplo, Diag diag, const T* x, T* y) {
  if constexpr (is_small<Size>) {
    if (diag == Diag::non_unit) return add_small_triangle<Arithmetic>(a, n, uplo, x, y);
  }
  sweep_triangle<Arithmetic>(a, n, uplo, diag, x, y);
}

}  // namespace ryn::sparse::bsr
