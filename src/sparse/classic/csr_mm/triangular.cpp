// Products with a triangle that is not transposed. By definition a row adds the terms (alpha * a) * b of all its
// entries, then a unit diagonal, and then subtracts the sum of the terms that lie outside the triangle.
#include "sparse/classic/csr_mm/product.h"

namespace ryn::classic::csr_mm {
namespace {

struct AddRowLessExcluded {
  template <class T, class B, class C>
  RYN_INLINE void operator()(const Product<T>& p, Index i, SparseRow<T> row, B b, C c) const {
    auto sum = p.scaled(c, i);
    typename C::Row excluded{};
    for (Index k = 0; k < row.size; ++k) {
      auto term = p.weighted(row, k, b[row.column(k)]);
      sum += term;
      if (!p.uses(row, i, k)) excluded += term;
    }
    if (p.v.unit()) sum += p.alpha * b[i];
    c.store(i, sum - excluded);
  }
};

template <class T>
[[gnu::noinline]] void multiply_triangular(const Variant& v, const Arguments<T>& call) {
  if (!call.empty()) walk<two_live_segments>(call.product(v), AddRowLessExcluded{});
}

}  // namespace
}  // namespace ryn::classic::csr_mm

namespace ryn {

#define RYN_KERNEL(name) RYN_CSR_PRODUCT(name, RYN_ELEMENT_OF(name), multiply_triangular)
#include "ryn/spblas/csr_mm/triangular.def"

}  // namespace ryn
