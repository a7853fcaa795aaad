// tbsv for real data: solves op(A) * x = b in place for a triangular band matrix, dividing by the diagonal without a
// test. The solve of A eliminates column by column, two at a time with unit steps, which changes no value. The solve
// of A^T subtracts dot products, whose vector steps the ordinary path begins where x or a column of A is aligned; the
// reproducible path begins them at the first row and keeps the short stage of double only for pairs.
#include "blas/level2/band/band.h"
#include "blas/level2/level2.h"
#include "ryn/level2_band.h"

namespace ryn::blas::level2::band {
namespace {

template <class T>
struct TriangularSolve {
  Layout layout;
  TriangularBand<T> band;
  Diag diag;

  static constexpr bool is_double_ = std::is_same_v<T, double>;

  T divided(Index j, T value) const { return diag == Diag::unit ? value : value / band.at(j, j); }

  /// y[i] := y[i] - t * c[i] for the rows [begin, end).
  template <class X>
  RYN_INLINE static void eliminate(Index begin, Index end, T t, const T* c, X x) {
    if constexpr (std::is_pointer_v<X>) {
      sweep<T, 2>(begin, end, [&](Index i, auto width) { store(x + i, load(x + i, width) - t * load(c + i, width)); });
    } else {
      for (Index i = begin; i < end; ++i) x[i] = x[i] - t * c[i];
    }
  }

  /// Solves A * x = b, column by column in the order of substitution.
  template <class X>
  void by_columns(X x) const {
    const Index n = band.n;
    const bool upper = band.uplo == Uplo::upper;
    const auto single = [&](Index j) {
      x[j] = divided(j, x[j]);
      eliminate(band.first(j), band.end(j), T(x[j]), band.column(j), x);
    };
    if constexpr (!std::is_pointer_v<X>) {
      if (upper) {
        for (Index j = n - 1; j >= 0; --j) single(j);
      } else {
        for (Index j = 0; j < n; ++j) single(j);
      }
    } else if (upper) {
      in_pairs_down(
          0, n, [&](Index j) { pair(j + 1, j, x); }, single);
    } else {
      in_pairs(
          0, n, [&](Index j) { pair(j, j + 1, x); }, single);
    }
  }

  /// Column f, then its neighbour s towards the far end of the substitution, in one pass over their common rows.
  RYN_INLINE void pair(Index f, Index s, T* x) const {
    const Index k = band.k;
    const T* cf = band.column(f);
    const T* cs = band.column(s);
    x[f] = divided(f, x[f]);
    if (k > 0) x[s] = x[s] - x[f] * cf[s];
    x[s] = divided(s, x[s]);
    const T tf = x[f];
    const T ts = x[s];
    const bool upper = band.uplo == Uplo::upper;
    const Index begin = upper ? std::max<Index>(0, f - k) : f + 2;
    const Index end = upper ? f - 1 : std::min(band.n, f + k + 1);
    sweep<T, 2>(begin, end, [&](Index i, auto width) {
      store(x + i, (load(x + i, width) - tf * load(cf + i, width)) - ts * load(cs + i, width));
    });
    const Index only_s = upper ? s - k : s + k;
    if (k > 0 && only_s >= 0 && only_s < band.n) x[only_s] = x[only_s] - ts * cs[only_s];
  }

  Index peel(const T* lead, Index count) const {
    return layout == Layout::by_address ? peel_to_alignment(lead, count, 16) : 0;
  }

  /// t minus column j . x over its rows, in rising order. The vector steps align on x if `on_x`, else on A.
  template <class X>
  RYN_INLINE T column_sum(Index j, X x, T t, bool on_x) const {
    const Index first = band.first(j);
    const Index count = std::max<Index>(0, band.end(j) - first);
    const T* c = band.column(j) + first;
    const X xs = x + first;
    const auto step = [&](Index i, auto width) { return load(c + i, width) * load(xs + i, width); };
    if (layout == Layout::by_address) {
      Index p;
      if constexpr (std::is_pointer_v<X>) {
        p = peel(on_x ? xs : c, count);
      } else {
        p = peel(c, count);
      }
      return Staging<T>::template one<Split::by_group, is_double_, Sign::minus>(t, count, p, step);
    }
    return Staging<T>::template one<Split::by_group, false, Sign::minus>(t, count, 0, step);
  }

  /// The pair (f, s) of the solve of A^T, s solved after f with f's new value.
  RYN_INLINE void dot_pair(Index f, Index s, T* x) const {
    const Index k = band.k;
    const bool upper = band.uplo == Uplo::upper;
    const T* cf = band.column(f);
    const T* cs = band.column(s);
    std::array<T, 2> t = {x[f], x[s]};
    if (!upper && k > 0) t[0] = t[0] - cf[f + k] * x[f + k];
    const Index first = upper ? f - k + 1 : f + 1;
    const Index count = std::max<Index>(0, k - 1);
    const auto step = [&](Index i, auto width) {
      const auto xs = load(x + first + i, width);
      return both(load(cf + first + i, width) * xs, load(cs + first + i, width) * xs);
    };
    const Index p = peel(cs + first, count);
    t = Staging<T>::template two<true, Split::by_halves, Split::whole, is_double_, Sign::minus>(t, count, p, step);
    if (upper && k > 0) t[0] = t[0] - cf[f - k] * x[f - k];
    x[f] = divided(f, t[0]);
    if (k > 0) t[1] = t[1] - cs[f] * x[f];
    x[s] = divided(s, t[1]);
  }

  /// Solves A^T * x = b.
  template <class X>
  void by_dots(X x) const {
    const Index n = band.n;
    const Index edge = std::min(n, band.k);
    const bool upper = band.uplo == Uplo::upper;
    const auto single = [&](Index j) { x[j] = divided(j, column_sum(j, x, T(x[j]), true)); };
    if constexpr (!std::is_pointer_v<X>) {
      if (upper) {
        for (Index j = 0; j < n; ++j) single(j);
      } else {
        for (Index j = n - 1; j >= 0; --j) x[j] = divided(j, descending_sum(j, x, x[j]));
      }
    } else if (upper) {
      for (Index j = 0; j < edge; ++j) single(j);
      in_pairs(
          edge, n, [&](Index j) { dot_pair(j, j + 1, x); }, single);
    } else {
      for (Index j = n - 1; j >= n - edge; --j) single(j);
      in_pairs_down(
          0, n - edge, [&](Index j) { dot_pair(j + 1, j, x); }, single);
    }
  }

  /// t minus column j . x over its rows from the bottom up, a lower band with a strided x: blocks of 8 rows in pairs
  /// for double, of 16 in eights for single.
  RYN_INLINE T descending_sum(Index j, Strided<T> x, T t) const {
    const T* c = band.column(j);
    const Index last = band.end(j) - 1;
    const Index count = last - j;
    constexpr int lanes = is_double_ ? 2 : 8;
    constexpr int block = lanes == 2 ? 8 : 16;
    return Staging<T, lanes, block>::template one<Split::by_group, false, Sign::minus>(
        t, count, 0, [&](Index p, auto width) {
          return Vec<T, width>::generate([&](int l) {
            const Index row = last - p - l;
            return c[row] * x[row];
          });
        });
  }
};

template <class T>
void tbsv(Layout layout, const char* uplo, const char* trans, const char* diag, Index n, Index k, const T* a, Index lda,
          T* x, Index incx) {
  const TriangularSolve<T> solve{layout, {a, lda, n, k, uplo_of(*uplo)}, diag_of(*diag)};
  with_vector(walk(x, n, incx), [&](auto xv) {
    if (op_of(*trans) == Op::none) {
      solve.by_columns(xv);
    } else {
      solve.by_dots(xv);
    }
  });
}

template <class T>
void tbsv_entry(const char* uplo, const char* trans, const char* diag, const Int* n, const Int* k, const T* a,
                const Int* lda, T* x, const Int* incx) {
  if (*n == 0) return;
  const Layout layout = layout_of_mode();
  if (*n < 0) return;
  tbsv(layout, uplo, trans, diag, *n, *k, a, *lda, x, *incx);
}

}  // namespace
}  // namespace ryn::blas::level2::band

namespace ryn {

using blas::level2::band::tbsv_entry;

RYN_API void ryn_blas_avx_stbsv(const char* uplo, const char* trans, const char* diag, const Int* n, const Int* k,
                                const float* a, const Int* lda, float* x, const Int* incx) {
  tbsv_entry(uplo, trans, diag, n, k, a, lda, x, incx);
}

RYN_API void ryn_blas_avx_dtbsv(const char* uplo, const char* trans, const char* diag, const Int* n, const Int* k,
                                const double* a, const Int* lda, double* x, const Int* incx) {
  tbsv_entry(uplo, trans, diag, n, k, a, lda, x, incx);
}

}  // namespace ryn
