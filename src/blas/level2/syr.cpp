// syr and her: the rank-1 update of one triangle of a symmetric or Hermitian matrix.
#include "blas/level1/level1.h"
#include "blas/level2/rank_update.h"
#include "ryn/level2.h"

namespace ryn::blas::level2 {
namespace {

/// What becomes of a column whose own element of x is zero.
enum class ZeroColumns { skipped, updated_if_upper };

// Handles a single column as the smallest case of add_rank1, so the pointer and its factor are
// wrapped in arrays of one, and with_views chooses the form in which x is read.
template <class T>
void add_to_column(Layout layout, Run run, T* column, T factor, Strided<const T> x) {
  with_views([&](auto view) { add_rank1(layout, run, std::array{column}, std::array{factor}, view); }, x);
}

template <class T>
void syr(TriangleSlice slice, T alpha, ConstStrided<T> x, Matrix<T> a, ZeroColumns zero_columns) {
  // With a zero alpha, x is never read, so a NaN in it cannot reach the matrix.
  if (slice.n == 0 || is_zero(alpha)) return;
  const Layout layout = is_single<T> ? Layout::by_position : layout_of_mode();
  // Only an upper slice with updated_if_upper works through zero columns. The factor is then zero,
  // but an infinite or NaN element of x still makes its row NaN, which skipping would prevent.
  const bool skips = zero_columns == ZeroColumns::skipped || slice.uplo == Uplo::lower;
  for (Index j = 0; j < slice.n; ++j) {
    // x is indexed by row and a by the slice's own column number, so j has to be translated before
    // x is read.
    const T own = x[slice.diagonal_row(j)];
    if (!skips || !is_zero(own)) add_to_column(layout, slice.rows(j), a.column(j), alpha * own, x);
  }
}

template <class T>
void her(Uplo uplo, Index n, RealOf<T> alpha, ConstStrided<T> x, Matrix<T> a) {
  if (n == 0 || is_zero(alpha)) return;
  const Layout layout = is_single<T> ? layout_of_mode() : Layout::by_position;
  for (Index j = 0; j < n; ++j) {
    // Done before the test for zero, so that a skipped column also ends up with a real diagonal
    // element.
    a(j, j).im = 0;
    if (is_zero(x[j])) continue;
    const T factor = alpha * conj(x[j]);
    // The product is alpha * |x[j]|^2, so only its real part counts. For alpha = 2 and x[j] = 1 +
    // 2i, the factor is 2 - 4i and 10 is added.
    a(j, j).re += (x[j] * factor).re;
    // The diagonal element is already complete and must stay out of this run, or it would be
    // updated twice.
    const Run run = rows_beside(uplo, {j, j + 1}, n);
    if (!is_single<T> && x.contiguous()) {
      // Unlike the loop below, axpy leaves the column alone if the factor has underflowed to zero.
      axpy(run.size(), factor, x + run.begin, Strided(&a(run.begin, j), 1));
    } else {
      add_to_column(layout, run, a.column(j), factor, x);
    }
  }
}

}  // namespace
}  // namespace ryn::blas::level2

namespace ryn {

namespace level2 = blas::level2;

RYN_API void ryn_blas_avx_xssyr(const char* uplo, const Int* n, const float* alpha, const float* x, const Int* incx,
                                float* a, const Int* lda) {
  level2::syr({uplo_of(*uplo), *n}, *alpha, walk(x, *n, *incx), Matrix(a, *lda), level2::ZeroColumns::skipped);
}

RYN_API void ryn_blas_avx_xdsyr(const char* uplo, const Int* n, const double* alpha, const double* x, const Int* incx,
                                double* a, const Int* lda) {
  level2::syr({uplo_of(*uplo), *n}, *alpha, walk(x, *n, *incx), Matrix(a, *lda), level2::ZeroColumns::skipped);
}

RYN_API void ryn_blas_avx_xssyr_in_thread(const char* uplo, const Int* n, const float* alpha, const float* x,
                                          const Int* incx, float* a, const Int* lda, const Int* offset) {
  // n counts the columns of the slice alone, while x has to supply slice.height() elements, one
  // for each row that the columns may reach.
  const level2::TriangleSlice slice{uplo_of(*uplo), *n, *offset};
  level2::syr(slice, *alpha, walk(x, slice.height(), *incx), Matrix(a, *lda), level2::ZeroColumns::updated_if_upper);
}

RYN_API void ryn_blas_avx_xdsyr_in_thread(const char* uplo, const Int* n, const double* alpha, const double* x,
                                          const Int* incx, double* a, const Int* lda, const Int* offset) {
  const level2::TriangleSlice slice{uplo_of(*uplo), *n, *offset};
  level2::syr(slice, *alpha, walk(x, slice.height(), *incx), Matrix(a, *lda), level2::ZeroColumns::updated_if_upper);
}

// alpha is real here, which keeps the diagonal of the update real.
RYN_API void ryn_blas_avx_cher(const char* uplo, const Int* n, const float* alpha, const ComplexF* x, const Int* incx,
                               ComplexF* a, const Int* lda) {
  level2::her(uplo_of(*uplo), *n, *alpha, walk(x, *n, *incx), Matrix(a, *lda));
}

RYN_API void ryn_blas_avx_zher(const char* uplo, const Int* n, const double* alpha, const ComplexD* x, const Int* incx,
                               ComplexD* a, const Int* lda) {
  level2::her(uplo_of(*uplo), *n, *alpha, walk(x, *n, *incx), Matrix(a, *lda));
}

}  // namespace ryn
