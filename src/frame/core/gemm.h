// The core's public gemm, with the arguments of the kernels in ryn/gemm.h.
#pragma once

#include "frame/import.h"
#include "ryn/gemm.h"

namespace ryn {

RYN_CORE void ryn_blas_sgemm(RYN_GEMM_PARAMETERS(float));
RYN_CORE void ryn_blas_dgemm(RYN_GEMM_PARAMETERS(double));
RYN_CORE void ryn_blas_cgemm(RYN_GEMM_PARAMETERS(ComplexF));
RYN_CORE void ryn_blas_zgemm(RYN_GEMM_PARAMETERS(ComplexD));

}  // namespace ryn
