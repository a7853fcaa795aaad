// The symmetric and Hermitian rank-2k panel updates, C := C - A B^T - B A^T (Hermitian: C - A B^H - B A^H) on the
// panel, with A and B of n rows and k columns. trans, alpha and beta are not read.
//
// Every element of C subtracts its 2k products in one chain, p after p, so it does not depend on how rows, columns or
// values of p are blocked: the update is tiled for speed. Only the aligned variant, taken when A, B and C lie in one
// alignment class and their leading dimensions keep it, forms one diagonal element of each pair of panel columns
// otherwise: a real one from doubled products added in reversed blocks of four, a lower double complex one from two
// partial sums. Single complex data has no such element.
#include <array>

#include "lapack/panel/panel.h"
#include "ryn/lapack_panel.h"

namespace ryn::lapack::panel {
namespace {

/// Columns of C that a tile updates together, and the vectors of rows it takes of each.
inline constexpr int tile_columns = 4;
inline constexpr int tile_vectors = vector_registers >= 16 ? 2 : 1;

template <class T>
struct Rank2k {
  Panel panel;
  Index k;
  Matrix<const T> a;
  Matrix<const T> b;
  Matrix<T> c;

  /// The factors of A(i, p) and of B(i, p) in column j: B(j, p) and A(j, p), conjugated for complex data.
  RYN_INLINE T of_a(Index j, Index p) const { return conj(b(j, p)); }
  RYN_INLINE T of_b(Index j, Index p) const { return conj(a(j, p)); }

  /// R vectors of N rows from i, in the W columns from j.
  template <int R, int N, int W>
  RYN_FLATTEN void tile(Index i, Index j) const {
    using Vector = Vec<T, N>;
    std::array<std::array<Vector, W>, R> sums;
    unrolled<R>([&](auto r) { unrolled<W>([&](auto w) { sums[r][w] = Vector::load(&c(i + r * N, j + w)); }); });
    for (Index p = 0; p < k; ++p) {
      std::array<Vector, R> as;
      std::array<Vector, R> bs;
      unrolled<R>([&](auto r) {
        as[r] = Vector::load(&a(i + r * N, p));
        bs[r] = Vector::load(&b(i + r * N, p));
      });
      unrolled<W>([&](auto w) {
        const T factor_of_a = of_a(j + w, p);
        const T factor_of_b = of_b(j + w, p);
        unrolled<R>([&](auto r) {
          sums[r][w] = sums[r][w] - factor_of_a * as[r];
          sums[r][w] = sums[r][w] - factor_of_b * bs[r];
        });
      });
    }
    unrolled<R>([&](auto r) { unrolled<W>([&](auto w) { sums[r][w].store(&c(i + r * N, j + w)); }); });
  }

  /// The rows [begin, end) of the W columns from j.
  template <int W>
  void rectangle(Index begin, Index end, Index j) const {
    constexpr int lanes = lanes_of<T>;
    Index i = begin;
    for (; end - i >= tile_vectors * lanes; i += tile_vectors * lanes) tile<tile_vectors, lanes, W>(i, j);
    for (; end - i >= lanes; i += lanes) tile<1, lanes, W>(i, j);
    for (; i < end; ++i) tile<1, 1, W>(i, j);
  }

  /// The chain of one element: C(i, j) less its 2k products, p after p.
  T chain(Index i, Index j, T x, Index first_p, Index last_p) const {
    for (Index p = first_p; p < last_p; ++p) {
      x = x - of_a(j, p) * a(i, p);
      x = x - of_b(j, p) * b(i, p);
    }
    return x;
  }

  /// The separate diagonal element of a pair in the aligned variant.
  T separate_diagonal(Index j) const {
    const Index blocks = k / 4;
    if constexpr (!is_complex<T>) {
      const auto term = [&](Index p) { return (-2 * b(j, p)) * a(j, p); };
      T x = c(j, j);
      for (Index p0 = 0; p0 < 4 * blocks; p0 += 4) {
        for (Index p = p0 + 3; p >= p0; --p) x = term(p) + x;
      }
      for (Index p = 4 * blocks; p < k; ++p) x = term(p) + x;
      return x;
    } else {
      if (blocks < 2) return chain(j, j, c(j, j), 0, k);
      T even = c(j, j);
      T odd{};
      for (Index m = 0; m < blocks / 2; ++m) {
        even = chain(j, j, even, 8 * m, 8 * m + 4);
        odd = chain(j, j, odd, 8 * m + 4, 8 * m + 8);
      }
      T x = even + odd;
      if (blocks % 2 == 1) x = chain(j, j, x, 4 * blocks - 4, 4 * blocks);
      return chain(j, j, x, 4 * blocks, k);
    }
  }

  /// Whether the diagonal element of column j is formed apart: in the aligned variant, the right column of an upper
  /// pair or the left of a lower one, for real data; the left of a lower pair for double complex data.
  bool is_separate(Index j, bool aligned) const {
    if (!aligned || (is_complex<T> && (is_single<T> || panel.upper()))) return false;
    const Index place = panel.upper() ? panel.n - 1 - j : j;
    return place % 2 == 0 && place + 1 < panel.nb;
  }

  /// The rows [begin, end) of all panel columns, which lie beside the diagonal blocks of every one of them. A tile of
  /// rows visits every group of columns in turn, so that its rows of A and B are read once from memory.
  void shared_rows(Index begin, Index end, Index first) const {
    constexpr int rows = tile_vectors * lanes_of<T>;
    const Index last = first + panel.nb;
    const Index grouped = first + panel.nb / tile_columns * tile_columns;
    Index i = begin;
    for (; end - i >= rows; i += rows) {
      for (Index j = first; j < grouped; j += tile_columns) tile<tile_vectors, lanes_of<T>, tile_columns>(i, j);
      for (Index j = grouped; j < last; ++j) tile<tile_vectors, lanes_of<T>, 1>(i, j);
    }
    for (Index j = first; j < grouped; j += tile_columns) rectangle<tile_columns>(i, end, j);
    for (Index j = grouped; j < last; ++j) rectangle<1>(i, end, j);
  }

  /// The W columns from j, except the rows that all panel columns share: the other rows beside their diagonal block
  /// in tiles, the block element by element.
  template <int W>
  void columns(Index j, bool aligned) const {
    const Index n = panel.n;
    panel.upper() ? rectangle<W>(n - panel.nb, j, j) : rectangle<W>(j + W, panel.nb, j);
    for (Index col = j; col < j + W; ++col) {
      const Index first = panel.upper() ? j : col;
      const Index last = panel.upper() ? col + 1 : j + W;
      for (Index i = first; i < last; ++i) {
        c(i, col) = i == col && is_separate(col, aligned) ? separate_diagonal(col) : chain(i, col, c(i, col), 0, k);
      }
    }
  }
};

template <class T>
void syr2k(Uplo uplo, Index n, Index k, Index nb, ConstMatrix<T> a, ConstMatrix<T> b, Matrix<T> c) {
  if (n < 1 || k < 1 || nb < 1) return;
  nb = std::min(nb, n);
  const Rank2k<T> update{{uplo, n, nb}, k, a, b, c};
  const bool aligned = common_class<T>({a.data, b.data, c.data}, {a.ld, b.ld, c.ld}) >= 0;
  const Index first = uplo == Uplo::upper ? n - nb : 0;
  uplo == Uplo::upper ? update.shared_rows(0, n - nb, first) : update.shared_rows(nb, n, first);
  Index j = first;
  for (; first + nb - j >= tile_columns; j += tile_columns) update.template columns<tile_columns>(j, aligned);
  for (; j < first + nb; ++j) update.template columns<1>(j, aligned);
}

}  // namespace
}  // namespace ryn::lapack::panel

namespace ryn {

namespace panel = lapack::panel;

RYN_API void ryn_lapack_ps_avx_ssyr2k_nb(const char* uplo, const void*, const Int* n, const Int* k, const Int* nb,
                                         const void*, const float* a, const Int* lda, const float* b, const Int* ldb,
                                         const void*, float* c, const Int* ldc) {
  panel::syr2k(uplo_of(*uplo), *n, *k, *nb, {a, *lda}, {b, *ldb}, Matrix(c, *ldc));
}

RYN_API void ryn_lapack_ps_avx_dsyr2k_nb(const char* uplo, const void*, const Int* n, const Int* k, const Int* nb,
                                         const void*, const double* a, const Int* lda, const double* b, const Int* ldb,
                                         const void*, double* c, const Int* ldc) {
  panel::syr2k(uplo_of(*uplo), *n, *k, *nb, {a, *lda}, {b, *ldb}, Matrix(c, *ldc));
}

RYN_API void ryn_lapack_ps_avx_cher2k_nb(const char* uplo, const void*, const Int* n, const Int* k, const Int* nb,
                                         const void*, const ComplexF* a, const Int* lda, const ComplexF* b,
                                         const Int* ldb, const void*, ComplexF* c, const Int* ldc) {
  panel::syr2k(uplo_of(*uplo), *n, *k, *nb, {a, *lda}, {b, *ldb}, Matrix(c, *ldc));
}

RYN_API void ryn_lapack_ps_avx_zher2k_nb(const char* uplo, const void*, const Int* n, const Int* k, const Int* nb,
                                         const void*, const ComplexD* a, const Int* lda, const ComplexD* b,
                                         const Int* ldb, const void*, ComplexD* c, const Int* ldc) {
  panel::syr2k(uplo_of(*uplo), *n, *k, *nb, {a, *lda}, {b, *ldb}, Matrix(c, *ldc));
}

}  // namespace ryn
