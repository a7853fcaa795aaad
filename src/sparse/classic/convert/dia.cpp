// Converts between CSR and diagonals.
#include "common/views.h"
#include "ryn/spblas/convert.h"
#include "sparse/classic/compressed.h"
#include "sparse/classic/convert/job.h"
#include "sparse/classic/dense_vector.h"

namespace ryn::classic {
namespace {

/// values(i, d) is the entry of row i in column i + distances[d].
template <class T>
struct Diagonals {
  Matrix<T> values;
  Int* distances;
  Int* count;
};

// Both tables below are indexed by a distance, from 1 - n to n - 1, and start as zeros.

/// Lists every diagonal that holds an entry: the fullest first, and the lowest among equals.
template <class T>
void choose_diagonals(Index n, Compressed<T> csr, Diagonals<T> dia, Int* entries_at) {
  for (const Index i : Range{0, n}) {
    for (const Index p : csr.line(i)) ++entries_at[csr.index(p) - i];
  }
  Int count = 0;
  for (const Index distance : Range{1 - n, n}) {
    if (entries_at[distance] > 0) dia.distances[count++] = static_cast<Int>(distance);
  }
  std::sort(dia.distances, dia.distances + count,
            [=](Int a, Int b) { return entries_at[a] != entries_at[b] ? entries_at[a] > entries_at[b] : a < b; });
  *dia.count = count;
}

/// Notes, counting from 1, where each distance is first listed.
template <class T>
void number_diagonals(Index n, Diagonals<T> dia, Int* number_at) {
  for (Int number = *dia.count; number > 0; --number) {
    const Int distance = dia.distances[number - 1];
    if (distance > -n && distance < n) number_at[distance] = number;
  }
}

/// Entries on no listed diagonal go to `rest`, if there is one. It may share the arrays of `csr`.
template <class T>
void distribute(Index n, Compressed<T> csr, Diagonals<T> dia, const Int* number_at, const Compressed<T>* rest) {
  Index kept = 0;
  for (const Index i : Range{0, n}) {
    const Range row = csr.line(i);
    if (rest != nullptr) rest->set_pointer(i, kept);
    for (const Index p : row) {
      const Index j = csr.index(p);
      if (const Int number = number_at[j - i]; number != 0) {
        dia.values(i, number - 1) = csr.values[p];
      } else if (rest != nullptr) {
        rest->values[kept] = csr.values[p];
        rest->set_index(kept++, j);
      }
    }
  }
  if (rest != nullptr) rest->set_pointer(n, kept);
}

/// Returns false, with nothing written, if the table is refused.
template <class T>
bool csr_to_dia(Job job, Index n, Compressed<T> csr, Diagonals<T> dia, Compressed<T> rest) {
  const bool choose = job.output() / 10 != 0;
  const bool keep_rest = job.output() % 10 != 0;
  const std::int64_t distances = 2 * std::int64_t{n} - 1;
  // The scratch is asked for with room for a count per row and one more as well, which a small n needs.
  const WorkArray<Int> table(std::max(distances, std::int64_t{n} + 1));
  if (table.refused()) return false;
  Int* const by_distance = n > 0 ? &table[n - 1] : nullptr;

  if (choose) {
    std::fill_n(table.data(), distances, 0);
    choose_diagonals(n, csr, dia, by_distance);
  }
  std::fill_n(table.data(), distances, 0);
  number_diagonals(n, dia, by_distance);
  clear(*dia.count * dia.values.ld, dia.values.data);
  distribute(n, csr, dia, by_distance, keep_rest ? &rest : nullptr);
  return true;
}

template <class T>
void dia_to_csr(Job job, Index n, Diagonals<T> dia, Compressed<T> csr) {
  const bool keep_zeros = job.output() != 0;
  Index count = 0;
  csr.set_pointer(0, 0);
  for (const Index i : Range{0, n}) {
    for (const Index d : Range{0, *dia.count}) {
      const Index distance = dia.distances[d];
      if (distance < -i || distance >= n - i || (!keep_zeros && is_zero(dia.values(i, d)))) continue;
      csr.values[count] = dia.values(i, d);
      csr.set_index(count++, i + distance);
    }
    csr.set_pointer(i + 1, count);
  }
}

template <class T>
void convert(Job job, Index n, Compressed<T> csr, Diagonals<T> dia, Compressed<T> rest, Int* info) {
  if (!job.from_csr()) return dia_to_csr(job, n, dia, csr);
  if (!csr_to_dia(job, n, csr, dia, rest)) *info = no_memory;
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                           \
  RYN_API void name(const Int* job, const Int* n, T* csr_values, Int* csr_columns, Int* csr_pointers, T* dia_values, \
                    const Int* ld, Int* distances, Int* diagonals, T* rest_values, Int* rest_columns,                \
                    Int* rest_pointers, Int* info) {                                                                 \
    const classic::Job task{job};                                                                                    \
    classic::convert<T>(task, std::max(*n, 0), {csr_values, csr_columns, csr_pointers, task.csr_base()},             \
                        {{dia_values, *ld}, distances, diagonals},                                                   \
                        {rest_values, rest_columns, rest_pointers, task.other_base()}, info);                        \
  }
RYN_ENTRY(ryn_spblas_avx_ryn_scsrdia, float)
RYN_ENTRY(ryn_spblas_avx_ryn_dcsrdia, double)
RYN_ENTRY(ryn_spblas_avx_ryn_ccsrdia, ComplexF)
RYN_ENTRY(ryn_spblas_avx_ryn_zcsrdia, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
