// The dense arguments of the CSR products and solves.
#pragma once

#include "sparse/classic/csr_matrix.h"
#include "sparse/classic/kernel_table.h"

namespace ryn::test {

/// As many columns as take one tile of every width.
template <class T>
inline constexpr Int every_tile = 8 * (32 / sizeof(T)) - 1;

/// A matrix in a kernel's layout. Its columns are the range 2 to `columns` + 1 of a larger one that is otherwise NaN.
template <class T>
struct Operand {
  bool by_rows;
  Int rows;
  Int columns;
  Int ld = by_rows ? columns + 3 : rows + 2;
  std::vector<T> stored = std::vector<T>(ld * (by_rows ? rows : columns + 2), poison<T>());

  static constexpr Int first = 2;
  Int last() const { return columns + 1; }

  template <class Element>
  static Operand generate(const Kernel& kernel, Int rows, Int columns, Element element) {
    Operand x{kernel.by_rows, rows, columns};
    for (Index j = 0; j < columns; ++j) {
      for (Index i = 0; i < rows; ++i) x(i, j) = element(i, j);
    }
    return x;
  }

  static Operand of(const Kernel& kernel, const Dense& x) {
    return generate(kernel, x.rows, x.columns, [&](Index i, Index j) { return rounded<T>(x(i, j)); });
  }

  static Operand filled(const Kernel& kernel, Int rows, Int columns, T value) {
    return generate(kernel, rows, columns, [&](Index, Index) { return value; });
  }

  static Operand uniform(const Kernel& kernel, Int rows, Int columns, Random& random) {
    return generate(kernel, rows, columns, [&](Index, Index) { return random.uniform<T>(); });
  }

  Index place(Index i, Index j) const { return by_rows ? i * ld + j + 1 : i + (j + 1) * ld; }
  T& operator()(Index i, Index j) { return stored[place(i, j)]; }
  T operator()(Index i, Index j) const { return stored[place(i, j)]; }
};

}  // namespace ryn::test
