// Sorts the entries of CSR rows by column.
#include "sparse/classic/auxiliary/sort_rows.h"

#include <utility>

#include "ryn/spblas/auxiliary.h"

namespace ryn::classic {
namespace {

/// Partitions two or more entries about the middle one, and returns the parts still to be sorted. The exact exchanges
/// decide the order of equal columns, so there is no other method for short rows.
template <class T>
std::pair<Range, Range> partition(Range part, Int* columns, T* values) {
  Index i = part.first;
  Index j = part.past - 1;
  const Int pivot = columns[i + (j - i) / 2];
  for (;; ++i, --j) {
    while (columns[i] < pivot) ++i;
    while (columns[j] > pivot) --j;
    if (i >= j) return {{part.first, i}, {j + 1, part.past}};
    std::swap(columns[i], columns[j]);
    std::swap(values[i], values[j]);
  }
}

/// Recurses only into the smaller part, which bounds the depth by the logarithm of the length.
template <class T>
void quicksort(Range part, Int* columns, T* values) {
  while (part.size() > 1) {
    auto [smaller, larger] = partition(part, columns, values);
    if (smaller.size() > larger.size()) std::swap(smaller, larger);
    if (smaller.size() > 1) quicksort(smaller, columns, values);
    part = larger;
  }
}

}  // namespace

template <class T>
void sort_rows(Range rows, const Int* pointers, Int* columns, T* values) {
  if (rows.empty()) return;
  const Index base = rows.first == 0 && pointers[0] == 0 ? 0 : 1;
  for (const Index i : rows) quicksort({pointers[i] - base, pointers[i + 1] - base}, columns, values);
}

template void sort_rows(Range, const Int*, Int*, float*);
template void sort_rows(Range, const Int*, Int*, double*);
template void sort_rows(Range, const Int*, Int*, ComplexF*);
template void sort_rows(Range, const Int*, Int*, ComplexD*);

}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, T)                                                                             \
  RYN_API void name(const Int* first, const Int* last, const Int* pointers, Int* columns, T* values) { \
    classic::sort_rows(classic::thread_range(*first, *last), pointers, columns, values);               \
  }
RYN_ENTRY(ryn_spblas_avx_ssortrow, float)
RYN_ENTRY(ryn_spblas_avx_dsortrow, double)
RYN_ENTRY(ryn_spblas_avx_csortrow, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zsortrow, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
