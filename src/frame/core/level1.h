// The core's public level-1 BLAS, with the arguments of the kernels in ryn/level1.h.
#pragma once

#include "frame/core/import.h"

namespace ryn {

// Computes y := alpha * x + y. Scalars go by address in the Fortran manner, so a constant needs a
// variable. An increment counts elements, and a negative one walks the vector from its far end:
// with n = 3 and incx = -2 the first element used is x[4], then x[2], then x[0].
RYN_CORE void ryn_blas_saxpy(const Int* n, const float* alpha, const float* x, const Int* incx, float* y,
                             const Int* incy);
RYN_CORE void ryn_blas_daxpy(const Int* n, const double* alpha, const double* x, const Int* incx, double* y,
                             const Int* incy);
RYN_CORE void ryn_blas_caxpy(const Int* n, const ComplexF* alpha, const ComplexF* x, const Int* incx, ComplexF* y,
                             const Int* incy);
RYN_CORE void ryn_blas_zaxpy(const Int* n, const ComplexD* alpha, const ComplexD* x, const Int* incx, ComplexD* y,
                             const Int* incy);

// The two strides are independent: incx = 1 with incy equal to a leading dimension copies a column
// into a row.
RYN_CORE void ryn_blas_scopy(const Int* n, const float* x, const Int* incx, float* y, const Int* incy);
RYN_CORE void ryn_blas_dcopy(const Int* n, const double* x, const Int* incx, double* y, const Int* incy);
RYN_CORE void ryn_blas_ccopy(const Int* n, const ComplexF* x, const Int* incx, ComplexF* y, const Int* incy);
RYN_CORE void ryn_blas_zcopy(const Int* n, const ComplexD* x, const Int* incx, ComplexD* y, const Int* incy);

// Both vectors are overwritten, so neither is const, and they must not overlap.
RYN_CORE void ryn_blas_sswap(const Int* n, float* x, const Int* incx, float* y, const Int* incy);
RYN_CORE void ryn_blas_dswap(const Int* n, double* x, const Int* incx, double* y, const Int* incy);
RYN_CORE void ryn_blas_cswap(const Int* n, ComplexF* x, const Int* incx, ComplexF* y, const Int* incy);
RYN_CORE void ryn_blas_zswap(const Int* n, ComplexD* x, const Int* incx, ComplexD* y, const Int* incy);

RYN_CORE void ryn_blas_sscal(const Int* n, const float* alpha, float* x, const Int* incx);
RYN_CORE void ryn_blas_dscal(const Int* n, const double* alpha, double* x, const Int* incx);
RYN_CORE void ryn_blas_cscal(const Int* n, const ComplexF* alpha, ComplexF* x, const Int* incx);
RYN_CORE void ryn_blas_zscal(const Int* n, const ComplexD* alpha, ComplexD* x, const Int* incx);
// A real factor multiplies both parts of each element, which takes two multiplications where a
// complex factor takes four and two additions.
RYN_CORE void ryn_blas_csscal(const Int* n, const float* alpha, ComplexF* x, const Int* incx);
RYN_CORE void ryn_blas_zdscal(const Int* n, const double* alpha, ComplexD* x, const Int* incx);

RYN_CORE float ryn_blas_sdot(const Int* n, const float* x, const Int* incx, const float* y, const Int* incy);
RYN_CORE double ryn_blas_ddot(const Int* n, const double* x, const Int* incx, const double* y, const Int* incy);
// The complex products come back through the first argument, since compilers disagree on how a
// function returns a complex value. The u forms multiply as they are and the c forms conjugate x:
// for x = y = (i), u gives -1 and c gives 1.
RYN_CORE void ryn_blas_cdotu(ComplexF* result, const Int* n, const ComplexF* x, const Int* incx, const ComplexF* y,
                             const Int* incy);
RYN_CORE void ryn_blas_cdotc(ComplexF* result, const Int* n, const ComplexF* x, const Int* incx, const ComplexF* y,
                             const Int* incy);
RYN_CORE void ryn_blas_zdotu(ComplexD* result, const Int* n, const ComplexD* x, const Int* incx, const ComplexD* y,
                             const Int* incy);
RYN_CORE void ryn_blas_zdotc(ComplexD* result, const Int* n, const ComplexD* x, const Int* incx, const ComplexD* y,
                             const Int* incy);

RYN_CORE float ryn_blas_snrm2(const Int* n, const float* x, const Int* incx);
RYN_CORE double ryn_blas_dnrm2(const Int* n, const double* x, const Int* incx);
RYN_CORE float ryn_blas_xsnrm2(const Int* n, const float* x, const Int* incx);
RYN_CORE double ryn_blas_xdnrm2(const Int* n, const double* x, const Int* incx);
// The norm of a complex vector is real and counts both parts: the single element 3 + 4i gives 5.
RYN_CORE float ryn_blas_xscnrm2(const Int* n, const ComplexF* x, const Int* incx);
RYN_CORE double ryn_blas_xdznrm2(const Int* n, const ComplexD* x, const Int* incx);

// The index counts from 1, and the first of equal magnitudes wins: (1, -7, 7) gives 2. An empty
// vector gives 0, so test for that before subtracting 1 to index an array.
RYN_CORE Int ryn_blas_isamax(const Int* n, const float* x, const Int* incx);
RYN_CORE Int ryn_blas_idamax(const Int* n, const double* x, const Int* incx);

}  // namespace ryn
