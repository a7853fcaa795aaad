// What the classic kernels do to whole dense vectors.
#pragma once

#include <cstring>

#include "common/sweep.h"
#include "frame/core/level1.h"

namespace ryn::classic {

/// Stores +0 in n elements; nothing if n <= 0.
template <class T>
void clear(Index n, T* y) {
  if (n > 0) std::memset(y, 0, n * sizeof(T));
}

/// y := beta * y. A zero beta stores +0 without reading; any other multiplies, even 1.
template <class T>
[[gnu::noinline]] RYN_FLATTEN void scale_or_clear(Index n, T beta, T* y) {
  if (is_zero(beta)) return clear(n, y);
  if (n > 0) sweep<T, 2>(0, n, [=](Index i, auto width) { store(y + i, beta * load(y + i, width)); });
}

/// y += alpha * x, by the core.
template <class T>
void core_axpy(const Int* n, const T* alpha, const T* x, T* y) {
  const Int step = 1;
  by_type<T>(ryn_blas_saxpy, ryn_blas_daxpy, ryn_blas_caxpy, ryn_blas_zaxpy)(n, alpha, x, &step, y, &step);
}

/// x . y without conjugation, by the core.
template <class T>
T core_dot(const Int* n, const T* x, const T* y) {
  const Int step = 1;
  const auto dot = by_type<T>(ryn_blas_sdot, ryn_blas_ddot, ryn_blas_cdotu, ryn_blas_zdotu);
  if constexpr (is_complex<T>) {
    T result;
    dot(&result, n, x, &step, y, &step);
    return result;
  } else {
    return dot(n, x, &step, y, &step);
  }
}

}  // namespace ryn::classic
