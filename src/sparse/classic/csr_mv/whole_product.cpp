// y := alpha * op(A) * x + beta * y in one call, for a diagonal or a transposed triangular CSR matrix.
#include "ryn/spblas/csr_mv.h"
#include "sparse/classic/csr.h"
#include "sparse/classic/csr_mv/masked_lanes.h"
#include "sparse/classic/dense_vector.h"

namespace ryn::classic {
namespace {

/// Adds the diagonal entries of row i, of which there may be several. In single precision those in whole vectors of
/// entries are summed by lane, and join y after the others.
template <Variant V, class T>
RYN_INLINE void add_diagonal_row(SparseRow<T> row, Index i, T alpha, T x, T& y) {
  const auto on_diagonal = [diagonal = static_cast<Int>(i + V.base)](auto column) { return column == diagonal; };
  const auto term = [=](auto value) { return (alpha * conj_if<V.conjugates()>(value)) * x; };
  Vec<T> sums{};
  bool any_summed = false;
  Index k = 0;
  if constexpr (is_single<T>) {
    for (; row.size - k >= lanes_of<T>; k += lanes_of<T>) {
      any_summed |=
          add_kept_lanes(sums, row.columns + k, on_diagonal, [=] { return term(Vec<T>::load(row.values + k)); });
    }
  }
  for (; k < row.size; ++k) {
    if (on_diagonal(row.columns[k])) y += term(row.values[k]);
  }
  if (any_summed) y += fold_halves(sums);
}

/// Scatters row i of a triangle. With a unit diagonal alpha goes with the value, and otherwise with x.
template <Variant V, class T>
RYN_INLINE void add_transposed_row(SparseRow<T> row, Index i, T alpha, T x, T* y) {
  const T alpha_x = alpha * x;
  for (Index k = 0; k < row.size; ++k) {
    if (!in_triangle<V>(row.columns[k], i + V.base)) continue;
    const T value = conj_if<V.conjugates()>(row.values[k]);
    y[row.column(k)] += V.unit() ? (alpha * value) * x : alpha_x * value;
  }
  if constexpr (V.unit()) y[i] += alpha_x;
}

template <Variant V, class T>
RYN_FLATTEN void add_rows(Index m, T alpha, Csr<T> a, const T* x, T* y) {
  for (Index i = 0; i < m; ++i) {
    if constexpr (V.structure == Structure::diagonal) {
      add_diagonal_row<V>(a.row(i, V.base), i, alpha, x[i], y[i]);
    } else {
      add_transposed_row<V>(a.row(i, V.base), i, alpha, x[i], y);
    }
  }
}

template <Variant V, class T>
void multiply(const Int* m, Index y_length, const T* alpha, Csr<T> a, const T* x, T beta, T* y) {
  scale_or_clear(y_length, beta, y);
  if constexpr (V.structure == Structure::diagonal && V.unit()) {
    core_axpy(m, alpha, x, y);
  } else {
    add_rows<V>(*m, *alpha, a, x, y);
  }
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                        \
  RYN_API void name(const Int* m, const Int* k, const T* alpha, const T* values, const Int* columns,              \
                    const Int* starts, const Int* ends, const T* x, T* y, const T* beta) {                        \
    classic::multiply<classic::variant_of(#name), T>(m, *k, alpha, {values, columns, starts, ends}, x, *beta, y); \
  }
#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_ELEMENT_OF(name))
#include "ryn/spblas/csr_mv_seq.def"

}  // namespace ryn
