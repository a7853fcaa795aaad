// gbmv for real data: y := alpha * op(A) * x + beta * y for a general band matrix. The columns fall into three
// ranges (the band cut at the top, whole, cut at the bottom); with unit steps each range goes in pairs of columns,
// which share their loads of y or of x. No path asks for the mode or looks at an address.
#include <algorithm>

#include "blas/level2/band/band.h"
#include "blas/level2/level2.h"
#include "ryn/level2_band.h"

namespace ryn::blas::level2::band {
namespace {

/// A general band matrix by columns: A(i, j) is column(j)[i] for the rows top(j) to bottom(j).
template <class T>
struct GeneralBand {
  const T* a;
  Index lda;
  Index m;
  Index kl;
  Index ku;

  const T* column(Index j) const { return a + j * lda + ku - j; }
  Index top(Index j) const { return std::max<Index>(0, j - ku); }
  Index end(Index j) const { return std::min(m, j + kl + 1); }
};

/// The leading, middle and trailing columns: range(begin, end, whole) for each, `whole` for the middle one.
template <class T, class Range>
void for_ranges(const GeneralBand<T>& band, Index n, Range&& range) {
  const Index leading = std::min(n, band.ku);
  const Index middle = std::max(leading, std::min(band.m, n) - band.kl);
  range(0, leading, false);
  range(leading, middle, true);
  range(middle, n, false);
}

/// y += (alpha * x[j]) * A(:, j), column by column. Unit steps pair the columns; no pairing changes a value.
template <class T, class X, class Y>
RYN_FLATTEN void add_columns(const GeneralBand<T>& band, Index n, T alpha, X x, Y y) {
  const auto single = [&](Index j) { add_column(band.top(j), band.end(j), alpha * x[j], band.column(j), y); };
  if constexpr (!std::is_pointer_v<Y>) {
    for (Index j = 0; j < n; ++j) single(j);
  } else {
    const auto pair = [&](Index j) {
      const T* c0 = band.column(j);
      const T* c1 = band.column(j + 1);
      const T t0 = alpha * x[j];
      const T t1 = alpha * x[j + 1];
      const Index top = band.top(j + 1);
      const Index end = band.end(j);
      if (band.top(j) < top && band.top(j) < end) y[band.top(j)] += t0 * c0[band.top(j)];
      sweep<T, 2>(top, end, [&](Index i, auto width) {
        store(y + i, (load(y + i, width) + t0 * load(c0 + i, width)) + t1 * load(c1 + i, width));
      });
      if (band.end(j + 1) > end) y[end] += t1 * c1[end];
    };
    for_ranges(band, n, [&](Index begin, Index end, bool) { in_pairs(begin, end, pair, single); });
  }
}

/// The sum of column j's products with x over its rows, in blocks of 16 spread by groups.
template <class T, class X>
RYN_INLINE T block_sum(const GeneralBand<T>& band, Index j, X x) {
  const T* c = band.column(j) + band.top(j);
  const X xs = x + band.top(j);
  const Index rows = std::max<Index>(0, band.end(j) - band.top(j));
  return Staging<T>::template one<Split::by_group, false>(
      T{}, rows, 0, [&](Index i, auto width) { return load(c + i, width) * load(xs + i, width); });
}

/// The sum of a whole band column, whose rows are added in pairs before they join the sum.
template <class T, class X>
RYN_INLINE T pair_sum(const GeneralBand<T>& band, Index j, X x) {
  const T* c = band.column(j) + band.top(j);
  const X xs = x + band.top(j);
  const Index rows = band.kl + band.ku + 1;
  T s = Staging<T>::template one<Split::by_halves, false>(T{}, rows / 2, 0, [&](Index i, auto width) {
    using V = Vec<T, width>;
    return V::generate([&](int r) {
      const Index row = 2 * (i + r);
      return c[row] * xs[row] + c[row + 1] * xs[row + 1];
    });
  });
  if (rows % 2 != 0) s += c[rows - 1] * xs[rows - 1];
  return s;
}

/// The sums of columns j and j + 1, which share their loads of x over the common rows.
template <class T>
RYN_FLATTEN std::array<T, 2> paired_sums(const GeneralBand<T>& band, Index j, const T* x) {
  const T* c0 = band.column(j);
  const T* c1 = band.column(j + 1);
  const Index top = band.top(j + 1);
  const Index end = band.end(j);
  std::array<T, 2> s{};
  if (band.top(j) < top && band.top(j) < end) s[0] = c0[band.top(j)] * x[band.top(j)];
  s = Staging<T>::template two<true, Split::by_halves, Split::whole, std::is_same_v<T, double>>(
      s, std::max<Index>(0, end - top), 0, [&](Index i, auto width) {
        const auto xs = load(x + top + i, width);
        return both(load(c0 + top + i, width) * xs, load(c1 + top + i, width) * xs);
      });
  if (band.end(j + 1) > end) s[1] += c1[end] * x[end];
  return s;
}

/// y[j] += alpha * (column j . x) for every column.
template <class T, class X, class Y>
RYN_FLATTEN void add_dots(const GeneralBand<T>& band, Index n, T alpha, X x, Y y) {
  const auto single = [&](Index j) { y[j] += alpha * block_sum(band, j, x); };
  if constexpr (!std::is_pointer_v<X>) {
    for_ranges(band, n, [&](Index begin, Index end, bool whole) {
      for (Index j = begin; j < end; ++j) y[j] += alpha * (whole ? pair_sum(band, j, x) : block_sum(band, j, x));
    });
  } else {
    const auto pair = [&](Index j) {
      const auto s = paired_sums(band, j, x);
      y[j] += alpha * s[0];
      y[j + 1] += alpha * s[1];
    };
    for_ranges(band, n, [&](Index begin, Index end, bool) { in_pairs(begin, end, pair, single); });
  }
}

template <class T>
void gbmv(const char* trans, Index m, Index n, const Int* kl, const Int* ku, T alpha, const T* a, Index lda, const T* x,
          Index incx, T beta, T* y, Index incy) {
  if (m == 0 || n == 0 || (is_zero(alpha) && is_one(beta))) return;
  const bool plain = op_of(*trans) == Op::none;
  const Index length_x = plain ? n : m;
  const Index length_y = plain ? m : n;
  const auto xs = walk(x, length_x, incx);
  const auto ys = walk(y, length_y, incy);
  apply_beta(length_y, beta, ys);
  if (is_zero(alpha)) return;
  const GeneralBand<T> band{a, lda, m, *kl, *ku};
  with_vectors<T>(xs, ys, [&](auto xv, auto yv) {
    if (plain) {
      add_columns(band, n, alpha, xv, yv);
    } else {
      add_dots(band, n, alpha, xv, yv);
    }
  });
}

}  // namespace
}  // namespace ryn::blas::level2::band

namespace ryn {

using blas::level2::band::gbmv;

RYN_API void ryn_blas_avx_sgbmv(const char* trans, const Int* m, const Int* n, const Int* kl, const Int* ku,
                                const float* alpha, const float* a, const Int* lda, const float* x, const Int* incx,
                                const float* beta, float* y, const Int* incy) {
  if (*m == 0 || *n == 0) return;
  gbmv(trans, *m, *n, kl, ku, *alpha, a, *lda, x, *incx, *beta, y, *incy);
}

RYN_API void ryn_blas_avx_dgbmv(const char* trans, const Int* m, const Int* n, const Int* kl, const Int* ku,
                                const double* alpha, const double* a, const Int* lda, const double* x, const Int* incx,
                                const double* beta, double* y, const Int* incy) {
  if (*m == 0 || *n == 0) return;
  gbmv(trans, *m, *n, kl, ku, *alpha, a, *lda, x, *incx, *beta, y, *incy);
}

}  // namespace ryn
