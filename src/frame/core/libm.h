// The core's elementary functions.
#pragma once

#include "frame/core/import.h"

namespace ryn {

RYN_CORE double ryn_serv_libm_sin(double x);
RYN_CORE double ryn_serv_libm_cos(double x);
RYN_CORE float ryn_serv_libm_sinf(float x);
RYN_CORE float ryn_serv_libm_cosf(float x);

/// Stores sin(pi * x) and cos(pi * x).
RYN_CORE void ryn_serv_libm_sincospi(double x, double* sine, double* cosine);
RYN_CORE void ryn_serv_libm_sincospif(float x, float* sine, float* cosine);

}  // namespace ryn
