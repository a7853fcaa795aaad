// tbmv: x := op(A) * x in place, for a triangular band matrix. The columns are taken
// in an order in which every element of x that is still read holds its input. The product adds columns, which with
// unit steps go in pairs; the transposed product forms dot products, whose vector steps the ordinary path begins where
// the column of A is aligned, and the reproducible path at its first row, without the short stage of double precision.
// Single complex keeps two cases to a loop of its own: the lower product of A column by column, and the transposed
// upper products from order 500 on, by the dot products of level 1. Double complex runs its band kernel only below
// order 128 (900 for the upper product of A), and otherwise works column by column with level 1.
#include "blas/level1/level1.h"
#include "blas/level2/band/band.h"
#include "blas/level2/level2.h"
#include "ryn/level2_band.h"

namespace ryn::blas::level2::band {
namespace {

/// Single complex starts its column loop of level 1 at this order.
constexpr Index level1_order = 500;

/// Double complex runs its band kernel below these orders: the upper product of A, and every other case.
constexpr Index small_upper_order = 900;
constexpr Index small_order = 128;

/// Whether double complex runs its band kernel.
inline bool is_small(Uplo uplo, Op op, Index n) {
  return n < small_order || (uplo == Uplo::upper && op == Op::none && n < small_upper_order);
}

template <class T, bool Conjugate = false>
struct TriangularProduct {
  Layout layout;
  TriangularBand<T> band;
  Diag diag;

  static constexpr bool short_stage_of_double = std::is_same_v<T, double>;
  static constexpr bool complex = is_complex<T>;
  static constexpr bool double_complex = std::is_same_v<T, ComplexD>;

  /// op(a) * x, conjugating a for the conjugate transpose.
  static T product(T a, T x) { return dot_term<Conjugate>(Vec<T, 1>::broadcast(a), Vec<T, 1>::broadcast(x))[0]; }

  T diagonal_term(Index j, T value) const { return diag == Diag::unit ? value : product(band.at(j, j), value); }

  /// Column j applied alone: its rows receive x[j] times the column, then x[j] is scaled.
  template <class X>
  RYN_INLINE void add_single_column(Index j, X x) const {
    add_column(band.first(j), band.end(j), T(x[j]), band.column(j), x);
    if (diag == Diag::non_unit) x[j] = x[j] * band.at(j, j);
  }

  /// x := A * x one column at a time, an upper band from the first column and a lower one from the last.
  template <class X>
  void add_columns_in_order(X x) const {
    for (Index step = 0; step < band.n; ++step)
      add_single_column(band.uplo == Uplo::upper ? step : band.n - 1 - step, x);
  }

  /// x := A * x. X is a pointer or a view.
  template <class X>
  void add_columns(X x) const {
    const Index n = band.n;
    const Index k = band.k;
    const auto single = [&](Index j) { add_single_column(j, x); };
    if constexpr (!std::is_pointer_v<X>) {
      add_columns_in_order(x);
    } else if (band.uplo == Uplo::upper) {
      in_pairs(
          0, std::min(n, k), [&](Index j) { upper_pair(j, x); }, single);
      in_pairs(
          k, n, [&](Index j) { upper_pair(j, x); }, single);
    } else {
      add_lower_columns(x);
    }
  }

  /// x := A * x for a lower band, by pairs of columns from the last.
  void add_lower_columns(T* x) const {
    if constexpr (complex && !double_complex) {
      // Single complex reaches here only by its own column loop for the lower product of A.
      add_columns_in_order(x);
    } else {
      const Index n = band.n;
      const Index k = band.k;
      const auto single = [&](Index j) { add_single_column(j, x); };
      for (Index j = n - 1; j >= std::max<Index>(0, n - k); --j) single(j);
      in_pairs_down(
          0, n - k, [&](Index j) { lower_pair(j, x); }, single);
    }
  }

  /// Columns j and j + 1 of an upper band: the rows they share take column j's term first.
  RYN_INLINE void upper_pair(Index j, T* x) const {
    const Index k = band.k;
    const T* c0 = band.column(j);
    const T* c1 = band.column(j + 1);
    const T t0 = x[j];
    const T t1 = x[j + 1];
    if (j >= k && k > 0) x[j - k] = t0 * c0[j - k] + x[j - k];
    const Index top = std::max<Index>(0, j - k + 1);
    sweep_aligned<2>(x + top, std::max<Index>(0, j - top), [&](Index r, auto width) {
      const Index i = top + r;
      store(x + i, (t0 * load(c0 + i, width) + load(x + i, width)) + t1 * load(c1 + i, width));
    });
    if (diag == Diag::non_unit) {
      x[j] = t0 * c0[j];
      x[j + 1] = t1 * c1[j + 1];
    }
    if (k > 0) x[j] = t1 * c1[j] + x[j];
  }

  /// Columns j and j + 1 of a lower band, a whole band below them. The shared rows take column j's term first,
  /// although the columns are taken from the right; the strided path adds them the other way round.
  RYN_INLINE void lower_pair(Index j, T* x) const {
    const Index k = band.k;
    const T* c0 = band.column(j);
    const T* c1 = band.column(j + 1);
    const T t0 = x[j];
    const T t1 = x[j + 1];
    if (diag == Diag::non_unit) {
      x[j] = t0 * c0[j];
      x[j + 1] = t1 * c1[j + 1];
    }
    sweep_aligned<2>(x + j + 2, std::max<Index>(0, k - 1), [&](Index r, auto width) {
      const Index i = j + 2 + r;
      store(x + i, (t0 * load(c0 + i, width) + load(x + i, width)) + t1 * load(c1 + i, width));
    });
    if (k > 0) {
      x[j + k + 1] = t1 * c1[j + k + 1] + x[j + k + 1];
      x[j + 1] = t0 * c0[j + 1] + x[j + 1];
    }
  }

  /// The peel of a sum whose vector steps align on `lead`.
  Index peel(const T* lead, Index count, Index need = 16) const {
    return layout == Layout::by_address ? peel_to_alignment(lead, count, need) : 0;
  }

  /// s plus column j . x over its rows, in rising order.
  template <class X>
  RYN_INLINE T column_sum(Index j, X x, T s) const {
    const Index first = band.first(j);
    const Index count = std::max<Index>(0, band.end(j) - first);
    const T* c = band.column(j) + first;
    const X xs = x + first;
    const auto step = [&](Index i, auto width) { return dot_term<Conjugate>(load(c + i, width), load(xs + i, width)); };
    if constexpr (double_complex) {
      // The conjugate transpose takes pairs of rows after the blocks, on the ordinary path.
      if (layout == Layout::by_address) {
        return Staging<T, 2, 8>::template one<Split::whole, Conjugate>(s, count, peel(c, count, 8), step);
      }
      return Staging<T, 2, 8>::template one<Split::whole, false>(s, count, 0, step);
    } else if constexpr (complex) {
      return Staging<T, 4, 8>::template one<Split::whole, false>(s, count, peel(c, count, 8), step);
    } else if (layout == Layout::by_address) {
      return Staging<T>::template one<Split::by_group, short_stage_of_double>(s, count, peel(c, count), step);
    } else {
      return Staging<T>::template one<Split::by_group, false>(s, count, 0, step);
    }
  }

  /// Single complex with a strided x: s plus the terms of column j from the diagonal outward, added in pairs.
  RYN_INLINE T paired_terms(Index j, Strided<T> x, T s) const {
    const T* c = band.column(j);
    const bool upper = band.uplo == Uplo::upper;
    const Index count = band.end(j) - band.first(j);
    const auto row = [&](Index t) { return upper ? j - 1 - t : j + 1 + t; };
    s = Staging<T, 2, 4>::template one<Split::whole, false>(s, count / 2, 0, [&](Index i, auto width) {
      return Vec<T, width>::generate([&](int l) {
        const Index t = 2 * (i + l);
        return product(c[row(t)], x[row(t)]) + product(c[row(t + 1)], x[row(t + 1)]);
      });
    });
    return count % 2 == 0 ? s : s + product(c[row(count - 1)], x[row(count - 1)]);
  }

  /// Column j and its neighbour `other` (j + 1 below, j - 1 above) over their k band positions each.
  RYN_INLINE std::array<T, 2> pair_sum(Index j, Index other, const T* x, std::array<T, 2> s) const {
    const Index k = band.k;
    const Index first0 = band.uplo == Uplo::upper ? j - k : j + 1;
    const Index first1 = band.uplo == Uplo::upper ? other - k : other + 1;
    const T* c0 = band.column(j) + first0;
    const T* c1 = band.column(other) + first1;
    const auto step = [&](Index i, auto width) {
      return both(dot_term<Conjugate>(load(c0 + i, width), load(x + first0 + i, width)),
                  dot_term<Conjugate>(load(c1 + i, width), load(x + first1 + i, width)));
    };
    if constexpr (double_complex) {
      return Staging<T, 2, 4>::template two<true, Split::whole, Split::whole, false>(s, k, peel(c1, k, 4), step);
    } else if constexpr (complex) {
      return Staging<T, 4, 8>::template two<true, Split::whole, Split::whole, false>(s, k, peel(c1, k, 8), step);
    } else if (layout == Layout::by_address) {
      return Staging<T>::template two<true, Split::by_halves, Split::whole, short_stage_of_double>(s, k, peel(c1, k),
                                                                                                   step);
    }
    return Staging<T>::template two<true, Split::by_halves, Split::whole, false>(s, k, 0, step);
  }

  /// x := A^T * x.
  template <class X>
  void add_dots(X x) const {
    const Index n = band.n;
    const Index k = band.k;
    const auto single = [&](Index j) { x[j] = column_sum(j, x, diagonal_term(j, x[j])); };
    if constexpr (!std::is_pointer_v<X>) {
      if constexpr (complex) {
        for (Index step = 0; step < n; ++step) {
          const Index j = band.uplo == Uplo::lower ? step : n - 1 - step;
          x[j] = paired_terms(j, x, diagonal_term(j, x[j]));
        }
      } else if (band.uplo == Uplo::lower) {
        for (Index j = 0; j < n; ++j) single(j);
      } else {
        for (Index j = n - 1; j >= 0; --j) x[j] = descending_sum(j, x, diagonal_term(j, x[j]));
      }
    } else {
      const auto pair = [&](Index j, Index other) {
        const auto s = pair_sum(j, other, x, {diagonal_term(j, x[j]), diagonal_term(other, x[other])});
        x[j] = s[0];
        x[other] = s[1];
      };
      if (band.uplo == Uplo::lower) {
        in_pairs(
            0, std::max<Index>(0, n - k), [&](Index j) { pair(j, j + 1); }, single);
        for (Index j = std::max<Index>(0, n - k); j < n; ++j) single(j);
      } else {
        in_pairs_down(
            std::min(n, k), n, [&](Index j) { pair(j + 1, j); }, single);
        for (Index j = std::min(n, k) - 1; j >= 0; --j) single(j);
      }
    }
  }

  /// x := op(A)^T * x column by column, each by a dot product of level 1: an upper band from the last column, a lower
  /// one from the first.
  void add_level1_dots(Strided<T> x) const {
    for (Index step = 0; step < band.n; ++step) {
      const Index j = band.uplo == Uplo::upper ? band.n - 1 - step : step;
      const T t = diagonal_term(j, x[j]);
      const Index first = band.first(j);
      const Strided<const T> column(band.column(j) + first, 1);
      const Strided<const T> xs = x + first;
      const Index count = band.end(j) - first;
      const T dot = Conjugate ? dotc(count, column, xs) : dotu(count, column, xs);
      x[j] = t + dot;
    }
  }

  /// s plus column j . x over its rows from the diagonal up, an upper band with a strided x: blocks of 8 rows in
  /// pairs for double, of 16 in eights for single.
  RYN_INLINE T descending_sum(Index j, Strided<T> x, T s) const {
    const T* c = band.column(j);
    const Index count = j - band.first(j);
    constexpr int lanes = std::is_same_v<T, double> ? 2 : 8;
    constexpr int block = lanes == 2 ? 8 : 16;
    return Staging<T, lanes, block>::template one<Split::by_group, false>(s, count, 0, [&](Index p, auto width) {
      return Vec<T, width>::generate([&](int l) {
        const Index row = j - 1 - p - l;
        return c[row] * x[row];
      });
    });
  }
};

template <class T, bool Conjugate>
void tbmv(Layout layout, Uplo uplo, Op op, const char* diag, Index n, Index k, const T* a, Index lda, T* x,
          Index incx) {
  const TriangularProduct<T, Conjugate> product{layout, {a, lda, n, k, uplo}, diag_of(*diag)};
  const auto xs = walk(x, n, incx);
  if constexpr (std::is_same_v<T, ComplexD>) {
    if (!is_small(uplo, op, n)) {
      if (op != Op::none) return product.add_level1_dots(xs);
      return with_vector(xs, [&](auto xv) { product.add_columns_in_order(xv); });
    }
  } else if constexpr (is_complex<T>) {
    if (op != Op::none && uplo == Uplo::upper && n >= level1_order) return product.add_level1_dots(xs);
  }
  with_vector(xs, [&](auto xv) {
    if (op == Op::none) {
      product.add_columns(xv);
    } else {
      product.add_dots(xv);
    }
  });
}

template <class T>
void tbmv(Layout layout, const char* uplo, const char* trans, const char* diag, Index n, Index k, const T* a, Index lda,
          T* x, Index incx) {
  const Op op = op_of(*trans);
  if (is_complex<T> && op == Op::conj_transpose) {
    tbmv<T, true>(layout, uplo_of(*uplo), op, diag, n, k, a, lda, x, incx);
  } else {
    tbmv<T, false>(layout, uplo_of(*uplo), op, diag, n, k, a, lda, x, incx);
  }
}

/// The exported routine. Complex data asks for the mode only in the cases that its band kernel serves.
template <class T>
void tbmv_entry(const char* uplo, const char* trans, const char* diag, const Int* n, const Int* k, const T* a,
                const Int* lda, T* x, const Int* incx) {
  if (*n == 0) return;
  const Uplo triangle = uplo_of(*uplo);
  const Op op = op_of(*trans);
  bool own_loop = false;
  if constexpr (std::is_same_v<T, ComplexD>) {
    own_loop = !is_small(triangle, op, *n);
  } else if constexpr (is_complex<T>) {
    own_loop = triangle == Uplo::upper ? op != Op::none && *n >= level1_order : op == Op::none;
  }
  const Layout layout = own_loop ? Layout::by_address : layout_of_mode();
  tbmv(layout, uplo, trans, diag, *n, *k, a, *lda, x, *incx);
}

}  // namespace
}  // namespace ryn::blas::level2::band

namespace ryn {

RYN_TRIANGULAR_BAND_ENTRY(ryn_blas_avx_stbmv, float, tbmv_entry)
RYN_TRIANGULAR_BAND_ENTRY(ryn_blas_avx_dtbmv, double, tbmv_entry)
RYN_TRIANGULAR_BAND_ENTRY(ryn_blas_avx_ctbmv, ComplexF, tbmv_entry)
RYN_TRIANGULAR_BAND_ENTRY(ryn_blas_avx_ztbmv, ComplexD, tbmv_entry)

}  // namespace ryn
