// One row of a product with a symmetric, Hermitian or skew-symmetric matrix of which one triangle is stored. The row
// adds its own sum to y[i], and the mirror image of each entry strictly inside the triangle to y at its column.
//
// The two-pass forms sum the whole row without a branch and then take out what does not belong to the matrix. Such
// entries therefore leave their rounding, or a NaN, in the result.
#pragma once

#include "sparse/classic/csr.h"

namespace ryn::classic {

/// The symmetric product with a stored diagonal and no conjugation, which the core's threaded driver treats apart.
constexpr bool is_plain_symmetric(Variant v) {
  return v.structure == Structure::symmetric && v.op == Operation::none && !v.unit();
}

template <Variant V, class T>
RYN_INLINE void add_mirror_image(T value, T alpha_x, T& target) {
  const T term = conj_if<V.conjugates_mirror()>(value) * alpha_x;
  target = V.structure == Structure::skew ? target - term : target + term;
}

/// Reads only the entries that belong to the matrix.
template <Variant V, class T>
RYN_INLINE void mirror_in_one_pass(SparseRow<T> row, Index i, T alpha, const T* x, T* y) {
  const T alpha_x = alpha * x[i];
  T sum = V.unit() ? x[i] : T{};
#pragma GCC unroll 4
  for (Index k = 0; k < row.size; ++k) {
    const Index j = row.column(k);
    if (strictly_inside<V>(j, i)) [[likely]] {
      const T value = row.values[k];
      add_mirror_image<V>(value, alpha_x, y[j]);
      sum += conj_if<V.conjugates()>(value) * x[j];
    } else if (!V.unit() && j == i) {
      sum += conj_if<V.conjugates()>(row.values[k]) * x[j];
    }
  }
  y[i] += alpha * sum;
}

/// Two passes for a stored diagonal: the other triangle is taken out before alpha is applied.
template <Variant V, class T>
RYN_INLINE void mirror_keeping_diagonal(SparseRow<T> row, Index i, T alpha, const T* x, T* y) {
  T negated_sum = -staged_row_dot<V>(row, x);
  const T alpha_x = alpha * x[i];
  for (Index k = 0; k < row.size; ++k) {
    const Index j = row.column(k);
    if (strictly_inside<V>(j, i)) {
      add_mirror_image<V>(row.values[k], alpha_x, y[j]);
    } else if (j != i) {
      negated_sum += conj_if<V.conjugates()>(row.values[k]) * x[j];
    }
  }
  y[i] -= alpha * negated_sum;
}

/// Two passes for a unit or zero diagonal: the stored one and the other triangle are taken out afterwards.
template <Variant V, class T>
RYN_INLINE void mirror_replacing_diagonal(SparseRow<T> row, Index i, T alpha, const T* x, T* y) {
  const T with_whole_row = y[i] + alpha * staged_row_dot<V>(row, x);
  const T alpha_x = alpha * x[i];
  T excess{};
  for (Index k = 0; k < row.size; ++k) {
    const Index j = row.column(k);
    if (strictly_inside<V>(j, i)) {
      add_mirror_image<V>(row.values[k], alpha_x, y[j]);
    } else {
      excess += (alpha * conj_if<V.conjugates()>(row.values[k])) * x[j];
    }
  }
  y[i] = V.unit() ? (with_whole_row - excess) + alpha_x : with_whole_row - excess;
}

template <Variant V, class T>
RYN_INLINE void add_mirrored_row(SparseRow<T> row, Index i, T alpha, const T* x, T* y) {
  if constexpr (V.structure == Structure::skew || (V.base == 0 && V.unit())) {
    mirror_replacing_diagonal<V>(row, i, alpha, x, y);
  } else if constexpr (V.base == 0 && !is_plain_symmetric(V)) {
    mirror_keeping_diagonal<V>(row, i, alpha, x, y);
  } else {
    mirror_in_one_pass<V>(row, i, alpha, x, y);
  }
}

}  // namespace ryn::classic
