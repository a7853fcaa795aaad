// y := alpha * op(A) * x + beta * y over one thread's rows of a CSR matrix.
#include "ryn/spblas/csr_mv.h"
#include "sparse/classic/csr.h"
#include "sparse/classic/csr_mv/masked_lanes.h"
#include "sparse/classic/csr_mv/mirrored_rows.h"
#include "sparse/classic/dense_vector.h"

namespace ryn::classic {
namespace {

/// row . x for a general matrix. The two bases of a type do not share an order.
template <Variant V, class T>
RYN_INLINE T general_row_dot(SparseRow<T> row, const T* x) {
  const auto terms = row_terms<V.conjugates()>(row, x);
  if constexpr (V.type == 's') {
    return lane_sum<Tree<4, 2, 1>>(row.size, terms);
  } else if constexpr (V.type == 'c') {
    return lane_sum<InBlocksOf<V.base == 0 ? 8 : 4, Tree<2, 1>>>(row.size, terms);
  } else if constexpr (V.base == 1) {
    return lane_sum<Tree<1>>(row.size, terms);
  } else {
    return staged_row_dot<V>(row, x);
  }
}

/// Row i of a triangle times x, which is read only where the triangle has an entry. In single precision, whole blocks
/// of four vectors go through one vector of sums, in which an entry keeps its lane whether or not others are used.
template <Variant V, class T>
RYN_INLINE T triangular_row_dot(SparseRow<T> row, Index i, const T* x) {
  const auto used = [diagonal = static_cast<Int>(i + V.base)](auto column) { return in_triangle<V>(column, diagonal); };
  T sum = V.unit() ? x[i] : T{};
  Index k = 0;
  if constexpr (is_single<T>) {
    constexpr Index block = 4 * lanes_of<T>;
    if (row.size >= block) {
      auto sums = Vec<T>::first_lane(sum);
      for (; k < round_down(row.size, block); k += lanes_of<T>) {
        const SparseRow<T> group = row.from(k);
        add_kept_lanes(sums, group.columns, used, [=] {
          const auto gathered =
              Vec<T>::generate([=](int l) { return used(group.columns[l]) ? x[group.column(l)] : T{}; });
          return conj_if<V.conjugates()>(Vec<T>::load(group.values)) * gathered;
        });
      }
      sum = fold_halves(sums);
    }
  }
  for (; k < row.size; ++k) {
    if (used(row.columns[k])) sum += conj_if<V.conjugates()>(row.values[k]) * x[row.column(k)];
  }
  return sum;
}

/// Asks for the entries a page or so ahead of a row, which the processor's own prefetcher reaches too late.
template <class T>
RYN_INLINE void prefetch_beyond(SparseRow<T> row) {
  constexpr Index ahead = 4096 / sizeof(T);
  constexpr Index per_line = 64 / sizeof(T);
  for (Index k = 0; k < row.size; k += 2 * per_line) {
    __builtin_prefetch(row.values + k + ahead);
    __builtin_prefetch(row.values + k + ahead + per_line);
    __builtin_prefetch(row.columns + k + ahead);
  }
}

/// The products that write only their own rows of y.
template <Variant V, class T>
RYN_FLATTEN void gather_rows(Range rows, T alpha, Csr<T> a, const T* x, T beta, T* y) {
  const bool overwrite = is_zero(beta);
  for (const Index i : rows) {
    const SparseRow<T> row = a.row(i, V.base);
    T sum;
    if constexpr (V.structure == Structure::general) {
      prefetch_beyond(row);
      sum = general_row_dot<V>(row, x);
    } else {
      sum = triangular_row_dot<V>(row, i, x);
    }
    y[i] = overwrite ? alpha * sum : beta * y[i] + alpha * sum;
  }
}

/// The products that add anywhere in y.
template <Variant V, class T>
RYN_FLATTEN void scatter_rows(Range rows, T alpha, Csr<T> a, const T* x, T* y) {
  if constexpr (is_plain_symmetric(V) && !V.lower()) {
    // These rows reach nothing before the first of them, and the caller passes both vectors from there.
    x -= rows.first;
    y -= rows.first;
  }
  for (const Index i : rows) {
    if constexpr (V.mirrors()) {
      add_mirrored_row<V>(a.row(i, V.base), i, alpha, x, y);
    } else {
      scatter_row<V.conjugates()>(a.row(i, V.base), alpha * x[i], y);
    }
  }
}

/// Scalars come by address because some variants and an empty range do not read them.
template <Variant V, class T>
void multiply(Range rows, const Int* y_length, const T* alpha, Csr<T> a, const T* x, const T* beta, T* y) {
  if constexpr (V.mirrors() || V.transposes()) {
    scale_or_clear(*y_length, *beta, y);
    if (!rows.empty()) scatter_rows<V>(rows, *alpha, a, x, y);
  } else {
    if (!rows.empty()) gather_rows<V>(rows, *alpha, a, x, *beta, y);
  }
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                     \
  RYN_API void name(const Int* first, const Int* last, const Int* /*m*/, const Int* k, const T* alpha,         \
                    const T* values, const Int* columns, const Int* starts, const Int* ends, const T* x, T* y, \
                    const T* beta) {                                                                           \
    classic::multiply<classic::variant_of(#name), T>(classic::thread_range(*first, *last), k, alpha,           \
                                                     {values, columns, starts, ends}, x, beta, y);             \
  }
#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_ELEMENT_OF(name))
#include "ryn/spblas/csr_mv_par.def"

}  // namespace ryn
