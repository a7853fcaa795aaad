// Products with the transpose of a general matrix or of a triangle. Each row of A scatters its terms a * (alpha * b)
// over C. By definition a term outside the triangle is added too, and subtracted again.
#include "sparse/classic/csr_mm/product.h"

namespace ryn::classic::csr_mm {
namespace {

template <Structure S>
struct ScatterRow {
  template <class T, class B, class C>
  RYN_INLINE void operator()(const Product<T>& p, Index i, SparseRow<T> row, B b, C c) const {
    using Row = typename C::Row;
    if (row.size <= 0 && !p.v.unit()) return;
    Row operand = p.alpha * b[i];
    for (Index k = 0; k < row.size; ++k) {
      const Index j = row.column(k);
      Row term = p.template value<Row>(row, k) * operand;
      Row sum = c[j] + term;
      if (S == Structure::triangular && !p.uses(row, i, k)) sum = sum - term;
      c.store(j, sum);
    }
    if (S == Structure::triangular && p.v.unit()) c.store(i, c[i] + operand);
  }
};

template <class T>
[[gnu::noinline]] void multiply_transposed(const Variant& v, const Arguments<T>& call) {
  if (*call.last < *call.first) return;
  const Product<T> p = call.product(v);
  p.scale_c(*call.k);
  if (v.structure == Structure::general) {
    walk<two_live_segments>(p, ScatterRow<Structure::general>{});
  } else {
    walk<two_live_segments>(p, ScatterRow<Structure::triangular>{});
  }
}

}  // namespace
}  // namespace ryn::classic::csr_mm

namespace ryn {

#define RYN_KERNEL(name) RYN_CSR_PRODUCT(name, RYN_ELEMENT_OF(name), multiply_transposed)
#include "ryn/spblas/csr_mm/transposed.def"

}  // namespace ryn
