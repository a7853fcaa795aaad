// One row of C := alpha * A + B, for entries that are square blocks; those of a CSR matrix have size 1.
#include <algorithm>

#include "common/sweep.h"
#include "ryn/sparse_products.h"

namespace ryn::sparse::algebra {
namespace {

template <class T>
struct Summand {
  const Int* columns;
  const T* values;
  Index count;
  Index base;
  bool transposed;  ///< Whether its blocks are stored the other way than those of C.

  Index column(Index p) const { return columns[p] - base; }
};

/// The row of C, and what can be done to its entries. `Size` is Index, or Constant<1> for CSR.
template <class T, class Size>
struct SumRow {
  Int* columns;
  T* values;
  Index base;
  Size size;

  void set_column(Index slot, Index j) const { columns[slot] = static_cast<Int>(j + base); }

  void set_scaled(Index slot, T alpha, Summand<T> x, Index p) const {
    combine(slot, x, p, [=](T* c, auto v) { store(c, alpha * v); });
  }

  void copy(Index slot, Summand<T> x, Index p) const {
    combine(slot, x, p, [](T* c, auto v) { store(c, v); });
  }

  void add(Index slot, Summand<T> x, Index p) const {
    combine(slot, x, p, [](T* c, auto v) { store(c, v.load(c) + v); });
  }

  /// Covers a block of C with calls of step(place in it, the same elements of block p of x).
  template <class Step>
  RYN_FLATTEN void combine(Index slot, Summand<T> x, Index p, Step step) const {
    const Index area = size * size;
    T* const target = values + slot * area;
    const T* const source = x.values + p * area;
    const auto run = [=](T* to, auto from, Index n) {
      sweep<T>(0, n, [=](Index k, auto width) { step(to + k, load(from + k, width)); });
    };
    if (size == 1 || !x.transposed) return run(target, source, area);
    for (Index r = 0; r < size; ++r) run(target + r * size, Strided(source + r, size), size);
  }
};

/// Merges two sorted rows. One that is used up stands at the column `bound`.
template <class T, class Size>
void add_rows(T alpha, Summand<T> a, Summand<T> b, SumRow<T, Size> c, Index bound) {
  for (Index p = 0, q = 0, slot = 0; p < a.count || q < b.count; ++slot) {
    const Index a_column = p < a.count ? a.column(p) : bound;
    const Index b_column = q < b.count ? b.column(q) : bound;
    c.set_column(slot, std::min(a_column, b_column));
    if (a_column <= b_column) {
      c.set_scaled(slot, alpha, a, p++);
      if (a_column == b_column) c.add(slot, b, q++);
    } else {
      c.copy(slot, b, q++);
    }
  }
}

/// Adds rows in any order. The marker holds the slots of A's columns, counted from 1.
template <class T, class Size>
void add_rows(T alpha, Summand<T> a, Summand<T> b, SumRow<T, Size> c, Int* marker) {
  Index next = 0;
  for (; next < a.count; ++next) {
    c.set_column(next, a.column(next));
    c.set_scaled(next, alpha, a, next);
    marker[a.column(next)] = static_cast<Int>(next + 1);
  }
  for (Index q = 0; q < b.count; ++q) {
    if (const Index mark = marker[b.column(q)]; mark != 0) {
      c.add(mark - 1, b, q);
    } else {
      c.set_column(next, b.column(q));
      c.copy(next++, b, q);
    }
  }
  for (Index p = 0; p < a.count; ++p) marker[a.column(p)] = 0;
}

/// `matching` is the column bound of sorted rows, or the marker of unsorted ones.
template <class T, class Matching>
void add_row(T alpha, Summand<T> a, Summand<T> b, SumRow<T, Index> c, Matching matching) {
  if (c.size == 1) {
    add_rows(alpha, a, b, SumRow<T, Constant<1>>{c.columns, c.values, c.base}, matching);
  } else {
    add_rows(alpha, a, b, c, matching);
  }
}

}  // namespace
}  // namespace ryn::sparse::algebra

namespace ryn {

// The kernels for unsorted rows take one more argument, and ignore the bound.
#define RYN_ENTRY(name, T, matching, ...)                                                                             \
  RYN_API void name(Int block_size, [[maybe_unused]] Int column_bound, Int a_base, Int b_base, Int c_base,            \
                    Int a_layout, Int b_layout, Int c_layout, const Int* a_row_start, const Int* a_row_end,           \
                    const Int* a_col, const T* a_val, const Int* b_row_start, const Int* b_row_end, const Int* b_col, \
                    const T* b_val, Int* c_col, T* c_val, T alpha __VA_OPT__(, ) __VA_ARGS__) {                       \
    sparse::algebra::add_row<T>(alpha, {a_col, a_val, *a_row_end - *a_row_start, a_base, a_layout != c_layout},       \
                                {b_col, b_val, *b_row_end - *b_row_start, b_base, b_layout != c_layout},              \
                                {c_col, c_val, c_base, std::max(block_size, 0)}, matching);                           \
  }
RYN_ENTRY(ryn_sparse_s_add_sorted_ker_i4_avx, float, column_bound)
RYN_ENTRY(ryn_sparse_d_add_sorted_ker_i4_avx, double, column_bound)
RYN_ENTRY(ryn_sparse_c_add_sorted_ker_i4_avx, ComplexF, column_bound)
RYN_ENTRY(ryn_sparse_z_add_sorted_ker_i4_avx, ComplexD, column_bound)
RYN_ENTRY(ryn_sparse_s_add_unsorted_ker_i4_avx, float, marker, Int* marker)
RYN_ENTRY(ryn_sparse_d_add_unsorted_ker_i4_avx, double, marker, Int* marker)
RYN_ENTRY(ryn_sparse_c_add_unsorted_ker_i4_avx, ComplexF, marker, Int* marker)
RYN_ENTRY(ryn_sparse_z_add_unsorted_ker_i4_avx, ComplexD, marker, Int* marker)
#undef RYN_ENTRY

}  // namespace ryn
