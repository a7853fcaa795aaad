/*
 * Scales a stored triangle one column at a time, each column's run passed to gemm_mscale as a
 * one-column matrix, so the opposite triangle is not touched.
 */
#include "blas/level3/symmetric/triangle.h"

namespace ryn::blas::symmetric {
namespace {

template <class T>
void scale_run(Index n, T beta, T* x) {
  gemm_mscale(n, 1, beta, Matrix(x, n));
}

}  // namespace

template <class Beta, class T>
void scale_beta(Beta beta, Triangle<T> c) {
  for (Index j = 0; j < c.n; ++j) {
    if constexpr (std::is_same_v<Beta, T>) {
      scale_run(c.rows(j).size(), beta, &c(c.rows(j).begin, j));
    } else {
      // A real factor acts alike on both parts, so three complex elements go as six reals.
      scale_run(2 * c.strict_rows(j).size(), beta, as_reals(c.column(j) + c.strict_rows(j).begin));
      // Zero is not multiplied, since a NaN or infinity on the diagonal would otherwise survive as
      // NaN.
      c(j, j) = from_real<T>(is_zero(beta) ? 0 : beta * c(j, j).re);
    }
  }
}

template void scale_beta(float, Triangle<float>);
template void scale_beta(double, Triangle<double>);
template void scale_beta(ComplexF, Triangle<ComplexF>);
template void scale_beta(ComplexD, Triangle<ComplexD>);
template void scale_beta(float, Triangle<ComplexF>);
template void scale_beta(double, Triangle<ComplexD>);

}  // namespace ryn::blas::symmetric
