// spr2 and hpr2: the rank-2 update of one packed triangle. Each element takes its two products once, in the grouping
// of its increments: (a + p) + q when both are 1, and (p + q) + a otherwise.
#include "blas/level2/packed/packed.h"
#include "blas/level2/rank_update.h"
#include "ryn/level2_packed.h"

namespace ryn::blas::level2 {
namespace {

template <class View>
constexpr Grouping grouping_of = std::is_pointer_v<View> ? Grouping::chained : Grouping::products_first;

template <class T, class View>
void update_symmetric(Layout layout, PackedTriangle<T> a, T alpha, View x, View y) {
  for (Index j = 0; j < a.n; ++j) {
    if (is_zero(x[j]) && is_zero(y[j])) continue;
    const Rank2Column<T> column{a.column(j), alpha * y[j], alpha * x[j]};
    add_rank2<grouping_of<View>>(layout, a.rows(j), std::array{column}, x, y);
  }
}

/// The real part of the diagonal takes its products in the same order for every increment. The diagonal is written
/// after the rest of an upper column and before the rest of a lower one.
template <class T, class View>
void update_hermitian(Layout layout, PackedTriangle<T> a, T alpha, View x, View y) {
  for (Index j = 0; j < a.n; ++j) {
    T& diagonal = a(j, j);
    if (is_zero(x[j]) && is_zero(y[j])) {
      diagonal.im = 0;
      continue;
    }
    const Rank2Column<T> column{a.column(j), alpha * conj(y[j]), conj(alpha * x[j])};
    const auto update_diagonal = [&] {
      diagonal = {((x[j] * column.of_x).re + diagonal.re) + (y[j] * column.of_y).re, 0};
    };
    if (a.uplo == Uplo::lower) update_diagonal();
    add_rank2<grouping_of<View>>(layout, a.off_diagonal(j), std::array{column}, x, y);
    if (a.uplo == Uplo::upper) update_diagonal();
  }
}

template <class T>
void spr2(Uplo uplo, Index n, T alpha, ConstStrided<T> x, ConstStrided<T> y, T* ap) {
  if (n == 0 || is_zero(alpha)) return;
  const Layout layout = layout_of_mode();
  const PackedTriangle<T> a{ap, n, uplo};
  with_views(
      [&](auto xs, auto ys) {
        if constexpr (is_complex<T>) {
          update_hermitian(layout, a, alpha, xs, ys);
        } else {
          update_symmetric(layout, a, alpha, xs, ys);
        }
      },
      x, y);
}

}  // namespace
}  // namespace ryn::blas::level2

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                   \
  RYN_API void name(const char* uplo, const Int* n, const T* alpha, const T* x, const Int* incx, const T* y, \
                    const Int* incy, T* ap) {                                                                \
    if (*n == 0) return;                                                                                     \
    blas::level2::spr2(uplo_of(*uplo), *n, *alpha, walk(x, *n, *incx), walk(y, *n, *incy), ap);              \
  }
RYN_ENTRY(ryn_blas_avx_sspr2, float)
RYN_ENTRY(ryn_blas_avx_dspr2, double)
RYN_ENTRY(ryn_blas_avx_chpr2, ComplexF)
RYN_ENTRY(ryn_blas_avx_zhpr2, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
