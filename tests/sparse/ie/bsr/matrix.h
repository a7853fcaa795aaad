// A small BSR matrix for tests, and scalar models of the orders in which a block row meets a vector.
#pragma once

#include <functional>

#include "ryn/sparse_bsr.h"
#include "support/testing.h"

/// The export for the element type T.
#define RYN_BSR_KERNEL(stem)                                                                           \
  by_type<T>(ryn_sparse_s_##stem##_i4_avx, ryn_sparse_d_##stem##_i4_avx, ryn_sparse_c_##stem##_i4_avx, \
             ryn_sparse_z_##stem##_i4_avx)

namespace ryn::test {

/// The block columns of each block row.
using BlockPattern = std::vector<std::vector<Int>>;

/// Whether element (r, k) of the block at (i, j) takes part. The others are poisoned.
using Used = std::function<bool(Int i, Int j, Int r, Int k)>;

template <class T>
struct BlockMatrix {
  BlockPattern pattern;
  Int size;
  bool by_columns;
  Int base;
  Int rows = static_cast<Int>(pattern.size());
  std::vector<Int> starts = {base};
  std::vector<Int> columns;
  Guarded<T> values{count() * size * size};

  /// The elements are the same in either layout.
  BlockMatrix(BlockPattern blocks, Int block_size, bool layout, Int index_base, const Used& used = {})
      : pattern(std::move(blocks)), size(block_size), by_columns(layout), base(index_base) {
    Random random(7);
    for (Int i = 0; i < rows; ++i) {
      for (const Int j : pattern[i]) {
        for (Int e = 0; e < size * size; ++e) {
          const T value = random.uniform<T>();
          if (!used || used(i, j, e / size, e % size)) at(static_cast<Int>(columns.size()), e / size, e % size) = value;
        }
        columns.push_back(j + base);
      }
      starts.push_back(static_cast<Int>(columns.size()) + base);
    }
  }

  Index count() const {
    Index blocks = 0;
    for (const auto& row : pattern) blocks += std::ssize(row);
    return blocks;
  }

  T& at(Int position, Int r, Int k) const {
    return values[position * size * size + (by_columns ? k * size + r : r * size + k)];
  }

  /// Calls body(position, block column) for the blocks of a block row.
  void for_each(Int i, const std::function<void(Int, Int)>& body) const {
    for (Int p = starts[i] - base; p < starts[i + 1] - base; ++p) body(p, columns[p] - base);
  }
};

/// `running` plus the terms from `first` on, one at a time.
template <class T>
T in_order(T running, const std::vector<T>& terms, std::size_t first = 0) {
  for (std::size_t k = first; k < terms.size(); ++k) running += terms[k];
  return running;
}

/// `running` plus the terms, whose whole groups are dealt to one to four streams.
template <class T>
T in_streams(int streams, T running, const std::vector<T>& terms) {
  const std::size_t whole = streams == 1 ? 0 : terms.size() - terms.size() % (streams == 2 ? 2 : 4);
  T s[4] = {running};
  for (std::size_t k = 0; k < whole; ++k) s[streams == 3 ? (k % 2 == 1 ? 1 : k % 4) : k % streams] += terms[k];
  return in_order(streams == 4 ? (s[0] + s[2]) + (s[1] + s[3]) : (s[0] + s[1]) + s[2], terms, whole);
}

}  // namespace ryn::test
