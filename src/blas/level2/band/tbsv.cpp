// tbsv for real and single-complex data: solves op(A) * x = b in place for a triangular band matrix, dividing by the
// diagonal without a test, single complex through double precision. The solve of A eliminates column by column, two
// at a time with unit steps, which changes no value. The solve of A^T subtracts dot products, whose vector steps the
// ordinary path begins where x or a column of A is aligned; the reproducible path begins them at the first row and
// keeps the short stage of double only for pairs. Single complex solves A^T from order 500 on by the dot products of
// level 1, and divides a diagonal matrix by a rule of its own; double complex solves every transposed system that way.
#include "blas/level1/level1.h"
#include "blas/level2/band/band.h"
#include "blas/level2/level2.h"
#include "common/quotient.h"
#include "ryn/level2_band.h"

namespace ryn::blas::level2::band {
namespace {

/// Single complex starts its column loop of level 1 at this order.
constexpr Index level1_order = 500;

/// Double complex solves a lower band without transposing it by its own loops below this order. Its other solves run
/// column by column, transposed ones by the dot products of level 1; all give the bits of the same column order.
constexpr Index lower_solve_order = 400;

template <class T, bool Conjugate = false>
struct TriangularSolve {
  Layout layout;
  TriangularBand<T> band;
  Diag diag;

  static constexpr bool is_double_ = std::is_same_v<T, double>;
  static constexpr bool complex = is_complex<T>;

  static T op(T a) { return Conjugate ? conj(a) : a; }
  static T product(T a, T x) { return dot_term<Conjugate>(Vec<T, 1>::broadcast(a), Vec<T, 1>::broadcast(x))[0]; }

  /// value / op(A(j, j)). Double complex divides in the 80-bit format, a division for each part.
  T divided(Index j, T value) const {
    if (diag == Diag::unit) return value;
    if constexpr (std::is_same_v<T, ComplexD>) {
      return quotient_by_divisions(value, op(band.at(j, j)));
    } else {
      return quotient(value, op(band.at(j, j)));
    }
  }

  /// y[i] := y[i] - t * c[i] for the rows [begin, end).
  template <class X>
  RYN_INLINE static void eliminate(Index begin, Index end, T t, const T* c, X x) {
    if constexpr (std::is_pointer_v<X>) {
      sweep_aligned<2>(x + begin, std::max<Index>(0, end - begin), [&](Index r, auto width) {
        const Index i = begin + r;
        store(x + i, load(x + i, width) - t * load(c + i, width));
      });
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
    sweep_aligned<2>(x + begin, std::max<Index>(0, end - begin), [&](Index r, auto width) {
      const Index i = begin + r;
      store(x + i, (load(x + i, width) - tf * load(cf + i, width)) - ts * load(cs + i, width));
    });
    const Index only_s = upper ? s - k : s + k;
    if (k > 0 && only_s >= 0 && only_s < band.n) x[only_s] = x[only_s] - ts * cs[only_s];
  }

  Index peel(const T* lead, Index count, Index need = 16) const {
    return layout == Layout::by_address ? peel_to_alignment(lead, count, need) : 0;
  }

  /// t minus column j . x over its rows, in rising order. The vector steps align on x if `on_x`, else on A.
  template <class X>
  RYN_INLINE T column_sum(Index j, X x, T t, bool on_x) const {
    const Index first = band.first(j);
    const Index count = std::max<Index>(0, band.end(j) - first);
    const T* c = band.column(j) + first;
    const X xs = x + first;
    const auto step = [&](Index i, auto width) { return dot_term<Conjugate>(load(c + i, width), load(xs + i, width)); };
    if constexpr (complex) {
      Index p = 0;
      if constexpr (std::is_pointer_v<X>) {
        p = peel(on_x ? xs : c, count, 8);
      } else {
        p = peel(c, count, 8);
      }
      return Staging<T, 4, 8>::template one<Split::whole, false, Sign::minus>(t, count, p, step);
    } else if (layout == Layout::by_address) {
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
    if (!upper && k > 0) t[0] = t[0] - product(cf[f + k], x[f + k]);
    const Index first = upper ? f - k + 1 : f + 1;
    const Index count = std::max<Index>(0, k - 1);
    const auto step = [&](Index i, auto width) {
      const auto xs = load(x + first + i, width);
      return both(dot_term<Conjugate>(load(cf + first + i, width), xs),
                  dot_term<Conjugate>(load(cs + first + i, width), xs));
    };
    if constexpr (complex) {
      const Index p = peel(cs + first, count, 8);
      t = Staging<T, 4, 8>::template two<true, Split::whole, Split::whole, false, Sign::minus>(t, count, p, step);
    } else {
      const Index p = peel(cs + first, count);
      t = Staging<T>::template two<true, Split::by_halves, Split::whole, is_double_, Sign::minus>(t, count, p, step);
    }
    if (upper && k > 0) t[0] = t[0] - product(cf[f - k], x[f - k]);
    x[f] = divided(f, t[0]);
    if (k > 0) t[1] = t[1] - product(cs[f], x[f]);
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
  /// for double, of 16 in eights for single. Single complex takes blocks of 8 in pairs of lanes and then pairs of rows
  /// to transpose, and blocks of 8 in fours to conjugate.
  RYN_INLINE T descending_sum(Index j, Strided<T> x, T t) const {
    const T* c = band.column(j);
    const Index last = band.end(j) - 1;
    const Index count = last - j;
    const auto terms = [&](Index p, auto width) {
      return Vec<T, width>::generate([&](int l) {
        const Index row = last - p - l;
        return product(c[row], x[row]);
      });
    };
    if constexpr (!complex) {
      constexpr int lanes = is_double_ ? 2 : 8;
      constexpr int block = lanes == 2 ? 8 : 16;
      return Staging<T, lanes, block>::template one<Split::by_group, false, Sign::minus>(t, count, 0, terms);
    } else if constexpr (Conjugate) {
      return Staging<T, 4, 8>::template one<Split::whole, false, Sign::minus>(t, count, 0, terms);
    } else {
      return Staging<T, 2, 8>::template one<Split::whole, true, Sign::minus>(t, count, 0, terms);
    }
  }

  /// Solves A^T * x = b column by column, each by a dot product of level 1: an upper band from the first column, a
  /// lower one from the last.
  void by_level1_dots(Strided<T> x) const {
    const Index n = band.n;
    for (Index step = 0; step < n; ++step) {
      const Index j = band.uplo == Uplo::upper ? step : n - 1 - step;
      const Index first = band.first(j);
      const Strided<const T> column(band.column(j) + first, 1);
      const Strided<const T> xs = x + first;
      const Index count = band.end(j) - first;
      const T dot = Conjugate ? dotc(count, column, xs) : dotu(count, column, xs);
      x[j] = divided(j, x[j] - dot);
    }
  }

  /// A diagonal matrix, k = 0: each element divided once, or, with a step of 0, the one element by all diagonal
  /// elements, in four chains of quotients when there are eight or more.
  void by_diagonal(Strided<T> x) const {
    const Index n = band.n;
    if (diag == Diag::unit) return;
    if (x.step != 0 || n < 8 || layout == Layout::by_position) {
      for (Index j = 0; j < n; ++j) x[j] = divided(j, x[j]);
      return;
    }
    std::array<T, 4> chains = {x[0], one<T>, one<T>, one<T>};
    Index j = 0;
    for (; n - j >= 8; j += 8) {
      for (int l = 0; l < 4; ++l) chains[l] = divided(j + l, chains[l]);
      for (int l = 0; l < 4; ++l) chains[l] = divided(j + 4 + l, chains[l]);
    }
    T value = (chains[1] * chains[3]) * (chains[0] * chains[2]);
    for (; j < n; ++j) value = divided(j, value);
    x[0] = value;
  }
};

template <class T, bool Conjugate>
void tbsv(Layout layout, Uplo uplo, Op op, Diag diag, Index n, Index k, const T* a, Index lda, T* x, Index incx) {
  const TriangularSolve<T, Conjugate> solve{layout, {a, lda, n, k, uplo}, diag};
  const auto xs = walk(x, n, incx);
  if constexpr (is_complex<T>) {
    if (op != Op::none && (std::is_same_v<T, ComplexD> || n >= level1_order)) return solve.by_level1_dots(xs);
  }
  with_vector(xs, [&](auto xv) {
    if (op == Op::none) {
      solve.by_columns(xv);
    } else {
      if constexpr (!std::is_same_v<T, ComplexD>) solve.by_dots(xv);
    }
  });
}

template <class T>
void tbsv(Layout layout, const char* uplo, const char* trans, const char* diag, Index n, Index k, const T* a, Index lda,
          T* x, Index incx) {
  Uplo triangle = uplo_of(*uplo);
  Op op = op_of(*trans);
  Diag d = diag_of(*diag);
  if constexpr (std::is_same_v<T, ComplexF>) {
    if (op == Op::none || n < level1_order) {
      // The band solve of single complex compares trans with T and diag with N through the core, before it looks at
      // the order, and uplo with U as well once it transposes a band. It conjugates a diagonal matrix for the letters
      // C and c alone.
      const bool transpose = core_says(trans, "T");
      d = core_says(diag, "N") ? Diag::non_unit : Diag::unit;
      if (n < 0) return;
      if (k == 0) {
        const TriangularSolve<T, true> conjugated{layout, {a, lda, n, k, triangle}, d};
        const TriangularSolve<T, false> plain{layout, {a, lda, n, k, triangle}, d};
        const auto xs = walk(x, n, incx);
        return is_letter(*trans, 'C') ? conjugated.by_diagonal(xs) : plain.by_diagonal(xs);
      }
      if (op != Op::none) {
        op = transpose ? Op::transpose : Op::conj_transpose;
        triangle = core_says(uplo, "U") ? Uplo::upper : Uplo::lower;
      }
    }
  } else if constexpr (std::is_same_v<T, ComplexD>) {
    // The solve of a lower band without transposition, on both paths, compares diag with N through the core, before
    // it looks at the order.
    if (triangle == Uplo::lower && op == Op::none && n < lower_solve_order)
      d = core_says(diag, "N") ? Diag::non_unit : Diag::unit;
  }
  if (n < 0) return;
  if constexpr (is_complex<T>) {
    if (op == Op::conj_transpose) return tbsv<T, true>(layout, triangle, op, d, n, k, a, lda, x, incx);
  }
  tbsv<T, false>(layout, triangle, op, d, n, k, a, lda, x, incx);
}

template <class T>
void tbsv_entry(const char* uplo, const char* trans, const char* diag, const Int* n, const Int* k, const T* a,
                const Int* lda, T* x, const Int* incx) {
  if (*n == 0) return;
  // Single complex solves A^T from order 500 on without asking for the mode; double complex asks only to solve a lower
  // band below order 400 without transposing it. Both look at the letters themselves to choose.
  const Op op = op_of(*trans);
  bool own_loop = false;
  if constexpr (std::is_same_v<T, ComplexD>) {
    own_loop = !(uplo_of(*uplo) == Uplo::lower && op == Op::none && *n < lower_solve_order);
  } else {
    own_loop = is_complex<T> && op != Op::none && *n >= level1_order;
  }
  const Layout layout = own_loop ? Layout::by_address : layout_of_mode();
  tbsv(layout, uplo, trans, diag, *n, *k, a, *lda, x, *incx);
}

}  // namespace
}  // namespace ryn::blas::level2::band

namespace ryn {

RYN_TRIANGULAR_BAND_ENTRY(ryn_blas_avx_stbsv, float, tbsv_entry)
RYN_TRIANGULAR_BAND_ENTRY(ryn_blas_avx_dtbsv, double, tbsv_entry)
RYN_TRIANGULAR_BAND_ENTRY(ryn_blas_avx_ctbsv, ComplexF, tbsv_entry)
RYN_TRIANGULAR_BAND_ENTRY(ryn_blas_avx_ztbsv, ComplexD, tbsv_entry)

}  // namespace ryn
