// sbmv: y := alpha * A * x + beta * y for a symmetric band matrix, of which one triangle is stored. Each stored
// element is read once, for its own row and for the dot product that stands for its mirror image. With unit steps the
// columns go in pairs; the sums of the ordinary path begin their vector steps where y is aligned, while the
// reproducible path starts them at the first row and drops the short vector stage of a lone column.
#include <algorithm>

#include "blas/level2/band/band.h"
#include "blas/level2/level2.h"
#include "ryn/level2_band.h"

namespace ryn::blas::level2::band {
namespace {

/// One triangle of a symmetric band: A(i, j) is column(j)[i] for i on the stored side of j and within k of it.
template <class T>
struct SymmetricBand {
  const T* a;
  Index lda;
  Index k;
  Uplo uplo;

  const T* column(Index j) const { return a + j * lda + (uplo == Uplo::upper ? k - j : -j); }
  T at(Index i, Index j) const { return column(j)[i]; }
};

template <class T>
struct SymmetricProduct {
  Layout layout;
  Index n;
  T alpha;
  SymmetricBand<T> band;
  const T* x;
  T* y;

  static constexpr int lanes = lanes_of<T>;

  /// The peel of a sum over `count` rows from `first`, which needs `need` rows after it.
  Index peel(Index first, Index count, Index need) const {
    return layout == Layout::by_address ? peel_to_alignment(y + first, count, need) : 0;
  }

  /// d plus the dot product of column j and x over [first, end), while the rows receive t * column j.
  RYN_INLINE T add_and_dot(Index j, Index first, Index end, T t, bool short_stage) const {
    const T* c = band.column(j) + first;
    const T* xs = x + first;
    T* ys = y + first;
    const Index count = std::max<Index>(0, end - first);
    const auto step = [&](Index i, auto width) {
      const auto a = load(c + i, width);
      store(ys + i, t * a + load(ys + i, width));
      return a * load(xs + i, width);
    };
    const Index p = peel(first, count, 16);
    if (short_stage) return Staging<T>::template one<Split::by_halves, true>(T{}, count, p, step);
    return Staging<T>::template one<Split::by_halves, false>(T{}, count, p, step);
  }

  /// Both sums of the pair (j, j + 1) over [first, end), while each row receives both columns' terms in turn.
  RYN_INLINE std::array<T, 2> add_and_dot_pair(Index j, Index first, Index end, T t0, T t1, std::array<T, 2> d) const {
    const T* c0 = band.column(j) + first;
    const T* c1 = band.column(j + 1) + first;
    const T* xs = x + first;
    T* ys = y + first;
    const Index count = std::max<Index>(0, end - first);
    return Staging<T>::template two<false, Split::whole, Split::whole, true>(
        d, count, peel(first, count, lanes), [&](Index i, auto width) {
          const auto a0 = load(c0 + i, width);
          const auto a1 = load(c1 + i, width);
          const auto xv = load(xs + i, width);
          store(ys + i, (t0 * a0 + load(ys + i, width)) + t1 * a1);
          return both(a0 * xv, a1 * xv);
        });
  }

  bool short_stage() const { return layout == Layout::by_address; }

  void upper() const {
    const Index k = band.k;
    const auto single = [&](Index j) {
      const T t = alpha * x[j];
      const T d = add_and_dot(j, std::max<Index>(0, j - k), j, t, short_stage());
      y[j] = (t * band.at(j, j) + y[j]) + alpha * d;
    };
    const auto leading_pair = [&](Index j) {
      const T t0 = alpha * x[j];
      const T t1 = alpha * x[j + 1];
      const T coupling = band.at(j, j + 1);
      const auto d = add_and_dot_pair(j, 0, j, t0, t1, {x[j + 1] * coupling, T{}});
      y[j] = (t0 * band.at(j, j) + y[j]) + alpha * d[0];
      y[j + 1] = ((t0 * coupling + y[j + 1]) + t1 * band.at(j + 1, j + 1)) + alpha * d[1];
    };
    const auto pair = [&](Index j) {
      const T t0 = alpha * x[j];
      const T t1 = alpha * x[j + 1];
      std::array<T, 2> d{};
      if (k >= 1) {
        const Index top = j - k;
        const T coupling = band.at(j, j + 1);
        y[top] = t0 * band.at(top, j) + y[top];
        d = {band.at(top, j) * x[top] + x[j + 1] * coupling, x[j] * coupling};
      }
      d = add_and_dot_pair(j, j - k + 1, j, t0, t1, d);
      y[j] = (t0 * band.at(j, j) + y[j]) + alpha * d[0];
      y[j + 1] = (t1 * band.at(j + 1, j + 1) + y[j + 1]) + alpha * d[1];
    };
    in_pairs(0, std::min(n, k), leading_pair, single);
    in_pairs(k, n, pair, single);
  }

  void lower() const {
    const Index k = band.k;
    const auto single = [&](Index j, bool short_stage) {
      const T t = alpha * x[j];
      y[j] = t * band.at(j, j) + y[j];
      const T d = add_and_dot(j, j + 1, std::min(n, j + k + 1), t, short_stage);
      y[j] = y[j] + alpha * d;
    };
    const auto pair = [&](Index j) {
      const T t0 = alpha * x[j];
      const T t1 = alpha * x[j + 1];
      y[j] = t0 * band.at(j, j) + y[j];
      y[j + 1] = t1 * band.at(j + 1, j + 1) + y[j + 1];
      std::array<T, 2> d{};
      if (k >= 1) {
        const Index bottom = j + 1 + k;
        const T coupling = band.at(j + 1, j);
        y[bottom] = t1 * band.at(bottom, j + 1) + y[bottom];
        d = {x[j + 1] * coupling, band.at(bottom, j + 1) * x[bottom] + x[j] * coupling};
      }
      d = add_and_dot_pair(j, j + 2, j + k + 1, t0, t1, d);
      y[j] = y[j] + alpha * d[0];
      y[j + 1] = y[j + 1] + alpha * d[1];
    };
    // Single precision drops the short stage in the columns that the bottom edge cuts.
    const bool short_at_edge = short_stage() && !is_single<T>;
    in_pairs(0, n - k, pair, [&](Index j) { single(j, short_stage()); });
    for (Index j = std::max<Index>(0, n - k); j < n; ++j) single(j, short_at_edge);
  }
};

/// The strided schedule, the same on both paths: each column alone, its rows summed as even and odd ones.
template <class T>
void add_strided(Index n, T alpha, const SymmetricBand<T>& band, ConstStrided<T> x, Strided<T> y) {
  const Index k = band.k;
  for (Index j = 0; j < n; ++j) {
    const T t = alpha * x[j];
    const T* c = band.column(j);
    const bool upper = band.uplo == Uplo::upper;
    const Index first = upper ? std::max<Index>(0, j - k) : j + 1;
    const Index end = upper ? j : std::min(n, j + k + 1);
    if (!upper) y[j] = t * c[j] + y[j];
    T even{};
    T odd{};
    Index i = first;
    for (; end - i >= 2; i += 2) {
      y[i] = t * c[i] + y[i];
      y[i + 1] = t * c[i + 1] + y[i + 1];
      even += c[i] * x[i];
      odd += c[i + 1] * x[i + 1];
    }
    T d = even + odd;
    if (i < end) {
      y[i] = t * c[i] + y[i];
      d += c[i] * x[i];
    }
    y[j] = upper ? (t * c[j] + y[j]) + alpha * d : y[j] + alpha * d;
  }
}

template <class T>
void sbmv(Layout layout, const char* uplo, Index n, const Int* k, T alpha, const T* a, Index lda, const T* x,
          Index incx, T beta, T* y, Index incy) {
  const auto ys = walk(y, n, incy);
  apply_beta(n, beta, ys);
  if (is_zero(alpha)) return;
  const SymmetricBand<T> band{a, lda, *k, uplo_of(*uplo)};
  const auto xs = walk(x, n, incx);
  if (xs.contiguous() && ys.contiguous()) {
    const SymmetricProduct<T> product{layout, n, alpha, band, x, y};
    band.uplo == Uplo::upper ? product.upper() : product.lower();
  } else {
    add_strided(n, alpha, band, xs, ys);
  }
}

}  // namespace
}  // namespace ryn::blas::level2::band

namespace ryn {

RYN_BAND_PRODUCT_ENTRY(ryn_blas_avx_ssbmv, float, sbmv)
RYN_BAND_PRODUCT_ENTRY(ryn_blas_avx_dsbmv, double, sbmv)

}  // namespace ryn
