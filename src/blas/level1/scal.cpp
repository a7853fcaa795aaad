// scal: a vector multiplied in place.
#include "blas/level1/elementwise.h"
#include "blas/level1/level1.h"
#include "ryn/level1.h"

namespace ryn::blas {

// Factor is a separate type from T so that a complex vector can take a real alpha. No value of
// alpha is special: with 0 the elements are still loaded and multiplied, so a NaN in x stays NaN
// instead of becoming 0.
template <class Factor, class T>
void scal(Index n, Factor alpha, Strided<T> x) {
  // The walker takes two vectors, so x is passed twice. The first pointer is ignored, and each
  // step loads and stores through the second at the same width.
  for_each_pair(n, x, x, [alpha](T*, T* xi, auto width) { store(xi, alpha * load(xi, width)); });
}

template void scal(Index, float, Strided<float>);
template void scal(Index, double, Strided<double>);
template void scal(Index, ComplexF, Strided<ComplexF>);
template void scal(Index, ComplexD, Strided<ComplexD>);
template void scal(Index, float, Strided<ComplexF>);
template void scal(Index, double, Strided<ComplexD>);

}  // namespace ryn::blas

namespace ryn {

// walk_forward gets the step but not n, so it cannot place its start by the vector's length.
RYN_API void ryn_blas_avx_xsscal(const Int* n, const float* alpha, float* x, const Int* incx) {
  blas::scal(*n, *alpha, walk_forward(x, *incx));
}

RYN_API void ryn_blas_avx_xdscal(const Int* n, const double* alpha, double* x, const Int* incx) {
  blas::scal(*n, *alpha, walk_forward(x, *incx));
}

RYN_API void ryn_blas_avx_xcscal(const Int* n, const ComplexF* alpha, ComplexF* x, const Int* incx) {
  blas::scal(*n, *alpha, walk_forward(x, *incx));
}

RYN_API void ryn_blas_avx_xzscal(const Int* n, const ComplexD* alpha, ComplexD* x, const Int* incx) {
  blas::scal(*n, *alpha, walk_forward(x, *incx));
}

RYN_API void ryn_blas_avx_xcsscal(const Int* n, const float* alpha, ComplexF* x, const Int* incx) {
  blas::scal(*n, *alpha, walk_forward(x, *incx));
}

RYN_API void ryn_blas_avx_xzdscal(const Int* n, const double* alpha, ComplexD* x, const Int* incx) {
  blas::scal(*n, *alpha, walk_forward(x, *incx));
}

}  // namespace ryn
