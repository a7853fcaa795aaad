// CSR times a dense matrix stored by columns. One pass over the entries of a row serves a group of up to four columns.
// The order of each sum depends on the width of its group, and on the mean length of the rows of the call.
#include <array>

#include "ryn/sparse_products.h"
#include "sparse/ie/rows.h"
#include "sparse/ie/scaling.h"

namespace ryn::sparse {
namespace {

constexpr int group_width = 4;

/// Rows are summed in lanes only if they span more positions than this on average.
constexpr double break_even_length = 8;

/// A stage of summation in which the first column of the group keeps twice the partial sums of the others.
template <class Stage, class FirstFolding>
struct SplitFirst : Stage {};

template <class Stage>
constexpr typename Stage::Folding first_folding{};
template <class Stage, class FirstFolding>
constexpr FirstFolding first_folding<SplitFirst<Stage, FirstFolding>>{};

/// The stages that long rows take in a group of `Columns` columns.
template <class T, int Columns>
constexpr auto long_row_order() {
  using Pairs = Tree<1>;
  using Fours = Tree<2, 1>;
  using Eights = InBlocksOf<8, Fours>;
  using SplitEights = SplitFirst<Eights, Tree<4, 2, 1>>;
  using SplitSixteens = SplitFirst<InBlocksOf<16, Fours>, Tree<4, 2, 1>>;
  if constexpr (Columns == 1) {
    return by_type<T>(Order<SplitEights, Pairs>{}, Order<Tree<2, 4, 1>, Pairs>{}, Order<Eights, Pairs>{},
                      Order<InBlocksOf<8, Pairs>, Pairs>{});
  } else if constexpr (Columns == 2) {
    return by_type<T>(Order<SplitEights, Pairs>{}, Order<SplitSixteens, Fours>{}, Order<Eights, Pairs>{},
                      Order<InBlocksOf<4, Pairs>, Pairs>{});
  } else {
    return std::conditional_t<std::is_same_v<T, ComplexD>, Order<Pairs>, Order<Fours, Pairs>>{};
  }
}

/// A `lane_sum` of one row's products with each of `Columns` columns of B, all advancing together.
template <class T, int Columns>
struct GroupSums {
  Row<T> row;
  Matrix<const T> b;
  std::array<Vec<T, 1>, Columns> sums{};
  Index next = 0;

  template <class... Stages>
  RYN_INLINE void add_row(Order<Stages...>) {
    (add_blocks<Stages>(), ...);
    for (; next < row.count; ++next) {
      unrolled<Columns>([&](auto j) RYN_INLINE_LAMBDA { sums[j] += terms(j)(next, Width<1>{}); });
    }
  }

  RYN_INLINE auto terms(int j) const { return products(row.values, Indexed(b.column(j), row.columns)); }

  template <class Stage>
  RYN_INLINE void add_blocks() {
    if (row.count - next < Stage::block) return;
    PartialSums<T, first_folding<Stage>.size> first;
    std::array<PartialSums<T, Stage::Folding::size>, Columns - 1> others;
    const auto each_column = [&](auto body) RYN_INLINE_LAMBDA {
      body(0, first, first_folding<Stage>);
      unrolled<Columns - 1>([&](auto j) RYN_INLINE_LAMBDA { body(j + 1, others[j], typename Stage::Folding{}); });
    };
    each_column([&](int j, auto& partial, auto) RYN_INLINE_LAMBDA { partial = partial.starting_at(sums[j][0]); });
    for (; next <= row.count - Stage::block; next += Stage::block) {
      each_column([&](int j, auto& partial, auto)
                      RYN_INLINE_LAMBDA { partial.template add<Stage::block>(next, terms(j)); });
    }
    each_column([&](int j, auto& partial, auto tree)
                    RYN_INLINE_LAMBDA { sums[j] = Vec<T, 1>::broadcast(partial.fold(tree)); });
  }
};

template <int Columns, class T, class RowOrder>
RYN_FLATTEN void multiply_group(RowOrder order, Index first, Index end, CsrMatrix<T> a, Scaling<T> scaling,
                                ConstMatrix<T> b, Matrix<T> c) {
  for (Index i = first; i < end; ++i) {
    GroupSums<T, Columns> group{a.row(i), b};
    group.add_row(order);
    unrolled<Columns>([&](auto j) { scaling.update(&c(i, j), group.sums[j]); });
  }
}

template <class T>
void multiply(Index first, Index end, Index n, CsrMatrix<T> a, Scaling<T> scaling, ConstMatrix<T> b, Matrix<T> c) {
  if (first >= end) return;
  const double mean_length = (static_cast<double>(a.row_end[end - 1]) - a.row_begin[first]) / (end - first);
  for (Index j = 0; j < n; j += group_width) {
    with_constant<1, 2, 3, 4>(std::min<Index>(n - j, group_width), [&](auto columns) {
      if (mean_length > break_even_length) {
        multiply_group<columns>(long_row_order<T, columns>(), first, end, a, scaling, b.block(0, j), c.block(0, j));
      } else {
        multiply_group<columns>(Order<>{}, first, end, a, scaling, b.block(0, j), c.block(0, j));
      }
    });
  }
}

}  // namespace
}  // namespace ryn::sparse

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                          \
  RYN_API Int name(Int first, Int end, Int n, T alpha, const T* values, const Int* col_index, const Int* row_start, \
                   const Int* row_end, const T* b, Int ldb, T* c, Int ldc, T beta, Int base) {                      \
    sparse::multiply<T>(first, end, n, {row_start, row_end, col_index, values, base}, {alpha, beta}, {b, ldb},      \
                        {c, ldc});                                                                                  \
    return 0;                                                                                                       \
  }
RYN_ENTRY(ryn_sparse_s_csr_ng_n_mm_f_ker_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_csr_ng_n_mm_f_ker_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_csr_ng_n_mm_f_ker_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_csr_ng_n_mm_f_ker_i4_avx, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
