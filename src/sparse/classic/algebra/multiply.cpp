// C := A * B, row by row. A row's columns stand in the order in which they are first met, and products that cancel
// keep their entry. One marker for each column of C finds an entry again; it is set up once, not for every row.
#include "ryn/spblas/csr_algebra.h"
#include "sparse/classic/algebra/algebra.h"

namespace ryn::classic {
namespace {

constexpr Int unmarked = -1;

/// The marker of a column is the last row that has met it.
template <class T>
Int length_of_row(Index i, Compressed<const T> a, Compressed<const T> b, Int* marker) {
  Int length = 0;
  for (const Index p : a.line(i)) {
    for (const Index q : b.line(a.index(p))) {
      length += std::exchange(marker[b.index(q)], static_cast<Int>(i)) != i;
    }
  }
  return length;
}

/// Writes row i from position `next` on, and advances that. Returns false if the capacity runs out. The marker of a
/// column is the position of its entry in this row.
template <class T>
bool fill_row(Index i, SparseProduct<T> product, Int* marker, Index& next, Index capacity) {
  const auto [a, b, c, columns] = product;
  const Index start = next;
  for (const Index p : a.line(i)) {
    const T factor = a.values[p];
    for (const Index q : b.line(a.index(p))) {
      const Index j = b.index(q);
      if (marker[j] != unmarked) {
        c.values[marker[j]] += factor * b.values[q];
        continue;
      }
      if (next >= capacity) return false;
      c.set_index(next, j);
      c.values[next] = factor * b.values[q];
      marker[j] = static_cast<Int>(next++);
    }
  }
  for (const Index p : Range{start, next}) marker[c.index(p)] = unmarked;
  return true;
}

template <class T>
Int multiply(Request request, Range rows, const SparseProduct<T>& product, const Int* offset, const Int* capacity) {
  return multiply_rows(request, rows, product, request == Request::one_pass ? *offset : 0,
                       capacity_for(request, capacity));
}

}  // namespace

template <class T>
Int multiply_rows(Request request, Range rows, const SparseProduct<T>& product, Index offset, Index capacity) {
  const WorkArray<Int> marker(product.columns);
  if (marker.refused()) return no_memory;
  std::fill_n(marker.data(), product.columns, unmarked);

  const Compressed<T> c = product.c;
  if (request == Request::count) {
    for (const Index i : rows) c.pointers[i + 1] = length_of_row(i, product.a, product.b, marker.data());
    return 0;
  }
  const bool one_pass = request == Request::one_pass;
  Index next = offset;
  if (one_pass) c.set_pointer(0, next);
  for (const Index i : rows) {
    if (!one_pass) next = c.pointers[i] - c.base;
    if (!fill_row(i, product, marker.data(), next, capacity)) return static_cast<Int>(i + 1);
    if (one_pass) c.set_pointer(i + 1, next);
  }
  return 0;
}

template Int multiply_rows(Request, Range, const SparseProduct<float>&, Index, Index);
template Int multiply_rows(Request, Range, const SparseProduct<double>&, Index, Index);
template Int multiply_rows(Request, Range, const SparseProduct<ComplexF>&, Index, Index);
template Int multiply_rows(Request, Range, const SparseProduct<ComplexD>&, Index, Index);

}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                             \
  RYN_API void name(const Int* first, const Int* last, const Int* k, const Int* request, const Int* /*sort*/,          \
                    const T* a_values, const Int* a_columns, const Int* a_pointers, const T* b_values,                 \
                    const Int* b_columns, const Int* b_pointers, T* c_values, Int* c_columns, Int* c_pointers,         \
                    const Int* capacity, const Int* offset, const Int* /*split_hint*/, Int* info) {                    \
    *info = classic::multiply<T>(                                                                                      \
        classic::Request{*request}, classic::thread_range(*first, *last),                                              \
        {{a_values, a_columns, a_pointers}, {b_values, b_columns, b_pointers}, {c_values, c_columns, c_pointers}, *k}, \
        offset, capacity);                                                                                             \
  }
RYN_ENTRY(ryn_spblas_avx_smcsr_notr, float)
RYN_ENTRY(ryn_spblas_avx_dmcsr_notr, double)
RYN_ENTRY(ryn_spblas_avx_cmcsr_notr, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zmcsr_notr, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
