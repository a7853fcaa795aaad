// The core's gemm: each routine is the kernel of the same name.
#include "frame/core/gemm.h"

#include "standin/library.h"

namespace ryn {

RYN_CORE void ryn_blas_sgemm(RYN_GEMM_PARAMETERS(float), Int, Int) {
  RYN_LIBRARY(ryn_blas_avx_xsgemm)(RYN_GEMM_ARGUMENTS);
}

RYN_CORE void ryn_blas_dgemm(RYN_GEMM_PARAMETERS(double), Int, Int) {
  RYN_LIBRARY(ryn_blas_avx_xdgemm)(RYN_GEMM_ARGUMENTS);
}

RYN_CORE void ryn_blas_cgemm(RYN_GEMM_PARAMETERS(ComplexF), Int, Int) {
  RYN_LIBRARY(ryn_blas_avx_xcgemm)(RYN_GEMM_ARGUMENTS);
}

RYN_CORE void ryn_blas_zgemm(RYN_GEMM_PARAMETERS(ComplexD), Int, Int) {
  RYN_LIBRARY(ryn_blas_avx_xzgemm)(RYN_GEMM_ARGUMENTS);
}

}  // namespace ryn
