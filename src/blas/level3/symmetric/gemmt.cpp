// One triangle of a general product. It is halved until the triangles are small, and all the arithmetic is gemm's.
#include <optional>

#include "blas/level1/level1.h"
#include "blas/level3/symmetric/unbuffered.h"
#include "common/scratch.h"
#include "ryn/level3_symmetric.h"

namespace ryn::blas::symmetric {
namespace {

/// Triangles up to this order are cut out of a full square.
constexpr Int base_order = 32;

template <class T>
void gemmt_recursive(const SquareProduct<T>& product, Triangle<T> c, T* work) {
  if (c.n <= base_order) {
    const Matrix<T> w(work, c.n);
    product.form_block({0, c.n}, w);
    for (Index j = 0; j < c.n; ++j) {
      const Run rows = c.rows(j);
      axpy<T>(rows.size(), one<T>, {&w(rows.begin, j), 1}, {&c(rows.begin, j), 1});
    }
    return;
  }
  const Span leading = {0, (c.n + 1) / 2};
  const Span trailing = after(leading, c.n);
  gemmt_recursive(product, c.diagonal_block(leading), work);
  product.add_rectangle(leading, trailing, c);
  gemmt_recursive(product.diagonal_block(trailing), c.diagonal_block(trailing), work);
}

/// Adds column j of a product whose left operand is transposed, by sums down its stored columns.
template <class T>
void add_by_sums(const SquareProduct<T>& product, Triangle<T> c, Index j) {
  const Matrix<const T> a = product.left.stored;
  const Conjugation<T> conjugate_a(product.left.conjugated());
  const Conjugation<T> conjugate_b(product.right.conjugated());
  const auto add_with = [&](auto b) {
    const auto terms = [=](Index i, Index l, auto width) {
      return conjugate_b(load(b + l, width)) * conjugate_a(load(&a(l, i), width));
    };
    for_each_sum<T>(c.rows(j), product.k, terms,
                    [&](Index i, T sum) { c(i, j) = product.alpha * sum + one<T> * c(i, j); });
  };
  level2::with_views(add_with, product.right.column(j));
}

/// The op of a letter, which the core is asked about "N" and "T" only: complex data takes every other letter as "C",
/// real data takes "C" as "T", seen without the core, and computes nothing for any other letter.
template <class T>
std::optional<Op> op_from_core(const char* letter) {
  if (core_says(letter, "N")) return Op::none;
  if (core_says(letter, "T")) return Op::transpose;
  if (is_complex<T>) return Op::conj_transpose;
  if (is_letter(*letter, 'C')) return Op::transpose;
  return std::nullopt;
}

/// Adds the product to the triangle with beta one, from the caller's letters, which it asks the core about again.
template <class T>
void gemmt_unbuffered(const char* uplo, const char* transa, const char* transb, SquareProduct<T> product,
                      Triangle<T> c) {
  c.uplo = core_uplo(uplo);
  const std::optional<Op> op_b = op_from_core<T>(transb);
  const std::optional<Op> op_a = op_from_core<T>(transa);
  if (!op_a || !op_b) return;
  product.left.op = *op_a;
  product.right.op = *op_b;
  for (Index j = 0; j < c.n; ++j) {
    if (product.left.transposed()) {
      add_by_sums(product, c, j);
      continue;
    }
    for (Index l = 0; l < product.k; ++l) {
      add_multiples(c.rows(j), c.column(j), Multiple{product.alpha * product.right(l, j), product.left.address(0, l)});
    }
  }
}

template <class T>
void gemmt(RYN_GEMMT_PARAMETERS(T)) {
  if (*n == 0) return;
  if (!is_one(*beta)) {
    // syrk with a zero alpha and no A only scales the triangle.
    constexpr T zero{};
    by_type<T>(ryn_blas_avx_xssyrk, ryn_blas_avx_xdsyrk, ryn_blas_avx_xcsyrk, ryn_blas_avx_xzsyrk)(
        uplo, "N", n, k, &zero, nullptr, n, beta, c, ldc);
  }
  if (*k == 0 || is_zero(*alpha)) return;

  const Triangle<T> triangle = {uplo_of(*uplo), *n, {c, *ldc}};
  const SquareProduct<T> product = {*k, *alpha, {{a, *lda}, op_of(*transa)}, {{b, *ldb}, op_of(*transb)}};
  if (const Scratch<T> work(base_order * base_order, 128); work) {
    gemmt_recursive(product, triangle, work.data());
  } else {
    gemmt_unbuffered(uplo, transa, transb, product, triangle);
  }
}

}  // namespace
}  // namespace ryn::blas::symmetric

namespace ryn {

using blas::symmetric::gemmt;

RYN_API void ryn_blas_avx_xsgemmt(RYN_GEMMT_PARAMETERS(float)) {
  gemmt(uplo, transa, transb, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

RYN_API void ryn_blas_avx_xdgemmt(RYN_GEMMT_PARAMETERS(double)) {
  gemmt(uplo, transa, transb, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

RYN_API void ryn_blas_avx_xcgemmt(RYN_GEMMT_PARAMETERS(ComplexF)) {
  gemmt(uplo, transa, transb, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

RYN_API void ryn_blas_avx_xzgemmt(RYN_GEMMT_PARAMETERS(ComplexD)) {
  gemmt(uplo, transa, transb, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

}  // namespace ryn
