// What the band kernels share: how they walk their vectors and their pairs of columns.
#pragma once

#include <algorithm>
#include <type_traits>

#include "blas/level2/band/band_sums.h"
#include "frame/core/services.h"

namespace ryn::blas::level2::band {

/// One triangle of a band with k off-diagonals, by columns: A(i, j) is column(j)[i] for i on the stored side of j and
/// within k of it. Column j holds the rows [first(j), end(j)) beside its diagonal.
template <class T>
struct TriangularBand {
  const T* a;
  Index lda;
  Index n;
  Index k;
  Uplo uplo;

  const T* column(Index j) const { return a + j * lda + (uplo == Uplo::upper ? k - j : -j); }
  T at(Index i, Index j) const { return column(j)[i]; }
  Index first(Index j) const { return uplo == Uplo::upper ? std::max<Index>(0, j - k) : j + 1; }
  Index end(Index j) const { return uplo == Uplo::upper ? j : std::min(n, j + k + 1); }
};

/// Calls body with plain pointers when both vectors have unit steps, and with the views otherwise.
template <class T, class Body>
RYN_INLINE void with_vectors(ConstStrided<T> x, Strided<T> y, Body&& body) {
  if (x.contiguous() && y.contiguous()) {
    body(x.data, y.data);
  } else {
    body(x, y);
  }
}

/// Calls body with a plain pointer when the vector has a unit step, and with the view otherwise.
template <class T, class Body>
RYN_INLINE void with_vector(Strided<T> x, Body&& body) {
  if (x.contiguous()) {
    body(x.data);
  } else {
    body(x);
  }
}

/// Calls pair(j) for the columns (begin, begin + 1), (begin + 2, begin + 3), ... and single(j) for one left over.
template <class Pair, class Single>
RYN_INLINE void in_pairs(Index begin, Index end, Pair&& pair, Single&& single) {
  for (; end - begin >= 2; begin += 2) pair(begin);
  if (begin < end) single(begin);
}

/// The same, going down: pair(j) for (end - 2, end - 1), (end - 4, end - 3), ... and single(begin) for one left over.
template <class Pair, class Single>
RYN_INLINE void in_pairs_down(Index begin, Index end, Pair&& pair, Single&& single) {
  for (; end - begin >= 2; end -= 2) pair(end - 2);
  if (begin < end) single(begin);
}

/// y[i] := y[i] + t * c[i] for the rows [begin, end), in vectors if y is a pointer, whose stores are aligned.
template <class T, class Y>
RYN_INLINE void add_column(Index begin, Index end, T t, const T* c, Y y) {
  if constexpr (std::is_pointer_v<Y>) {
    sweep_aligned<2>(y + begin, std::max<Index>(0, end - begin), [&](Index r, auto width) {
      const Index i = begin + r;
      store(y + i, load(y + i, width) + t * load(c + i, width));
    });
  } else {
    for (Index i = begin; i < end; ++i) y[i] = y[i] + t * c[i];
  }
}

/// The exported symmetric and Hermitian band products: the quick returns, then the driver on the path that the core's
/// mode allows. The driver reads k itself.
template <class T, class Driver>
void band_product_entry(Driver driver, const char* uplo, const Int* n, const Int* k, const T* alpha, const T* a,
                        const Int* lda, const T* x, const Int* incx, const T* beta, T* y, const Int* incy) {
  if (*n == 0 || (is_zero(*alpha) && is_one(*beta))) return;
  const Layout layout = layout_of_mode();
  driver(layout, uplo, *n, k, *alpha, a, *lda, x, *incx, *beta, y, *incy);
}

}  // namespace ryn::blas::level2::band

/// Defines the exported triangular band routine `name` as a call of `entry`, a template of tbmv.cpp or tbsv.cpp that
/// reads the arguments itself.
#define RYN_TRIANGULAR_BAND_ENTRY(name, T, entry)                                                                  \
  RYN_API void name(const char* uplo, const char* trans, const char* diag, const Int* n, const Int* k, const T* a, \
                    const Int* lda, T* x, const Int* incx) {                                                       \
    ::ryn::blas::level2::band::entry(uplo, trans, diag, n, k, a, lda, x, incx);                                    \
  }

/// Defines the exported symmetric or Hermitian band product `name` as a call of `band_product_entry` with the driver
/// `driver<T>`.
#define RYN_BAND_PRODUCT_ENTRY(name, T, driver)                                                                       \
  RYN_API void name(const char* uplo, const Int* n, const Int* k, const T* alpha, const T* a, const Int* lda,         \
                    const T* x, const Int* incx, const T* beta, T* y, const Int* incy) {                              \
    ::ryn::blas::level2::band::band_product_entry(::ryn::blas::level2::band::driver<T>, uplo, n, k, alpha, a, lda, x, \
                                                  incx, beta, y, incy);                                               \
  }
