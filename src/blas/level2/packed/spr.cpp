// spr and hpr: the rank-1 update of one packed triangle. Each element changes at most once, by one product and one
// addition, so the way the loops meet memory never changes a value.
#include "blas/level1/level1.h"
#include "blas/level2/packed/packed.h"
#include "blas/level2/rank_update.h"
#include "ryn/level2_packed.h"

namespace ryn::blas::level2 {
namespace {

template <class T>
void add_to_column(Layout layout, Run run, T* column, T factor, Strided<const T> x) {
  with_views([&](auto view) { add_rank1(layout, run, std::array{column}, std::array{factor}, view); }, x);
}

/// `asks_mode` is false for the single routine, which always peels nothing.
template <class T>
void spr(Uplo uplo, Index n, T alpha, ConstStrided<T> x, T* ap, bool asks_mode) {
  if (n == 0 || is_zero(alpha)) return;
  const Layout layout = asks_mode ? layout_of_mode() : Layout::by_position;
  const PackedTriangle<T> a{ap, n, uplo};
  for (Index j = 0; j < n; ++j) {
    if (!is_zero(x[j])) add_to_column(layout, a.rows(j), a.column(j), alpha * x[j], x);
  }
}

/// The diagonal becomes real in every column, a skipped one too; it is written after the rest of an upper column and
/// before the rest of a lower one. With unit steps the double routine hands its columns to axpy, which leaves a column
/// alone if its factor has underflowed to zero.
template <class T>
void hpr(Uplo uplo, Index n, RealOf<T> alpha, ConstStrided<T> x, T* ap) {
  if (n == 0 || is_zero(alpha)) return;
  const Layout layout = is_single<T> ? layout_of_mode() : Layout::by_position;
  const PackedTriangle<T> a{ap, n, uplo};
  for (Index j = 0; j < n; ++j) {
    T& diagonal = a(j, j);
    if (is_zero(x[j])) {
      diagonal.im = 0;
      continue;
    }
    const T factor = alpha * conj(x[j]);
    const auto update_diagonal = [&] { diagonal = {diagonal.re + (x[j] * factor).re, 0}; };
    if (uplo == Uplo::lower) update_diagonal();
    const Run run = a.off_diagonal(j);
    if (!is_single<T> && x.contiguous()) {
      axpy(run.size(), factor, x + run.begin, Strided(a.column(j) + run.begin, 1));
    } else {
      add_to_column(layout, run, a.column(j), factor, x);
    }
    if (uplo == Uplo::upper) update_diagonal();
  }
}

}  // namespace
}  // namespace ryn::blas::level2

namespace ryn {

namespace level2 = blas::level2;

RYN_API void ryn_blas_avx_sspr(const char* uplo, const Int* n, const float* alpha, const float* x, const Int* incx,
                               float* ap) {
  if (*n == 0) return;
  level2::spr(uplo_of(*uplo), *n, *alpha, walk(x, *n, *incx), ap, false);
}

RYN_API void ryn_blas_avx_dspr(const char* uplo, const Int* n, const double* alpha, const double* x, const Int* incx,
                               double* ap) {
  if (*n == 0) return;
  level2::spr(uplo_of(*uplo), *n, *alpha, walk(x, *n, *incx), ap, true);
}

RYN_API void ryn_blas_avx_chpr(const char* uplo, const Int* n, const float* alpha, const ComplexF* x, const Int* incx,
                               ComplexF* ap) {
  if (*n == 0) return;
  level2::hpr(uplo_of(*uplo), *n, *alpha, walk(x, *n, *incx), ap);
}

RYN_API void ryn_blas_avx_zhpr(const char* uplo, const Int* n, const double* alpha, const ComplexD* x, const Int* incx,
                               ComplexD* ap) {
  if (*n == 0) return;
  level2::hpr(uplo_of(*uplo), *n, *alpha, walk(x, *n, *incx), ap);
}

}  // namespace ryn
