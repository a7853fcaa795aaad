// hbmv: y := alpha * A * x + beta * y for a Hermitian band matrix, of which one triangle is stored and only the real
// part of the diagonal is read. The columns go one at a time: each stored element is added to its own row and,
// conjugated, to the dot product that stands for its mirror image. With unit steps the ordinary path begins the vector
// steps of that dot product where y is aligned; the reproducible path begins them at the first row.
#include <algorithm>

#include "blas/level2/band/band.h"
#include "blas/level2/level2.h"
#include "ryn/level2_band.h"

namespace ryn::blas::level2::band {
namespace {

template <class T>
struct HermitianProduct {
  Layout layout;
  Index n;
  T alpha;
  TriangularBand<T> band;

  static constexpr bool single = is_single<T>;

  /// The dot product of conj(column j) and x over [first, end), while each row receives t * column j. Single
  /// precision takes blocks of eight rows in four lanes; double takes blocks of four rows in two lanes, or, on the
  /// reproducible path, pairs of rows in one running vector with an odd last row summed apart.
  RYN_INLINE T add_and_dot(Index j, Index first, Index end, T t, const T* x, T* y) const {
    const T* c = band.column(j) + first;
    const T* xs = x + first;
    T* ys = y + first;
    const Index count = std::max<Index>(0, end - first);
    const auto step = [&](Index i, auto width) {
      const auto a = load(c + i, width);
      store(ys + i, load(ys + i, width) + t * a);
      return dot_term<true>(a, load(xs + i, width));
    };
    if constexpr (single) {
      const Index p = layout == Layout::by_address ? peel_to_alignment(ys, count, 8) : 0;
      return Staging<T, 4, 8>::template one<Split::whole, false>(T{}, count, p, step);
    } else if (layout == Layout::by_address) {
      return Staging<T, 2, 4>::template one<Split::whole, false>(T{}, count, peel_to_alignment(ys, count, 4), step);
    } else {
      Vec<T, 2> lanes{};
      Index i = 0;
      for (; count - i >= 2; i += 2) lanes += step(i, Width<2>{});
      T last{};
      if (i < count) last += step(i, Width<1>{})[0];
      return fold_halves(lanes) + last;
    }
  }

  template <class X, class Y>
  RYN_INLINE T dot(Index j, T t, X x, Y y) const {
    const Index first = band.first(j);
    const Index end = band.end(j);
    if constexpr (std::is_pointer_v<Y>) {
      return add_and_dot(j, first, end, t, x, y);
    } else {
      const T* c = band.column(j);
      T sum{};
      for (Index i = first; i < end; ++i) {
        y[i] = y[i] + t * c[i];
        sum += conj(c[i]) * x[i];
      }
      return sum;
    }
  }

  template <class X, class Y>
  void add(X x, Y y) const {
    for (Index j = 0; j < n; ++j) {
      const T t = alpha * x[j];
      const RealOf<T> diagonal = band.column(j)[j].re;
      if (band.uplo == Uplo::upper) {
        const T d = dot(j, t, x, y);
        y[j] = (y[j] + diagonal * t) + alpha * d;
      } else {
        y[j] = y[j] + diagonal * t;
        const T d = dot(j, t, x, y);
        y[j] = y[j] + alpha * d;
      }
    }
  }
};

template <class T>
void hbmv(Layout layout, const char* uplo, Index n, const Int* bandwidth, T alpha, const T* a, Index lda, const T* x,
          Index incx, T beta, T* y, Index incy) {
  const Index k = *bandwidth;
  const auto ys = walk(y, n, incy);
  apply_beta(n, beta, ys);
  if (is_zero(alpha)) return;
  // The core compares the letter with u for single precision and with U for double.
  const Uplo triangle = core_says(uplo, is_single<T> ? "u" : "U") ? Uplo::upper : Uplo::lower;
  const HermitianProduct<T> product{layout, n, alpha, {a, lda, n, k, triangle}};
  with_vectors<T>(walk(x, n, incx), ys, [&](auto xv, auto yv) { product.add(xv, yv); });
}

}  // namespace
}  // namespace ryn::blas::level2::band

namespace ryn {

RYN_BAND_PRODUCT_ENTRY(ryn_blas_avx_chbmv, ComplexF, hbmv)
RYN_BAND_PRODUCT_ENTRY(ryn_blas_avx_zhbmv, ComplexD, hbmv)

}  // namespace ryn
