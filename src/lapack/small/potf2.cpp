// potrf_l and potrf_u: the Cholesky factorisation a column (a row) at a time, on the core's BLAS.
#include <cmath>

#include "common/options.h"
#include "lapack/small/core_blas.h"
#include "ryn/lapack_small.h"

namespace ryn::lapack::small {
namespace {

// Works in place and does nothing for real data, so a second call on the same vector restores it.
template <class T>
void conjugate(Index n, core::Vector<T> x) {
  if constexpr (is_complex<T>) {
    for (Index k = 0; k < n; ++k) x.data[k * x.increment] = conj(x.data[k * x.increment]);
  }
}

/// Writes `info` only on failure.
template <class T>
void potf2(Uplo uplo, Index n, Matrix<T> a, Int* info) {
  const bool lower = uplo == Uplo::lower;
  for (Index j = 0; j < n; ++j) {
    // The j elements beside the pivot that earlier steps finished: row j of L, or column j of U.
    const auto finished = lower ? core::across(a, j, 0) : core::down(a, 0, j);
    const RealOf<T> pivot = real_part(a(j, j)) - core::squared_norm(j, finished);
    // Negated so that a NaN pivot fails too. The reduced pivot stays on the diagonal, and `info`
    // counts from 1.
    if (!(pivot > 0)) {
      a(j, j) = from_real<T>(pivot);
      *info = j + 1;
      return;
    }
    const RealOf<T> root = std::sqrt(pivot);
    a(j, j) = from_real<T>(root);

    const Index rest = n - 1 - j;
    if (rest == 0) return;
    const auto target = lower ? core::down(a, j + 1, j) : core::across(a, j, j + 1);
    // The update needs the conjugate of these factor elements, but they belong to the result, so
    // they are flipped only around the call.
    conjugate(j, finished);
    if (lower) {
      core::subtract_gemv("No transpose", rest, j, a.block(j + 1, 0), finished, target);
    } else {
      core::subtract_gemv("Transpose", j, rest, a.block(0, j + 1), finished, target);
    }
    conjugate(j, finished);
    // Scaling comes last, since the products are taken from the unscaled elements. With rows (4,
    // 2) and (2, 5), step 0 leaves root 2 and 2 / 2 = 1, and step 1 has pivot 5 - 1 = 4.
    core::scal(rest, 1 / root, target);
  }
}

}  // namespace
}  // namespace ryn::lapack::small

namespace ryn {

namespace small = lapack::small;

// The unnamed first argument is ignored; the entry's name fixes the triangle.
#define RYN_ENTRY(name, T, triangle)                                              \
  RYN_API void name(const char*, const Int* n, T* a, const Int* lda, Int* info) { \
    small::potf2(Uplo::triangle, *n, Matrix(a, *lda), info);                      \
  }
RYN_ENTRY(ryn_lapack_ps_avx_spotrf_l_small, float, lower)
RYN_ENTRY(ryn_lapack_ps_avx_dpotrf_l_small, double, lower)
RYN_ENTRY(ryn_lapack_ps_avx_cpotrf_l_small, ComplexF, lower)
RYN_ENTRY(ryn_lapack_ps_avx_zpotrf_l_small, ComplexD, lower)
RYN_ENTRY(ryn_lapack_ps_avx_spotrf_u_small, float, upper)
RYN_ENTRY(ryn_lapack_ps_avx_dpotrf_u_small, double, upper)
RYN_ENTRY(ryn_lapack_ps_avx_cpotrf_u_small, ComplexF, upper)
RYN_ENTRY(ryn_lapack_ps_avx_zpotrf_u_small, ComplexD, upper)
#undef RYN_ENTRY

}  // namespace ryn
