// Products with a symmetric or Hermitian matrix. An entry adds a * b to the running sum of its row, which alpha
// multiplies at the end, and its mirror image adds a * (alpha * b) straight to C. The other triangle is never read.
#include "sparse/classic/csr_mm/product.h"

namespace ryn::classic::csr_mm {
namespace {

template <class T>
struct AddRowAndImage {
  Conjugation<T> op_of_image;

  template <class B, class C>
  RYN_INLINE void operator()(const Product<T>& p, Index i, SparseRow<T> row, B b, C c) const {
    using Row = typename C::Row;
    // A unit diagonal opens the sum in one layout, and closes it in the other.
    const bool unit_first = p.v.unit() && C::layout == Layout::by_columns;
    const bool unit_last = p.v.unit() && C::layout == Layout::by_rows;
    Row operand = p.alpha * b[i];
    Row sum = unit_first ? b[i] : Row{};
    for (Index k = 0; k < row.size; ++k) {
      if (!p.uses(row, i, k)) continue;
      const Index j = row.column(k);
      auto value = Row::factor(row.values + k);
      sum += p.op(value) * b[j];
      if (j != i) c.store(j, c[j] + op_of_image(value) * operand);
    }
    if (unit_last) sum += b[i];
    c.store(i, c[i] + p.alpha * sum);
  }
};

template <class T>
[[gnu::noinline]] void multiply_symmetric(const Variant& v, const Arguments<T>& call) {
  if (call.empty()) return;
  const Product<T> p = call.product(v);
  p.scale_c(*call.m);
  walk<two_live_segments>(p, AddRowAndImage<T>{Conjugation<T>(v.conjugates_mirror())});
}

}  // namespace
}  // namespace ryn::classic::csr_mm

namespace ryn {

#define RYN_KERNEL(name) RYN_CSR_PRODUCT(name, RYN_ELEMENT_OF(name), multiply_symmetric)
#include "ryn/spblas/csr_mm/symmetric.def"

}  // namespace ryn
