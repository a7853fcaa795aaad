// Products with a skew-symmetric matrix, in two passes over terms (alpha * a) * b. The first takes all that is stored
// for a general matrix. The second subtracts the mirror images, and what the first added for entries that do not count.
#include "sparse/classic/csr_mm/product.h"

namespace ryn::classic::csr_mm {
namespace {

template <class Order>
struct AddEveryEntry {
  template <class T, class B, class C>
  RYN_INLINE void operator()(const Product<T>& p, Index i, SparseRow<T> row, B b, C c) const {
    const auto term = [&](Index k) RYN_INLINE_LAMBDA { return p.weighted(row, k, b[row.column(k)]); };
    c.store(i, ordered_sum<Order>(p.scaled(c, i), row.size, term));
  }
};

struct Correct {
  template <class T, class B, class C>
  RYN_INLINE void operator()(const Product<T>& p, Index i, SparseRow<T> row, B b, C c) const {
    auto operand = b[i];
    typename C::Row excluded{};
    for (Index k = 0; k < row.size; ++k) {
      const Index j = row.column(k);
      if (p.uses(row, i, k)) {
        c.store(j, c[j] - p.weighted(row, k, operand));
      } else {
        excluded += p.weighted(row, k, b[j]);
      }
    }
    c.store(i, c[i] - excluded);
  }
};

/// Calls pass(order) with the order of summation that belongs to a kernel's first pass. That pass is vectorised over
/// the entries of a row: a step gathers the elements of B that a block of consecutive entries names, so its partial
/// sums are the lanes of the registers of that loop, and each kernel keeps the block and the tree its loop was laid
/// out with. Real data have a partial sum for each entry of a block, in registers of eight floats or four doubles:
/// sixteen for float, eight for double, and sixteen for one-based double by rows. By rows the registers are added
/// first and then the halves of the one left; double by columns adds the halves of each register first. Complex data
/// have as many partial sums as one register holds, over blocks of eight entries, or of four for the double kernels
/// whose loop takes four a step.
template <class T, class Pass>
void with_order(const Variant& v, Pass pass) {
  const bool by_rows = v.layout == Layout::by_rows;
  if constexpr (std::is_same_v<T, float>) {
    pass(Tree<8, 4, 2, 1>{});
  } else if constexpr (std::is_same_v<T, double>) {
    if (!by_rows) return pass(Tree<2, 4, 1>{});
    v.base == 0 ? pass(Tree<4, 2, 1>{}) : pass(Tree<4, 8, 2, 1>{});
  } else if constexpr (std::is_same_v<T, ComplexF>) {
    pass(InBlocksOf<8, Tree<2, 1>>{});
  } else {
    const bool short_blocks = v.conjugates() ? by_rows || v.base == 0 : by_rows && v.base == 0;
    short_blocks ? pass(InBlocksOf<4, Tree<1>>{}) : pass(InBlocksOf<8, Tree<1>>{});
  }
}

template <class T>
[[gnu::noinline]] void multiply_skew(const Variant& v, const Arguments<T>& call) {
  if (call.empty()) return;
  const Product<T> p = call.product(v);
  with_order<T>(v, [&]<class Order>(Order) { walk<1>(p, AddEveryEntry<Order>{}); });
  walk<two_live_segments>(p, Correct{});
}

}  // namespace
}  // namespace ryn::classic::csr_mm

namespace ryn {

#define RYN_KERNEL(name) RYN_CSR_PRODUCT(name, RYN_ELEMENT_OF(name), multiply_skew)
#include "ryn/spblas/csr_mm/skew.def"

}  // namespace ryn
