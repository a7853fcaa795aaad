// The LU smoother: a forward and then a backward Gauss-Seidel sweep over a block of rows, in CSR or compact form.
#include <cstdint>

#include "ryn/sparse_solve.h"
#include "sparse/ie/codes.h"
#include "sparse/ie/in_double.h"
#include "sparse/ie/rows.h"

namespace ryn::sparse {
namespace {

/// `rest` less a group of terms, which go in turn to two running differences.
template <class T, class Terms>
RYN_INLINE T subtract_group(T rest, Index count, Terms terms) {
  return ordered_sum(Order<Tree<1>>{}, count, negated(terms), rest);
}

// A row format subtracts row k times x from `rest`, and is told when a sweep steps over a row in either direction.

template <class T>
struct CsrRows {
  CsrMatrix<T> a;

  RYN_INLINE T subtract(T rest, Index k, const T* x) const {
    const Row<T> row = a.row(k);
    return subtract_group(rest, row.count, row.products_with(x));
  }

  RYN_INLINE void step_over(Index k, Index direction) const { a.row(k).prefetch(direction); }
};

template <class T>
struct CompactRows {
  Index count;
  const std::uint8_t* near_count;  ///< Of the entries whose offset counts from their row.
  const std::uint8_t* far_count;   ///< Of those after them, whose offset counts from the end of the block.
  const std::int16_t* offsets;
  const T* values;

  RYN_INLINE T subtract(T rest, Index k, const T* x) const {
    const Index split = near_count[k];
    rest = subtract_group(rest, split, products(values, Indexed(x + k, offsets)));
    return subtract_group(rest, far_count[k], products(values + split, Indexed(x + count, offsets + split)));
  }

  RYN_INLINE void step_over(Index k, Index direction) {
    const Index distance = direction * static_cast<std::uint8_t>(near_count[k] + far_count[k]);
    offsets += distance;
    values += distance;
  }
};

template <class T, class Rows>
RYN_FLATTEN Status smooth(Index count, Rows rows, const T* diagonal, const T* b, T* x) {
  const auto relax = [&](Index k) { x[k] = quotient_in_double(rows.subtract(b[k], k, x), diagonal[k]); };
  for (Index k = 0; k < count; ++k) {
    relax(k);
    rows.step_over(k, +1);
  }
  for (Index k = count; k > 0; --k) {
    rows.step_over(k - 1, -1);
    relax(k - 1);
  }
  return Status::success;
}

}  // namespace
}  // namespace ryn::sparse

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                            \
  RYN_API Int name(Int first, Int end, Int, const T* diag, const T* values, const Int* row_ptr, const Int* col_index, \
                   T* x, const T* b) {                                                                                \
    return code_of(smooth(end - first, sparse::CsrRows<T>{{row_ptr, row_ptr + 1, col_index, values}}, diag, b, x));   \
  }
RYN_ENTRY(ryn_sparse_s_csr_lu_smoother_def_ker_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_csr_lu_smoother_def_ker_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_csr_lu_smoother_def_ker_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_csr_lu_smoother_def_ker_i4_avx, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                   \
  RYN_API Int name(Int m, Int, const std::uint8_t* near_count, const std::uint8_t* far_count,                \
                   const std::int16_t* offset, const T* values, const T* diag, T* x, const T* b) {           \
    return code_of(smooth(m, sparse::CompactRows<T>{m, near_count, far_count, offset, values}, diag, b, x)); \
  }
RYN_ENTRY(ryn_sparse_s_csr_lu_smoother_opt_ker_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_csr_lu_smoother_opt_ker_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_csr_lu_smoother_opt_ker_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_csr_lu_smoother_opt_ker_i4_avx, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
