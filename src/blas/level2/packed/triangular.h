// What the packed triangular product and solve share: the options, the order in which they visit the columns, and a
// block of four columns with the values of x that it starts from.
#pragma once

#include "blas/level2/packed/packed.h"
#include "blas/level2/triangular.h"

namespace ryn::blas::level2 {

/// A packed triangle as op(A) sees it, and the vector x that it multiplies or solves for.
template <class T, class X>
struct PackedOperator {
  static constexpr bool contiguous = std::is_pointer_v<X>;

  PackedTriangle<const T> a;
  Op op;
  Diag diag;
  X x;

  bool upper() const { return a.uplo == Uplo::upper; }
  bool conjugated() const { return op == Op::conj_transpose; }

  /// A(i, j), conjugated for the conjugate transpose.
  T at(Index i, Index j) const { return conjugated() ? conj(a(i, j)) : a(i, j); }

  /// The term of the diagonal element of column j for the value v: A(j, j) v, or v itself on a unit diagonal.
  T diagonal_term(Index j, T v) const { return diag == Diag::unit ? v : at(j, j) * v; }

  /// The columns from j on, conjugated if need be when their elements are loaded.
  std::array<const T*, 4> columns(Index j) const {
    return array_of<4>([&](auto k) { return a.column(j + k); });
  }
};

/// Decodes the letters and calls body with the operator they describe, x being a plain pointer when its step is 1 and
/// a view otherwise. Real data knows one transposition. A negative order does nothing.
template <class T, class Body>
void with_packed_operator(char uplo, char trans, char diag, Index n, const T* ap, T* x, Int incx, Body&& body) {
  if (n <= 0) return;
  Triangle triangle = triangle_of(uplo, trans, diag);
  if (!is_complex<T> && triangle.op != Op::none) triangle.op = Op::transpose;
  const PackedTriangle<const T> a{ap, n, triangle.uplo};
  with_views(
      [&](auto view) {
        body(PackedOperator<T, decltype(view)>{a, triangle.op, triangle.diag, view});
      },
      walk(x, n, incx));
}

/// Visits the columns of order n in blocks of four, starting at the first column or at the last, and then the ones
/// left over, continuing in the same direction. With `singles_first`, the columns left over come first instead, at
/// the end where the sweep starts.
template <class Visitor>
void visit_in_blocks(Index n, bool forward, bool singles_first, Visitor&& visitor) {
  const Index left = n % 4;
  if (forward) {
    const Index first_block = singles_first ? left : 0;
    if (singles_first) {
      for (Index j = 0; j < left; ++j) visitor.single(j);
    }
    for (Index c = first_block; c + 4 <= n; c += 4) visitor.block(c);
    if (!singles_first) {
      for (Index j = n - left; j < n; ++j) visitor.single(j);
    }
  } else {
    const Index last_block = singles_first ? n - left - 4 : n - 4;
    if (singles_first) {
      for (Index j = n - 1; j >= n - left; --j) visitor.single(j);
    }
    for (Index c = last_block; c >= 0; c -= 4) visitor.block(c);
    if (!singles_first) {
      for (Index j = left - 1; j >= 0; --j) visitor.single(j);
    }
  }
}

}  // namespace ryn::blas::level2

/// Defines the exported packed triangular routine `name` as a call of `routine` with the letters and the order read,
/// and a step of 1 where the order is not positive.
#define RYN_PACKED_TRIANGULAR_ENTRY(name, T, routine)                                                       \
  RYN_API void name(const char* uplo, const char* trans, const char* diag, const Int* n, const T* ap, T* x, \
                    const Int* incx) {                                                                      \
    ::ryn::blas::level2::routine(*uplo, *trans, *diag, *n, ap, x, *n > 0 ? *incx : 1);                      \
  }
