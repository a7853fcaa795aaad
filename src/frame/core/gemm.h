// The core's public gemm: the arguments of the kernels in ryn/gemm.h, then the lengths of the two option texts.
#pragma once

#include "frame/core/import.h"
#include "ryn/gemm.h"

namespace ryn {

RYN_CORE void ryn_blas_sgemm(RYN_GEMM_PARAMETERS(float), Int transa_length, Int transb_length);
RYN_CORE void ryn_blas_dgemm(RYN_GEMM_PARAMETERS(double), Int transa_length, Int transb_length);
RYN_CORE void ryn_blas_cgemm(RYN_GEMM_PARAMETERS(ComplexF), Int transa_length, Int transb_length);
RYN_CORE void ryn_blas_zgemm(RYN_GEMM_PARAMETERS(ComplexD), Int transa_length, Int transb_length);

}  // namespace ryn
