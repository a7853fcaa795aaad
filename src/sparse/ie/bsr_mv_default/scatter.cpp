// The transposed products: each block adds into the segment of y at its block column.
#include "sparse/ie/bsr_mv_default/triangle.h"
#include "sparse/ie/bsr_mv_default/walks.h"

namespace ryn::sparse::bsr {
namespace {

/// `Storage` is the layout of the transposed blocks.
template <class Arithmetic, Layout Storage, class T, class Size, class Order = OrderOfSize<Size>>
[[gnu::noinline]] RYN_FLATTEN void scatter_rows(RangeProduct<T> p, Size n, UsedBlocks used, Order order = {}) {
  // Block row i reads its own segment of x but writes wherever its columns lie: with n = 2, a
  // block at row 3, column 5 takes x[6..7] and adds to y[10..11]. Ranges that run at the same time
  // therefore need separate y.
  for (Index i = p.first; i < p.end; ++i) {
    const T* const x = p.x + i * n;
    const bool identity_due = used.for_each_in_row(
        p.a, i, n,
        [&](Index j, const T* block)
            RYN_INLINE_LAMBDA { add_block<Arithmetic, Storage>(block, n, x, p.y + j * n, order); },
        [&](const T* block) RYN_INLINE_LAMBDA {
          // `a` is indexed as the transposed block, so a stored lower triangle appears as the
          // upper one: stored element (1, 0) is a(0, 1). Hence the opposite `Uplo`.
          const auto a = AnyBlock<T>::of(block, n, Storage == Layout::column_major);
          add_triangle<Arithmetic>(a, n, opposite(*used.cut), used.diag, x, p.y + i * n);
        });
    if (identity_due) add_identity(n, x, p.y + i * n);
  }
}

template <bool Conjugate, class T>
void scatter(const RangeProduct<T>& p, UsedBlocks used, [[maybe_unused]] ConjugatedPair pair) {
  using Arithmetic = Terms<T, Conjugate>;
  // Negating the layout is the whole transposition: offset 1 of a row-major block is element (0,
  // 1), and read by columns it is (1, 0).
  with_shape<T, Conjugate>(p.size, !p.by_columns, [&]<class Size>(Size n, auto layout) {
    // One by one gives (y + t0) + t1, summed first y + (t0 + t1), which can differ in the last
    // bits.
    if constexpr (Conjugate && std::is_same_v<Size, Constant<2>>) {
      if (pair == ConjugatedPair::one_by_one) return scatter_rows<Arithmetic, layout>(p, n, used, PairInOrder{});
    }
    scatter_rows<Arithmetic, layout>(p, n, used);
  });
}

}  // namespace

template <class T>
void add_transposed(const RangeProduct<T>& p, UsedBlocks used, bool conjugate, ConjugatedPair pair) {
  if (p.size > 0) with_flag(conjugate, [&](auto conjugated) { scatter<conjugated>(p, used, pair); });
}

// The template is defined only in this source, so another element type needs its own instantiation
// here.
template void add_transposed(const RangeProduct<float>&, UsedBlocks, bool, ConjugatedPair);
template void add_transposed(const RangeProduct<double>&, UsedBlocks, bool, ConjugatedPair);
template void add_transposed(const RangeProduct<ComplexF>&, UsedBlocks, bool, ConjugatedPair);
template void add_transposed(const RangeProduct<ComplexD>&, UsedBlocks, bool, ConjugatedPair);

}  // namespace ryn::sparse::bsr
