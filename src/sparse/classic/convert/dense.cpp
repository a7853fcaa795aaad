// Converts between a dense matrix, or one of its triangles, and CSR.
#include "common/views.h"
#include "ryn/spblas/convert.h"
#include "sparse/classic/compressed.h"
#include "sparse/classic/convert/job.h"

namespace ryn::classic {
namespace {

// Copies the nonzeros of a dense matrix, or of its lower or upper triangle, into CSR, or spreads
// CSR entries over a dense matrix. DenseRegion hides the storage order and gives the columns of
// the region row by row, so both directions share one loop form. A nonzero status names the row
// where the work stopped, and what was written before that stays.
enum class Region : Int { lower, upper, whole };

template <class T>
struct DenseRegion {
  Index rows;
  Index columns;
  Matrix<T> storage;
  bool by_rows;
  Region region;

  // Storage by rows is addressed as the transpose stored by columns, hence the exchanged
  // subscripts.
  T& operator()(Index i, Index j) const { return by_rows ? storage(j, i) : storage(i, j); }

  bool known() const { return region >= Region::lower && region <= Region::whole; }

  Range columns_of(Index i) const {
    switch (region) {
      case Region::lower: return {0, std::min(i + 1, columns)};
      case Region::upper: return {i, columns};
      case Region::whole: return {0, columns};
    }
    // Reached only when the job holds a number that is none of the three regions; csr_to_dense
    // then clears nothing.
    return {0, 0};
  }
};

template <class T>
Int dense_to_csr(Job job, DenseRegion<T> dense, Compressed<T> csr) {
  csr.set_pointer(0, 0);
  if (!dense.known()) return 0;
  const bool fill = job.output() != 0;
  Index count = 0;
  for (const Index i : Range{0, dense.rows}) {
    for (const Index j : dense.columns_of(i)) {
      if (is_zero(dense(i, j))) continue;
      // Without fill only the pointers are built, and the capacity is not consulted.
      if (fill) {
        // The row counts from the base, but 0 would mean success.
        if (count >= job.capacity()) return std::max(static_cast<Int>(i + csr.base), 1);
        csr.set_index(count, j);
        csr.values[count] = dense(i, j);
      }
      ++count;
    }
    // Set only once the row is complete, so after a stop for lack of room the pointers from i + 1
    // on are not written.
    csr.set_pointer(i + 1, count);
  }
  return 0;
}

/// Only the clearing keeps to the region.
template <class T>
Int csr_to_dense(Compressed<T> csr, DenseRegion<T> dense) {
  // The whole region is cleared first because the second pass touches only positions that have an
  // entry.
  for (const Index i : Range{0, dense.rows}) {
    for (const Index j : dense.columns_of(i)) dense(i, j) = T{};
  }
  for (const Index i : Range{0, dense.rows}) {
    for (const Index p : csr.line(i)) {
      // The row is reported from 1 whatever the base: a bad column in the first row gives 1.
      // Earlier rows have been stored by then.
      if (csr.indices[p] < csr.base || csr.index(p) >= dense.columns) return static_cast<Int>(i + 1);
      dense(i, csr.index(p)) = csr.values[p];
    }
  }
  return 0;
}

/// Unlike the other converters, this one has the dense layout in job[1] and the CSR base in job[2].
template <class T>
Int convert(Job job, Index m, Index n, Matrix<T> storage, Compressed<T> csr) {
  const DenseRegion<T> dense{m, n, storage, job.entries[1] == 0, Region{job.selection()}};
  // Replaces the default base of 1 that the entry points leave in place.
  csr.base = job.entries[2] == 0 ? 0 : 1;
  if (job.direction() == 0) return dense_to_csr(job, dense, csr);
  // Any direction other than 0 and 1 touches no array and reports success.
  return job.direction() == 1 ? csr_to_dense(csr, dense) : 0;
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, T)                                                                              \
  RYN_API void name(const Int* job, const Int* m, const Int* n, T* dense, const Int* ld, T* csr_values, \
                    Int* csr_columns, Int* csr_pointers, Int* info) {                                   \
    *info = classic::convert<T>({job}, *m, *n, {dense, *ld}, {csr_values, csr_columns, csr_pointers});  \
  }
RYN_ENTRY(ryn_spblas_avx_ryn_sdnscsr, float)
RYN_ENTRY(ryn_spblas_avx_ryn_ddnscsr, double)
RYN_ENTRY(ryn_spblas_avx_ryn_cdnscsr, ComplexF)
RYN_ENTRY(ryn_spblas_avx_ryn_zdnscsr, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
