// Tridiagonal systems: the two-sided factorisation of a diagonally dominant matrix with its solve and driver, the
// solves with pivoted LU and with positive definite factors, and small general systems in one call.
//
// Every argument is passed by address. A tridiagonal matrix of order n is dl (sub-diagonal, n - 1), d (diagonal, n)
// and du (super-diagonal, n - 1); B is n x nrhs by columns, ldb apart. Rows count from 1 in `info`. Nothing is
// checked beyond what is said; an n below 1 returns at once.
#pragma once

#include "ryn/types.h"

namespace ryn {

// The two-sided factored form. The elimination runs from both ends towards row mid = n / 2 + 1: d(i) becomes the
// reciprocal of pivot i; dl(i) the multiplier of the top step at row i for i < mid, and of the bottom step at row i + 1
// for i >= mid; du is left as it was. A pivot that is zero or NaN (complex: both parts zero, or a part NaN) stops the
// factorisation with `info` its row; pivots are tested in the order 1, n, 2, n - 1, ..., mid.
RYN_API void ryn_lapack_ps_avx_sdttrfb(const Int* n, float* dl, float* d, const float* du, Int* info);
RYN_API void ryn_lapack_ps_avx_ddttrfb(const Int* n, double* dl, double* d, const double* du, Int* info);
RYN_API void ryn_lapack_ps_avx_cdttrfb(const Int* n, ComplexF* dl, ComplexF* d, const ComplexF* du, Int* info);
RYN_API void ryn_lapack_ps_avx_zdttrfb(const Int* n, ComplexD* dl, ComplexD* d, const ComplexD* du, Int* info);

/// B := inv(op(A)) B from the two-sided factors. "N" solves with A; "T" (and "C", for real data) with A^T, and "C"
/// with A^H, when the factored dl is passed in the place of du and du in the place of dl. Any other letter does
/// nothing. `info` is always 0.
RYN_API void ryn_lapack_ps_avx_xsdttrsb(const char* trans, const Int* n, const Int* nrhs, const float* dl,
                                        const float* d, const float* du, float* b, const Int* ldb, Int* info);
RYN_API void ryn_lapack_ps_avx_xddttrsb(const char* trans, const Int* n, const Int* nrhs, const double* dl,
                                        const double* d, const double* du, double* b, const Int* ldb, Int* info);
RYN_API void ryn_lapack_ps_avx_xcdttrsb(const char* trans, const Int* n, const Int* nrhs, const ComplexF* dl,
                                        const ComplexF* d, const ComplexF* du, ComplexF* b, const Int* ldb, Int* info);
RYN_API void ryn_lapack_ps_avx_xzdttrsb(const char* trans, const Int* n, const Int* nrhs, const ComplexD* dl,
                                        const ComplexD* d, const ComplexD* du, ComplexD* b, const Int* ldb, Int* info);

/// Factors A in the two-sided form and solves A X = B. With one right-hand side the first sweep of the solve runs
/// within the factorisation, so that on a failure B has already taken the updates of the top steps done.
RYN_API void ryn_lapack_ps_avx_sdtsvb(const Int* n, const Int* nrhs, float* dl, float* d, const float* du, float* b,
                                      const Int* ldb, Int* info);
RYN_API void ryn_lapack_ps_avx_ddtsvb(const Int* n, const Int* nrhs, double* dl, double* d, const double* du, double* b,
                                      const Int* ldb, Int* info);
RYN_API void ryn_lapack_ps_avx_cdtsvb(const Int* n, const Int* nrhs, ComplexF* dl, ComplexF* d, const ComplexF* du,
                                      ComplexF* b, const Int* ldb, Int* info);
RYN_API void ryn_lapack_ps_avx_zdtsvb(const Int* n, const Int* nrhs, ComplexD* dl, ComplexD* d, const ComplexD* du,
                                      ComplexD* b, const Int* ldb, Int* info);

/// B := inv(op(A)) B from the pivoted LU factors dl, d, du, du2 and ipiv. itrans 0 solves with A; 1 with A^T; any other
/// value with A^T for real data and A^H for complex. ipiv(i) = i means no interchange at step i, any other value one.
/// From four right-hand sides on, the pivots are inverted once, in a block from the core, and multiplied by.
RYN_API void ryn_lapack_ps_avx_sgtts2(const Int* itrans, const Int* n, const Int* nrhs, const float* dl, const float* d,
                                      const float* du, const float* du2, const Int* ipiv, float* b, const Int* ldb);
RYN_API void ryn_lapack_ps_avx_dgtts2(const Int* itrans, const Int* n, const Int* nrhs, const double* dl,
                                      const double* d, const double* du, const double* du2, const Int* ipiv, double* b,
                                      const Int* ldb);
RYN_API void ryn_lapack_ps_avx_cgtts2(const Int* itrans, const Int* n, const Int* nrhs, const ComplexF* dl,
                                      const ComplexF* d, const ComplexF* du, const ComplexF* du2, const Int* ipiv,
                                      ComplexF* b, const Int* ldb);
RYN_API void ryn_lapack_ps_avx_zgtts2(const Int* itrans, const Int* n, const Int* nrhs, const ComplexD* dl,
                                      const ComplexD* d, const ComplexD* du, const ComplexD* du2, const Int* ipiv,
                                      ComplexD* b, const Int* ldb);

/// B := inv(A) B for A = L D L^T (complex: L D L^H, or U^H D U when iuplo is 1), with the real diagonal d and the
/// off-diagonal e of the unit bidiagonal factor. From four right-hand sides on, the pivots are inverted once.
RYN_API void ryn_lapack_ps_avx_sptts2(const Int* n, const Int* nrhs, const float* d, const float* e, float* b,
                                      const Int* ldb);
RYN_API void ryn_lapack_ps_avx_dptts2(const Int* n, const Int* nrhs, const double* d, const double* e, double* b,
                                      const Int* ldb);
RYN_API void ryn_lapack_ps_avx_cptts2(const Int* iuplo, const Int* n, const Int* nrhs, const float* d,
                                      const ComplexF* e, ComplexF* b, const Int* ldb);
RYN_API void ryn_lapack_ps_avx_zptts2(const Int* iuplo, const Int* n, const Int* nrhs, const double* d,
                                      const ComplexD* e, ComplexD* b, const Int* ldb);

/// Solves A X = B by elimination with partial pivoting, leaving U in d, du and dl (the second super-diagonal, in the
/// first n - 2 places). `info` is 0, or the step whose pivot is zero, after which nothing more is done.
RYN_API void ryn_lapack_ps_avx_sgtsv_small(const Int* n, const Int* nrhs, float* dl, float* d, float* du, float* b,
                                           const Int* ldb, Int* info);
RYN_API void ryn_lapack_ps_avx_dgtsv_small(const Int* n, const Int* nrhs, double* dl, double* d, double* du, double* b,
                                           const Int* ldb, Int* info);

}  // namespace ryn
