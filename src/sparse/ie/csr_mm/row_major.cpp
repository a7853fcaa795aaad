// CSR times a dense matrix stored by rows. One pass over the entries of a row makes a panel of that row of C in
// registers; every element sees the same operations whatever the panels are.
#include <array>

#include "ryn/sparse_products.h"
#include "sparse/ie/rows.h"
#include "sparse/ie/scaling.h"

namespace ryn::sparse {
namespace {

/// How many vectors of sums one pass keeps.
constexpr int panel_vectors = vector_registers / 2;

/// `Count` vectors of consecutive elements. If `Ragged`, the last has only `last_lanes` of them.
template <class T, int Count, bool Ragged>
struct Panel {
  static constexpr int vectors = Count;
  static constexpr int lanes = lanes_of<T>;
  Index last_lanes = lanes;

  RYN_INLINE Vec<T> load(const T* x, int v) const {
    return Ragged && v == Count - 1 ? Vec<T>::load_first(x + v * lanes, last_lanes) : Vec<T>::load(x + v * lanes);
  }

  RYN_INLINE void store(T* x, int v, Vec<T> value) const {
    value.store_first(x + v * lanes, Ragged && v == Count - 1 ? last_lanes : lanes);
  }
};

/// Real sums start at zero and are scaled when they are complete. Complex sums start at beta * C, and alpha goes into
/// each entry of A.
template <class T, class Shape>
RYN_INLINE void multiply_panel(Shape panel, Row<T> row, Scaling<T> scaling, const T* b, Index ldb, T* c) {
  std::array<Vec<T>, Shape::vectors> sums{};
  const auto each_vector = [](auto body) RYN_INLINE_LAMBDA { unrolled<Shape::vectors>(body); };
  if (is_complex<T> && scaling.reads_y) each_vector([&](auto v) { sums[v] = scaling.beta * panel.load(c, v); });

  for (Index k = 0; k < row.count; ++k) {
    auto factor = Vec<T>::load_broadcast(row.values + k);
    if constexpr (is_complex<T>) factor = scaling.alpha * factor;
    const T* const b_row = b + (row.columns[k] - row.base) * ldb;
    each_vector([&](auto v) { sums[v] += factor * panel.load(b_row, v); });
  }

  if constexpr (!is_complex<T>) {
    each_vector([&](auto v) { sums[v] = scaling.alpha * sums[v]; });
    if (scaling.reads_y) each_vector([&](auto v) { sums[v] += scaling.beta * panel.load(c, v); });
  }
  each_vector([&](auto v) { panel.store(c, v, sums[v]); });
}

template <class T>
struct Product {
  CsrMatrix<T> a;
  Scaling<T> scaling;
  Index n;
  const T* b;
  Index ldb;
  T* c;
  Index ldc;
};

/// Whole panels, and then `RestVectors` vectors for the columns that are left.
template <class T, int RestVectors>
RYN_FLATTEN void multiply_rows(Index first, Index end, Product<T> product) {
  constexpr Index width = panel_vectors * lanes_of<T>;
  const auto [a, scaling, n, b, ldb, c, ldc] = product;
  const Index whole = round_down(n, width);
  for (Index i = first; i < end; ++i) {
    const Row<T> row = a.row(i);
    for (Index j = 0; j < whole; j += width) {
      multiply_panel(Panel<T, panel_vectors, false>{}, row, scaling, b + j, ldb, c + i * ldc + j);
    }
    if constexpr (RestVectors > 0) {
      const Panel<T, RestVectors, true> rest{n - whole - (RestVectors - 1) * lanes_of<T>};
      multiply_panel(rest, row, scaling, b + whole, ldb, c + i * ldc + whole);
    }
  }
}

template <class T>
void multiply(Index first, Index end, Product<T> product) {
  if (product.n <= 0) return;
  if constexpr (is_complex<T>) product.ldb = product.ldc = product.n;
  const Index rest_vectors = ceil_div(product.n % (panel_vectors * lanes_of<T>), lanes_of<T>);
  unrolled<panel_vectors + 1>([&](auto vectors) {
    if (rest_vectors == vectors) multiply_rows<T, vectors>(first, end, product);
  });
}

}  // namespace
}  // namespace ryn::sparse

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                          \
  RYN_API Int name(Int first, Int end, Int n, T alpha, const T* values, const Int* col_index, const Int* row_start, \
                   const Int*, const T* b, Int ldb, T* c, Int ldc, T beta, Int base) {                              \
    sparse::multiply<T>(first, end,                                                                                 \
                        {{row_start, row_start + 1, col_index, values, base}, {alpha, beta}, n, b, ldb, c, ldc});   \
    return 0;                                                                                                       \
  }
RYN_ENTRY(ryn_sparse_s_csr_ng_n_mm_c_ker_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_csr_ng_n_mm_c_ker_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_csr_ng_n_mm_c_ker_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_csr_ng_n_mm_c_ker_i4_avx, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
