// B := beta B + alpha A over the upper or lower trapezoid of an m x n matrix, with B in full storage (lacpy2) or packed
// by columns (lacpy3). There is no case for special scalars: B is always read and multiplied, so a NaN in B survives
// beta = 0. A letter other than U or L does nothing.
#include <algorithm>
#include <optional>

#include "common/options.h"
#include "common/sweep.h"
#include "frame/core/services.h"
#include "ryn/lapack_auxiliary.h"

namespace ryn::lapack::auxiliary {
namespace {

/// One column's run: b_i := beta b_i + alpha a_i, the two products formed first.
template <class T>
RYN_FLATTEN void update_run(Index length, const T* a, T alpha, T* b, T beta) {
  sweep<T, 2>(0, length, [&](Index i, auto width) {
    using V = decltype(load(a, width));
    store(b + i, V::broadcast(beta) * load(b + i, width) + V::broadcast(alpha) * load(a + i, width));
  });
}

/// U or L, asked in that order; nothing for another letter.
inline std::optional<Uplo> trapezoid_of(const char* uplo) {
  if (core_says(uplo, "U")) return Uplo::upper;
  if (core_says(uplo, "L")) return Uplo::lower;
  return std::nullopt;
}

/// `packed_b` null: B has leading dimension ldb; otherwise the runs are stored one after another from there.
template <class T>
void update_trapezoid(Uplo shape, Index m, Index n, ConstMatrix<T> a, T alpha, Matrix<T> b, T* packed_b, T beta) {
  const bool upper = shape == Uplo::upper;
  for (Index j = 0; j < n; ++j) {
    const Index first = upper ? 0 : j;
    const Index length = std::max<Index>(upper ? std::min(j + 1, m) : m - j, 0);
    T* target = packed_b != nullptr ? packed_b : &b(first, j);
    update_run(length, &a(first, j), alpha, target, beta);
    if (packed_b != nullptr) packed_b += length;
  }
}

template <class T>
void lacpy2(const char* uplo, const Int* m, const Int* n, const T* a, const Int* lda, const T* alpha, T* b,
            const Int* ldb, const T* beta) {
  const auto shape = trapezoid_of(uplo);
  if (!shape || *n < 1) return;
  update_trapezoid<T>(*shape, *m, *n, {a, *lda}, *alpha, {b, *ldb}, nullptr, *beta);
}

template <class T>
void lacpy3(const char* uplo, const Int* m, const Int* n, const T* a, const Int* lda, const T* alpha, T* bp,
            const T* beta) {
  const auto shape = trapezoid_of(uplo);
  if (!shape || *n < 1) return;
  update_trapezoid<T>(*shape, *m, *n, {a, *lda}, *alpha, {bp, 0}, bp, *beta);
}

}  // namespace
}  // namespace ryn::lapack::auxiliary

namespace ryn {

using lapack::auxiliary::lacpy2;
using lapack::auxiliary::lacpy3;

RYN_API void ryn_lapack_ps_avx_slacpy2(const char* uplo, const Int* m, const Int* n, const float* a, const Int* lda,
                                       const float* alpha, float* b, const Int* ldb, const float* beta) {
  lacpy2(uplo, m, n, a, lda, alpha, b, ldb, beta);
}

RYN_API void ryn_lapack_ps_avx_dlacpy2(const char* uplo, const Int* m, const Int* n, const double* a, const Int* lda,
                                       const double* alpha, double* b, const Int* ldb, const double* beta) {
  lacpy2(uplo, m, n, a, lda, alpha, b, ldb, beta);
}

RYN_API void ryn_lapack_ps_avx_clacpy2(const char* uplo, const Int* m, const Int* n, const ComplexF* a, const Int* lda,
                                       const ComplexF* alpha, ComplexF* b, const Int* ldb, const ComplexF* beta) {
  lacpy2(uplo, m, n, a, lda, alpha, b, ldb, beta);
}

RYN_API void ryn_lapack_ps_avx_zlacpy2(const char* uplo, const Int* m, const Int* n, const ComplexD* a, const Int* lda,
                                       const ComplexD* alpha, ComplexD* b, const Int* ldb, const ComplexD* beta) {
  lacpy2(uplo, m, n, a, lda, alpha, b, ldb, beta);
}

RYN_API void ryn_lapack_ps_avx_slacpy3(const char* uplo, const Int* m, const Int* n, const float* a, const Int* lda,
                                       const float* alpha, float* bp, const float* beta) {
  lacpy3(uplo, m, n, a, lda, alpha, bp, beta);
}

RYN_API void ryn_lapack_ps_avx_dlacpy3(const char* uplo, const Int* m, const Int* n, const double* a, const Int* lda,
                                       const double* alpha, double* bp, const double* beta) {
  lacpy3(uplo, m, n, a, lda, alpha, bp, beta);
}

RYN_API void ryn_lapack_ps_avx_clacpy3(const char* uplo, const Int* m, const Int* n, const ComplexF* a, const Int* lda,
                                       const ComplexF* alpha, ComplexF* bp, const ComplexF* beta) {
  lacpy3(uplo, m, n, a, lda, alpha, bp, beta);
}

RYN_API void ryn_lapack_ps_avx_zlacpy3(const char* uplo, const Int* m, const Int* n, const ComplexD* a, const Int* lda,
                                       const ComplexD* alpha, ComplexD* bp, const ComplexD* beta) {
  lacpy3(uplo, m, n, a, lda, alpha, bp, beta);
}

}  // namespace ryn
