// Sparse matrices for tests and benchmarks, and small builders of the formats that the core's analysis makes.
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "support/random.h"

namespace ryn::test {

template <class T>
struct Entry {
  Int column;
  T value;
};

/// A matrix as the entries of each row, in storage order.
template <class T>
using SparseRows = std::vector<std::vector<Entry<T>>>;

/// A square matrix with rows of up to `longest` entries, whose columns are unsorted and may repeat.
template <class T>
SparseRows<T> random_rows(Random& random, Int order, Int longest) {
  SparseRows<T> rows(order);
  for (auto& row : rows) {
    row.resize(random.integer(0, longest));
    for (auto& entry : row) entry = {random.integer(0, order - 1), random.uniform<T>()};
  }
  return rows;
}

/// The entries for which keep(row, column) holds.
template <class T, class Keep>
SparseRows<T> filtered(SparseRows<T> rows, Keep keep) {
  for (Int i = 0; i < std::ssize(rows); ++i) {
    std::erase_if(rows[i], [&](const Entry<T>& entry) { return !keep(i, entry.column); });
  }
  return rows;
}

template <class T>
struct Csr {
  std::vector<Int> starts;
  std::vector<Int> columns;
  std::vector<T> values;

  explicit Csr(const SparseRows<T>& rows, Int base = 0) : starts{base} {
    for (const auto& row : rows) {
      for (const auto& [column, value] : row) {
        columns.push_back(column + base);
        values.push_back(value);
      }
      starts.push_back(static_cast<Int>(values.size()) + base);
    }
  }

  const T* values_of(Int row) const { return values.data() + starts[row] - starts[0]; }
  const Int* columns_of(Int row) const { return columns.data() + starts[row] - starts[0]; }
};

/// Slices of `height` rows. Their starts count slice columns.
template <class T>
struct Sliced {
  Int height;
  std::vector<Int> starts{0};
  std::vector<Int> columns;
  std::vector<T> values;

  /// Appends a slice of the rows [first, end). The places of the rows that it lacks hold an impossible column.
  void add_slice(const SparseRows<T>& rows, Int first, Int end) {
    std::size_t width = 0;
    for (Int i = first; i < end; ++i) width = std::max(width, rows[i].size());
    for (std::size_t k = 0; k < width; ++k) {
      for (Int i = first; i < first + height; ++i) {
        const Entry<T> entry = i >= end ? Entry<T>{1 << 26} : k < rows[i].size() ? rows[i][k] : Entry<T>{};
        columns.push_back(entry.column);
        values.push_back(entry.value);
      }
    }
    starts.push_back(starts.back() + static_cast<Int>(width));
  }

  /// Appends the rows [first, end), in as many slices as they need.
  Sliced& add_rows(const SparseRows<T>& rows, Int first, Int end) {
    for (; first < end; first += height) add_slice(rows, first, std::min(first + height, end));
    return *this;
  }

  Int count() const { return static_cast<Int>(starts.size()) - 1; }
  const T* values_of(Int slice) const { return values.data() + starts[slice] * height; }
  const Int* columns_of(Int slice) const { return columns.data() + starts[slice] * height; }

  /// The starts in entries, as the ESB kernels take them.
  std::vector<Int> entry_starts() const {
    std::vector<Int> result = starts;
    for (Int& start : result) start *= height;
    return result;
  }
};

template <class T>
Sliced<T> sliced(const SparseRows<T>& rows, Int height) {
  return Sliced<T>{height}.add_rows(rows, 0, static_cast<Int>(rows.size()));
}

/// A strict triangle as the scheduled solves take it: the entries within a slice's own columns form the row part.
template <class T>
struct SolveSchedule {
  SparseRows<T> outside;
  SparseRows<T> inside;
  Sliced<T> slices;
  Csr<T> row_part{inside};
  std::vector<Int> widths;

  SolveSchedule(const SparseRows<T>& rows, Int height, bool backward)
      : outside(filtered(rows, [=](Int i, Int j) { return i / height != j / height; })),
        inside(filtered(rows, [=](Int i, Int j) { return i / height == j / height; })),
        slices{height} {
    const Int order = static_cast<Int>(rows.size());
    const Int count = (order + height - 1) / height;
    for (Int s = 0; s < count; ++s) {
      const Int first = (backward ? count - 1 - s : s) * height;
      slices.add_slice(outside, first, std::min(first + height, order));
      widths.push_back(slices.starts[s + 1] - slices.starts[s]);
    }
  }
};

/// Blocked diagonal storage of a matrix without repeated entries.
template <class T>
struct BlockedDiagonals {
  std::vector<Int> starts{0};
  std::vector<Int> columns;
  std::vector<T> values;

  explicit BlockedDiagonals(const SparseRows<T>& rows) {
    for (Int top = 0; top < std::ssize(rows); top += 8) {
      std::map<Int, std::vector<T>> diagonals;
      for (Int k = 0; k < 8 && top + k < std::ssize(rows); ++k) {
        for (const auto& [column, value] : rows[top + k]) diagonals.try_emplace(column - k, 8).first->second[k] = value;
      }
      for (const auto& [column, diagonal] : diagonals) {
        columns.push_back(column);
        values.insert(values.end(), diagonal.begin(), diagonal.end());
      }
      starts.push_back(static_cast<Int>(columns.size()));
    }
  }
};

}  // namespace ryn::test
