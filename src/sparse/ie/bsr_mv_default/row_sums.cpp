// The product that sums each block row, and then writes its segment of y once.
#include "common/scratch.h"
#include "sparse/ie/bsr_mv_default/triangle.h"
#include "sparse/ie/bsr_mv_default/walks.h"

namespace ryn::sparse::bsr {
namespace {

constexpr Int scratch_alignment = 4096;

template <class T>
using Plain = Terms<T, false>;

/// The sums of one block row, from zero. They are kept in the scratch segment, or in registers if the size is fixed.
template <class T, Layout Storage, class Size>
struct RowSum {
  Size n;
  T* scratch;

  RYN_INLINE RowSum(Size size, T* segment) : n(size), scratch(segment) { scale_or_clear(n, T{}, scratch); }

  template <class Order>
  RYN_INLINE void add(Order order, const T* block, const T* x) {
    add_block<Plain<T>, Storage>(block, n, x, scratch, order);
  }

  RYN_INLINE void spill() {}
  RYN_INLINE void reload() {}
};

template <class T, Layout Storage, int N>
struct RowSum<T, Storage, Constant<N>> {
  T* scratch;
  RowSums<T, N> sums;

  RYN_INLINE RowSum(Constant<N>, T* segment) : scratch(segment) {}

  template <class Order>
  RYN_INLINE void add(Order order, const T* block, const T* x) {
    update_sums<Storage>(order, Adding{}, block, x, sums);
  }

  RYN_INLINE void spill() {
    sums.for_each([&](Index r, auto& strip) RYN_INLINE_LAMBDA { strip.store(scratch + r); });
  }

  RYN_INLINE void reload() {
    sums.for_each([&](Index r, auto& strip) RYN_INLINE_LAMBDA { strip = strip.load(scratch + r); });
  }
};

/// Leaves the product of the used blocks of block row i in `scratch`.
template <Layout Storage, class T, class Size>
RYN_INLINE void sum_used_blocks(const RangeProduct<T>& p, Size n, UsedBlocks used, Index i, T* scratch) {
  RowSum<T, Storage, Size> sum(n, scratch);
  const bool identity_due = used.for_each_in_row(
      p.a, i, n, [&](Index j, const T* block) RYN_INLINE_LAMBDA { sum.add(OrderOfSize<Size>{}, block, p.x + j * n); },
      [&](const T* block) RYN_INLINE_LAMBDA {
        const auto a = AnyBlock<T>::of(block, n, Storage == Layout::column_major);
        sum.spill();
        add_triangle<Plain<T>>(a, n, *used.cut, used.diag, p.x + i * n, scratch);
        sum.reload();
      });
  sum.spill();
  if (identity_due) add_identity(n, p.x + i * n, scratch);
}

/// The same for all its blocks. Small double complex blocks go alternately to two sums, and an odd one follows when
/// those have been added. Real double blocks of any size are summed first, which shortens the chain of additions.
template <Layout Storage, class T, class Size>
RYN_INLINE void sum_all_blocks(const RangeProduct<T>& p, Size n, Index i, T* scratch) {
  using Order = std::conditional_t<std::is_same_v<T, double>, BlockSum, OrderOfSize<Size>>;
  const auto add = [&](auto& to, Index position)
                       RYN_INLINE_LAMBDA { to.add(Order{}, p.a.block(position, n), p.x + p.a.column(position) * n); };
  RowSum<T, Storage, Size> sum(n, scratch);
  Index position = p.a.begin(i);
  const Index end = p.a.end(i);
  if constexpr (std::is_same_v<T, ComplexD> && is_small<Size>) {
    auto second = sum;
    for (; position + 1 < end; position += 2) {
      add(sum, position);
      add(second, position + 1);
    }
    second.spill();
    sum.sums.for_each([&](Index r, auto& strip) RYN_INLINE_LAMBDA { strip += strip.load(scratch + r); });
  }
  for (; position < end; ++position) add(sum, position);
  sum.spill();
}

template <Layout Storage, class T, class Size>
[[gnu::noinline]] RYN_FLATTEN void sum_rows(RangeProduct<T> p, Size n, UsedBlocks used, T* scratch) {
  for (Index i = p.first; i < p.end; ++i) {
    if (used.whole == all_entries) {
      sum_all_blocks<Storage>(p, n, i, scratch);
    } else {
      sum_used_blocks<Storage>(p, n, used, i, scratch);
    }
    for_each_strip<T>(
        n, [&](Index r, auto width) RYN_INLINE_LAMBDA { p.scaling.update(p.y + i * n + r, load(scratch + r, width)); });
  }
}

}  // namespace

template <class T>
Status multiply_by_row_sums(const RangeProduct<T>& p, UsedBlocks used) {
  const MallocScratch<T> scratch(p.size, scratch_alignment);
  if (!scratch) return Status::allocation_failed;
  with_shape<T, false>(p.size, p.by_columns,
                       [&](auto n, auto layout) { sum_rows<layout>(p, n, used, scratch.data()); });
  return Status::success;
}

template Status multiply_by_row_sums(const RangeProduct<float>&, UsedBlocks);
template Status multiply_by_row_sums(const RangeProduct<double>&, UsedBlocks);
template Status multiply_by_row_sums(const RangeProduct<ComplexF>&, UsedBlocks);
template Status multiply_by_row_sums(const RangeProduct<ComplexD>&, UsedBlocks);

}  // namespace ryn::sparse::bsr
