// C := beta * C, which a product does once so that all its blocks can then add to C.
#include "blas/gemm/gemm.h"

namespace ryn::blas {

// Works column by column, so elements between m and the leading dimension stay as they are. A beta
// of one is not skipped; callers that want C untouched test for it first, as gemmger does.
template <class T>
RYN_FLATTEN void gemm_mscale(Index m, Index n, std::type_identity_t<T> beta, Matrix<T> c) {
  if (m <= 0) return;
  with_flag(is_zero(beta), [&](auto clear) {
    for (Index j = 0; j < n; ++j) {
      T* const column = c.column(j);
      sweep<T, 4>(0, m, [&](Index i, auto width) {
        // Only the chosen side is evaluated, so clearing never loads C. Multiplying instead would
        // keep a NaN already in C, as zero times NaN is NaN.
        store(column + i, clear ? Vec<T, width>{} : beta * load(column + i, width));
      });
    }
  });
}

// The header only declares the template, so other sources link against these four instances.
template void gemm_mscale<float>(Index, Index, float, Matrix<float>);
template void gemm_mscale<double>(Index, Index, double, Matrix<double>);
template void gemm_mscale<ComplexF>(Index, Index, ComplexF, Matrix<ComplexF>);
template void gemm_mscale<ComplexD>(Index, Index, ComplexD, Matrix<ComplexD>);

}  // namespace ryn::blas

namespace ryn {

RYN_API void ryn_blas_avx_sgemm_mscale(const Int* m, const Int* n, const float* beta, float* c, const Int* ldc) {
  blas::gemm_mscale(*m, *n, *beta, Matrix(c, *ldc));
}

RYN_API void ryn_blas_avx_dgemm_mscale(const Int* m, const Int* n, const double* beta, double* c, const Int* ldc) {
  blas::gemm_mscale(*m, *n, *beta, Matrix(c, *ldc));
}

RYN_API void ryn_blas_avx_cgemm_mscale(const Int* m, const Int* n, const ComplexF* beta, ComplexF* c, const Int* ldc) {
  blas::gemm_mscale(*m, *n, *beta, Matrix(c, *ldc));
}

RYN_API void ryn_blas_avx_zgemm_mscale(const Int* m, const Int* n, const ComplexD* beta, ComplexD* c, const Int* ldc) {
  blas::gemm_mscale(*m, *n, *beta, Matrix(c, *ldc));
}

}  // namespace ryn
