// Converts between CSR and compressed columns: the same counting sort in both directions.
#include <utility>

#include "ryn/spblas/convert.h"
#include "sparse/classic/compressed.h"
#include "sparse/classic/convert/job.h"

namespace ryn::classic {
namespace {

// Regroups the entries of a matrix of order n by their other index, which turns rows into columns
// or columns into rows. The job only decides which side is the source and whether values are
// moved; the counting sort then writes the pointers and indices of the target, each side with its
// own base.
template <class T>
void convert(Job job, Index n, Compressed<T> csr, Compressed<T> csc) {
  auto [from, to] = job.from_csr() ? std::pair(csr, csc) : std::pair(csc, csr);
  // Only this local view loses its values; place_entries takes the null as a sign to move the
  // structure alone.
  if (job.output() == 0) to.values = nullptr;
  // Source lines are visited in ascending order, so the indices within each target line ascend
  // even if those of the source do not.
  compress_entries(n, to, transposed_entries(n, from), from.values);
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                           \
  RYN_API void name(const Int* job, const Int* n, T* csr_values, Int* csr_columns, Int* csr_pointers, T* csc_values, \
                    Int* csc_rows, Int* csc_pointers, Int* info) {                                                   \
    const classic::Job task{job};                                                                                    \
    *info = 0;                                                                                                       \
    classic::convert<T>(task, *n, {csr_values, csr_columns, csr_pointers, task.csr_base()},                          \
                        {csc_values, csc_rows, csc_pointers, task.other_base()});                                    \
  }
RYN_ENTRY(ryn_spblas_avx_ryn_scsrcsc, float)
RYN_ENTRY(ryn_spblas_avx_ryn_dcsrcsc, double)
RYN_ENTRY(ryn_spblas_avx_ryn_ccsrcsc, ComplexF)
RYN_ENTRY(ryn_spblas_avx_ryn_zcsrcsc, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
