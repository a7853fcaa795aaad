// The two-sided factorisation of a diagonally dominant tridiagonal matrix, its solve with many right-hand sides, and
// the driver that does both, with a fused pass for one right-hand side.
#include "common/options.h"
#include "lapack/tridiagonal/two_sided.h"
#include "ryn/lapack_tridiagonal.h"

namespace ryn::lapack::tridiagonal {
namespace {

/// The widest group of columns that path N solves side by side.
constexpr int widest_group = 8;

/// Path N: a lone column alone, otherwise groups of eight and then one group of what is left.
template <class T>
void plain_solve_all(Index n, Index nrhs, const T* dl, const T* d, const T* du, T* b, Index ldb) {
  Index j = 0;
  // The loop leaves 0 to 7 columns for the call below. With nrhs = 19, groups start at columns 0
  // and 8, and j ends at 16 with 3 columns left.
  for (; nrhs - j >= widest_group; j += widest_group) {
    plain_solve(n, dl, d, du, Columns<widest_group, T>::at(b, ldb, j));
  }
  // The group width is a template argument of `Columns`, so the remainder, known only at run time,
  // has to be matched against a list of constants. The list must reach `widest_group` - 1: raising
  // that constant alone would leave some remainders without an entry.
  with_constant<1, 2, 3, 4, 5, 6, 7>(nrhs - j,
                                     [&](auto width) { plain_solve(n, dl, d, du, Columns<width, T>::at(b, ldb, j)); });
}

// Expects dl and d as `factor` left them, together with the du that was given to it. Only b is
// written. A `trans` other than N, T or C leaves b as it was, with *info still 0.
template <class T>
void solve(char trans, Index n, Index nrhs, const T* dl, const T* d, const T* du, T* b, Index ldb, Int* info) {
  *info = 0;
  if (n <= 0 || nrhs <= 0) return;
  if (is_letter(trans, 'N')) return plain_solve_all(n, nrhs, dl, d, du, b, ldb);
  const bool transpose = is_letter(trans, 'T');
  if (!transpose && !is_letter(trans, 'C')) return;
  // The flag becomes a compile-time constant because `mirrored_solve` takes it as a template
  // argument. For real T it is false even with C, so C and T then run the same code.
  with_flag(is_complex<T> && !transpose, [&](auto conjugate) {
    // Columns go one at a time here, whereas path N takes up to eight side by side.
    for (Index j = 0; j < nrhs; ++j) mirrored_solve<conjugate>(n, dl, d, du, Columns<1, T>::at(b, ldb, j));
  });
}

// The null last argument stands where `factor_and_solve` passes its right-hand side, so this call
// works on the matrix alone. An n of 0 or less gives *info = 0 and touches nothing.
template <class T>
void factor(Index n, T* dl, T* d, const T* du, Int* info) {
  *info = n > 0 ? factor_two_sided<T>(n, dl, d, du, nullptr) : 0;
}

// A single right-hand side travels through the factorisation with the matrix. Any other number of
// columns is solved afterwards from the finished factors.
template <class T>
void factor_and_solve(Index n, Index nrhs, T* dl, T* d, const T* du, T* b, Index ldb, Int* info) {
  *info = 0;
  // With no right-hand sides the matrix is not factored either: dl and d keep their input values.
  // A negative nrhs does not stop here; the matrix is factored, and `solve` then returns at its
  // own check.
  if (n <= 0 || nrhs == 0) return;
  if (nrhs != 1) {
    factor(n, dl, d, du, info);
    // `solve` begins by setting *info to 0, so calling it after a failed factorisation would erase
    // the error. The test also keeps b unchanged in that case.
    if (*info == 0) solve('N', n, nrhs, dl, d, du, b, ldb, info);
    return;
  }
  *info = factor_two_sided(n, dl, d, du, b);
  // The factorisation above was given b, so only the rest of the solve remains. A full
  // `plain_solve` here would repeat work already done on b.
  if (*info == 0) finish_plain_solve(n, dl, d, du, Columns<1, T>::at(b, ldb, 0));
}

}  // namespace
}  // namespace ryn::lapack::tridiagonal

namespace ryn {

namespace tridiagonal = lapack::tridiagonal;

RYN_API void ryn_lapack_ps_avx_sdttrfb(const Int* n, float* dl, float* d, const float* du, Int* info) {
  tridiagonal::factor(*n, dl, d, du, info);
}

RYN_API void ryn_lapack_ps_avx_ddttrfb(const Int* n, double* dl, double* d, const double* du, Int* info) {
  tridiagonal::factor(*n, dl, d, du, info);
}

RYN_API void ryn_lapack_ps_avx_cdttrfb(const Int* n, ComplexF* dl, ComplexF* d, const ComplexF* du, Int* info) {
  tridiagonal::factor(*n, dl, d, du, info);
}

RYN_API void ryn_lapack_ps_avx_zdttrfb(const Int* n, ComplexD* dl, ComplexD* d, const ComplexD* du, Int* info) {
  tridiagonal::factor(*n, dl, d, du, info);
}

// Only the first character of `trans` is read.
RYN_API void ryn_lapack_ps_avx_xsdttrsb(const char* trans, const Int* n, const Int* nrhs, const float* dl,
                                        const float* d, const float* du, float* b, const Int* ldb, Int* info) {
  tridiagonal::solve(*trans, *n, *nrhs, dl, d, du, b, *ldb, info);
}

RYN_API void ryn_lapack_ps_avx_xddttrsb(const char* trans, const Int* n, const Int* nrhs, const double* dl,
                                        const double* d, const double* du, double* b, const Int* ldb, Int* info) {
  tridiagonal::solve(*trans, *n, *nrhs, dl, d, du, b, *ldb, info);
}

RYN_API void ryn_lapack_ps_avx_xcdttrsb(const char* trans, const Int* n, const Int* nrhs, const ComplexF* dl,
                                        const ComplexF* d, const ComplexF* du, ComplexF* b, const Int* ldb, Int* info) {
  tridiagonal::solve(*trans, *n, *nrhs, dl, d, du, b, *ldb, info);
}

RYN_API void ryn_lapack_ps_avx_xzdttrsb(const char* trans, const Int* n, const Int* nrhs, const ComplexD* dl,
                                        const ComplexD* d, const ComplexD* du, ComplexD* b, const Int* ldb, Int* info) {
  tridiagonal::solve(*trans, *n, *nrhs, dl, d, du, b, *ldb, info);
}

// On success with nrhs above 0, b holds the solution and dl and d hold the factors, not the
// original matrix.
RYN_API void ryn_lapack_ps_avx_sdtsvb(const Int* n, const Int* nrhs, float* dl, float* d, const float* du, float* b,
                                      const Int* ldb, Int* info) {
  tridiagonal::factor_and_solve(*n, *nrhs, dl, d, du, b, *ldb, info);
}

RYN_API void ryn_lapack_ps_avx_ddtsvb(const Int* n, const Int* nrhs, double* dl, double* d, const double* du, double* b,
                                      const Int* ldb, Int* info) {
  tridiagonal::factor_and_solve(*n, *nrhs, dl, d, du, b, *ldb, info);
}

RYN_API void ryn_lapack_ps_avx_cdtsvb(const Int* n, const Int* nrhs, ComplexF* dl, ComplexF* d, const ComplexF* du,
                                      ComplexF* b, const Int* ldb, Int* info) {
  tridiagonal::factor_and_solve(*n, *nrhs, dl, d, du, b, *ldb, info);
}

RYN_API void ryn_lapack_ps_avx_zdtsvb(const Int* n, const Int* nrhs, ComplexD* dl, ComplexD* d, const ComplexD* du,
                                      ComplexD* b, const Int* ldb, Int* info) {
  tridiagonal::factor_and_solve(*n, *nrhs, dl, d, du, b, *ldb, info);
}

}  // namespace ryn
