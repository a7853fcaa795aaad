// CSR matrices for the tests of the classic sparse routines.
#pragma once

#include "support/testing.h"

/// The one of the routines ryn_spblas_avx_<prefix><type letter><stem> that belongs to T.
#define RYN_SPBLAS(T, prefix, stem)                                                                                \
  by_type<T>(ryn_spblas_avx_##prefix##s##stem, ryn_spblas_avx_##prefix##d##stem, ryn_spblas_avx_##prefix##c##stem, \
             ryn_spblas_avx_##prefix##z##stem)

/// The values, columns and pointers of a CSR matrix, as the routines take them.
#define RYN_ARRAYS(matrix) matrix.values.data(), matrix.columns.data(), matrix.pointers.data()

namespace ryn::test {

using Ints = std::vector<Int>;

/// Small integers, of which about `percent` in a hundred are not zero.
template <class T>
Dense sparse_integers(Index rows, Index columns, Int percent, Random& random) {
  return Dense::generate(rows, columns,
                         [&](Index, Index) { return random.integer(1, 100) <= percent ? wide(random.small<T>()) : 0; });
}

/// Real numbers as elements of type T.
template <class T>
std::vector<T> numbers(const Ints& integers) {
  std::vector<T> values;
  for (const Int integer : integers) values.push_back(from_real<T>(integer));
  return values;
}

/// Three-array CSR.
template <class T>
struct CsrMatrix {
  Int base = 1;
  Ints pointers = {base};
  Ints columns = {};
  std::vector<T> values = {};

  /// The nonzero elements, in sorted rows.
  static CsrMatrix of(const Dense& dense, Int base = 1) {
    CsrMatrix a{base};
    for (Index i = 0; i < dense.rows; ++i) {
      for (Index j = 0; j < dense.columns; ++j) {
        if (dense(i, j) != Wide{}) a.append(j, rounded<T>(dense(i, j)));
      }
      a.end_row();
    }
    return a;
  }

  /// Poisoned arrays for a result.
  static CsrMatrix blank(Index rows, Index capacity, Int base = 1) {
    return {base, Ints(rows + 1, -1), Ints(capacity, -1), std::vector<T>(capacity, poison<T>())};
  }

  void append(Index column, T value) {
    columns.push_back(column + base);
    values.push_back(value);
  }
  void end_row() { pointers.push_back(size() + base); }

  Int rows() const { return std::ssize(pointers) - 1; }
  Int size() const { return std::ssize(columns); }

  /// Calls visit(column from 0, value) for the entries of row i.
  template <class Visit>
  void for_each_in_row(Index i, Visit visit) const {
    for (Index p = pointers[i] - base; p < pointers[i + 1] - base; ++p) visit(columns[p] - base, values[p]);
  }

  Dense dense(Index width) const {
    Dense result{rows(), width};
    for (Index i = 0; i < rows(); ++i) for_each_in_row(i, [&](Index j, T value) { result(i, j) += wide(value); });
    return result;
  }

  void reverse_rows() {
    for (Index i = 0; i < rows(); ++i) {
      std::reverse(columns.begin() + (pointers[i] - base), columns.begin() + (pointers[i + 1] - base));
      std::reverse(values.begin() + (pointers[i] - base), values.begin() + (pointers[i + 1] - base));
    }
  }
};

/// Row starts and ends from an origin that has nothing to do with the base.
struct Bounds {
  explicit Bounds(const Ints& pointers)
      : starts(pointers.begin(), pointers.end() - 1), ends(pointers.begin() + 1, pointers.end()) {
    for (Int& start : starts) start += 7;
    for (Int& end : ends) end += 7;
  }
  Ints starts;
  Ints ends;
};

template <class T>
void expect_same(const CsrMatrix<T>& actual, const CsrMatrix<T>& expected) {
  EXPECT_EQ(actual.pointers, expected.pointers);
  EXPECT_EQ(actual.columns, expected.columns);
  EXPECT_TRUE(same_values(actual.values, expected.values));
}

}  // namespace ryn::test
