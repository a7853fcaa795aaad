// The 27-point stencil, the matrix of the sparse benchmarks.
#pragma once

#include "sparse/ie/matrices.h"

namespace ryn::test {

/// The entries of the stencil on a cube for which keep(row, column) holds.
template <class Keep>
SparseRows<double> stencil(Int side, Keep keep) {
  SparseRows<double> rows(side * side * side);
  for (Int i = 0; i < std::ssize(rows); ++i) {
    for (Int k = 0; k < 27; ++k) {
      const Int x = i % side + k % 3 - 1, y = i / side % side + k / 3 % 3 - 1, z = i / side / side + k / 9 - 1;
      const Int j = (z * side + y) * side + x;
      if (std::min({x, y, z}) >= 0 && std::max({x, y, z}) < side && keep(i, j))
        rows[i].push_back({j, i == j ? 27.0 : -1.0});
    }
  }
  return rows;
}

inline SparseRows<double> stencil(Int side) {
  return stencil(side, [](Int, Int) { return true; });
}

}  // namespace ryn::test
