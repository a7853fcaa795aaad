// Calls of the default BSR product on the tests' block matrices.
#pragma once

#include "ryn/sparse_bsr_default.h"
#include "sparse/ie/bsr/matrix.h"

namespace ryn::test {

// The codes of the interface.
enum : Int { as_is = 10, transpose, conj_transpose };
enum : Int { general = 20, symmetric, hermitian, triangular, diagonal, block_triangular, block_diagonal };
enum : Int { lower = 40, upper, full };
enum : Int { non_unit = 50, unit };

// Omitted members mean the lower triangle with a stored diagonal, so {operation, type} alone is a
// complete descriptor.
struct Codes {
  Int operation;
  Int type;
  Int fill = lower;
  Int diag = non_unit;

  friend std::ostream& operator<<(std::ostream& out, Codes c) {
    return out << describe(c.operation, c.type, c.fill, c.diag);
  }
};

template <class T>
Int multiply(Codes c, const BlockMatrix<T>& a, Int first, Int end, const T* x, T* y, T alpha = one<T>, T beta = {}) {
  // One array gives both bounds: block row i ends where row i + 1 starts, hence the two pointers
  // one element apart. Blocks stored by columns are announced as 7, others as 0. The kernel's
  // status is returned unchecked.
  return RYN_BSR_KERNEL(bsr_mv_def_ker)(first, end, a.base, &a.starts[0], &a.starts[1], a.columns.data(),
                                        a.values.data(), alpha, beta, x, y, c.operation, c.type, c.fill, c.diag,
                                        a.by_columns ? 7 : 0, a.size);
}

}  // namespace ryn::test
