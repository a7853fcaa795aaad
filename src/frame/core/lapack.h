// The core's public LAPACK.
#pragma once

#include "frame/core/import.h"

namespace ryn {

/// A parameter of the floating-point format, by its letter in either case: E the unit roundoff, P twice that, S the
/// safe minimum, whose reciprocal does not overflow, O the largest number.
RYN_CORE float ryn_lapack_slamch(const char* option, Int option_length);
RYN_CORE double ryn_lapack_dlamch(const char* option, Int option_length);

/// May narrow the range of safe magnitudes.
RYN_CORE void ryn_lapack_slabad(float* smallest, float* largest);
RYN_CORE void ryn_lapack_dlabad(double* smallest, double* largest);

/// LU factorisation with partial pivoting, as in ryn/lapack_small.h.
RYN_CORE void ryn_lapack_sgetrf(const Int* m, const Int* n, float* a, const Int* lda, Int* ipiv, Int* info);
RYN_CORE void ryn_lapack_dgetrf(const Int* m, const Int* n, double* a, const Int* lda, Int* ipiv, Int* info);
RYN_CORE void ryn_lapack_cgetrf(const Int* m, const Int* n, ComplexF* a, const Int* lda, Int* ipiv, Int* info);
RYN_CORE void ryn_lapack_zgetrf(const Int* m, const Int* n, ComplexD* a, const Int* lda, Int* ipiv, Int* info);

/// The solve with those factors, as in ryn/lapack_small.h.
RYN_CORE void ryn_lapack_sgetrs(const char* trans, const Int* n, const Int* nrhs, const float* a, const Int* lda,
                                const Int* ipiv, float* b, const Int* ldb, Int* info);
RYN_CORE void ryn_lapack_dgetrs(const char* trans, const Int* n, const Int* nrhs, const double* a, const Int* lda,
                                const Int* ipiv, double* b, const Int* ldb, Int* info);
RYN_CORE void ryn_lapack_cgetrs(const char* trans, const Int* n, const Int* nrhs, const ComplexF* a, const Int* lda,
                                const Int* ipiv, ComplexF* b, const Int* ldb, Int* info);
RYN_CORE void ryn_lapack_zgetrs(const char* trans, const Int* n, const Int* nrhs, const ComplexD* a, const Int* lda,
                                const Int* ipiv, ComplexD* b, const Int* ldb, Int* info);

/// a + b, rounded to the format by the call itself.
RYN_CORE float ryn_lapack_slamc3(const float* a, const float* b);
RYN_CORE double ryn_lapack_dlamc3(const double* a, const double* b);

/// A := A * (cto / cfrom) without overflow or underflow on the way. Type G is a full m x n matrix, L and U a triangle,
/// H upper Hessenberg. `info` is 0, or minus the position of an illegal argument.
RYN_CORE void ryn_lapack_slascl(const char* type, const Int* kl, const Int* ku, const float* cfrom, const float* cto,
                                const Int* m, const Int* n, float* a, const Int* lda, Int* info, Int type_length);
RYN_CORE void ryn_lapack_dlascl(const char* type, const Int* kl, const Int* ku, const double* cfrom, const double* cto,
                                const Int* m, const Int* n, double* a, const Int* lda, Int* info, Int type_length);

/// B := A over the upper trapezoid (U), the lower one (L), or all of an m x n matrix (any other letter).
RYN_CORE void ryn_lapack_xslacpy(const char* uplo, const Int* m, const Int* n, const float* a, const Int* lda, float* b,
                                 const Int* ldb, Int uplo_length);
RYN_CORE void ryn_lapack_xdlacpy(const char* uplo, const Int* m, const Int* n, const double* a, const Int* lda,
                                 double* b, const Int* ldb, Int uplo_length);

/// Updates (scale, sumsq) so that scale^2 * sumsq grows by the sum of squares of the n parts of x. A scale of 0 is an
/// empty sum, whatever sumsq holds.
RYN_CORE void ryn_lapack_slassq(const Int* n, const float* x, const Int* incx, float* scale, float* sumsq);
RYN_CORE void ryn_lapack_dlassq(const Int* n, const double* x, const Int* incx, double* scale, double* sumsq);
RYN_CORE void ryn_lapack_classq(const Int* n, const ComplexF* x, const Int* incx, float* scale, float* sumsq);
RYN_CORE void ryn_lapack_zlassq(const Int* n, const ComplexD* x, const Int* incx, double* scale, double* sumsq);

/// Root i (1 or 2) of the secular equation of order 2: sigma^2 is an eigenvalue of diag(d)^2 + rho z z^T, with
/// delta(j) = d(j) - sigma and work(j) = d(j) + sigma.
RYN_CORE void ryn_lapack_slasd5(const Int* i, const float* d, const float* z, float* delta, const float* rho,
                                float* sigma, float* work);
RYN_CORE void ryn_lapack_dlasd5(const Int* i, const double* d, const double* z, double* delta, const double* rho,
                                double* sigma, double* work);

/// The root tau of rho + sum of z(j) / (d(j) - tau) over three poles: between d(2) and d(3) when orgati is nonzero,
/// else between d(1) and d(2). finit is the value at 0; info is nonzero when no root was found.
RYN_CORE void ryn_lapack_slaed6(const Int* kniter, const Int* orgati, const float* rho, const float* d, const float* z,
                                const float* finit, float* tau, Int* info);
RYN_CORE void ryn_lapack_dlaed6(const Int* kniter, const Int* orgati, const double* rho, const double* d,
                                const double* z, const double* finit, double* tau, Int* info);

}  // namespace ryn
