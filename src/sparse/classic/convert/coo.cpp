// Converts between CSR and coordinates. Repeated positions stay separate entries.
#include "ryn/spblas/convert.h"
#include "sparse/classic/auxiliary/sort_rows.h"
#include "sparse/classic/compressed.h"
#include "sparse/classic/convert/job.h"

namespace ryn::classic {
namespace {

// Moves the entries of a matrix with n rows between CSR and coordinate arrays, rebasing the
// indices when the two sides count from different numbers. Towards coordinates, the entries keep
// their positions and the row pointers are expanded into one row number per entry. Towards CSR, a
// counting sort over the row numbers first sets the pointers and then places the entries by them.
// The status returned by either direction is what the entry points store in info.
template <class T>
struct Coordinates {
  Int* count;
  T* values;
  Int* rows;
  Int* columns;
  Int base;
};

template <class T>
Int csr_to_coo(Job job, Index n, Compressed<T> csr, Coordinates<T> coo) {
  constexpr Int rows_only = 1;
  constexpr Int everything = 3;
  constexpr Int unknown_output = 2;
  const Int count = csr.pointers[n] - csr.pointers[0];
  // Both refusals come before the first write, so the coordinate arrays and their count are then
  // left as they were.
  if (count > job.capacity()) return no_room;
  if (job.output() < rows_only || job.output() > everything) return unknown_output;

  if (job.output() == everything) std::copy_n(csr.values, count, coo.values);
  if (job.output() != rows_only) {
    for (const Index p : Range{0, count}) coo.columns[p] = static_cast<Int>(csr.index(p) + coo.base);
  }
  // Pointers 1, 3, 4 from base 1 give rows 0, 0, 1 in coordinates from base 0.
  for (const Index i : Range{0, n}) {
    for (const Index p : csr.line(i)) coo.rows[p] = static_cast<Int>(i + coo.base);
  }
  *coo.count = count;
  return 0;
}

template <class T>
Int coo_to_csr(Job job, Index n, Coordinates<T> coo, Compressed<T> csr) {
  constexpr Int pointers_only = 1;
  constexpr Int entries_only = 2;
  constexpr Int sorted = 2;
  const Range all{0, *coo.count};
  // The entries are copied in their given order and no pointers are set, so they fit a set of
  // pointers only if they already stand row by row.
  if (job.output() == entries_only) {
    std::copy_n(coo.values, all.size(), csr.values);
    for (const Index p : all) csr.set_index(p, coo.columns[p] - coo.base);
    return 0;
  }

  // Rows 2, 1, 2 from base 1 have lengths 1 and 2, which become the pointers 1, 2, 4 when CSR also
  // counts from 1.
  count_entries(n, csr, [=](auto visit) {
    for (const Index p : all) visit(coo.rows[p] - coo.base, 0, p);
  });
  if (job.output() != pointers_only) {
    const auto entries = [=](auto visit) {
      for (const Index p : all) visit(coo.rows[p] - coo.base, coo.columns[p] - coo.base, p);
    };
    // This relies on the pointers just counted. Entries of one row keep their input order,
    // repeated positions included.
    place_entries(n, csr, entries, [=](Index p) { return coo.values[p]; });
  }
  if (job.direction() == sorted) sort_rows({0, n}, csr.pointers, csr.indices, csr.values);
  return 0;
}

template <class T>
Int convert(Job job, Index n, Compressed<T> csr, Coordinates<T> coo) {
  return job.from_csr() ? csr_to_coo(job, n, csr, coo) : coo_to_csr(job, n, coo, csr);
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                        \
  RYN_API void name(const Int* job, const Int* n, T* csr_values, Int* csr_columns, Int* csr_pointers, Int* count, \
                    T* coo_values, Int* coo_rows, Int* coo_columns, Int* info) {                                  \
    const classic::Job task{job};                                                                                 \
    *info = classic::convert<T>(task, *n, {csr_values, csr_columns, csr_pointers, task.csr_base()},               \
                                {count, coo_values, coo_rows, coo_columns, task.other_base()});                   \
  }
RYN_ENTRY(ryn_spblas_avx_ryn_scsrcoo, float)
RYN_ENTRY(ryn_spblas_avx_ryn_dcsrcoo, double)
RYN_ENTRY(ryn_spblas_avx_ryn_ccsrcoo, ComplexF)
RYN_ENTRY(ryn_spblas_avx_ryn_zcsrcoo, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
