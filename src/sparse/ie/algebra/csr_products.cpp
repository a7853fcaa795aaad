// Products of CSR matrices with a CSR result: the walks of walks.h on numbers, or on nothing in the pattern phase.
#include <algorithm>

#include "common/sweep.h"
#include "ryn/sparse_products.h"
#include "sparse/ie/algebra/add_product.h"
#include "sparse/ie/algebra/walks.h"

namespace ryn::sparse::algebra {
namespace {

template <class T>
struct NumberTerms {
  const T* left;
  const T* right;
  T* sums;
  T factor{};

  void select(Index p) { factor = left[p]; }
  void set(Index slot, Index q) const { sums[slot] = factor * right[q]; }
  void add(Index slot, Index q) const { add_product(sums[slot], factor, right[q]); }
  void clear(Span slots) const { std::fill_n(sums + slots.begin, slots.size(), T{}); }

  void set_run(Index slot, Span entries) const {
    sweep<T>(0, entries.size(),
             [&](Index k, auto width) { store(sums + slot + k, factor * load(right + entries.begin + k, width)); });
  }
};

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

#define RYN_ENTRY(name, T, phase)                                                                   \
  RYN_API void name(Int, Int branch_free, Int first, Int end, Int* marker, const Int* a_row_start,  \
                    const Int* a_row_end, const T* a_val, const Int* a_col, const Int* b_row_start, \
                    const Int* b_row_end, const Int* b_col, const T* b_val, Int b_base, Int c_base, \
                    const Int* c_row_ptr, T* c_val, Int* c_col) {                                   \
    using Terms = TermsOf<T, Phase::phase>;                                                         \
    const auto walk = branch_free != 0 ? spmm<Phase::phase, Merging::branch_free, Terms>            \
                                       : spmm<Phase::phase, Merging::branching, Terms>;             \
    walk({first, end}, marker, {a_row_start, a_row_end, a_col}, {b_row_start, b_row_end, b_col},    \
         {c_row_ptr, c_col, c_base - b_base}, {a_val, b_val, c_val});                               \
  }
RYN_ENTRY(ryn_sparse_s_csr__g_n_spmm_notr_row_i4_avx, float, full)
RYN_ENTRY(ryn_sparse_d_csr__g_n_spmm_notr_row_i4_avx, double, full)
RYN_ENTRY(ryn_sparse_c_csr__g_n_spmm_notr_row_i4_avx, ComplexF, full)
RYN_ENTRY(ryn_sparse_z_csr__g_n_spmm_notr_row_i4_avx, ComplexD, full)
RYN_ENTRY(ryn_sparse_s_csr__g_n_spmm_notr_row_pattern_i4_avx, float, pattern)
RYN_ENTRY(ryn_sparse_d_csr__g_n_spmm_notr_row_pattern_i4_avx, double, pattern)
RYN_ENTRY(ryn_sparse_c_csr__g_n_spmm_notr_row_pattern_i4_avx, ComplexF, pattern)
RYN_ENTRY(ryn_sparse_z_csr__g_n_spmm_notr_row_pattern_i4_avx, ComplexD, pattern)
RYN_ENTRY(ryn_sparse_s_csr__g_n_spmm_notr_row_values_i4_avx, float, values)
RYN_ENTRY(ryn_sparse_d_csr__g_n_spmm_notr_row_values_i4_avx, double, values)
RYN_ENTRY(ryn_sparse_c_csr__g_n_spmm_notr_row_values_i4_avx, ComplexF, values)
RYN_ENTRY(ryn_sparse_z_csr__g_n_spmm_notr_row_values_i4_avx, ComplexD, values)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T, phase)                                                                                  \
  RYN_API void name(Int* marker, Int* work_col, T* work_val, Int* cursor, Int first, Int end, Int,                 \
                    RYN_SPARSE_OPERAND(T, a), RYN_SPARSE_OPERAND(T, b), RYN_SPARSE_OPERAND(T, t), Int c_base,      \
                    T* c_val, Int* c_col, const Int* c_row_ptr) {                                                  \
    sypr<Phase::phase, TermsOf<T, Phase::phase>>({first, end}, {marker, work_col, cursor}, RYN_PATTERN_OF(a),      \
                                                 RYN_PATTERN_OF(b), RYN_PATTERN_OF(t), {c_row_ptr, c_col, c_base}, \
                                                 {a_val, b_val, work_val}, {work_val, t_val, c_val});              \
  }
RYN_ENTRY(ryn_sparse_s_csr__g_n_sypr_notr_row_i4_avx, float, full)
RYN_ENTRY(ryn_sparse_d_csr__g_n_sypr_notr_row_i4_avx, double, full)
RYN_ENTRY(ryn_sparse_c_csr__g_n_sypr_notr_row_i4_avx, ComplexF, full)
RYN_ENTRY(ryn_sparse_z_csr__g_n_sypr_notr_row_i4_avx, ComplexD, full)
RYN_ENTRY(ryn_sparse_s_csr__g_n_sypr_notr_row_pattern_i4_avx, float, pattern)
RYN_ENTRY(ryn_sparse_d_csr__g_n_sypr_notr_row_pattern_i4_avx, double, pattern)
RYN_ENTRY(ryn_sparse_c_csr__g_n_sypr_notr_row_pattern_i4_avx, ComplexF, pattern)
RYN_ENTRY(ryn_sparse_z_csr__g_n_sypr_notr_row_pattern_i4_avx, ComplexD, pattern)
RYN_ENTRY(ryn_sparse_s_csr__g_n_sypr_notr_row_values_i4_avx, float, values)
RYN_ENTRY(ryn_sparse_d_csr__g_n_sypr_notr_row_values_i4_avx, double, values)
RYN_ENTRY(ryn_sparse_c_csr__g_n_sypr_notr_row_values_i4_avx, ComplexF, values)
RYN_ENTRY(ryn_sparse_z_csr__g_n_sypr_notr_row_values_i4_avx, ComplexD, values)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                            \
  RYN_API void name(Int* marker, Int* cursor, Int first, Int end, RYN_SPARSE_OPERAND(T, a), RYN_SPARSE_OPERAND(T, t), \
                    Int c_base, T* c_val, Int* c_col, const Int* c_row_ptr) {                                         \
    syrk({first, end}, marker, cursor, RYN_PATTERN_OF(a), RYN_PATTERN_OF(t), {c_row_ptr, c_col, c_base},              \
         NumberTerms<T>{a_val, t_val, c_val});                                                                        \
  }
RYN_ENTRY(ryn_sparse_s_csr__g_n_syrk_notr_row_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_csr__g_n_syrk_notr_row_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_csr__g_n_syrk_notr_row_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_csr__g_n_syrk_notr_row_i4_avx, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
