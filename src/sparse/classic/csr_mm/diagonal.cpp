// Products with the diagonal of a matrix, or with the identity. Every entry on the diagonal adds (alpha * a) * b.
#include "sparse/classic/csr_mm/product.h"

namespace ryn::classic::csr_mm {
namespace {

/// Single real rows sum their whole blocks of entries apart, in this order, and add that sum last.
using BlockOrder = Tree<4, 2, 1>;

struct AddDiagonal {
  template <class T, class B, class C>
  RYN_INLINE void operator()(const Product<T>& p, Index i, SparseRow<T> row, B b, C c) const {
    using Row = typename C::Row;
    constexpr bool in_blocks = std::is_same_v<T, float>;
    const Index blocked = in_blocks && row.size > 0 ? row.size - row.size % BlockOrder::block : 0;
    const Int diagonal = i + row.base;
    Row sum = p.scaled(c, i);
    for (Index k = blocked; k < row.size; ++k) {
      if (row.columns[k] == diagonal) sum += p.weighted(row, k, b[i]);
    }
    if constexpr (in_blocks) {
      const auto term = [&](Index k)
                            RYN_INLINE_LAMBDA { return row.columns[k] == diagonal ? p.weighted(row, k, b[i]) : Row{}; };
      const Int* const past = row.columns + blocked;
      if (std::find(row.columns, past, diagonal) != past) sum += ordered_sum<BlockOrder>(Row{}, blocked, term);
    }
    c.store(i, sum);
  }
};

/// The core adds each stored row or column, even an empty one.
template <class T>
void multiply_identity(Layout layout, const Arguments<T>& call) {
  const Int* const length = layout == Layout::by_rows ? call.n : call.m;
  const Int lines = layout == Layout::by_rows ? *call.m : *call.n;
  for (const Index line : Range{0, lines}) {
    T* const target = call.c + line * *call.ldc;
    scale_or_clear(*length, *call.beta, target);
    core_axpy(length, call.alpha, call.b + line * *call.ldb, target);
  }
}

template <class T>
[[gnu::noinline]] void multiply_diagonal(const Variant& v, const Arguments<T>& call) {
  if (v.unit()) return multiply_identity(v.layout, call);
  walk<two_live_segments>(call.product(v, {0, *call.m}, {0, *call.n}), AddDiagonal{});
}

}  // namespace
}  // namespace ryn::classic::csr_mm

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                       \
  RYN_API void name(const Int* m, const Int* n, const Int*, const T* alpha, const T* values, const Int* columns, \
                    const Int* starts, const Int* ends, const T* b, const Int* ldb, T* c, const Int* ldc,        \
                    const T* beta) {                                                                             \
    classic::csr_mm::multiply_diagonal<T>(                                                                       \
        RYN_VARIANT_OF(name),                                                                                    \
        {nullptr, nullptr, m, n, nullptr, alpha, {values, columns, starts, ends}, b, ldb, c, ldc, beta});        \
  }
#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_ELEMENT_OF(name))
#include "ryn/spblas/csr_mm/diagonal.def"

}  // namespace ryn
