// Products with a general matrix that is not transposed. Stored by rows, an element of C is one running sum of the
// terms (alpha * a) * b. Stored by columns, it takes alpha times a finished dot product.
#include "sparse/classic/csr_mm/product.h"

namespace ryn::classic::csr_mm {
namespace {

struct AddTerms {
  template <class T, class B, class C>
  RYN_INLINE void operator()(const Product<T>& p, Index i, SparseRow<T> row, B b, C c) const {
    auto sum = p.scaled(c, i);
    for (Index k = 0; k < row.size; ++k) sum += p.weighted(row, k, b[row.column(k)]);
    c.store(i, sum);
  }
};

/// The dot products of a row with the columns of a tile. A lone column spends its lanes on the entries instead.
template <class Order, class T, class B>
RYN_INLINE auto dot_products(const Product<T>& p, SparseRow<T> row, B b) {
  using Row = typename B::Row;
  if constexpr (Row::lanes == 1) {
    const auto terms = [&](Index k, auto width) RYN_INLINE_LAMBDA {
      return p.op(load(row.values + k, width)) * load(row.pick(b.data()) + k, width);
    };
    return Row{{Row::Vector::broadcast(lane_sum<Order>(row.size, terms))}};
  } else {
    const auto term = [&](Index k) RYN_INLINE_LAMBDA { return p.template value<Row>(row, k) * b[row.column(k)]; };
    return ordered_sum<Order>(Row{}, row.size, term);
  }
}

template <class Order>
struct AddDotProduct {
  template <class T, class B, class C>
  RYN_INLINE void operator()(const Product<T>& p, Index i, SparseRow<T> row, B b, C c) const {
    auto product = p.alpha * dot_products<Order>(p, row, b);
    c.store(i, p.clears ? product : p.beta * c[i] + product);
  }
};

/// The partial sums of a dot product.
template <class T>
using DotOrder = decltype(by_type<T>(Tree<4, 2, 1>{}, Tree<1>{}, Tree<2, 1>{}, Tree<1>{}));

template <class Order, class T>
void add_dot_products(Product<T> p, Range rows, Range columns) {
  p.rows = rows;
  for_each_run(columns, gathered_columns,
               [&](Range run) { walk_strip<1>(p, Strip<T, Layout::by_columns>{run}, AddDotProduct<Order>{}); });
}

/// How many rows of A serve all the columns before the next ones are read.
struct Blocking {
  Index rows;
  bool row_by_row = false;
};

/// Decides from a rough size of the working set. The choice shows in the last bit of double real results, so the
/// estimate is fixed, with its mix of precisions and with weights that change places between its formulas.
template <class T>
Blocking choose_blocking(Int m, Int n, Index width, Int last_row_end) {
  constexpr double budget = 1.7e7;
  constexpr double entry_weight = by_type<T>(12, 12, 12, 20);
  constexpr double column_weight = by_type<T>(8, 20, 20, 36);
  const double row_length = static_cast<float>(last_row_end - 1.0) / static_cast<float>(m);
  if ((column_weight * row_length + entry_weight * n) * m < budget) return {m};

  const auto dense_size = static_cast<float>(column_weight * m * width);
  const auto sparse_size = static_cast<float>(static_cast<std::int64_t>(row_length * (entry_weight * m)));
  if (sparse_size != 0 && dense_size / sparse_size < 0.5F) return {1, true};

  const double rows = budget / (entry_weight * row_length + column_weight * n) * 0.25;
  return {static_cast<Index>(std::clamp<double>(rows, 1, m))};
}

template <class T>
void multiply_by_columns(const Product<T>& p, Int n) {
  const Index m = p.rows.past;
  const Blocking blocking = choose_blocking<T>(m, n, p.columns.size(), p.a.ends[m - 1]);
  for_each_run(p.rows, blocking.rows, [&](Range rows) {
    Range rest = p.columns;
    if constexpr (std::is_same_v<T, double>) {
      // Here whole pairs of columns keep four partial sums in place of two.
      if (blocking.row_by_row && !p.clears) {
        rest.first = rest.past - rest.size() % 2;
        add_dot_products<Tree<2, 1>>(p, rows, {p.columns.first, rest.first});
      }
    }
    add_dot_products<DotOrder<T>>(p, rows, rest);
  });
}

template <class T>
[[gnu::noinline]] void multiply_general(const Variant& v, const Arguments<T>& call) {
  if (v.layout == Layout::by_columns) {
    if (!call.empty()) multiply_by_columns(call.product(v), *call.n);
  } else if (*call.first <= *call.last && *call.n > 0) {
    const Product<T> p = call.product(v, call.range(), {0, *call.n});
    walk_strip<one_live_segment>(p, Strip<T, Layout::by_rows>{p.columns}, AddTerms{});
  }
}

}  // namespace
}  // namespace ryn::classic::csr_mm

namespace ryn {

#define RYN_KERNEL(name) RYN_CSR_PRODUCT(name, RYN_ELEMENT_OF(name), multiply_general)
#include "ryn/spblas/csr_mm/general.def"

}  // namespace ryn
