// A real matrix times a complex vector: the real gemv runs once on the real parts and once on the imaginary parts.
#include "blas/gemm/split.h"
#include "blas/level2/level2.h"
#include "blas/mixed/real_complex.h"
#include "common/scratch.h"
#include "ryn/mixed.h"

namespace ryn::blas::mixed {
namespace {

/// Writes the n real parts of alpha * x, and after them the imaginary parts.
template <class R>
void split_vector(Index n, Complex<R> alpha, Strided<const Complex<R>> x, R* parts) {
  // A vector with gaps is a row of a matrix.
  const Operand<Complex<R>> column = {{x.data, x.step}, x.contiguous() ? Op::none : Op::transpose};
  split_scaled<R>(n, 1, alpha, column, {parts, n}, {parts + n, n});
}

/// y += alpha * op(A) * x.
template <class R>
struct VectorProduct {
  using T = Complex<R>;

  Op op;
  Index m;
  Index n;
  T alpha;
  Matrix<const R> a;
  Strided<const T> x;
  Strided<T> y;

  /// False, with y untouched, if there is no memory.
  bool add_by_parts() const {
    const char* const name = by_precision<R>("SCGEMV", "DZGEMV");
    const auto [x_length, y_length] = op == Op::none ? std::pair(n, m) : std::pair(m, n);
    Scratch<R> y_parts;  // Released last.
    const Scratch<R> x_parts(CheckedSize(2) * x_length, 128);
    if (ryn_serv_check_ptr_and_warn(x_parts.data(), name) != 0) return false;
    y_parts = Scratch<R>(CheckedSize(2) * y_length, 128);
    if (ryn_serv_check_ptr_and_warn(y_parts.data(), name) != 0) return false;

    split_vector<R>(y_length, one<T>, y, y_parts.data());
    split_vector<R>(x_length, alpha, x, x_parts.data());
    for (Index part : {0, 1})
      gemv<R>(op, m, n, 1, a, {&x_parts[part * x_length], 1}, 1, {&y_parts[part * y_length], 1});
    for (Index i = 0; i < y_length; ++i) y[i] = {y_parts[i], y_parts[y_length + i]};
    return true;
  }

  void add_directly() const {
    const auto column = [this](Index j) { return a.column(j); };
    const auto factor = [this](Index j) { return alpha * x[j]; };
    const auto finish = [this](Index j, T sum) { y[j] += alpha * sum; };
    const bool contiguous = x.contiguous() && y.contiguous();
    if (op != Op::none) {
      contiguous ? dot_columns<4, 2, 1>(m, n, a, x.data, finish) : dot_columns<4, 1>(m, n, a, x, finish);
    } else if (y.step == 0) {
      for (Index j = 0; j < n; ++j) {
        for (Index i = 0; i < m; ++i) y[0] += a(i, j) * factor(j);
      }
    } else {
      contiguous ? add_columns<8, 4, 2, 1>(m, n, column, factor, y.data) : add_columns<4, 1>(m, n, column, factor, y);
    }
  }
};

template <class R>
void real_complex_gemv(RYN_REAL_COMPLEX_GEMV_PARAMETERS(R)) {
  constexpr Int least_split = 4;
  if (*m == 0 || *n == 0) return;
  const Op op = op_of(*trans);
  const auto [x_length, y_length] = op == Op::none ? std::pair(*n, *m) : std::pair(*m, *n);
  const VectorProduct<R> product = {op, *m, *n, *alpha, {a, *lda}, walk(x, x_length, *incx), walk(y, y_length, *incy)};
  apply_beta(y_length, *beta, product.y);
  if (is_zero(*alpha)) return;
  if (std::min(*m, *n) < least_split || !product.add_by_parts()) product.add_directly();
}

}  // namespace
}  // namespace ryn::blas::mixed

namespace ryn {

RYN_API void ryn_blas_avx_scgemv(RYN_REAL_COMPLEX_GEMV_PARAMETERS(float)) {
  blas::mixed::real_complex_gemv(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

RYN_API void ryn_blas_avx_dzgemv(RYN_REAL_COMPLEX_GEMV_PARAMETERS(double)) {
  blas::mixed::real_complex_gemv(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

}  // namespace ryn
