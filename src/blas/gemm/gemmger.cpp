// The product with k = 1: a rank-one update, in one pass over C.
#include "blas/gemm/gemm.h"
#include "blas/gemm/update.h"

namespace ryn::blas {
namespace {

// Gives true for 'C' on complex data alone, so real types treat 'C' like 'T'. Transposing needs no
// work here, since x and y arrive as strided vectors.
template <class T>
bool conjugates(const char* letter) {
  return is_complex<T> && op_of(*letter) == Op::conj_transpose;
}

template <class T>
RYN_FLATTEN void gemmger(const char* transa, const char* transb, Index m, Index n, T alpha, ConstStrided<T> x,
                         ConstStrided<T> y, T beta, Matrix<T> c) {
  if (m <= 0 || n <= 0) return;
  // With alpha zero, neither x nor y is read. The test for one keeps C untouched, because
  // gemm_mscale would multiply by one like any other value.
  if (is_zero(alpha)) {
    if (!is_one(beta)) gemm_mscale(m, n, beta, c);
    return;
  }
  const Conjugation<T> conjugate_x(conjugates<T>(transa));
  const bool conjugate_y = conjugates<T>(transb);
  const auto add_multiples_of = [&](auto view, auto unroll) {
    with_update(beta, [&](auto update) {
      for (Index j = 0; j < n; ++j) {
        // One factor serves the whole column: y is conjugated first, so alpha itself never is.
        // With alpha = 2 and y[j] = 1 + 3i under 'C', it is 2 - 6i.
        const T multiplier = alpha * (conjugate_y ? conj(y[j]) : y[j]);
        T* const column = c.column(j);
        sweep<T, unroll>(
            0, m, [&](Index i, auto width) { update(column + i, multiplier * conjugate_x(load(view + i, width))); });
      }
    });
  };
  // Contiguous x goes in as a bare pointer and is swept with an unroll of two; other strides keep
  // the strided view and an unroll of one.
  if (x.contiguous()) {
    add_multiples_of(x.data, constant<2>);
  } else {
    add_multiples_of(x, constant<1>);
  }
}

}  // namespace
}  // namespace ryn::blas

namespace ryn {

RYN_API void ryn_blas_avx_xsgemmger(RYN_GEMMGER_PARAMETERS(float)) {
  blas::gemmger(transa, transb, *m, *n, *alpha, {x, *incx}, {y, *incy}, *beta, {c, *ldc});
}

RYN_API void ryn_blas_avx_xdgemmger(RYN_GEMMGER_PARAMETERS(double)) {
  blas::gemmger(transa, transb, *m, *n, *alpha, {x, *incx}, {y, *incy}, *beta, {c, *ldc});
}

RYN_API void ryn_blas_avx_xcgemmger(RYN_GEMMGER_PARAMETERS(ComplexF)) {
  blas::gemmger(transa, transb, *m, *n, *alpha, {x, *incx}, {y, *incy}, *beta, {c, *ldc});
}

RYN_API void ryn_blas_avx_xzgemmger(RYN_GEMMGER_PARAMETERS(ComplexD)) {
  blas::gemmger(transa, transb, *m, *n, *alpha, {x, *incx}, {y, *incy}, *beta, {c, *ldc});
}

}  // namespace ryn
