// What the packed level-2 routines share: the packed triangle as columns indexed by row, a view that walks a vector or
// a column backwards, so that the lanes of a sum can take rows in descending order, and the even-odd sum.
#pragma once

#include "blas/level2/columns.h"

namespace ryn {

/// The elements of a vector from `last` back: element i is last[-i]. A contiguous vector is loaded whole and reversed.
template <class View>
struct Backwards {
  View last;

  constexpr auto& operator[](Index i) const { return last[-i]; }
  constexpr Backwards operator+(Index i) const { return {last + (-i)}; }
};

template <class View>
Backwards(View) -> Backwards<View>;

template <class View, int N>
RYN_INLINE Vec<ElementOfView<View>, N> load(Backwards<View> x, Width<N> width) {
  return reversed(load(x.last + (1 - N), width));
}

/// The view of the rows last, last - 1, ... of a vector, a column or a pointer.
template <class View>
constexpr Backwards<View> backwards_from(View x, Index last) {
  return {x + last};
}

}  // namespace ryn

namespace ryn::blas::level2 {

/// One triangle of an n by n matrix, stored column after column without gaps. Column j of the upper triangle holds rows
/// 0 to j, and column j of the lower one rows j to n - 1.
template <class T>
struct PackedTriangle {
  T* ap;
  Index n;
  Uplo uplo;

  /// Element i of the result is A(i, j), for the rows that the column holds.
  constexpr T* column(Index j) const {
    return uplo == Uplo::upper ? ap + j * (j + 1) / 2 : ap + j * (2 * n - j - 1) / 2;
  }
  constexpr T& operator()(Index i, Index j) const { return column(j)[i]; }

  /// The rows of column j besides its diagonal element.
  constexpr Run off_diagonal(Index j) const { return uplo == Uplo::upper ? Run{0, j} : Run{j + 1, n}; }
  /// Its rows, the diagonal included.
  constexpr Run rows(Index j) const { return uplo == Uplo::upper ? Run{0, j + 1} : Run{j, n}; }
};

/// The even-odd sum of `count` scalar terms: e = ((p0 + p2) + p4) + ..., o = ((p1 + p3) + ...) over whole pairs, e + o,
/// and an odd last term added after them. No term is 0 + p: one term alone is 0 + p0.
template <class T, class Term>
RYN_INLINE T even_odd_sum(Index count, Term term) {
  if (count < 2) return count == 1 ? T{} + term(0) : T{};
  T even = term(0);
  T odd = term(1);
  Index i = 2;
  for (; i + 1 < count; i += 2) {
    even = even + term(i);
    odd = odd + term(i + 1);
  }
  const T sum = even + odd;
  return i < count ? sum + term(i) : sum;
}

/// The same with both sums starting at zero: e = ((0 + p0) + p2) + ..., o = ((0 + p1) + p3) + ....
template <class T, class Term>
RYN_INLINE T even_odd_sum_from_zero(Index count, Term term) {
  T even{};
  T odd{};
  Index i = 0;
  for (; i + 1 < count; i += 2) {
    even = even + term(i);
    odd = odd + term(i + 1);
  }
  const T sum = even + odd;
  return i < count ? sum + term(i) : sum;
}

}  // namespace ryn::blas::level2

/// Defines the exported packed symmetric or Hermitian product `name` as a call of `routine` with the vectors walked.
#define RYN_PACKED_PRODUCT_ENTRY(name, T, routine)                                                               \
  RYN_API void name(const char* uplo, const Int* n, const T* alpha, const T* ap, const T* x, const Int* incx,    \
                    const T* beta, T* y, const Int* incy) {                                                      \
    if (*n == 0) return;                                                                                         \
    ::ryn::blas::level2::routine(uplo_of(*uplo), *n, *alpha, ap, walk(x, *n, *incx), *beta, walk(y, *n, *incy)); \
  }
