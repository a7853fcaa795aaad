// syr2 and her2: the rank-2 update of one triangle of a symmetric or Hermitian matrix. A column whose own elements of
// x and y are both zero is not updated.
#include "blas/level2/rank_update.h"
#include "ryn/level2.h"

namespace ryn::blas::level2 {
namespace {

// The arguments of one syr2 call and two ways to carry it out: column by column for any strides,
// or in pairs when x and y are both contiguous. The two ways may round differently, because they
// group the products differently. With an element of 1 and products 1e20 and -1e20, summing the
// products first gives 1, while adding them one at a time gives 0.
template <class T>
struct SymmetricUpdate {
  Layout layout;
  TriangleSlice slice;
  T alpha;
  Strided<const T> x;
  Strided<const T> y;
  Matrix<T> a;

  void update_strided() const {
    for (Index j = 0; j < slice.n; ++j) {
      if (is_active(j)) add_rank2<Grouping::products_first>(layout, slice.rows(j), std::array{column(j)}, x, y);
    }
  }

  /// Takes the columns in pairs, so that x and y are read once for two.
  void update_contiguous() const {
    // With five columns, the pairs are (0, 1) and (2, 3), and column 4 is left over.
    Index j = 0;
    for (; j + 1 < slice.n; j += 2) update_pair(j);
    if (j < slice.n && is_active(j)) update_odd_column(j);
  }

  /// Only the rows that two active columns share sum their products first.
  void update_pair(Index j) const {
    if (is_active(j) && is_active(j + 1)) {
      // The shorter column's rows are exactly those that both columns have. In a lower slice of
      // height 4, column 0 has rows 0 to 3 and column 1 has rows 1 to 3, so column 1 is the
      // shorter; in the upper triangle it is the left one.
      const auto [shorter, longer] = slice.uplo == Uplo::upper ? std::pair(j, j + 1) : std::pair(j + 1, j);
      const std::array pair = {column(shorter), column(longer)};
      add_rank2<Grouping::products_first>(layout, slice.rows(shorter), pair, x.data, y.data);
      // The one row that the longer column does not share is that of its own diagonal element.
      chain(longer, {slice.diagonal_row(longer), slice.diagonal_row(longer) + 1});
    } else if (is_active(j)) {
      chain(j, slice.rows(j));
    } else if (is_active(j + 1)) {
      chain(j + 1, slice.rows(j + 1));
    }
  }

  /// In the lower triangle, its diagonal element takes one doubled product, which each mode brackets in its own way.
  void update_odd_column(Index j) const {
    if (slice.uplo == Uplo::upper) return chain(j, slice.rows(j));
    // On the diagonal both products equal alpha * x[j] * y[j], hence the factor of two: alpha = 2,
    // x[j] = 3 and y[j] = 5 add 60. Plain j serves as the row because only the lower triangle gets
    // here.
    a(j, j) += layout == Layout::by_address ? ((2 * alpha) * x[j]) * y[j] : ((2 * x[j]) * y[j]) * alpha;
    // Starts below the diagonal, which the line above has already updated.
    chain(j, {j + 1, slice.height()});
  }

  // Passes the bare data pointers and so drops the strides: x and y must be contiguous.
  void chain(Index j, Run run) const {
    add_rank2<Grouping::chained>(layout, run, std::array{column(j)}, x.data, y.data);
  }

  // One nonzero element is enough, since each of the two products depends on only one of them.
  bool is_active(Index j) const { return !is_zero(x[slice.diagonal_row(j)]) || !is_zero(y[slice.diagonal_row(j)]); }

  // The factors cross over: the one that multiplies x is made from y, and the other way round. For
  // alpha = 1, x = (1, 2) and y = (3, 4), element (0, 1) gains 1 * 4 + 3 * 2 = 10.
  Rank2Column<T> column(Index j) const {
    return {a.column(j), alpha * y[slice.diagonal_row(j)], alpha * x[slice.diagonal_row(j)]};
  }
};

template <class T>
void syr2(TriangleSlice slice, T alpha, ConstStrided<T> x, ConstStrided<T> y, Matrix<T> a) {
  if (slice.n == 0 || is_zero(alpha)) return;
  const SymmetricUpdate<T> update{layout_of_mode(), slice, alpha, x, y, a};
  // A single strided vector is enough to rule out the pairs, which read both through bare
  // pointers.
  x.contiguous() && y.contiguous() ? update.update_contiguous() : update.update_strided();
}

template <class T, class View>
void update_hermitian(Layout layout, Uplo uplo, Index n, T alpha, View x, View y, Matrix<T> a) {
  // Only double complex data behind plain pointers are chained; single precision and strided views
  // sum their products first.
  constexpr Grouping grouping = !is_single<T> && std::is_pointer_v<View> ? Grouping::chained : Grouping::products_first;
  for (Index j = 0; j < n; ++j) {
    // Cleared before the test below, so that a skipped column also gets a real diagonal element.
    a(j, j).im = 0;
    if (is_zero(x[j]) && is_zero(y[j])) continue;
    const Rank2Column<T> column{a.column(j), alpha * conj(y[j]), conj(alpha * x[j])};
    // The two products are conjugates of each other, so their imaginary parts cancel and only the
    // real parts are added. For alpha = i, x[j] = 1 + i and y[j] = 2, each contributes -2. The
    // order of the additions affects the rounding.
    a(j, j).re = ((x[j] * column.of_x).re + a(j, j).re) + (y[j] * column.of_y).re;
    add_rank2<grouping>(layout, rows_beside(uplo, {j, j + 1}, n), std::array{column}, x, y);
  }
}

template <class T>
void her2(Uplo uplo, Index n, T alpha, ConstStrided<T> x, ConstStrided<T> y, Matrix<T> a) {
  if (n == 0 || is_zero(alpha)) return;
  const Layout layout = layout_of_mode();
  with_views([&](auto xs, auto ys) { update_hermitian(layout, uplo, n, alpha, xs, ys, a); }, x, y);
}

}  // namespace
}  // namespace ryn::blas::level2

namespace ryn {

namespace level2 = blas::level2;

RYN_API void ryn_blas_avx_xssyr2(const char* uplo, const Int* n, const float* alpha, const float* x, const Int* incx,
                                 const float* y, const Int* incy, float* a, const Int* lda) {
  level2::syr2({uplo_of(*uplo), *n}, *alpha, walk(x, *n, *incx), walk(y, *n, *incy), Matrix(a, *lda));
}

RYN_API void ryn_blas_avx_xdsyr2(const char* uplo, const Int* n, const double* alpha, const double* x, const Int* incx,
                                 const double* y, const Int* incy, double* a, const Int* lda) {
  level2::syr2({uplo_of(*uplo), *n}, *alpha, walk(x, *n, *incx), walk(y, *n, *incy), Matrix(a, *lda));
}

RYN_API void ryn_blas_avx_xssyr2_in_thread(const char* uplo, const Int* n, const float* alpha, const float* x,
                                           const Int* incx, const float* y, const Int* incy, float* a, const Int* lda,
                                           const Int* offset) {
  // Both x and y have to cover slice.height() rows, not just the n columns of this slice.
  const level2::TriangleSlice slice{uplo_of(*uplo), *n, *offset};
  level2::syr2(slice, *alpha, walk(x, slice.height(), *incx), walk(y, slice.height(), *incy), Matrix(a, *lda));
}

RYN_API void ryn_blas_avx_xdsyr2_in_thread(const char* uplo, const Int* n, const double* alpha, const double* x,
                                           const Int* incx, const double* y, const Int* incy, double* a, const Int* lda,
                                           const Int* offset) {
  const level2::TriangleSlice slice{uplo_of(*uplo), *n, *offset};
  level2::syr2(slice, *alpha, walk(x, slice.height(), *incx), walk(y, slice.height(), *incy), Matrix(a, *lda));
}

// alpha may be complex here: its conjugate goes into the second product, which keeps the update
// Hermitian.
RYN_API void ryn_blas_avx_cher2(const char* uplo, const Int* n, const ComplexF* alpha, const ComplexF* x,
                                const Int* incx, const ComplexF* y, const Int* incy, ComplexF* a, const Int* lda) {
  level2::her2(uplo_of(*uplo), *n, *alpha, walk(x, *n, *incx), walk(y, *n, *incy), Matrix(a, *lda));
}

RYN_API void ryn_blas_avx_zher2(const char* uplo, const Int* n, const ComplexD* alpha, const ComplexD* x,
                                const Int* incx, const ComplexD* y, const Int* incy, ComplexD* a, const Int* lda) {
  level2::her2(uplo_of(*uplo), *n, *alpha, walk(x, *n, *incx), walk(y, *n, *incy), Matrix(a, *lda));
}

}  // namespace ryn
