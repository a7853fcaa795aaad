// Operations on batches of small matrices in the compact format.
//
// A batch is stored in groups of as many matrices as the format's vector has reals. Within a group the element
// positions are ordered as in one matrix, and each holds that element of all matrices: their real parts, then any
// imaginary parts. Leading dimensions count element positions. No argument is checked.
#pragma once

#include "ryn/types.h"

namespace ryn {

/// The values of the option arguments.
namespace compact::code {
inline constexpr Int row_major = 101, column_major = 102;
inline constexpr Int no_transpose = 111, transpose = 112, conj_transpose = 113;
inline constexpr Int upper = 121, lower = 122;
inline constexpr Int non_unit = 131, unit = 132;
inline constexpr Int left = 141, right = 142;
inline constexpr Int format_128 = 181, format_256 = 182, format_512 = 183;
}  // namespace compact::code

// The BLAS routines take every argument by value.

/// Packs the nm matrices a[p], and fills the spare lanes of the last group with identities. Does nothing for an unknown
/// format. Every layout but `column_major` is by rows.
RYN_API void ryn_blas_avx_xsgepack_compact(Int layout, Int m, Int n, const float* const* a, Int lda, float* ap,
                                           Int ldap, Int format, Int nm);
RYN_API void ryn_blas_avx_xdgepack_compact(Int layout, Int m, Int n, const double* const* a, Int lda, double* ap,
                                           Int ldap, Int format, Int nm);
RYN_API void ryn_blas_avx_xcgepack_compact(Int layout, Int m, Int n, const ComplexF* const* a, Int lda, float* ap,
                                           Int ldap, Int format, Int nm);
RYN_API void ryn_blas_avx_xzgepack_compact(Int layout, Int m, Int n, const ComplexD* const* a, Int lda, double* ap,
                                           Int ldap, Int format, Int nm);

/// The inverse of packing.
RYN_API void ryn_blas_avx_xsgeunpack_compact(Int layout, Int m, Int n, float* const* a, Int lda, const float* ap,
                                             Int ldap, Int format, Int nm);
RYN_API void ryn_blas_avx_xdgeunpack_compact(Int layout, Int m, Int n, double* const* a, Int lda, const double* ap,
                                             Int ldap, Int format, Int nm);
RYN_API void ryn_blas_avx_xcgeunpack_compact(Int layout, Int m, Int n, ComplexF* const* a, Int lda, const float* ap,
                                             Int ldap, Int format, Int nm);
RYN_API void ryn_blas_avx_xzgeunpack_compact(Int layout, Int m, Int n, ComplexD* const* a, Int lda, const double* ap,
                                             Int ldap, Int format, Int nm);

// The product and the solve work on full groups only, so nm must count the spare lanes of a last group that is to take
// part. To them an unknown format is groups of one, and every layout but `row_major` is by columns.

/// C := alpha * op(A) * op(B) + beta * C. C is not read when beta is zero; A and B are read whatever alpha is.
RYN_API void ryn_blas_avx_xsgemm_compact(Int layout, Int transa, Int transb, Int m, Int n, Int k, float alpha,
                                         const float* a, Int lda, const float* b, Int ldb, float beta, float* c,
                                         Int ldc, Int format, Int nm);
RYN_API void ryn_blas_avx_xdgemm_compact(Int layout, Int transa, Int transb, Int m, Int n, Int k, double alpha,
                                         const double* a, Int lda, const double* b, Int ldb, double beta, double* c,
                                         Int ldc, Int format, Int nm);
RYN_API void ryn_blas_avx_xcgemm_compact(Int layout, Int transa, Int transb, Int m, Int n, Int k, ComplexF alpha,
                                         const float* a, Int lda, const float* b, Int ldb, ComplexF beta, float* c,
                                         Int ldc, Int format, Int nm);
RYN_API void ryn_blas_avx_xzgemm_compact(Int layout, Int transa, Int transb, Int m, Int n, Int k, ComplexD alpha,
                                         const double* a, Int lda, const double* b, Int ldb, ComplexD beta, double* c,
                                         Int ldc, Int format, Int nm);

/// Solves op(A) X = alpha * B or X op(A) = alpha * B in place. An unknown transa or diag leaves B scaled but unsolved.
RYN_API void ryn_blas_avx_xstrsm_compact(Int layout, Int side, Int uplo, Int transa, Int diag, Int m, Int n,
                                         float alpha, const float* a, Int lda, float* b, Int ldb, Int format, Int nm);
RYN_API void ryn_blas_avx_xdtrsm_compact(Int layout, Int side, Int uplo, Int transa, Int diag, Int m, Int n,
                                         double alpha, const double* a, Int lda, double* b, Int ldb, Int format,
                                         Int nm);
RYN_API void ryn_blas_avx_xctrsm_compact(Int layout, Int side, Int uplo, Int transa, Int diag, Int m, Int n,
                                         ComplexF alpha, const float* a, Int lda, float* b, Int ldb, Int format,
                                         Int nm);
RYN_API void ryn_blas_avx_xztrsm_compact(Int layout, Int side, Int uplo, Int transa, Int diag, Int m, Int n,
                                         ComplexD alpha, const double* a, Int lda, double* b, Int ldb, Int format,
                                         Int nm);

// The factorisations take every argument by address, compute all lanes of the last group, and always set info to 0.
// An unknown format computes nothing, and every layout but `column_major` is by rows. Those with a work array store the
// number of reals it must hold in work[0], and do nothing more if lwork is -1.

/// A = L * U without pivoting.
RYN_API void ryn_lapack_ps_avx_sgetrfnp_compact_ps(const Int* layout, const Int* m, const Int* n, float* ap,
                                                   const Int* ldap, Int* info, const Int* format, const Int* nm);
RYN_API void ryn_lapack_ps_avx_dgetrfnp_compact_ps(const Int* layout, const Int* m, const Int* n, double* ap,
                                                   const Int* ldap, Int* info, const Int* format, const Int* nm);
RYN_API void ryn_lapack_ps_avx_cgetrfnp_compact_ps(const Int* layout, const Int* m, const Int* n, float* ap,
                                                   const Int* ldap, Int* info, const Int* format, const Int* nm);
RYN_API void ryn_lapack_ps_avx_zgetrfnp_compact_ps(const Int* layout, const Int* m, const Int* n, double* ap,
                                                   const Int* ldap, Int* info, const Int* format, const Int* nm);

/// Replaces such factors by the inverse of A.
RYN_API void ryn_lapack_ps_avx_sgetrinp_compact_ps(const Int* layout, const Int* n, float* ap, const Int* ldap,
                                                   float* work, const Int* lwork, Int* info, const Int* format,
                                                   const Int* nm);
RYN_API void ryn_lapack_ps_avx_dgetrinp_compact_ps(const Int* layout, const Int* n, double* ap, const Int* ldap,
                                                   double* work, const Int* lwork, Int* info, const Int* format,
                                                   const Int* nm);
RYN_API void ryn_lapack_ps_avx_cgetrinp_compact_ps(const Int* layout, const Int* n, float* ap, const Int* ldap,
                                                   float* work, const Int* lwork, Int* info, const Int* format,
                                                   const Int* nm);
RYN_API void ryn_lapack_ps_avx_zgetrinp_compact_ps(const Int* layout, const Int* n, double* ap, const Int* ldap,
                                                   double* work, const Int* lwork, Int* info, const Int* format,
                                                   const Int* nm);

/// A = U^H * U if uplo is `upper`, and A = L * L^H otherwise.
RYN_API void ryn_lapack_ps_avx_spotrf_compact_ps(const Int* layout, const Int* uplo, const Int* n, float* ap,
                                                 const Int* ldap, Int* info, const Int* format, const Int* nm);
RYN_API void ryn_lapack_ps_avx_dpotrf_compact_ps(const Int* layout, const Int* uplo, const Int* n, double* ap,
                                                 const Int* ldap, Int* info, const Int* format, const Int* nm);
RYN_API void ryn_lapack_ps_avx_cpotrf_compact_ps(const Int* layout, const Int* uplo, const Int* n, float* ap,
                                                 const Int* ldap, Int* info, const Int* format, const Int* nm);
RYN_API void ryn_lapack_ps_avx_zpotrf_compact_ps(const Int* layout, const Int* uplo, const Int* n, double* ap,
                                                 const Int* ldap, Int* info, const Int* format, const Int* nm);

/// A = Q * R, with Q as reflectors below the diagonal and min(m, n) factors for each matrix in taup.
RYN_API void ryn_lapack_ps_avx_sgeqrf_compact_ps(const Int* layout, const Int* m, const Int* n, float* ap,
                                                 const Int* ldap, float* taup, float* work, const Int* lwork, Int* info,
                                                 const Int* format, const Int* nm);
RYN_API void ryn_lapack_ps_avx_dgeqrf_compact_ps(const Int* layout, const Int* m, const Int* n, double* ap,
                                                 const Int* ldap, double* taup, double* work, const Int* lwork,
                                                 Int* info, const Int* format, const Int* nm);
RYN_API void ryn_lapack_ps_avx_cgeqrf_compact_ps(const Int* layout, const Int* m, const Int* n, float* ap,
                                                 const Int* ldap, float* taup, float* work, const Int* lwork, Int* info,
                                                 const Int* format, const Int* nm);
RYN_API void ryn_lapack_ps_avx_zgeqrf_compact_ps(const Int* layout, const Int* m, const Int* n, double* ap,
                                                 const Int* ldap, double* taup, double* work, const Int* lwork,
                                                 Int* info, const Int* format, const Int* nm);

}  // namespace ryn
