// Triangular and diagonal CSR solves with one right-hand side, in place. No divisor is tested; a row that has no entry
// to take for its diagonal divides by zero.
#include "common/quotient.h"
#include "ryn/spblas/csr_mv.h"
#include "sparse/classic/csr.h"

namespace ryn::classic {
namespace {

template <class T>
RYN_INLINE T value_or_zero(SparseRow<T> row, Index k) {
  return k < row.size ? row.values[k] : T{};
}

template <Variant V, class T>
RYN_INLINE T over_diagonal(T x, T diagonal) {
  return V.unit() ? x : quotient(x, conj_if<V.conjugates()>(diagonal));
}

template <Variant V, class T>
RYN_FLATTEN void solve_diagonal(Index m, T alpha, Csr<T> a, T* y) {
  for (Index i = 0; i < m; ++i) {
    const SparseRow<T> row = a.row(i, V.base);
    y[i] *= over_diagonal<V>(alpha, value_or_zero(row, first_not_left(row, i)));
  }
}

/// One running sum for each row, since its length is known only when the diagonal is met.
template <Variant V, class T>
RYN_FLATTEN void substitute_forward(Index m, Csr<T> a, T* y) {
  for (Index i = 0; i < m; ++i) {
    const SparseRow<T> row = a.row(i, V.base);
    T sum{};
    Index k = 0;
#pragma GCC unroll 4
    for (; k < row.size; ++k) {
      if (row.columns[k] >= i + V.base) break;
      sum += conj_if<V.conjugates()>(row.values[k]) * y[row.column(k)];
    }
    y[i] = over_diagonal<V>(y[i] - sum, V.unit() ? T{} : value_or_zero(row, k));
  }
}

template <Variant V, class T>
RYN_FLATTEN void substitute_backward(Index m, Csr<T> a, T* y) {
  for (Index i = m - 1; i >= 0; --i) {
    const auto [inside, diagonal] = split_at_diagonal(V, a.row(i, V.base), i);
    y[i] = over_diagonal<V>(y[i] - staged_row_dot<V>(inside, y), diagonal);
  }
}

/// A stored row is a column of the transpose: each unknown, once found, is eliminated from those still to come.
template <Variant V, class T>
RYN_FLATTEN void eliminate_by_columns(Index m, Csr<T> a, T* y) {
  for (Index step = 0; step < m; ++step) {
    const Index i = V.lower() ? m - 1 - step : step;
    const auto [inside, diagonal] = split_at_diagonal(V, a.row(i, V.base), i);
    if constexpr (!V.unit()) y[i] = over_diagonal<V>(y[i], diagonal);
    scatter_row<V.conjugates()>(inside, -y[i], y);
  }
}

template <Variant V, class T>
void solve(Index m, const T* alpha, Csr<T> a, T* y) {
  if (m <= 0) return;
  if constexpr (V.structure == Structure::diagonal) {
    solve_diagonal<V>(m, *alpha, a, y);
  } else if constexpr (V.transposes()) {
    eliminate_by_columns<V>(m, a, y);
  } else if constexpr (V.lower()) {
    substitute_forward<V>(m, a, y);
  } else {
    substitute_backward<V>(m, a, y);
  }
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                \
  RYN_API void name(const Int* m, const T* alpha, const T* values, const Int* columns, const Int* starts, \
                    const Int* ends, T* y) {                                                              \
    classic::solve<classic::variant_of(#name), T>(*m, alpha, {values, columns, starts, ends}, y);         \
  }
#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_ELEMENT_OF(name))
#include "ryn/spblas/csr_sv.def"

}  // namespace ryn
