// ger, geru and gerc: the rank-1 update of a general matrix. Every element takes one product and one sum, so the
// routines differ only in which columns with a zero factor they leave alone.
#include <string_view>

#include "blas/level1/level1.h"
#include "blas/level2/rank_update.h"
#include "common/names.h"
#include "ryn/level2.h"

namespace ryn::blas::level2 {
namespace {

/// A += alpha * x * y^T, or * y^H.
template <class T, bool Conjugate>
struct OuterProduct {
  Index m;
  Index n;
  T alpha;
  Strided<const T> x;
  Strided<const T> y;
  Matrix<T> a;

  T factor(Index j) const { return alpha * conj_if<Conjugate>(y[j]); }

  template <int W, class X>
  void add_to_columns(Index j, X view_of_x) const {
    const auto factors = array_of<W>([&](auto k) { return factor(j + k); });
    add_rank1(Layout::by_position, {0, m}, columns_of<W>(a, j), factors, view_of_x);
  }
};

/// Single complex takes four columns at a time where it can. geru skips a zero of y only at the head of such a group.
template <bool Conjugate>
void update(const OuterProduct<ComplexF, Conjugate>& p) {
  const Index grouped = p.x.contiguous() && p.y.contiguous() ? p.n / 4 * 4 : 0;
  for (Index j = 0; j < p.n;) {
    const bool heads_group = j < grouped && j % 4 == 0;
    if (heads_group && std::none_of(&p.y[j], &p.y[j] + 4, is_zero<ComplexF>)) {
      p.template add_to_columns<4>(j, p.x.data);
      j += 4;
    } else {
      const bool skipped = is_zero(p.y[j]) && (Conjugate || heads_group);
      if (!skipped) with_views([&](auto x) { p.template add_to_columns<1>(j, x); }, p.x);
      ++j;
    }
  }
}

/// The other types skip every zero of y; where they use axpy, also a factor that underflows to zero.
template <class T, bool Conjugate>
void update(const OuterProduct<T, Conjugate>& p) {
  for (Index j = 0; j < p.n; ++j) {
    if (is_zero(p.y[j])) continue;
    if (is_complex<T> && !p.x.contiguous()) {
      p.template add_to_columns<1>(j, p.x);
    } else {
      axpy(p.m, p.factor(j), p.x, Strided(p.a.column(j), 1));
    }
  }
}

template <bool Conjugate, class T>
void ger(Index m, Index n, T alpha, ConstStrided<T> x, ConstStrided<T> y, Matrix<T> a) {
  if (m <= 0 || n <= 0 || is_zero(alpha)) return;
  update(OuterProduct<T, Conjugate>{m, n, alpha, x, y, a});
}

/// Whether the exported update of this name, on elements of type T, conjugates y: gerc does, geru and ger do not.
/// ger takes real elements, geru and gerc complex ones.
template <class T>
constexpr bool conjugates_y(std::string_view name) {
  if (is_complex<T> && name.ends_with("gerc")) return true;
  if (is_complex<T> ? name.ends_with("geru") : name.ends_with("ger")) return false;
  name_does_not_fit();
}

}  // namespace
}  // namespace ryn::blas::level2

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                 \
  RYN_API void name(const Int* m, const Int* n, const T* alpha, const T* x, const Int* incx, const T* y,   \
                    const Int* incy, T* a, const Int* lda) {                                               \
    constexpr bool conjugate = blas::level2::conjugates_y<T>(#name);                                       \
    blas::level2::ger<conjugate>(*m, *n, *alpha, walk(x, *m, *incx), walk(y, *n, *incy), Matrix(a, *lda)); \
  }
RYN_ENTRY(ryn_blas_avx_xsger, float)
RYN_ENTRY(ryn_blas_avx_xdger, double)
RYN_ENTRY(ryn_blas_avx_xcgeru, ComplexF)
RYN_ENTRY(ryn_blas_avx_xzgeru, ComplexD)
RYN_ENTRY(ryn_blas_avx_xcgerc, ComplexF)
RYN_ENTRY(ryn_blas_avx_xzgerc, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
