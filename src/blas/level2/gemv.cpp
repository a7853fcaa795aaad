// gemv: the product of a general matrix and a vector.
#include "blas/level2/gemv.h"

#include "blas/level2/level2.h"
#include "ryn/level2.h"

namespace ryn::blas {

// Checks for trivial cases, scales y by beta, then hands the product to the kernel for the chosen
// op. Scaling has to come first, because the kernels add into y and beta must not touch the new
// terms.
template <class T>
void gemv(Op op, Index m, Index n, T alpha, ConstMatrix<T> a, ConstStrided<T> x, T beta, Strided<T> y) {
  // An empty matrix leaves y as it is, even unscaled when beta is zero.
  if (m <= 0 || n <= 0 || (is_zero(alpha) && is_one(beta))) return;
  const level2::Product<T> product{level2::layout_of_mode(), m, n, alpha, a, x, y};
  // For a 3 by 5 matrix, y has 3 elements without a transposition and 5 with one.
  apply_beta(op == Op::none ? m : n, beta, y);
  // With a zero alpha neither the elements of A nor those of x are read, so a NaN in them cannot
  // reach y.
  if (is_zero(alpha)) return;
  if (op == Op::none) {
    level2::add_product(product);
  } else {
    // The op goes along because conjugation is still to be decided; for real elements both
    // transpositions run the same code.
    level2::add_transposed_product(op, product);
  }
}

// The template body is visible only in this source file, so callers elsewhere link against these
// four instantiations.
template void gemv(Op, Index, Index, float, ConstMatrix<float>, ConstStrided<float>, float, Strided<float>);
template void gemv(Op, Index, Index, double, ConstMatrix<double>, ConstStrided<double>, double, Strided<double>);
template void gemv(Op, Index, Index, ComplexF, ConstMatrix<ComplexF>, ConstStrided<ComplexF>, ComplexF,
                   Strided<ComplexF>);
template void gemv(Op, Index, Index, ComplexD, ConstMatrix<ComplexD>, ConstStrided<ComplexD>, ComplexD,
                   Strided<ComplexD>);

namespace {

// Builds the views of x and y from raw pointers and increments. Their lengths swap with the op, n
// and m without a transposition, m and n with one, and must agree with the length that gemv
// scales.
template <class T>
void gemv_entry(Op op, Index m, Index n, T alpha, ConstMatrix<T> a, const T* x, Index incx, T beta, T* y, Index incy) {
  const bool plain = op == Op::none;
  gemv(op, m, n, alpha, a, walk(x, plain ? n : m, incx), beta, walk(y, plain ? m : n, incy));
}

}  // namespace
}  // namespace ryn::blas

namespace ryn {

// Scalars arrive by pointer and are read before any early return, so they must be readable even
// when m or n is 0.
RYN_API void ryn_blas_avx_xsgemv(const char* trans, const Int* m, const Int* n, const float* alpha, const float* a,
                                 const Int* lda, const float* x, const Int* incx, const float* beta, float* y,
                                 const Int* incy) {
  blas::gemv_entry(op_of(*trans), *m, *n, *alpha, {a, *lda}, x, *incx, *beta, y, *incy);
}

RYN_API void ryn_blas_avx_xdgemv(const char* trans, const Int* m, const Int* n, const double* alpha, const double* a,
                                 const Int* lda, const double* x, const Int* incx, const double* beta, double* y,
                                 const Int* incy) {
  blas::gemv_entry(op_of(*trans), *m, *n, *alpha, {a, *lda}, x, *incx, *beta, y, *incy);
}

RYN_API void ryn_blas_avx_xcgemv(const char* trans, const Int* m, const Int* n, const ComplexF* alpha,
                                 const ComplexF* a, const Int* lda, const ComplexF* x, const Int* incx,
                                 const ComplexF* beta, ComplexF* y, const Int* incy) {
  blas::gemv_entry(op_of(*trans), *m, *n, *alpha, {a, *lda}, x, *incx, *beta, y, *incy);
}

RYN_API void ryn_blas_avx_xzgemv(const char* trans, const Int* m, const Int* n, const ComplexD* alpha,
                                 const ComplexD* a, const Int* lda, const ComplexD* x, const Int* incx,
                                 const ComplexD* beta, ComplexD* y, const Int* incy) {
  blas::gemv_entry(op_of(*trans), *m, *n, *alpha, {a, *lda}, x, *incx, *beta, y, *incy);
}

}  // namespace ryn
