// Level-1 BLAS: operations on vectors.
//
// Every argument is passed by address, and a length of 0 or less touches no vector. Unless a routine says otherwise,
// a negative increment walks its vector from the far end, and an increment of 0 addresses one element n times.
#pragma once

#include "ryn/types.h"

namespace ryn {

/// y := alpha * x + y. Nothing is read when alpha is zero.
RYN_API void ryn_blas_avx_xsaxpy(const Int* n, const float* alpha, const float* x, const Int* incx, float* y,
                                 const Int* incy);
RYN_API void ryn_blas_avx_xdaxpy(const Int* n, const double* alpha, const double* x, const Int* incx, double* y,
                                 const Int* incy);
RYN_API void ryn_blas_avx_xcaxpy(const Int* n, const ComplexF* alpha, const ComplexF* x, const Int* incx, ComplexF* y,
                                 const Int* incy);
RYN_API void ryn_blas_avx_xzaxpy(const Int* n, const ComplexD* alpha, const ComplexD* x, const Int* incx, ComplexD* y,
                                 const Int* incy);

/// y := alpha * x + beta * y. y is not read when beta is zero; x is read unless alpha is zero and beta is one.
RYN_API void ryn_blas_avx_xsaxpby(const Int* n, const float* alpha, const float* x, const Int* incx, const float* beta,
                                  float* y, const Int* incy);
RYN_API void ryn_blas_avx_xdaxpby(const Int* n, const double* alpha, const double* x, const Int* incx,
                                  const double* beta, double* y, const Int* incy);
RYN_API void ryn_blas_avx_xcaxpby(const Int* n, const ComplexF* alpha, const ComplexF* x, const Int* incx,
                                  const ComplexF* beta, ComplexF* y, const Int* incy);
RYN_API void ryn_blas_avx_xzaxpby(const Int* n, const ComplexD* alpha, const ComplexD* x, const Int* incx,
                                  const ComplexD* beta, ComplexD* y, const Int* incy);

/// y := x, bit for bit.
RYN_API void ryn_blas_avx_xscopy(const Int* n, const float* x, const Int* incx, float* y, const Int* incy);
RYN_API void ryn_blas_avx_xdcopy(const Int* n, const double* x, const Int* incx, double* y, const Int* incy);
RYN_API void ryn_blas_avx_xccopy(const Int* n, const ComplexF* x, const Int* incx, ComplexF* y, const Int* incy);
RYN_API void ryn_blas_avx_xzcopy(const Int* n, const ComplexD* x, const Int* incx, ComplexD* y, const Int* incy);

/// Exchanges x and y.
RYN_API void ryn_blas_avx_xsswap(const Int* n, float* x, const Int* incx, float* y, const Int* incy);
RYN_API void ryn_blas_avx_xdswap(const Int* n, double* x, const Int* incx, double* y, const Int* incy);
RYN_API void ryn_blas_avx_xcswap(const Int* n, ComplexF* x, const Int* incx, ComplexF* y, const Int* incy);
RYN_API void ryn_blas_avx_xzswap(const Int* n, ComplexD* x, const Int* incx, ComplexD* y, const Int* incy);

/// x := alpha * x, by |incx| from x[0]. Zero and one are multiplied like any other alpha.
RYN_API void ryn_blas_avx_xsscal(const Int* n, const float* alpha, float* x, const Int* incx);
RYN_API void ryn_blas_avx_xdscal(const Int* n, const double* alpha, double* x, const Int* incx);
RYN_API void ryn_blas_avx_xcscal(const Int* n, const ComplexF* alpha, ComplexF* x, const Int* incx);
RYN_API void ryn_blas_avx_xzscal(const Int* n, const ComplexD* alpha, ComplexD* x, const Int* incx);
RYN_API void ryn_blas_avx_xcsscal(const Int* n, const float* alpha, ComplexF* x, const Int* incx);
RYN_API void ryn_blas_avx_xzdscal(const Int* n, const double* alpha, ComplexD* x, const Int* incx);

/// Returns x . y.
RYN_API float ryn_blas_avx_xsdot(const Int* n, const float* x, const Int* incx, const float* y, const Int* incy);
RYN_API double ryn_blas_avx_xddot(const Int* n, const double* x, const Int* incx, const double* y, const Int* incy);

/// Returns x . y, for sdsdot plus sb, summed in double precision.
RYN_API float ryn_blas_avx_xsdsdot(const Int* n, const float* sb, const float* x, const Int* incx, const float* y,
                                   const Int* incy);
RYN_API double ryn_blas_avx_xdsdot(const Int* n, const float* x, const Int* incx, const float* y, const Int* incy);

/// Stores x . y (dotu) or conj(x) . y (dotc) at `result` and returns that address.
RYN_API ComplexF* ryn_blas_avx_xcdotu(ComplexF* result, const Int* n, const ComplexF* x, const Int* incx,
                                      const ComplexF* y, const Int* incy);
RYN_API ComplexF* ryn_blas_avx_xcdotc(ComplexF* result, const Int* n, const ComplexF* x, const Int* incx,
                                      const ComplexF* y, const Int* incy);
RYN_API ComplexD* ryn_blas_avx_xzdotu(ComplexD* result, const Int* n, const ComplexD* x, const Int* incx,
                                      const ComplexD* y, const Int* incy);
RYN_API ComplexD* ryn_blas_avx_xzdotc(ComplexD* result, const Int* n, const ComplexD* x, const Int* incx,
                                      const ComplexD* y, const Int* incy);

/// Returns the sum of |x[i]|, or of |re| + |im|. The real routines go by |incx| from x[0].
RYN_API float ryn_blas_avx_xsasum(const Int* n, const float* x, const Int* incx);
RYN_API double ryn_blas_avx_xdasum(const Int* n, const double* x, const Int* incx);
RYN_API float ryn_blas_avx_xscasum(const Int* n, const ComplexF* x, const Int* incx);
RYN_API double ryn_blas_avx_xdzasum(const Int* n, const ComplexD* x, const Int* incx);

/// Returns |re| + |im|.
RYN_API float ryn_blas_avx_scabs1(const ComplexF* z);
RYN_API double ryn_blas_avx_dcabs1(const ComplexD* z);

/// Returns the Euclidean norm, by |incx| from x[0]. The squares are summed in a wider format and cannot overflow.
RYN_API float ryn_blas_avx_xsnrm2(const Int* n, const float* x, const Int* incx);
RYN_API UnroundedDouble ryn_blas_avx_xdnrm2(const Int* n, const double* x, const Int* incx);
RYN_API float ryn_blas_avx_xscnrm2(const Int* n, const ComplexF* x, const Int* incx);
RYN_API UnroundedDouble ryn_blas_avx_xdznrm2(const Int* n, const ComplexD* x, const Int* incx);

/// Returns the first position, from 1, of the largest or smallest |x[i]| (|re| + |im|), or that of the first NaN if
/// there is one; 0 unless n and incx are positive.
RYN_API Int ryn_blas_avx_xisamax(const Int* n, const float* x, const Int* incx);
RYN_API Int ryn_blas_avx_xidamax(const Int* n, const double* x, const Int* incx);
RYN_API Int ryn_blas_avx_xicamax(const Int* n, const ComplexF* x, const Int* incx);
RYN_API Int ryn_blas_avx_xizamax(const Int* n, const ComplexD* x, const Int* incx);
RYN_API Int ryn_blas_avx_xisamin(const Int* n, const float* x, const Int* incx);
RYN_API Int ryn_blas_avx_xidamin(const Int* n, const double* x, const Int* incx);
RYN_API Int ryn_blas_avx_xicamin(const Int* n, const ComplexF* x, const Int* incx);
RYN_API Int ryn_blas_avx_xizamin(const Int* n, const ComplexD* x, const Int* incx);

/// Applies a plane rotation: x := c * x + s * y, y := c * y - conj(s) * x.
RYN_API void ryn_blas_avx_xsrot(const Int* n, float* x, const Int* incx, float* y, const Int* incy, const float* c,
                                const float* s);
RYN_API void ryn_blas_avx_xdrot(const Int* n, double* x, const Int* incx, double* y, const Int* incy, const double* c,
                                const double* s);
RYN_API void ryn_blas_avx_xcsrot(const Int* n, ComplexF* x, const Int* incx, ComplexF* y, const Int* incy,
                                 const float* c, const float* s);
RYN_API void ryn_blas_avx_xzdrot(const Int* n, ComplexD* x, const Int* incx, ComplexD* y, const Int* incy,
                                 const double* c, const double* s);
RYN_API void ryn_blas_avx_xcrot(const Int* n, ComplexF* x, const Int* incx, ComplexF* y, const Int* incy,
                                const float* c, const ComplexF* s);
RYN_API void ryn_blas_avx_xzrot(const Int* n, ComplexD* x, const Int* incx, ComplexD* y, const Int* incy,
                                const double* c, const ComplexD* s);

/// Applies the modified rotation in param = (flag, h11, h21, h12, h22).
RYN_API void ryn_blas_avx_xsrotm(const Int* n, float* x, const Int* incx, float* y, const Int* incy,
                                 const float* param);
RYN_API void ryn_blas_avx_xdrotm(const Int* n, double* x, const Int* incx, double* y, const Int* incy,
                                 const double* param);

/// Finds the rotation (c, s) that turns (a, b) into (r, 0). a receives r; a real b receives the rotation as one number.
RYN_API void ryn_blas_avx_srotg(float* a, float* b, float* c, float* s);
RYN_API void ryn_blas_avx_drotg(double* a, double* b, double* c, double* s);
RYN_API void ryn_blas_avx_crotg(ComplexF* a, const ComplexF* b, float* c, ComplexF* s);
RYN_API void ryn_blas_avx_zrotg(ComplexD* a, const ComplexD* b, double* c, ComplexD* s);

/// Finds the modified rotation that annihilates y1 in (sqrt(d1) * x1, sqrt(d2) * y1), and updates d1, d2 and x1.
RYN_API void ryn_blas_avx_srotmg(float* d1, float* d2, float* x1, const float* y1, float* param);
RYN_API void ryn_blas_avx_drotmg(double* d1, double* d2, double* x1, const double* y1, double* param);

// Sparse vectors are nz values x with their one-based positions indx in a dense vector y. Repeated positions are
// served one after another.

/// y(indx) += a * x.
RYN_API void ryn_blas_avx_saxpyi(const Int* nz, const float* a, const float* x, const Int* indx, float* y);
RYN_API void ryn_blas_avx_daxpyi(const Int* nz, const double* a, const double* x, const Int* indx, double* y);
RYN_API void ryn_blas_avx_caxpyi(const Int* nz, const ComplexF* a, const ComplexF* x, const Int* indx, ComplexF* y);
RYN_API void ryn_blas_avx_zaxpyi(const Int* nz, const ComplexD* a, const ComplexD* x, const Int* indx, ComplexD* y);

/// x . y(indx), for dotci with x conjugated. The complex routines store it at `result` and return that address.
RYN_API float ryn_blas_avx_sdoti(const Int* nz, const float* x, const Int* indx, const float* y);
RYN_API double ryn_blas_avx_ddoti(const Int* nz, const double* x, const Int* indx, const double* y);
RYN_API ComplexF* ryn_blas_avx_cdotui(ComplexF* result, const Int* nz, const ComplexF* x, const Int* indx,
                                      const ComplexF* y);
RYN_API ComplexF* ryn_blas_avx_cdotci(ComplexF* result, const Int* nz, const ComplexF* x, const Int* indx,
                                      const ComplexF* y);
RYN_API ComplexD* ryn_blas_avx_zdotui(ComplexD* result, const Int* nz, const ComplexD* x, const Int* indx,
                                      const ComplexD* y);
RYN_API ComplexD* ryn_blas_avx_zdotci(ComplexD* result, const Int* nz, const ComplexD* x, const Int* indx,
                                      const ComplexD* y);

/// x := y(indx).
RYN_API void ryn_blas_avx_sgthr(const Int* nz, const float* y, float* x, const Int* indx);
RYN_API void ryn_blas_avx_dgthr(const Int* nz, const double* y, double* x, const Int* indx);
RYN_API void ryn_blas_avx_cgthr(const Int* nz, const ComplexF* y, ComplexF* x, const Int* indx);
RYN_API void ryn_blas_avx_zgthr(const Int* nz, const ComplexD* y, ComplexD* x, const Int* indx);

/// x := y(indx), then y(indx) := 0.
RYN_API void ryn_blas_avx_sgthrz(const Int* nz, float* y, float* x, const Int* indx);
RYN_API void ryn_blas_avx_dgthrz(const Int* nz, double* y, double* x, const Int* indx);
RYN_API void ryn_blas_avx_cgthrz(const Int* nz, ComplexF* y, ComplexF* x, const Int* indx);
RYN_API void ryn_blas_avx_zgthrz(const Int* nz, ComplexD* y, ComplexD* x, const Int* indx);

/// y(indx) := x.
RYN_API void ryn_blas_avx_ssctr(const Int* nz, const float* x, const Int* indx, float* y);
RYN_API void ryn_blas_avx_dsctr(const Int* nz, const double* x, const Int* indx, double* y);
RYN_API void ryn_blas_avx_csctr(const Int* nz, const ComplexF* x, const Int* indx, ComplexF* y);
RYN_API void ryn_blas_avx_zsctr(const Int* nz, const ComplexD* x, const Int* indx, ComplexD* y);

/// Applies a plane rotation to x and y(indx). The identity touches nothing.
RYN_API void ryn_blas_avx_sroti(const Int* nz, float* x, const Int* indx, float* y, const float* c, const float* s);
RYN_API void ryn_blas_avx_droti(const Int* nz, double* x, const Int* indx, double* y, const double* c, const double* s);

}  // namespace ryn
