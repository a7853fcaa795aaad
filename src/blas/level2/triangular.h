// What the triangular product and the triangular solve share: their options, and the kernels of their diagonal blocks.
#pragma once

#include "blas/level2/columns.h"

namespace ryn::blas::level2 {

/// Whether op(A) is upper triangular. A product then works from the first element to the last, and a solve backwards.
constexpr bool acts_as_upper(Uplo uplo, Op op) { return (uplo == Uplo::upper) == (op == Op::none); }

struct Triangle {
  Uplo uplo;
  Op op;
  Diag diag;
};

constexpr Triangle triangle_of(char uplo, char trans, char diag) {
  return {uplo_of(uplo), op_of(trans), diag_of(diag)};
}

/// Element (i, j) of op(A).
template <Op O, class T>
RYN_INLINE T element_of(Matrix<const T> a, Index i, Index j) {
  return O == Op::none ? a(i, j) : conj_if<O == Op::conj_transpose>(a(j, i));
}

/// Calls body(uplo, op, x) with the options as constants, and x as a pointer if it is contiguous. Real data have only
/// the plain transposition.
template <class T, class Body>
void with_variant(Triangle triangle, Strided<T> x, Body&& body) {
  const auto with_op = [&](auto op) {
    with_constant<Uplo::upper, Uplo::lower>(
        triangle.uplo, [&](auto uplo) { with_views([&](auto view) { body(uplo, op, view); }, x); });
  };
  switch (triangle.op) {
    case Op::none: return with_op(constant<Op::none>);
    case Op::transpose: return with_op(constant<Op::transpose>);
    case Op::conj_transpose: return with_op(constant<(is_complex<T> ? Op::conj_transpose : Op::transpose)>);
  }
}

/// x := op(A) * x for a small triangle of order n.
template <class T>
void multiply_block(Triangle triangle, Index n, ConstMatrix<T> a, Strided<T> x);

/// x := op(A)^-1 * x for a small triangle of order n.
template <class T>
void solve_block(Triangle triangle, Index n, ConstMatrix<T> a, Strided<T> x);

}  // namespace ryn::blas::level2

/// Defines the exported triangular routine `name` as a call of `entry`, a template of trmv.cpp or trsv.cpp that reads
/// the arguments itself.
#define RYN_TRIANGULAR_VECTOR_ENTRY(name, T, entry)                                                                  \
  RYN_API void name(const char* uplo, const char* trans, const char* diag, const Int* n, const T* a, const Int* lda, \
                    T* x, const Int* incx) {                                                                         \
    ::ryn::blas::level2::entry(uplo, trans, diag, n, a, lda, x, incx);                                               \
  }
