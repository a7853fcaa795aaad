// Factorisations, inverses, singular values and eigenvalues of small matrices. They accept any order, but are
// unblocked.
//
// Every argument is passed by address, and none is checked unless that is said. Matrices are stored by columns and
// overwritten by their factors; of a symmetric or Hermitian one only one triangle is touched. Pivots and the steps
// named in `info` count from 1. Complex pivots are compared by |re| + |im|. Nothing is allocated.
#pragma once

#include "ryn/types.h"

namespace ryn {

/// A = P L U with partial pivoting; the first of equal candidates wins. `info` is 0, or the first step with a zero
/// pivot. The factorisation is completed in either case.
RYN_API void ryn_lapack_ps_avx_sgetrf_small(const Int* m, const Int* n, float* a, const Int* lda, Int* ipiv, Int* info);
RYN_API void ryn_lapack_ps_avx_dgetrf_small(const Int* m, const Int* n, double* a, const Int* lda, Int* ipiv,
                                            Int* info);
RYN_API void ryn_lapack_ps_avx_cgetrf_small(const Int* m, const Int* n, ComplexF* a, const Int* lda, Int* ipiv,
                                            Int* info);
RYN_API void ryn_lapack_ps_avx_zgetrf_small(const Int* m, const Int* n, ComplexD* a, const Int* lda, Int* ipiv,
                                            Int* info);

/// B := inv(op(A)) B, from the factors of getrf. `info` is 0, or -k if argument k is illegal, which is also reported to
/// the core.
RYN_API void ryn_lapack_ps_avx_sgetrs_small(const char* trans, const Int* n, const Int* nrhs, const float* a,
                                            const Int* lda, const Int* ipiv, float* b, const Int* ldb, Int* info);
RYN_API void ryn_lapack_ps_avx_dgetrs_small(const char* trans, const Int* n, const Int* nrhs, const double* a,
                                            const Int* lda, const Int* ipiv, double* b, const Int* ldb, Int* info);
RYN_API void ryn_lapack_ps_avx_cgetrs_small(const char* trans, const Int* n, const Int* nrhs, const ComplexF* a,
                                            const Int* lda, const Int* ipiv, ComplexF* b, const Int* ldb, Int* info);
RYN_API void ryn_lapack_ps_avx_zgetrs_small(const char* trans, const Int* n, const Int* nrhs, const ComplexD* a,
                                            const Int* lda, const Int* ipiv, ComplexD* b, const Int* ldb, Int* info);

/// A = L U without pivoting. The caller sets `info` to 0; it becomes the first step with a zero pivot, if there is one.
RYN_API void ryn_lapack_ps_avx_sgetrfnp_small(const Int* m, const Int* n, float* a, const Int* lda, Int* info);
RYN_API void ryn_lapack_ps_avx_dgetrfnp_small(const Int* m, const Int* n, double* a, const Int* lda, Int* info);
RYN_API void ryn_lapack_ps_avx_cgetrfnp_small(const Int* m, const Int* n, ComplexF* a, const Int* lda, Int* info);
RYN_API void ryn_lapack_ps_avx_zgetrfnp_small(const Int* m, const Int* n, ComplexD* a, const Int* lda, Int* info);

/// A = P L U Q with complete pivoting; the last of equal candidates wins. A pivot below the precision times the largest
/// element is replaced by that. `info` is 0, or the last step whose pivot was replaced.
RYN_API void ryn_lapack_ps_avx_sgetc2(const Int* n, float* a, const Int* lda, Int* ipiv, Int* jpiv, Int* info);
RYN_API void ryn_lapack_ps_avx_dgetc2(const Int* n, double* a, const Int* lda, Int* ipiv, Int* jpiv, Int* info);
RYN_API void ryn_lapack_ps_avx_cgetc2(const Int* n, ComplexF* a, const Int* lda, Int* ipiv, Int* jpiv, Int* info);
RYN_API void ryn_lapack_ps_avx_zgetc2(const Int* n, ComplexD* a, const Int* lda, Int* ipiv, Int* jpiv, Int* info);

/// The inverse from the factors of getrf. `work` has max(1, n) elements whatever `lwork` says, and that number is left
/// in the first; lwork = -1 asks for nothing else. `info` is 0, or the position of the first zero on the diagonal, and
/// then A is unchanged. It is not written for a query or for n = 0.
RYN_API void ryn_lapack_ps_avx_sgetri_small(const Int* n, float* a, const Int* lda, const Int* ipiv, float* work,
                                            const Int* lwork, Int* info);
RYN_API void ryn_lapack_ps_avx_dgetri_small(const Int* n, double* a, const Int* lda, const Int* ipiv, double* work,
                                            const Int* lwork, Int* info);
RYN_API void ryn_lapack_ps_avx_cgetri_small(const Int* n, ComplexF* a, const Int* lda, const Int* ipiv, ComplexF* work,
                                            const Int* lwork, Int* info);
RYN_API void ryn_lapack_ps_avx_zgetri_small(const Int* n, ComplexD* a, const Int* lda, const Int* ipiv, ComplexD* work,
                                            const Int* lwork, Int* info);

/// The same from the factors of getrfnp.
RYN_API void ryn_lapack_ps_avx_sgetrinp_small(const Int* n, float* a, const Int* lda, float* work, const Int* lwork,
                                              Int* info);
RYN_API void ryn_lapack_ps_avx_dgetrinp_small(const Int* n, double* a, const Int* lda, double* work, const Int* lwork,
                                              Int* info);
RYN_API void ryn_lapack_ps_avx_cgetrinp_small(const Int* n, ComplexF* a, const Int* lda, ComplexF* work,
                                              const Int* lwork, Int* info);
RYN_API void ryn_lapack_ps_avx_zgetrinp_small(const Int* n, ComplexD* a, const Int* lda, ComplexD* work,
                                              const Int* lwork, Int* info);

/// A = U^H U if `uplo` is U, and otherwise A = L L^H. `info` is 0, or the step whose pivot was not positive; that pivot
/// is left on the diagonal, and all after it is unchanged.
RYN_API void ryn_lapack_ps_avx_spotrf_small(const char* uplo, const Int* n, float* a, const Int* lda, Int* info);
RYN_API void ryn_lapack_ps_avx_dpotrf_small(const char* uplo, const Int* n, double* a, const Int* lda, Int* info);
RYN_API void ryn_lapack_ps_avx_cpotrf_small(const char* uplo, const Int* n, ComplexF* a, const Int* lda, Int* info);
RYN_API void ryn_lapack_ps_avx_zpotrf_small(const char* uplo, const Int* n, ComplexD* a, const Int* lda, Int* info);

/// The same on the core's BLAS, for the triangle in the name; `uplo` is not read. The caller sets `info` to 0.
RYN_API void ryn_lapack_ps_avx_spotrf_l_small(const char* uplo, const Int* n, float* a, const Int* lda, Int* info);
RYN_API void ryn_lapack_ps_avx_dpotrf_l_small(const char* uplo, const Int* n, double* a, const Int* lda, Int* info);
RYN_API void ryn_lapack_ps_avx_cpotrf_l_small(const char* uplo, const Int* n, ComplexF* a, const Int* lda, Int* info);
RYN_API void ryn_lapack_ps_avx_zpotrf_l_small(const char* uplo, const Int* n, ComplexD* a, const Int* lda, Int* info);
RYN_API void ryn_lapack_ps_avx_spotrf_u_small(const char* uplo, const Int* n, float* a, const Int* lda, Int* info);
RYN_API void ryn_lapack_ps_avx_dpotrf_u_small(const char* uplo, const Int* n, double* a, const Int* lda, Int* info);
RYN_API void ryn_lapack_ps_avx_cpotrf_u_small(const char* uplo, const Int* n, ComplexF* a, const Int* lda, Int* info);
RYN_API void ryn_lapack_ps_avx_zpotrf_u_small(const char* uplo, const Int* n, ComplexD* a, const Int* lda, Int* info);

/// A = L D L^T or A = U D U^T with Bunch-Kaufman pivoting; `uplo` must agree with the name. Both pivots of a 2 by 2
/// block of D are the negated row that its later row was interchanged with. `info` is 0, or the first zero column met.
RYN_API void ryn_lapack_ps_avx_ssytrf_l_small(const char* uplo, const Int* n, float* a, const Int* lda, Int* ipiv,
                                              Int* info);
RYN_API void ryn_lapack_ps_avx_dsytrf_l_small(const char* uplo, const Int* n, double* a, const Int* lda, Int* ipiv,
                                              Int* info);
RYN_API void ryn_lapack_ps_avx_ssytrf_u_small(const char* uplo, const Int* n, float* a, const Int* lda, Int* ipiv,
                                              Int* info);
RYN_API void ryn_lapack_ps_avx_dsytrf_u_small(const char* uplo, const Int* n, double* a, const Int* lda, Int* ipiv,
                                              Int* info);

/// A = Q R, with Q as reflectors below the diagonal and in `tau`. The workspace is that of getri, but is not written
/// for m = n <= 0. `info` is always 0.
RYN_API void ryn_lapack_ps_avx_sgeqrf_small(const Int* m, const Int* n, float* a, const Int* lda, float* tau,
                                            float* work, const Int* lwork, Int* info);
RYN_API void ryn_lapack_ps_avx_dgeqrf_small(const Int* m, const Int* n, double* a, const Int* lda, double* tau,
                                            double* work, const Int* lwork, Int* info);
RYN_API void ryn_lapack_ps_avx_cgeqrf_small(const Int* m, const Int* n, ComplexF* a, const Int* lda, ComplexF* tau,
                                            ComplexF* work, const Int* lwork, Int* info);
RYN_API void ryn_lapack_ps_avx_zgeqrf_small(const Int* m, const Int* n, ComplexD* a, const Int* lda, ComplexD* tau,
                                            ComplexD* work, const Int* lwork, Int* info);

/// A = U diag(s) VT for the leading square block of A, which is destroyed; s falls. The job N leaves U or VT alone, Y
/// starts it as `ncu` columns or `nrvt` rows of the identity, and any other character, lower case too, accumulates into
/// the matrix given. The unnamed arguments are not read, and `info` is always 0.
RYN_API void ryn_lapack_ps_avx_sgesvd_square_small(const char* jobu, const char* jobvt, const Int* m, const Int* n,
                                                   float* a, const Int* lda, float* s, const Int* ncu, float* u,
                                                   const Int* ldu, const Int* nrvt, float* vt, const Int* ldvt,
                                                   const void*, const void*, Int* info);
RYN_API void ryn_lapack_ps_avx_dgesvd_square_small(const char* jobu, const char* jobvt, const Int* m, const Int* n,
                                                   double* a, const Int* lda, double* s, const Int* ncu, double* u,
                                                   const Int* ldu, const Int* nrvt, double* vt, const Int* ldvt,
                                                   const void*, const void*, Int* info);
RYN_API void ryn_lapack_ps_avx_cgesvd_square_small(const char* jobu, const char* jobvt, const Int* m, const Int* n,
                                                   ComplexF* a, const Int* lda, float* s, const Int* ncu, ComplexF* u,
                                                   const Int* ldu, const Int* nrvt, ComplexF* vt, const Int* ldvt,
                                                   const void*, const void*, const void*, Int* info);
RYN_API void ryn_lapack_ps_avx_zgesvd_square_small(const char* jobu, const char* jobvt, const Int* m, const Int* n,
                                                   ComplexD* a, const Int* lda, double* s, const Int* ncu, ComplexD* u,
                                                   const Int* ldu, const Int* nrvt, ComplexD* vt, const Int* ldvt,
                                                   const void*, const void*, const void*, Int* info);

/// The eigenvalues wr + i wi of A, which is destroyed, and for the job V its left or right eigenvectors, of norm 1. A
/// complex pair comes with the positive imaginary part first, and its two columns hold the real and imaginary part of
/// that vector. `work` has 4 n elements with vectors and 3 n without; lwork = -1 asks for that number. `info` is 0, -13
/// for too small a workspace, or i if only the eigenvalues after the i-th have converged. A NaN that stops the
/// balancing is reported to the core, and gives info = n and NaN for every eigenvalue.
RYN_API void ryn_lapack_ps_avx_dgeev_small(const char* jobvl, const char* jobvr, const Int* n, double* a,
                                           const Int* lda, double* wr, double* wi, double* vl, const Int* ldvl,
                                           double* vr, const Int* ldvr, double* work, const Int* lwork, Int* info);

}  // namespace ryn
