// The symmetric and Hermitian rank-2 panel updates, A := alpha x y^T + alpha y x^T + A (Hermitian: alpha x y^H +
// conj(alpha) y x^H + A) on the panel. Every element takes its two products p and q in one of three groupings.
//
// The reproducible path takes one column at a time, always (a + p) + q. The fast path takes the columns in pairs, which
// share every load of x and y; its groupings depend on the variant and on where a row falls, and its aligned variant,
// which needs A, x and y in one alignment class and an lda that keeps it, peels rows up to a 16-byte boundary.
#include "frame/core/services.h"
#include "lapack/panel/panel.h"
#include "ryn/lapack_panel.h"

namespace ryn::lapack::panel {
namespace {

enum class Grouping {
  chained,         ///< (a + p) + q
  products_first,  ///< a + (p + q)
  q_first,         ///< (a + q) + p
};

template <Grouping G, class Value>
RYN_INLINE Value grouped(Value a, Value p, Value q) {
  if constexpr (G == Grouping::chained) {
    return (a + p) + q;
  } else if constexpr (G == Grouping::products_first) {
    return a + (p + q);
  } else {
    return (a + q) + p;
  }
}

/// The factors of x(i) and of y(i) in a column j: alpha y(j) and alpha x(j), or alpha conj(y(j)) and
/// conj(alpha x(j)).
template <class T>
struct Multipliers {
  T of_x;
  T of_y;
};

template <class T>
struct Rank2 {
  Index n;
  T alpha;
  const T* x;
  const T* y;
  Matrix<T> a;

  Multipliers<T> of(Index j) const {
    if constexpr (is_complex<T>) {
      return {alpha * conj(y[j]), conj(alpha * x[j])};
    } else {
      return {alpha * y[j], alpha * x[j]};
    }
  }

  template <Grouping G>
  RYN_INLINE void update(Index i, Index j, Multipliers<T> m) const {
    a(i, j) = grouped<G>(a(i, j), x[i] * m.of_x, y[i] * m.of_y);
  }

  /// V rows from i of the columns given, which share the loads of x and y.
  template <Grouping G, std::size_t W>
  RYN_INLINE void update_vector(Index i, const std::array<Index, W>& columns,
                                const std::array<Multipliers<T>, W>& m) const {
    using Vector = Vec<T>;
    const Vector xs = Vector::load(x + i);
    const Vector ys = Vector::load(y + i);
    unrolled<W>([&](auto k) {
      T* element = a.column(columns[k]) + i;
      grouped<G>(Vector::load(element), xs * m[k].of_x, ys * m[k].of_y).store(element);
    });
  }

  /// The diagonal of a Hermitian matrix is real.
  void clear_imaginary_part(Index j) const {
    if constexpr (is_complex<T>) a(j, j).im = 0;
  }

  /// Column j over the rows [begin, end), every element by (a + p) + q.
  RYN_FLATTEN void chain_column(Index j, Index begin, Index end) const {
    const std::array columns = {j};
    const std::array m = {of(j)};
    Index i = begin;
    for (; end - i >= lanes_of<T>; i += lanes_of<T>) update_vector<Grouping::chained>(i, columns, m);
    for (; i < end; ++i) update<Grouping::chained>(i, j, m[0]);
  }

  void column(bool upper, Index j) const {
    upper ? chain_column(j, 0, j + 1) : chain_column(j, j, n);
    clear_imaginary_part(j);
  }

  /// The shared rows [begin, end) of the columns j0 and j1: `leading` rows one at a time, then vectors, then the rows
  /// left over one at a time. Single rows sum their products first.
  template <Grouping InVectors>
  RYN_FLATTEN void pair_rows(Index j0, Index j1, Index begin, Index end, Index leading) const {
    const std::array columns = {j0, j1};
    const std::array m = {of(j0), of(j1)};
    const auto single = [&](Index i) {
      update<Grouping::products_first>(i, j0, m[0]);
      update<Grouping::products_first>(i, j1, m[1]);
    };
    Index i = begin;
    for (const Index peeled = begin + std::min(leading, end - begin); i < peeled; ++i) single(i);
    for (; end - i >= lanes_of<T>; i += lanes_of<T>) update_vector<InVectors>(i, columns, m);
    for (; i < end; ++i) single(i);
  }

  /// The pair of columns j1 - 1 and j1 of the upper triangle, the diagonal element of the right one on its own.
  void upper_pair(Index j1, int k) const {
    const Index j0 = j1 - 1;
    if (k >= 0) {
      pair_rows<Grouping::products_first>(j0, j1, 0, j1, std::min<Index>(rows_to_boundary<T>(k, 0), j1));
      update<Grouping::chained>(j1, j1, of(j1));
    } else {
      pair_rows<Grouping::chained>(j0, j1, 0, j1, 0);
      update<Grouping::q_first>(j1, j1, of(j1));
    }
    clear_imaginary_part(j0);
    clear_imaginary_part(j1);
  }

  /// The pair of columns j0 and j0 + 1 of the lower triangle, the diagonal element of the left one on its own.
  void lower_pair(Index j0, int k) const {
    update<Grouping::products_first>(j0, j0, of(j0));
    const Index leading = k >= 0 ? rows_to_boundary<T>(k, j0 + 1) : 0;
    pair_rows<Grouping::chained>(j0, j0 + 1, j0 + 1, n, leading);
    clear_imaginary_part(j0);
    clear_imaginary_part(j0 + 1);
  }
};

template <class T>
void syr2(Uplo uplo, Index n, Index nb, T alpha, const T* x, const T* y, Matrix<T> a) {
  if (n < 1 || nb < 1) return;
  nb = std::min(nb, n);
  const bool fast = !reproducible_mode();
  const bool upper = uplo == Uplo::upper;
  const Rank2<T> update{n, alpha, x, y, a};
  if (!fast) {
    for (Index c = 0; c < nb; ++c) update.column(upper, upper ? n - 1 - c : c);
    return;
  }
  const int k = common_class<T>({a.data, x, y}, {a.ld});
  const Index pairs = nb / 2;
  for (Index h = 0; h < pairs; ++h) upper ? update.upper_pair(n - 1 - 2 * h, k) : update.lower_pair(2 * h, k);
  if (nb % 2 == 1) update.column(upper, upper ? n - nb : nb - 1);
}

}  // namespace
}  // namespace ryn::lapack::panel

namespace ryn {

namespace panel = lapack::panel;

#define RYN_ENTRY(name, T)                                                                                  \
  RYN_API void name(const char* uplo, const Int* n, const Int* nb, const T* alpha, const T* x, const void*, \
                    const T* y, const void*, T* a, const Int* lda) {                                        \
    panel::syr2(uplo_of(*uplo), *n, *nb, *alpha, x, y, Matrix(a, *lda));                                    \
  }
RYN_ENTRY(ryn_lapack_ps_avx_ssyr2_nb, float)
RYN_ENTRY(ryn_lapack_ps_avx_dsyr2_nb, double)
RYN_ENTRY(ryn_lapack_ps_avx_cher2_nb, ComplexF)
RYN_ENTRY(ryn_lapack_ps_avx_zher2_nb, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
