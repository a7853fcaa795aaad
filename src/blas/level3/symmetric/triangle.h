// A symmetric or Hermitian matrix held as one triangle, and the products that are added to one.
#pragma once

#include <cstring>

#include "blas/gemm/gemm.h"
#include "blas/level2/runs.h"

namespace ryn::blas::symmetric {

using level2::Run;

/// The operation that leads from one triangle to the other.
template <bool Hermitian>
inline constexpr Op mirror_op = Hermitian ? Op::conj_transpose : Op::transpose;

/// The type of a factor that keeps the symmetry.
template <class T, bool Hermitian>
using FactorOf = std::conditional_t<Hermitian, RealOf<T>, T>;

/// What counts of a diagonal element.
template <bool Hermitian, class T>
constexpr FactorOf<T, Hermitian> diagonal_value(T x) {
  if constexpr (Hermitian) {
    return real_part(x);
  } else {
    return x;
  }
}

/// The transpose of op(X), conjugated if Hermitian.
template <bool Hermitian, class T>
Operand<T> mirrored(Operand<T> x) {
  return {x.stored, x.transposed() ? Op::none : mirror_op<Hermitian>};
}

/// The triangle that the core finds in uplo, for the routines that ask it rather than look.
inline Uplo core_uplo(const char* uplo) { return core_says(uplo, "U") ? Uplo::upper : Uplo::lower; }

/// Whether the core refuses a work area, for the routines that tell it the length of their name.
inline bool core_refuses(const void* work, const char* name) {
  return ryn_serv_check_ptr_and_warn(work, name, static_cast<Int>(std::strlen(name))) != 0;
}

/// The positions of [0, n) on either side of a block.
constexpr Span before(Span block) { return {0, block.first}; }
constexpr Span after(Span block, Int n) { return {block.first + block.count, n - block.first - block.count}; }

/// One triangle of a square matrix, with the diagonal.
template <class T>
struct Triangle {
  Uplo uplo;
  Int n;
  Matrix<T> matrix;

  bool upper() const { return uplo == Uplo::upper; }
  T& operator()(Index i, Index j) const { return matrix(i, j); }
  T* column(Index j) const { return matrix.column(j); }

  /// The rows of column j, with the diagonal and without it.
  Run rows(Index j) const { return upper() ? Run{0, j + 1} : Run{j, n}; }
  Run strict_rows(Index j) const { return level2::rows_beside(uplo, {j, j + 1}, n); }

  Triangle diagonal_block(Span block) const { return {uplo, block.count, matrix.block(block.first, block.first)}; }
};

/// C := beta * C. Zero stores zeros without reading C, and one is multiplied like any other value. A real beta on
/// complex elements stands for a Hermitian matrix, whose diagonal is made real.
template <class Beta, class T>
void scale_beta(Beta beta, Triangle<T> c);

/// Whether an update has nothing to do, not even to the imaginary parts of a Hermitian diagonal.
template <class Alpha, class Beta>
bool changes_nothing(Int n, Int k, Alpha alpha, Beta beta) {
  return n == 0 || (is_one(beta) && (is_zero(alpha) || k == 0));
}

/// alpha * left * right, a square matrix whose blocks are formed by gemm.
template <class T>
struct SquareProduct {
  Int k;
  T alpha;
  Operand<T> left;
  Operand<T> right;

  /// The product for one diagonal block, or for a part of the sum over k.
  SquareProduct diagonal_block(Span block) const {
    return {k, alpha, left.block(block.first, 0), right.block(0, block.first)};
  }
  SquareProduct slice(Span steps) const {
    return {steps.count, alpha, left.block(0, steps.first), right.block(steps.first, 0)};
  }

  /// Overwrites `work` with the whole of a diagonal block.
  void form_block(Span block, Matrix<T> work) const { multiply(block, block, T{}, work); }

  /// Adds to C the rectangle between two of its diagonal blocks.
  void add_rectangle(Span earlier, Span later, Triangle<T> c) const {
    const Span rows = c.upper() ? earlier : later;
    const Span columns = c.upper() ? later : earlier;
    if (rows.count > 0 && columns.count > 0) multiply(rows, columns, one<T>, c.matrix.block(rows.first, columns.first));
  }

 private:
  void multiply(Span rows, Span columns, T beta, Matrix<T> target) const {
    gemm<T>(left.op, right.op, rows.count, columns.count, k, alpha, left.block(rows.first, 0).stored,
            right.block(0, columns.first).stored, beta, target);
  }
};

}  // namespace ryn::blas::symmetric
