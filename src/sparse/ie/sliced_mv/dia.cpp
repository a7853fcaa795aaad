// The product with a matrix in blocked diagonal storage: each block of 8 rows lists the diagonals that cross it.
#include <algorithm>
#include <array>

#include "ryn/sparse_mv.h"
#include "sparse/ie/scaling.h"
#include "sparse/ie/slices.h"

namespace ryn::sparse {
namespace {

constexpr int block_rows = 8;

template <class T>
struct DiaMatrix {
  Index ncols;
  const Int* block_start;  ///< Only the differences count.
  const Int* columns;      ///< Where each diagonal meets the first row of its block, which may be outside the matrix.
  const T* values;
};

/// The products of a diagonal that leaves the matrix within its block, and zeros for the rows where it has.
template <class T>
RYN_INLINE std::array<T, block_rows> clipped_products(const T* values, Index column, Index rows, Index ncols,
                                                      const T* x) {
  std::array<T, block_rows> terms{};
  if (column <= -rows || column >= ncols) return terms;
  for (Index k = std::max<Index>(-column, 0); k < std::min(rows, ncols - column); ++k)
    terms[k] = values[k] * x[column + k];
  return terms;
}

/// The row sums of a block with `count` diagonals, from the first of `a` on.
template <class T>
RYN_INLINE Tile<T, block_rows> block_sums(const DiaMatrix<T>& a, Index count, Index rows, const T* x) {
  // A diagonal that starts in one of the first `whole_starts` columns has an entry in each of the 8 rows.
  const std::size_t whole_starts = rows == block_rows ? std::max<Index>(a.ncols - block_rows + 1, 0) : 0;
  Tile<T, block_rows> tile{};
  for (Index d = 0; d < count; ++d) {
    const Index column = a.columns[d];
    const T* values = a.values + d * block_rows;
    prefetch_ahead(values);
    if (static_cast<std::size_t>(column) < whole_starts) [[likely]] {
      tile.add(0, products(values, x + column));
    } else {
      const auto terms = clipped_products(values, column, rows, a.ncols, x);
      tile.add(0, [&](Index k, auto width) { return load(terms.data() + k, width); });
    }
  }
  return tile;
}

template <class T>
RYN_FLATTEN void multiply_dia(Index blocks, Index tail_rows, DiaMatrix<T> a, Scaling<T> scaling, const T* x, T* y) {
  for (Index b = 0; b < blocks; ++b, ++a.block_start, y += block_rows) {
    const Index count = std::max(a.block_start[1] - a.block_start[0], 0);
    block_sums(a, count, block_rows, x).for_each([&](Index k, auto sums) { scaling.update(y + k, sums); });
    a.columns += count;
    a.values += count * block_rows;
  }
  if (tail_rows > 0) {
    T sums[block_rows];
    const Index rows = std::min<Index>(tail_rows, block_rows);
    block_sums(a, a.block_start[1] - a.block_start[0], rows, x).store_to(sums);
    for (Index k = 0; k < rows; ++k) scaling.update(y + k, sums[k]);
  }
}

}  // namespace
}  // namespace ryn::sparse

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                          \
  RYN_API void name(Int nblocks, Int tail_rows, Int ncols, const Int* block_diag_start, const Int* diag_col,        \
                    const T* diag_values, T alpha, T beta, const T* x, T* y) {                                      \
    sparse::multiply_dia<T>(nblocks, tail_rows, {ncols, block_diag_start, diag_col, diag_values}, {alpha, beta}, x, \
                            y);                                                                                     \
  }
RYN_ENTRY(ryn_sparse_s_dia_mv_ker_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_dia_mv_ker_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_dia_mv_ker_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_dia_mv_ker_i4_avx, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
