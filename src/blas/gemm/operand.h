// The operands of a product, and the arguments that describe one.
#pragma once

#include <algorithm>
#include <string_view>

#include "common/names.h"
#include "common/options.h"
#include "common/sweep.h"

namespace ryn::blas {

/// The op that the last letter of an exported name stands for: n, t or c.
consteval Op op_named(std::string_view name) {
  switch (name.back()) {
    case 'n': return Op::none;
    case 't': return Op::transpose;
    case 'c': return Op::conj_transpose;
  }
  name_does_not_fit();
}

/// op(X) for a matrix X stored by columns.
template <class T>
struct Operand {
  Matrix<const T> stored;
  Op op;

  bool transposed() const { return op != Op::none; }
  bool conjugated() const { return is_complex<T> && op == Op::conj_transpose; }

  const T* address(Index i, Index j) const { return transposed() ? stored.column(i) + j : stored.column(j) + i; }
  Operand block(Index i, Index j) const { return {{address(i, j), stored.ld}, op}; }

  T operator()(Index i, Index j) const { return conjugated() ? conj(*address(i, j)) : *address(i, j); }

  /// Column j, not conjugated.
  Strided<const T> column(Index j) const { return {address(0, j), transposed() ? stored.ld : 1}; }
};

/// Conjugates vectors or leaves them as they are, without a branch.
template <class T>
class Conjugation {
 public:
  explicit Conjugation(bool wanted) : signs_(wanted ? conj(T{}) : T{}) {}

  template <int N>
  RYN_INLINE Vec<T, N> operator()(Vec<T, N> v) const {
    if constexpr (is_complex<T>) {
      return flip_signs(v, Vec<T, N>::broadcast(signs_));
    } else {
      return v;
    }
  }

 private:
  T signs_;
};

/// The arguments of a gemm as they arrive; `{RYN_GEMM_ARGUMENTS}` makes one.
template <class T>
struct GemmCall {
  const char* transa;
  const char* transb;
  const Int* m;
  const Int* n;
  const Int* k;
  const T* alpha;
  const T* a;
  const Int* lda;
  const T* b;
  const Int* ldb;
  const T* beta;
  T* c;
  const Int* ldc;

  bool empty() const { return *m < 1 || *n < 1; }
  Operand<T> op_a() const { return {{a, *lda}, op_of(*transa)}; }
  Operand<T> op_b() const { return {{b, *ldb}, op_of(*transb)}; }
  Matrix<T> result() const { return {c, *ldc}; }

  /// Hands the arguments on to a routine with the parameters of a gemm.
  template <class Routine>
  void pass_to(Routine routine) const {
    routine(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
  }
};

/// A run of rows, columns or steps of k.
struct Span {
  Int first;
  Int count;
};

/// Calls body(span) for the consecutive blocks of `size`, the last one shorter, that cover `whole`.
template <class Body>
void for_each_block(Span whole, Int size, Body&& body) {
  for (Int done = 0; done < whole.count;) {
    const Int count = std::min(size, whole.count - done);
    body(Span{whole.first + done, count});
    done += count;
  }
}

}  // namespace ryn::blas
