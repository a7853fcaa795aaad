// Products with a range of rows of a general CSR matrix, whose entries follow each other without gaps.
#include <algorithm>

#include "ryn/sparse_mv.h"
#include "sparse/ie/rows.h"
#include "sparse/ie/scaling.h"

namespace ryn::sparse {
namespace {

/// Consecutive rows. Only the differences of `starts` count.
template <class T>
struct RowRange {
  Index count;
  // Holds count + 1 elements, since the end of row i is the start of row i + 1.
  const Int* starts;
  const Int* columns;
  const T* values;

  /// Calls visit(i, position of the first entry, number of entries) for each row.
  template <class Visit>
  RYN_INLINE void for_each(Visit visit) const {
    // Positions count from zero whatever starts[0] is, so `columns` and `values` must already
    // point at the first entry of the first row. Starts of 5, 8, 8, 12 give visits (0, 0, 3), (1,
    // 3, 0) and (2, 3, 4); an empty row is still visited, so that its y is updated.
    Index position = 0;
    for (Index i = 0; i < count; ++i) {
      const Index length = std::max(starts[i + 1] - starts[i], 0);
      visit(i, position, length);
      position += length;
    }
  }

  // An empty range yields 0 rather than a division by zero.
  double mean_length() const { return count > 0 ? static_cast<double>(starts[count] - starts[0]) / count : 0; }
};

/// Real rows are summed in lanes only where they are, on average, long enough to pay for the fold.
constexpr double break_even_length = 4;

// The tree decides in which order partial sums are combined, and so the rounding of y; the pattern
// products below share it.
template <class T>
constexpr auto row_order = by_type<T>(Order<Tree<1, 2>>{}, Order<Tree<2, 1>>{}, Order<Tree<2, 1>>{}, Order<Tree<1>>{});

template <class T>
RYN_FLATTEN void multiply_rows(RowRange<T> a, Scaling<T> scaling, const T* x, T* y) {
  // The summation is chosen once per call and not per row. Real rows of 1, 1 and 13 entries have a
  // mean of 5, so all three take the lane order; splitting the range differently can therefore
  // change the last bits of a row's result.
  const auto run = [&](auto sum_of) {
    a.for_each([&](Index i, Index position, Index length) {
      const Row<T> row{a.values + position, a.columns + position, length};
      row.prefetch();
      scaling.update(y + i, sum_of(row));
    });
  };
  if constexpr (is_complex<T>) {
    run([=](Row<T> row) { return aligned_sum(row_order<T>, row.values, row.count, row.products_with(x)); });
  } else if (a.mean_length() > break_even_length) {
    run([=](Row<T> row) { return ordered_sum(row_order<T>, row.count, row.products_with(x)); });
  } else {
    run([=](Row<T> row) { return ordered_sum(Order<>{}, row.count, row.products_with(x)); });
  }
}

/// The product with a matrix of ones, which has no values.
template <class T>
RYN_FLATTEN void multiply_pattern(RowRange<T> a, Scaling<T> scaling, const T* x, T* y) {
  // A mean of exactly 4 counts as long here, but as short in `multiply_rows`. Complex rows take
  // the lane order at any length.
  const bool in_lanes = is_complex<T> || a.mean_length() >= break_even_length;
  a.for_each([&](Index i, Index position, Index length) {
    // With ones for values, each term is just the element of x that the column selects. `values`
    // stays null in this use and must not be read.
    const auto terms = [=](Index k, auto width) { return load(Indexed(x, a.columns + position + k), width); };
    scaling.update(y + i, in_lanes ? ordered_sum(row_order<T>, length, terms) : ordered_sum(Order<>{}, length, terms));
  });
}

template <class T>
RYN_FLATTEN T dot_of_rows(Index n, const T* x, const T* y) {
  if constexpr (is_complex<T>) {
    using Folding = std::conditional_t<is_single<T>, Tree<2, 1>, Tree<1>>;
    return aligned_sum(Order<InBlocksOf<8, Folding>>{}, x, n, products(x, y));
  } else {
    return ordered_sum(Order<>{}, n, products(x, y));
  }
}

template <class T>
RYN_FLATTEN void multiply_transposed(RowRange<T> a, Index ncols, Index base, T alpha, T beta, const T* x, T* y) {
  // y is scaled in full before any row is scattered, because the rows add to it. A zero beta
  // overwrites y instead of multiplying, so NaN or uninitialised contents do not survive.
  if (is_zero(beta)) {
    std::fill_n(y, ncols, T{});
  } else {
    sweep<T, 2>(0, ncols, [=](Index j, auto width) { store(y + j, beta * load(y + j, width)); });
  }
  a.for_each([&](Index i, Index position, Index length) {
    constexpr Width<1> single;
    const auto factor = alpha * load(x + i, single);
    const Indexed targets(y, a.columns, base);
    // Entries go one at a time, each reading y afresh, so a column repeated within a row
    // accumulates properly. With base 1, alpha 2, x[i] = 3 and a value of 5 in column 4, y[3]
    // grows by 30. Different rows can hit the same element, so concurrent calls need separate y
    // arrays.
    for (Index k = position; k < position + length; ++k) {
      store(targets + k, factor * load(a.values + k, single) + load(targets + k, single));
    }
  });
}

}  // namespace
}  // namespace ryn::sparse

namespace ryn {

// `first` serves only to count the rows: row_start[0] and y[0] already belong to row `first`. Beta
// precedes alpha in the parameters but follows it in the scaling, and as both have one type a swap
// would still compile.
#define RYN_ENTRY(name)                                                                                           \
  RYN_API void name(Int first, Int end, Int, RYN_SPARSE_ELEMENT_OF(name) beta, RYN_SPARSE_ELEMENT_OF(name) alpha, \
                    RYN_SPARSE_ELEMENT_OF(name) * y, const RYN_SPARSE_ELEMENT_OF(name) * x,                       \
                    const RYN_SPARSE_ELEMENT_OF(name) * values, const Int* row_start, const Int* col_index) {     \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                        \
    constexpr bool with_beta = sparse::name_has(#name, "_beta_");                                                 \
    sparse::multiply_rows<T>({end - first, row_start, col_index, values}, {alpha, beta, with_beta}, x, y);        \
  }
#include "ryn/sparse/csr_mv_rows.def"
#undef RYN_ENTRY

// The dot product must follow the multiplication, as it reads the new y. There y starts at row
// `first`, while x is indexed from the whole vector and needs first + base to line up: for first 2
// and base 1, y[0] pairs with x[3].
#define RYN_ENTRY(name)                                                                                    \
  RYN_API void name(RYN_ROW_RANGE_DOT_MV_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                        \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                 \
    constexpr bool with_beta = sparse::name_has(#name, "_beta_");                                          \
    sparse::multiply_rows<T>({end - first, row_start, col_index, values}, {alpha, beta, with_beta}, x, y); \
    *dot = sparse::dot_of_rows(end - first, x + first + base, y);                                          \
  }
#include "ryn/sparse/csr_dotmv_rows.def"
#undef RYN_ENTRY

// Unlike the entries above, this one shifts row_start and y by `first` itself. col_index is not
// shifted, so it must already point at the first entry of row `first`.
#define RYN_ENTRY(name)                                                                                           \
  RYN_API void name(Int first, Int end, Int, RYN_SPARSE_ELEMENT_OF(name) beta, RYN_SPARSE_ELEMENT_OF(name) alpha, \
                    RYN_SPARSE_ELEMENT_OF(name) * y, const RYN_SPARSE_ELEMENT_OF(name) * x, const Int* row_start, \
                    const Int* col_index) {                                                                       \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                        \
    sparse::multiply_pattern<T>({end - first, row_start + first, col_index}, {alpha, beta}, x, y + first);        \
  }
#include "ryn/sparse/csr_mv_pattern.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name)                                                                                    \
  RYN_API void name(RYN_TRANSPOSED_MV_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                           \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                 \
    sparse::multiply_transposed<T>({nrows, row_start, col_index, values}, ncols, base, alpha, beta, x, y); \
  }
#include "ryn/sparse/csr_mv_transposed.def"
#undef RYN_ENTRY

}  // namespace ryn
