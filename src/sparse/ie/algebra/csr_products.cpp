// Products of CSR matrices with a CSR result: the walks of walks.h on numbers, or on nothing in the pattern phase.
#include <algorithm>

#include "common/sweep.h"
#include "ryn/sparse_products.h"
#include "sparse/ie/algebra/add_product.h"
#include "sparse/ie/algebra/walks.h"

namespace ryn::sparse::algebra {
namespace {

// Supplies the arithmetic for the shared walks and defines one exported kernel per list entry. A
// kernel's name fixes its element type and, for the two products that have phases, whether its
// terms multiply or do nothing. The walk finds the slots and calls select before it sets or adds,
// since the left value stays in factor for a whole row of the right operand.
template <class T>
struct NumberTerms {
  const T* left;
  const T* right;
  T* sums;
  T factor{};

  void select(Index p) { factor = left[p]; }
  void set(Index slot, Index q) const { sums[slot] = factor * right[q]; }
  void add(Index slot, Index q) const { add_product(sums[slot], factor, right[q]); }
  // Branch-free merging adds even the first product of a slot, so the row must be zero before any
  // merge.
  void clear(Span slots) const { std::fill_n(sums + slots.begin, slots.size(), T{}); }

  void set_run(Index slot, Span entries) const {
    sweep<T>(0, entries.size(),
             [&](Index k, auto width) { store(sums + slot + k, factor * load(right + entries.begin + k, width)); });
  }
};

// Takes the same three pointers as NumberTerms, so that one braced list builds either, and drops
// them.
struct NoTerms {
  NoTerms(const void*, const void*, void*) {}

  void select(Index) {}
  void set(Index, Index) const {}
  void add(Index, Index) const {}
  void clear(Span) const {}
  void set_run(Index, Span) const {}
};

template <class T, Phase Writes>
using TermsOf = std::conditional_t<Writes == Phase::pattern, NoTerms, NumberTerms<T>>;

}  // namespace
}  // namespace ryn::sparse::algebra

namespace ryn {

using namespace sparse::algebra;

// The values phase still reads c_col to reset the marker, so it must hold the columns in the order
// in which the walk finds them. spmm leaves B's base in its columns, hence the difference: with
// b_base 1 and c_base 0, column 5 is stored as 4.
#define RYN_ENTRY(name)                                                                                       \
  RYN_API void name(RYN_CSR_SPMM_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                                   \
    constexpr Phase phase = phase_of(#name);                                                                  \
    using Terms = TermsOf<RYN_SPARSE_ELEMENT_OF(name), phase>;                                                \
    const auto walk =                                                                                         \
        branch_free != 0 ? spmm<phase, Merging::branch_free, Terms> : spmm<phase, Merging::branching, Terms>; \
    walk({first, end}, marker, {a_row_start, a_row_end, a_col}, {b_row_start, b_row_end, b_col},              \
         {c_row_ptr, c_col, c_base - b_base}, {a_val, b_val, c_val});                                         \
  }
#include "ryn/sparse/csr_spmm.def"
#undef RYN_ENTRY

// work_val is the output of the first terms and the left factor of the second.
#define RYN_ENTRY(name)                                                                                    \
  RYN_API void name(RYN_CSR_SYPR_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                                \
    constexpr Phase phase = phase_of(#name);                                                               \
    sypr<phase, TermsOf<RYN_SPARSE_ELEMENT_OF(name), phase>>(                                              \
        {first, end}, {marker, work_col, cursor}, RYN_PATTERN_OF(a), RYN_PATTERN_OF(b), RYN_PATTERN_OF(t), \
        {c_row_ptr, c_col, c_base}, {a_val, b_val, work_val}, {work_val, t_val, c_val});                   \
  }
#include "ryn/sparse/csr_sypr.def"
#undef RYN_ENTRY

// On entry cursor[k] must be the number of rows before `first` in which A has column k. If rows 0
// and 3 have it, a range that starts at 3 needs 1.
#define RYN_ENTRY(name)                                                                                  \
  RYN_API void name(RYN_CSR_SYRK_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                              \
    syrk({first, end}, marker, cursor, RYN_PATTERN_OF(a), RYN_PATTERN_OF(t), {c_row_ptr, c_col, c_base}, \
         NumberTerms<RYN_SPARSE_ELEMENT_OF(name)>{a_val, t_val, c_val});                                 \
  }
#include "ryn/sparse/csr_syrk.def"
#undef RYN_ENTRY

}  // namespace ryn
