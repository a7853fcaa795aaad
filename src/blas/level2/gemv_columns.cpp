// gemv without a transposition. An element of y takes its terms in the order of the columns, whatever the blocks; the
// exceptions are the peeled rows of the widest block, and a y of increment 0.
#include "blas/level2/columns.h"
#include "blas/level2/gemv.h"

namespace ryn::blas::level2 {
namespace {

template <class T>
constexpr int widest_block = is_complex<T> ? 4 : 8;

/// How many rows of a widest block are summed in two halves: those that are peeled to align a contiguous y.
template <class T>
Index halved_rows(const Product<T>& p) {
  const bool halves = by_type<T>(false, true, p.x.contiguous(), p.x.contiguous());
  if (!halves || p.layout == Layout::by_position) return 0;
  return aligning_peel<T>({0, p.m}, p.y.data, lanes_of<T>).value_or(0);
}

template <class T>
RYN_FLATTEN void add_to_contiguous(const Product<T>& p) {
  constexpr int widest = widest_block<T>;
  const Index halved = halved_rows(p);
  const Index whole = round_down<Index>(p.n, widest);
  T* const y = p.y.data;
  for (Index j = 0; j < whole; j += widest) {
    const auto block = Multiples<T, widest>::of(p.alpha, p.a, p.x, j);
    for (Index i = 0; i < halved; ++i) {
      const auto left = block.template chained_to<Sign::plus, 0, widest / 2>(load(y + i, Width<1>{}), i);
      store(y + i, left + block.template row_sum<widest / 2>(i));
    }
    add_columns(p.layout, {halved, p.m}, block, y);
  }
  sweep_rest<widest / 2>(whole, p.n, [&](Index j, auto width) {
    add_columns(p.layout, {0, p.m}, Multiples<T, width>::of(p.alpha, p.a, p.x, j), y);
  });
}

template <class T>
void add_to_strided(const Product<T>& p) {
  for_column_blocks<4, 1>(0, p.n, [&](Index j, auto width) {
    add_columns(p.layout, {0, p.m}, Multiples<T, width>::of(p.alpha, p.a, p.x, j), p.y);
  });
}

/// Sums the columns from j on into the one element of y, as far as blocks of W go. The last column of a block leads.
template <int W, class MainStage, class... LaterStages, class T>
void sum_blocks(const Product<T>& p, Index& j) {
  for (; p.n - j >= W; j += W) {
    const Run run = laid_out(p.layout, {0, p.m}, p.a.column(j + W - 1), MainStage::block);
    p.y[0] = sum_of_columns<MainStage, LaterStages...>(run, Multiples<T, W>::of(p.alpha, p.a, p.x, j), p.y[0]);
  }
}

template <class T>
void add_to_one_element(const Product<T>& p) {
  Index j = 0;
  if constexpr (is_complex<T>) {
    sum_blocks<2, InBlocksOf<8, OneVector<T>>>(p, j);
    sum_blocks<1, TwoVectors<T>>(p, j);
  } else {
    sum_blocks<4, InBlocksOf<16, TwoVectors<T>>, OneVector<T>>(p, j);
    if constexpr (is_single<T>) {
      sum_blocks<1, SixteenLanes<T>>(p, j);
    } else {
      sum_blocks<1, SixteenLanes<T>, OneVector<T>>(p, j);
    }
  }
}

}  // namespace

template <class T>
void add_product(const Product<T>& product) {
  switch (product.y.step) {
    case 0: return add_to_one_element(product);
    case 1: return add_to_contiguous(product);
    default: return add_to_strided(product);
  }
}

template void add_product(const Product<float>&);
template void add_product(const Product<double>&);
template void add_product(const Product<ComplexF>&);
template void add_product(const Product<ComplexD>&);

}  // namespace ryn::blas::level2
