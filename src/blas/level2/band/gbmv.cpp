// gbmv: y := alpha * op(A) * x + beta * y for a general band matrix. The columns fall into three
// ranges (the band cut at the top, whole, cut at the bottom); with unit steps each range goes in pairs of columns,
// which share their loads of y or of x. Only double complex asks for the mode and
// looks at addresses.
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

  /// How far ahead the loops over pairs of columns ask for the same rows: four columns on. The columns of a wide band
  /// lie too far apart for the processor's own prefetcher to bring the next ones in from the outer caches in time.
  Index prefetch_distance() const { return 4 * lda; }
};

/// Asks for the elements `distance` on from each of two columns.
template <class T>
RYN_INLINE void prefetch_ahead(const T* c0, const T* c1, Index distance) {
  __builtin_prefetch(c0 + distance);
  __builtin_prefetch(c1 + distance);
}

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
      const Index ahead = band.prefetch_distance();
      if (band.top(j) < top && band.top(j) < end) y[band.top(j)] += t0 * c0[band.top(j)];
      sweep_aligned<2>(y + top, std::max<Index>(0, end - top), [&](Index r, auto width) {
        const Index i = top + r;
        if constexpr (width > 1) prefetch_ahead(c0 + i, c1 + i, ahead);
        store(y + i, (load(y + i, width) + t0 * load(c0 + i, width)) + t1 * load(c1 + i, width));
      });
      if (band.end(j + 1) > end) y[end] += t1 * c1[end];
    };
    for_ranges(band, n, [&](Index begin, Index end, bool) { in_pairs(begin, end, pair, single); });
  }
}

/// The dot products of the transposed product: real data in blocks of 16, single complex in blocks of eight in one
/// vector, double complex in blocks of eight or four in pairs of lanes. Only double complex begins its blocks where an
/// operand is aligned, and takes its mode from the core.
template <class T, bool Conjugate>
struct Dots {
  static constexpr bool real = !is_complex<T>;
  static constexpr bool double_complex = std::is_same_v<T, ComplexD>;

  Layout layout;
  const GeneralBand<T>& band;

  template <class X>
  RYN_INLINE static auto products(const T* c, X x) {
    return [=](Index i, auto width) { return dot_term<Conjugate>(load(c + i, width), load(x + i, width)); };
  }

  static T product(T a, T x) { return dot_term<Conjugate>(Vec<T, 1>::broadcast(a), Vec<T, 1>::broadcast(x))[0]; }

  Index peel(const T* lead, Index count, Index need) const {
    return layout == Layout::by_address ? peel_to_alignment(lead, count, need) : 0;
  }

  /// Column j over its rows, as a column on its own: alone in a range, or any cut column of the strided form.
  template <class X>
  RYN_INLINE T column_sum(Index j, X x, bool lone_in_unit_form) const {
    const T* c = band.column(j) + band.top(j);
    const X xs = x + band.top(j);
    const Index rows = std::max<Index>(0, band.end(j) - band.top(j));
    const auto terms = products(c, xs);
    if constexpr (real) {
      return Staging<T>::template one<Split::by_group, false>(T{}, rows, 0, terms);
    } else if constexpr (!double_complex) {
      return Staging<T, 4, 8>::template one<Split::whole, false>(T{}, rows, 0, terms);
    } else if (layout == Layout::by_position) {
      // Pair steps follow the blocks of a cut strided column, conjugated.
      if (Conjugate && !lone_in_unit_form)
        return Staging<T, 2, 8>::template one<Split::whole, true>(T{}, rows, 0, terms);
      return Staging<T, 2, 8>::template one<Split::whole, false>(T{}, rows, 0, terms);
    } else if (lone_in_unit_form) {
      if constexpr (std::is_pointer_v<X>) {
        const Index p = peel(xs, rows, 8);
        return Staging<T, 2, 8>::template one<Split::whole, Conjugate>(T{}, rows, p, terms);
      }
    }
    return Staging<T, 2, 8>::template one<Split::whole, true>(T{}, rows, peel(c, rows, 8), terms);
  }

  /// A whole band column of the strided form, whose rows are added in pairs before they join the sum.
  template <class X>
  RYN_INLINE T whole_sum(Index j, X x) const {
    const T* c = band.column(j) + band.top(j);
    const X xs = x + band.top(j);
    const Index rows = band.kl + band.ku + 1;
    const auto pairs = [&](Index i, auto width) {
      return Vec<T, width>::generate([&](int r) {
        const Index row = 2 * (i + r);
        return product(c[row], xs[row]) + product(c[row + 1], xs[row + 1]);
      });
    };
    T s;
    if constexpr (real) {
      s = Staging<T>::template one<Split::by_halves, false>(T{}, rows / 2, 0, pairs);
    } else {
      s = Staging<T, 2, 4>::template one<Split::whole, false>(T{}, rows / 2, 0, pairs);
    }
    return rows % 2 == 0 ? s : s + product(c[rows - 1], xs[rows - 1]);
  }

  /// The sums of columns j and j + 1, which share their loads of x over the common rows.
  RYN_INLINE std::array<T, 2> paired_sums(Index j, const T* x) const {
    const T* c0 = band.column(j);
    const T* c1 = band.column(j + 1);
    const Index top = band.top(j + 1);
    const Index end = band.end(j);
    const Index count = std::max<Index>(0, end - top);
    const Index ahead = band.prefetch_distance();
    std::array<T, 2> s{};
    if (band.top(j) < top && band.top(j) < end) s[0] = product(c0[band.top(j)], x[band.top(j)]);
    const auto first = products(c0 + top, x + top);
    const auto second = products(c1 + top, x + top);
    const auto terms = [&](Index i, auto width) {
      if constexpr (width > 1) prefetch_ahead(c0 + top + i, c1 + top + i, ahead);
      return both(first(i, width), second(i, width));
    };
    if constexpr (real) {
      s = Staging<T>::template two<true, Split::by_halves, Split::whole, std::is_same_v<T, double>>(s, count, 0, terms);
    } else if constexpr (!double_complex) {
      s = Staging<T, 4, 8>::template two<true, Split::whole, Split::whole, false>(s, count, 0, terms);
    } else {
      s = Staging<T, 2, 4>::template two<true, Split::whole, Split::whole, false>(s, count, peel(c1 + top, count, 4),
                                                                                  terms);
    }
    if (band.end(j + 1) > end) s[1] += product(c1[end], x[end]);
    return s;
  }

  /// y[j] := alpha * (column j . x) + y[j] for every column.
  template <class X, class Y>
  RYN_FLATTEN void add(Index n, T alpha, X x, Y y) const {
    if constexpr (!std::is_pointer_v<X>) {
      for_ranges(band, n, [&](Index begin, Index end, bool whole) {
        for (Index j = begin; j < end; ++j) y[j] = alpha * (whole ? whole_sum(j, x) : column_sum(j, x, false)) + y[j];
      });
    } else {
      const auto single = [&](Index j) { y[j] = alpha * column_sum(j, x, true) + y[j]; };
      const auto pair = [&](Index j) {
        const auto s = paired_sums(j, x);
        y[j] = alpha * s[0] + y[j];
        y[j + 1] = alpha * s[1] + y[j + 1];
      };
      for_ranges(band, n, [&](Index begin, Index end, bool) { in_pairs(begin, end, pair, single); });
    }
  }
};

template <class T>
void gbmv(const char* trans, Index m, Index n, const Int* kl, const Int* ku, T alpha, const T* a, Index lda, const T* x,
          Index incx, T beta, T* y, Index incy) {
  if (m == 0 || n == 0 || (is_zero(alpha) && is_one(beta))) return;
  const Layout layout = std::is_same_v<T, ComplexD> ? layout_of_mode() : Layout::by_position;
  const Op op = op_of(*trans);
  const Index length_x = op == Op::none ? n : m;
  const Index length_y = op == Op::none ? m : n;
  const auto xs = walk(x, length_x, incx);
  const auto ys = walk(y, length_y, incy);
  apply_beta(length_y, beta, ys);
  if (is_zero(alpha)) return;
  const GeneralBand<T> band{a, lda, m, *kl, *ku};
  with_vectors<T>(xs, ys, [&](auto xv, auto yv) {
    if (op == Op::none) {
      add_columns(band, n, alpha, xv, yv);
    } else if (op == Op::transpose || !is_complex<T>) {
      Dots<T, false>{layout, band}.add(n, alpha, xv, yv);
    } else {
      Dots<T, true>{layout, band}.add(n, alpha, xv, yv);
    }
  });
}

}  // namespace
}  // namespace ryn::blas::level2::band

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                           \
  RYN_API void name(const char* trans, const Int* m, const Int* n, const Int* kl, const Int* ku, const T* alpha,     \
                    const T* a, const Int* lda, const T* x, const Int* incx, const T* beta, T* y, const Int* incy) { \
    if (*m == 0 || *n == 0) return;                                                                                  \
    blas::level2::band::gbmv(trans, *m, *n, kl, ku, *alpha, a, *lda, x, *incx, *beta, y, *incy);                     \
  }
RYN_ENTRY(ryn_blas_avx_sgbmv, float)
RYN_ENTRY(ryn_blas_avx_dgbmv, double)
RYN_ENTRY(ryn_blas_avx_cgbmv, ComplexF)
RYN_ENTRY(ryn_blas_avx_zgbmv, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
