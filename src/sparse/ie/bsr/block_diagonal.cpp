// y := y + w - D * x for a block diagonal matrix D.
#include "ryn/sparse_bsr.h"
#include "sparse/ie/bsr/orders.h"
#include "sparse/ie/rows.h"

namespace ryn::sparse::bsr {
namespace {

/// The orders of long rows, whose vectors are aligned in x. The last row of an odd block has one of its own.
template <class T>
constexpr auto paired_row_order = by_type<T>(Order<Tree<8, 4, 2, 1>>{}, Order<Tree<8, 4, 2, 1>>{},
                                             Order<Tree<4, 2, 1>>{}, Order<InBlocksOf<4, Tree<1>>>{});
template <class T>
constexpr auto lone_row_order = by_type<T>(paired_row_order<T>, paired_row_order<T>, paired_row_order<T>,
                                           Order<InBlocksOf<8, Tree<1>>>{});

template <class T>
constexpr Index shortest_long_row = by_type<T>(16, 16, 8, 4);

// Subtracts the products from w[r] first and adds y[r] last: w 5, products 2 and 1 and y 10 give
// 10 + (5 - 2 - 1) = 12.
template <class T>
RYN_INLINE void update_long_rows(Index n, const T* block, const T* x, const T* w, T* y) {
  for (Index r = 0; r < n; ++r) {
    const auto terms = negated(products(block + r * n, x));
    // With n = 17, rows 0 to 15 take the paired order and row 16 the lone one; an even n has no
    // lone row.
    y[r] += r < round_down(n, 2) ? aligned_sum(paired_row_order<T>, x, n, terms, w[r])
                                 : aligned_sum(lone_row_order<T>, x, n, terms, w[r]);
  }
}

template <class T, class Size>
RYN_INLINE void update_short_rows(Size n, const T* block, const T* x, const T* w, T* y) {
  for_each_strip<T>(n, [&](Index r, auto width) RYN_INLINE_LAMBDA {
    Products<T, width, Layout::row_major, Subtracting> p{{block, n}, r, x, {}};
    // Blocks of 4 by 4 doubles add w and y first, then take off both pair sums together; the other
    // cases start from w and add y last. Merging the branches would change the rounding.
    if constexpr (std::is_same_v<T, double> && std::is_same_v<Size, Constant<4>>) {
      store(y + r, (load(w + r, width) + load(y + r, width)) - (p.pair_sum(0) + p.pair_sum(2)));
    } else {
      store(y + r, InOrder{}(load(w + r, width), p, n) + load(y + r, width));
    }
  });
}

template <class T>
RYN_FLATTEN void update(Index first, Index end, Index size, const T* blocks, const T* x, const T* w, T* y) {
  if (size < 1) return;
  with_size<4>(size, [&](auto n) RYN_INLINE_LAMBDA {
    for (Index i = first; i < end; ++i) {
      // The arrays are indexed from block 0, not from `first`. With n = 3, block 2 starts at row 6
      // and at element 18 of `blocks`.
      const Index row = i * n;
      // Decided anew for each block, as x + row may be aligned differently from one to the next. A
      // size fixed at compile time stays on the short path.
      if (!is_fixed<decltype(n)> && peel_to_boundary(x + row, n, shortest_long_row<T>) < n) {
        update_long_rows(n, blocks + row * n, x + row, w + row, y + row);
      } else {
        update_short_rows(n, blocks + row * n, x + row, w + row, y + row);
      }
    }
  });
}

}  // namespace
}  // namespace ryn::sparse::bsr

namespace ryn {

#define RYN_ENTRY(name, T)                                        \
  RYN_API Int name(RYN_BLOCK_DIAG_MV_PARAMETERS(T)) {             \
    sparse::bsr::update(first, end, block_size, blocks, x, w, y); \
    return 0;                                                     \
  }
RYN_ENTRY(ryn_sparse_s_block_diag_mv_ker_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_block_diag_mv_ker_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_block_diag_mv_ker_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_block_diag_mv_ker_i4_avx, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
