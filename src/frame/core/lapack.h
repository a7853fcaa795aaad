// The core's public LAPACK.
#pragma once

#include "frame/import.h"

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

}  // namespace ryn
