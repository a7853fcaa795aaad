// The core's LAPACK: the parameters of the IEEE formats, and the small-matrix LU routines for every size.
#include "frame/core/lapack.h"

#include <limits>

#include "ryn/lapack_small.h"
#include "standin/library.h"

namespace ryn {
namespace {

// Answers queries for machine parameters from `std::numeric_limits`, and hands each LU
// factorization and solve to the library's small-matrix routine for the same scalar type, with the
// arguments unchanged. One template serves both precisions; a letter it does not know gives 0.
// Nothing is kept between calls.
template <class R>
R format_parameter(char option) {
  using Limits = std::numeric_limits<R>;
  // Setting this bit turns 'E' (0x45) into 'e' (0x65) and leaves lower-case letters alone, so one
  // label serves both.
  constexpr char lower_case = 0x20;
  switch (option | lower_case) {
    // Half the gap between 1 and the next number, the largest relative error of rounding to
    // nearest: 2^-53 for double, where 'p' gives 2^-52.
    case 'e': return Limits::epsilon() / 2;
    case 'p': return Limits::epsilon();
    case 's':
    // The smallest normal number. Its reciprocal is still finite: 2^126 for float.
    case 'u': return Limits::min();
    case 'o': return Limits::max();
    case 'b': return Limits::radix;
    case 'n': return Limits::digits;
    case 'r': return 1;
    // Exponents count from a mantissa in [0.5, 1), so float gives -125 here, as 2^-126 is 0.5 *
    // 2^-125, and 128 for 'l'.
    case 'm': return Limits::min_exponent;
    case 'l': return Limits::max_exponent;
    default: return 0;
  }
}

}  // namespace

// Only the first character is read, so "E" and "Epsilon" ask for the same value; the length is
// ignored.
RYN_CORE float ryn_lapack_slamch(const char* option, Int) { return format_parameter<float>(*option); }
RYN_CORE double ryn_lapack_dlamch(const char* option, Int) { return format_parameter<double>(*option); }

// The IEEE formats need no narrowing.
RYN_CORE void ryn_lapack_slabad(float*, float*) {}
RYN_CORE void ryn_lapack_dlabad(double*, double*) {}

RYN_CORE void ryn_lapack_sgetrf(const Int* m, const Int* n, float* a, const Int* lda, Int* ipiv, Int* info) {
  RYN_LIBRARY(ryn_lapack_ps_avx_sgetrf_small)(m, n, a, lda, ipiv, info);
}

RYN_CORE void ryn_lapack_dgetrf(const Int* m, const Int* n, double* a, const Int* lda, Int* ipiv, Int* info) {
  RYN_LIBRARY(ryn_lapack_ps_avx_dgetrf_small)(m, n, a, lda, ipiv, info);
}

RYN_CORE void ryn_lapack_cgetrf(const Int* m, const Int* n, ComplexF* a, const Int* lda, Int* ipiv, Int* info) {
  RYN_LIBRARY(ryn_lapack_ps_avx_cgetrf_small)(m, n, a, lda, ipiv, info);
}

RYN_CORE void ryn_lapack_zgetrf(const Int* m, const Int* n, ComplexD* a, const Int* lda, Int* ipiv, Int* info) {
  RYN_LIBRARY(ryn_lapack_ps_avx_zgetrf_small)(m, n, a, lda, ipiv, info);
}

// Expects `a` and `ipiv` as the getrf of the same type left them, and overwrites the right-hand
// sides in `b` with the solutions.
RYN_CORE void ryn_lapack_sgetrs(const char* trans, const Int* n, const Int* nrhs, const float* a, const Int* lda,
                                const Int* ipiv, float* b, const Int* ldb, Int* info) {
  RYN_LIBRARY(ryn_lapack_ps_avx_sgetrs_small)(trans, n, nrhs, a, lda, ipiv, b, ldb, info);
}

RYN_CORE void ryn_lapack_dgetrs(const char* trans, const Int* n, const Int* nrhs, const double* a, const Int* lda,
                                const Int* ipiv, double* b, const Int* ldb, Int* info) {
  RYN_LIBRARY(ryn_lapack_ps_avx_dgetrs_small)(trans, n, nrhs, a, lda, ipiv, b, ldb, info);
}

RYN_CORE void ryn_lapack_cgetrs(const char* trans, const Int* n, const Int* nrhs, const ComplexF* a, const Int* lda,
                                const Int* ipiv, ComplexF* b, const Int* ldb, Int* info) {
  RYN_LIBRARY(ryn_lapack_ps_avx_cgetrs_small)(trans, n, nrhs, a, lda, ipiv, b, ldb, info);
}

RYN_CORE void ryn_lapack_zgetrs(const char* trans, const Int* n, const Int* nrhs, const ComplexD* a, const Int* lda,
                                const Int* ipiv, ComplexD* b, const Int* ldb, Int* info) {
  RYN_LIBRARY(ryn_lapack_ps_avx_zgetrs_small)(trans, n, nrhs, a, lda, ipiv, b, ldb, info);
}

}  // namespace ryn
