// Auxiliary kernels of the LAPACK paths: reflectors, plane rotations, the secular equation of the divide-and-conquer
// SVD, scaled copies of trapezoids, a packed symmetric update, and matrix norms.
//
// Every argument is passed by address. Unless a routine says otherwise, it tests no argument and reports nothing:
// sizes, leading dimensions and non-overlapping arrays are the caller's duty.
#pragma once

#include "ryn/types.h"

namespace ryn {

// Elementary reflectors.

/// C := H C (side L) or C H (any other side), H = I - tau v v^T, or I - tau v v^H, of order m or n. Nothing happens
/// when tau is zero. Orders 1 to 10 are unrolled and never touch `work`; any other order goes to the core's gemv and
/// ger (gerc), with `work` for the n (left) or m (right) elements of the product.
RYN_API void ryn_lapack_ps_avx_dlarfx(const char* side, const Int* m, const Int* n, const double* v, const double* tau,
                                      double* c, const Int* ldc, double* work);
RYN_API void ryn_lapack_ps_avx_clarfx(const char* side, const Int* m, const Int* n, const ComplexF* v,
                                      const ComplexF* tau, ComplexF* c, const Int* ldc, ComplexF* work);

/// A := A H1 H2 for the m x (n + 1) matrix A, two reflectors of order n, one column apart. Column 1 of v holds tau1 and
/// entries 2..n of the vector of H1, which acts on columns 2..n+1; column 2 the same for H2, on columns 1..n. The
/// complex form applies conj(tau1) and conj(tau2).
RYN_API void ryn_lapack_ps_avx_dapply_2hv(double* a, const double* v, const Int* n, const Int* m, const Int* lda,
                                          const Int* ldv);
RYN_API void ryn_lapack_ps_avx_zapply_2hv(ComplexD* a, const ComplexD* v, const Int* n, const Int* m, const Int* lda,
                                          const Int* ldv);

/// Each of the n rows (x_j, y_j) or (x_j, y_j, z_j) of contiguous vectors times I - tau v v^H, v = (1, v2, v3). The
/// third, fifth and seventh places are never read.
#define RYN_ROT2_PARAMETERS(T) const Int *n, T *x, const void *, T *y, const void *, const T *tau, const T *v2
#define RYN_ROT3_PARAMETERS(T) \
  const Int *n, T *x, const void *, T *y, const void *, T *z, const void *, const T *tau, const T *v2, const T *v3
RYN_API void ryn_lapack_ps_avx_srot2(RYN_ROT2_PARAMETERS(float));
RYN_API void ryn_lapack_ps_avx_drot2(RYN_ROT2_PARAMETERS(double));
RYN_API void ryn_lapack_ps_avx_crot2(RYN_ROT2_PARAMETERS(ComplexF));
RYN_API void ryn_lapack_ps_avx_zrot2(RYN_ROT2_PARAMETERS(ComplexD));
RYN_API void ryn_lapack_ps_avx_srot3(RYN_ROT3_PARAMETERS(float));
RYN_API void ryn_lapack_ps_avx_drot3(RYN_ROT3_PARAMETERS(double));
RYN_API void ryn_lapack_ps_avx_crot3(RYN_ROT3_PARAMETERS(ComplexF));
RYN_API void ryn_lapack_ps_avx_zrot3(RYN_ROT3_PARAMETERS(ComplexD));

// Plane rotations.

/// A := P A for the m x n matrix A, P the m - 1 real rotations (c(k), s(k)), each applied as (x, y) := (c x + s y,
/// c y - s x) to the rows x, y that the name gives: l, then the pivot (v: k and k+1; t: 1 and k+1; b: k and m), then
/// the direction (f: k rising; b: k falling). Rotations with c = 1 and s = 0 are applied too.
RYN_API void ryn_lapack_ps_avx_slasr_lvf(const Int* m, const Int* n, const float* c, const float* s, float* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_slasr_lvb(const Int* m, const Int* n, const float* c, const float* s, float* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_slasr_ltf(const Int* m, const Int* n, const float* c, const float* s, float* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_slasr_ltb(const Int* m, const Int* n, const float* c, const float* s, float* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_slasr_lbf(const Int* m, const Int* n, const float* c, const float* s, float* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_slasr_lbb(const Int* m, const Int* n, const float* c, const float* s, float* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_dlasr_lvf(const Int* m, const Int* n, const double* c, const double* s, double* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_dlasr_lvb(const Int* m, const Int* n, const double* c, const double* s, double* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_dlasr_ltf(const Int* m, const Int* n, const double* c, const double* s, double* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_dlasr_ltb(const Int* m, const Int* n, const double* c, const double* s, double* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_dlasr_lbf(const Int* m, const Int* n, const double* c, const double* s, double* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_dlasr_lbb(const Int* m, const Int* n, const double* c, const double* s, double* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_clasr_lvf(const Int* m, const Int* n, const float* c, const float* s, ComplexF* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_clasr_lvb(const Int* m, const Int* n, const float* c, const float* s, ComplexF* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_clasr_ltf(const Int* m, const Int* n, const float* c, const float* s, ComplexF* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_clasr_ltb(const Int* m, const Int* n, const float* c, const float* s, ComplexF* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_clasr_lbf(const Int* m, const Int* n, const float* c, const float* s, ComplexF* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_clasr_lbb(const Int* m, const Int* n, const float* c, const float* s, ComplexF* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_zlasr_lvf(const Int* m, const Int* n, const double* c, const double* s, ComplexD* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_zlasr_lvb(const Int* m, const Int* n, const double* c, const double* s, ComplexD* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_zlasr_ltf(const Int* m, const Int* n, const double* c, const double* s, ComplexD* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_zlasr_ltb(const Int* m, const Int* n, const double* c, const double* s, ComplexD* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_zlasr_lbf(const Int* m, const Int* n, const double* c, const double* s, ComplexD* a,
                                         const Int* lda);
RYN_API void ryn_lapack_ps_avx_zlasr_lbb(const Int* m, const Int* n, const double* c, const double* s, ComplexD* a,
                                         const Int* lda);

/// (x_i, y_i) := (c_i x_i + s_i y_i, c_i y_i - conj(s_i) x_i) for i = 0 .. n-1 in order. Element i of each vector lies
/// i increments from the address passed, whatever the sign of the increment; c and s share incc.
RYN_API void ryn_lapack_ps_avx_slartv(const Int* n, float* x, const Int* incx, float* y, const Int* incy,
                                      const float* c, const float* s, const Int* incc);
RYN_API void ryn_lapack_ps_avx_dlartv(const Int* n, double* x, const Int* incx, double* y, const Int* incy,
                                      const double* c, const double* s, const Int* incc);
RYN_API void ryn_lapack_ps_avx_clartv(const Int* n, ComplexF* x, const Int* incx, ComplexF* y, const Int* incy,
                                      const float* c, const ComplexF* s, const Int* incc);
RYN_API void ryn_lapack_ps_avx_zlartv(const Int* n, ComplexD* x, const Int* incx, ComplexD* y, const Int* incy,
                                      const double* c, const ComplexD* s, const Int* incc);

// Scaled copies and updates.

/// B := beta B + alpha A over the upper (U) or lower (L) trapezoid of an m x n matrix; any other letter does nothing.
/// B is always read, also for beta = 0. The forms ending in 2 keep B with a leading dimension, those ending in 3 packed
/// by columns.
RYN_API void ryn_lapack_ps_avx_slacpy2(const char* uplo, const Int* m, const Int* n, const float* a, const Int* lda,
                                       const float* alpha, float* b, const Int* ldb, const float* beta);
RYN_API void ryn_lapack_ps_avx_dlacpy2(const char* uplo, const Int* m, const Int* n, const double* a, const Int* lda,
                                       const double* alpha, double* b, const Int* ldb, const double* beta);
RYN_API void ryn_lapack_ps_avx_clacpy2(const char* uplo, const Int* m, const Int* n, const ComplexF* a, const Int* lda,
                                       const ComplexF* alpha, ComplexF* b, const Int* ldb, const ComplexF* beta);
RYN_API void ryn_lapack_ps_avx_zlacpy2(const char* uplo, const Int* m, const Int* n, const ComplexD* a, const Int* lda,
                                       const ComplexD* alpha, ComplexD* b, const Int* ldb, const ComplexD* beta);
RYN_API void ryn_lapack_ps_avx_slacpy3(const char* uplo, const Int* m, const Int* n, const float* a, const Int* lda,
                                       const float* alpha, float* bp, const float* beta);
RYN_API void ryn_lapack_ps_avx_dlacpy3(const char* uplo, const Int* m, const Int* n, const double* a, const Int* lda,
                                       const double* alpha, double* bp, const double* beta);
RYN_API void ryn_lapack_ps_avx_clacpy3(const char* uplo, const Int* m, const Int* n, const ComplexF* a, const Int* lda,
                                       const ComplexF* alpha, ComplexF* bp, const ComplexF* beta);
RYN_API void ryn_lapack_ps_avx_zlacpy3(const char* uplo, const Int* m, const Int* n, const ComplexD* a, const Int* lda,
                                       const ComplexD* alpha, ComplexD* bp, const ComplexD* beta);

/// A := alpha x x^T + A for a complex symmetric A packed by columns (upper for U, else lower). A column whose x_j is
/// zero is not written.
RYN_API void ryn_lapack_ps_avx_cspr(const char* uplo, const Int* n, const ComplexF* alpha, const ComplexF* x,
                                    const Int* incx, ComplexF* ap);

// The secular equation of the divide-and-conquer SVD.

/// Root i of 1/rho + sum z(j)^2 / ((d(j) - sigma)(d(j) + sigma)) = 0, with delta(j) = d(j) - sigma and
/// work(j) = d(j) + sigma. info is 1 when the iteration did not converge.
RYN_API void ryn_lapack_ps_avx_slasd4(const Int* n, const Int* i, const float* d, const float* z, float* delta,
                                      const float* rho, float* sigma, float* work, Int* info);
RYN_API void ryn_lapack_ps_avx_dlasd4(const Int* n, const Int* i, const double* d, const double* z, double* delta,
                                      const double* rho, double* sigma, double* work, Int* info);

/// The merge step: the k singular values of the deflated secular problem and the merged singular vectors.
#define RYN_LASD3_PARAMETERS(R)                                                                                        \
  const Int *nl, const Int *nr, const Int *sqre, const Int *k, R *d, R *q, const Int *ldq, R *dsigma, R *u,            \
      const Int *ldu, const R *u2, const Int *ldu2, R *vt, const Int *ldvt, R *vt2, const Int *ldvt2, const Int *idxc, \
      const Int *ctot, R *z, Int *info
RYN_API void ryn_lapack_ps_avx_slasd3(RYN_LASD3_PARAMETERS(float));
RYN_API void ryn_lapack_ps_avx_dlasd3(RYN_LASD3_PARAMETERS(double));

// Norms: M the largest modulus, O or 1 the one norm, I the infinity norm, F or E the Frobenius norm; any other letter
// gives 0.

/// Of a general m x n matrix. Only the infinity norm writes `work`, m reals.
RYN_API float ryn_lapack_ps_avx_xslange(const char* norm, const Int* m, const Int* n, const float* a, const Int* lda,
                                        float* work);
RYN_API double ryn_lapack_ps_avx_xdlange(const char* norm, const Int* m, const Int* n, const double* a, const Int* lda,
                                         double* work);
RYN_API double ryn_lapack_ps_avx_xclange(const char* norm, const Int* m, const Int* n, const ComplexF* a,
                                         const Int* lda, float* work);
RYN_API double ryn_lapack_ps_avx_xzlange(const char* norm, const Int* m, const Int* n, const ComplexD* a,
                                         const Int* lda, double* work);

/// Of a symmetric or Hermitian matrix, of which the triangle `uplo` is read (U upper, else lower). Only the one norm
/// writes `work`, n reals. The Hermitian forms ignore the imaginary parts of the diagonal.
RYN_API float ryn_lapack_ps_avx_xslansy(const char* norm, const char* uplo, const Int* n, const float* a,
                                        const Int* lda, float* work);
RYN_API double ryn_lapack_ps_avx_xdlansy(const char* norm, const char* uplo, const Int* n, const double* a,
                                         const Int* lda, double* work);
RYN_API double ryn_lapack_ps_avx_xclansy(const char* norm, const char* uplo, const Int* n, const ComplexF* a,
                                         const Int* lda, float* work);
RYN_API double ryn_lapack_ps_avx_xzlansy(const char* norm, const char* uplo, const Int* n, const ComplexD* a,
                                         const Int* lda, double* work);
RYN_API float ryn_lapack_ps_avx_xclanhe(const char* norm, const char* uplo, const Int* n, const ComplexF* a,
                                        const Int* lda, float* work);
RYN_API double ryn_lapack_ps_avx_xzlanhe(const char* norm, const char* uplo, const Int* n, const ComplexD* a,
                                         const Int* lda, double* work);

}  // namespace ryn
