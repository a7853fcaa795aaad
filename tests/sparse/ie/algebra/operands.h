// Operands of the sparse products and sums: matrices of square blocks, of size 1 for CSR, and their arrays.
#pragma once

#include <numeric>

#include "ryn/sparse_products.h"
#include "sparse/ie/models.h"

/// The arguments RYN_SPARSE_OPERAND(T, x) for a `Stored` matrix.
#define OPERAND(x) (x).base, (x).values.data(), (x).columns.data(), (x).starts.data(), (x).ends.data()

namespace ryn::test {

/// Each block is held by rows.
template <class T>
using BlockRows = SparseRows<std::vector<T>>;

/// Unsorted rows of up to `longest` different columns. Row 1 is empty.
template <class T>
BlockRows<T> random_blocks(Random& random, Int rows, Int columns, Int longest, Int size = 1) {
  BlockRows<T> matrix(rows);
  std::vector<Int> order(columns);
  std::iota(order.begin(), order.end(), 0);
  for (Int i = 0; i < rows; ++i) {
    for (Int k = 0, length = i == 1 ? 0 : random.integer(1, longest); k < length; ++k) {
      std::swap(order[k], order[random.integer(k, columns - 1)]);
      matrix[i].push_back({order[k], random.uniform<T>(size * size)});
    }
  }
  return matrix;
}

/// The transposed structure of `a`, with values of its own: the kernels must take them as they are.
template <class T>
BlockRows<T> transposed_structure(Random& random, const BlockRows<T>& a, Int columns) {
  BlockRows<T> t(columns);
  for (Int i = 0; i < std::ssize(a); ++i) {
    for (const auto& [j, block] : a[i]) t[j].push_back({i, random.uniform<T>(std::ssize(block))});
  }
  return t;
}

/// For each row of `t`, the number of its entries left of column i.
template <class T>
std::vector<Int> cursors_at(const BlockRows<T>& t, Int i) {
  std::vector<Int> cursors;
  for (const auto& row : t)
    cursors.push_back(std::ranges::count_if(row, [=](const auto& entry) { return entry.column < i; }));
  return cursors;
}

enum class Gaps { none, after_rows };

/// The four arrays of a matrix, with blocks stored by rows ('r') or by columns ('c').
template <class T>
struct Stored {
  Int base;
  std::vector<Int> starts;  ///< With one more entry after the last row.
  std::vector<Int> ends;
  std::vector<Int> columns;
  std::vector<T> values;

  Stored(const BlockRows<T>& rows, Int index_base, Int size = 1, char layout = 'r', Gaps gaps = Gaps::after_rows)
      : base(index_base), starts{base} {
    for (const auto& row : rows) {
      for (const auto& [column, block] : row) {
        columns.push_back(column + base);
        for (Int k = 0; k < size * size; ++k) values.push_back(block[layout == 'r' ? k : k % size * size + k / size]);
      }
      ends.push_back(static_cast<Int>(columns.size()) + base);
      if (gaps == Gaps::after_rows) {
        columns.push_back(1 << 26);
        values.insert(values.end(), size * size, poison<T>());
      }
      starts.push_back(static_cast<Int>(columns.size()) + base);
    }
  }
};

}  // namespace ryn::test
