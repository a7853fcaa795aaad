// What the CSR products with dense matrices share: their arguments, and the walk over rows and tiles.
#pragma once

#include "ryn/spblas/csr_mm.h"
#include "sparse/classic/csr.h"
#include "sparse/classic/csr_mm/tile.h"
#include "sparse/classic/dense_vector.h"
#include "sparse/classic/run_time_variant.h"

namespace ryn::classic::csr_mm {

/// C := alpha * op(A) * B + beta * C for some rows of A and some columns of B and C.
template <class T>
struct Product {
  Variant v;
  Range rows;
  Range columns;
  T alpha;
  T beta;
  Csr<T> a;
  Matrix<const T> b;
  Matrix<T> c;
  Conjugation<T> op{v.conjugates()};
  UsedParts used = UsedParts::of(v);
  bool clears = is_zero(beta);

  /// Whether entry k of row i is part of the matrix. Its column may be any number.
  RYN_INLINE bool uses(SparseRow<T> row, Index i, Index k) const { return used.contain(i + row.base, row.columns[k]); }

  /// Entry k, conjugated if need be, as a factor for segments of type Row.
  template <class Row>
  RYN_INLINE auto value(SparseRow<T> row, Index k) const {
    return op(Row::factor(row.values + k));
  }

  /// (alpha * entry k) * x.
  template <class Row>
  RYN_INLINE Row weighted(SparseRow<T> row, Index k, Row x) const {
    return (Row::Vector::broadcast(alpha) * value<Row>(row, k)) * x;
  }

  /// beta times row i of a tile of C, which a zero beta does not read.
  template <class C>
  RYN_INLINE auto scaled(C tile, Index i) const {
    return clears ? typename C::Row{} : beta * tile[i];
  }

  /// Applies beta to the first rows of C at once, for kernels that add to rows other than the one they are at.
  void scale_c(Index height) const {
    if (height <= 0) return;
    if (v.layout == Layout::by_rows) {
      for (const Index i : Range{0, height}) scale_or_clear(columns.size(), beta, &c(columns.first, i));
    } else {
      for (const Index j : columns) scale_or_clear(height, beta, c.column(j));
    }
  }
};

/// The arguments of a kernel, none of them read yet.
template <class T>
struct Arguments {
  const Int* first;
  const Int* last;
  const Int* m;
  const Int* n;
  const Int* k;
  const T* alpha;
  Csr<T> a;
  const T* b;
  const Int* ldb;
  T* c;
  const Int* ldc;
  const T* beta;

  Range range() const { return thread_range(*first, *last); }
  bool empty() const { return *last < *first || *m < 1; }

  Product<T> product(const Variant& v, Range rows, Range columns) const {
    return {v, rows, columns, *alpha, *beta, a, {b, *ldb}, {c, *ldc}};
  }

  /// All of A, and the thread's columns.
  Product<T> product(const Variant& v) const { return product(v, {0, *m}, range()); }
};

/// Calls step(p, i, row i of A, tile of B, tile of C) for the rows in rising order, and each tile of the strip. `p` is
/// a copy, which no store to C can change.
template <int Vectors, class T, Layout L, class Step>
[[gnu::noinline]] RYN_FLATTEN void walk_strip(const Product<T> p, Strip<T, L> strip, Step step) {
  for (const Index i : p.rows) {
    const SparseRow<T> row = p.a.row(i, p.v.base);
    strip.template for_each_tile<Vectors>([&](Index j, auto width) RYN_INLINE_LAMBDA {
      step(p, i, row, strip.tile(p.b, j, width), strip.tile(p.c, j, width));
    });
  }
}

/// The same for all the columns of a product.
template <int Vectors, class T, class Step>
void walk(const Product<T>& p, Step step) {
  for_each_strip<T>(p.v.layout, p.columns, gathered_columns, [&](auto strip) { walk_strip<Vectors>(p, strip, step); });
}

}  // namespace ryn::classic::csr_mm

/// Defines the kernel `name` as a call of driver(variant, arguments).
#define RYN_CSR_PRODUCT(name, T, driver)                                                                              \
  RYN_API void name(const Int* first, const Int* last, const Int* m, const Int* n, const Int* k, const T* alpha,      \
                    const T* values, const Int* columns, const Int* starts, const Int* ends, const T* b,              \
                    const Int* ldb, T* c, const Int* ldc, const T* beta) {                                            \
    classic::csr_mm::driver<T>(RYN_VARIANT_OF(name),                                                                  \
                               {first, last, m, n, k, alpha, {values, columns, starts, ends}, b, ldb, c, ldc, beta}); \
  }
