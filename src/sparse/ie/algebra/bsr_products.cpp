// Products of BSR matrices with a BSR result: the walks of walks.h on blocks.
#include "ryn/sparse_products.h"
#include "sparse/ie/algebra/block_product.h"
#include "sparse/ie/algebra/walks.h"

namespace ryn::sparse::algebra {
namespace {

template <class T>
struct BlockTerms {
  BlockProduct<T> product;
  const T* left;
  const T* right;
  T* sums;
  const T* factor = nullptr;

  void select(Index p) { factor = left + p * product.area(); }
  void set(Index slot, Index q) const { multiply(slot, q, Target::fresh); }
  void add(Index slot, Index q) const { multiply(slot, q, Target::used); }

  void set_run(Index slot, Span entries) const {
    for (Index q = entries.begin; q < entries.end; ++q) set(slot++, q);
  }

  void multiply(Index slot, Index q, Target target) const {
    product(factor, right + q * product.area(), sums + slot * product.area(), target);
  }
};

/// The layout of the blocks of A * B, as a result or as a work row: by columns only if both factors are.
constexpr Layout layout_of_product(Layout a, Layout b) { return a == b ? a : Layout::row_major; }

}  // namespace
}  // namespace ryn::sparse::algebra

namespace ryn {

using namespace sparse::algebra;
using enum sparse::Layout;

// The walk indexes the marker by the columns of B, the caller by those of C.
#define RYN_ENTRY(name, T, phase, a_layout, b_layout)                                                                 \
  RYN_API void name(Int, Int, Int first, Int end, Int* marker, const Int* a_row_start, const Int* a_row_end,          \
                    const T* a_val, const Int* a_col, const Int* b_row_start, const Int* b_row_end, const Int* b_col, \
                    const T* b_val, Int b_base, Int c_base, const Int* c_row_ptr, T* c_val, Int* c_col,               \
                    Int block_size) {                                                                                 \
    const BlockProduct<T> product(block_size, a_layout, b_layout, layout_of_product(a_layout, b_layout));             \
    const Index shift = c_base - b_base;                                                                              \
    spmm<Phase::phase, Merging::branching, BlockTerms<T>>(                                                            \
        {first, end}, marker + shift, {a_row_start, a_row_end, a_col}, {b_row_start, b_row_end, b_col},               \
        {c_row_ptr, c_col, shift}, {product, a_val, b_val, c_val});                                                   \
  }
RYN_ENTRY(ryn_sparse_s_bsr__g_n_spmm_notr_row_ccc_i4_avx, float, full, column_major, column_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_spmm_notr_row_ccc_i4_avx, double, full, column_major, column_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_spmm_notr_row_ccc_i4_avx, ComplexF, full, column_major, column_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_spmm_notr_row_ccc_i4_avx, ComplexD, full, column_major, column_major)
RYN_ENTRY(ryn_sparse_s_bsr__g_n_spmm_notr_row_crr_i4_avx, float, full, column_major, row_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_spmm_notr_row_crr_i4_avx, double, full, column_major, row_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_spmm_notr_row_crr_i4_avx, ComplexF, full, column_major, row_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_spmm_notr_row_crr_i4_avx, ComplexD, full, column_major, row_major)
RYN_ENTRY(ryn_sparse_s_bsr__g_n_spmm_notr_row_rcr_i4_avx, float, full, row_major, column_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_spmm_notr_row_rcr_i4_avx, double, full, row_major, column_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_spmm_notr_row_rcr_i4_avx, ComplexF, full, row_major, column_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_spmm_notr_row_rcr_i4_avx, ComplexD, full, row_major, column_major)
RYN_ENTRY(ryn_sparse_s_bsr__g_n_spmm_notr_row_rrr_i4_avx, float, full, row_major, row_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_spmm_notr_row_rrr_i4_avx, double, full, row_major, row_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_spmm_notr_row_rrr_i4_avx, ComplexF, full, row_major, row_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_spmm_notr_row_rrr_i4_avx, ComplexD, full, row_major, row_major)
RYN_ENTRY(ryn_sparse_s_bsr__g_n_spmm_notr_row_ccc_values_i4_avx, float, values, column_major, column_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_spmm_notr_row_ccc_values_i4_avx, double, values, column_major, column_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_spmm_notr_row_ccc_values_i4_avx, ComplexF, values, column_major, column_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_spmm_notr_row_ccc_values_i4_avx, ComplexD, values, column_major, column_major)
RYN_ENTRY(ryn_sparse_s_bsr__g_n_spmm_notr_row_crr_values_i4_avx, float, values, column_major, row_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_spmm_notr_row_crr_values_i4_avx, double, values, column_major, row_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_spmm_notr_row_crr_values_i4_avx, ComplexF, values, column_major, row_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_spmm_notr_row_crr_values_i4_avx, ComplexD, values, column_major, row_major)
RYN_ENTRY(ryn_sparse_s_bsr__g_n_spmm_notr_row_rcr_values_i4_avx, float, values, row_major, column_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_spmm_notr_row_rcr_values_i4_avx, double, values, row_major, column_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_spmm_notr_row_rcr_values_i4_avx, ComplexF, values, row_major, column_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_spmm_notr_row_rcr_values_i4_avx, ComplexD, values, row_major, column_major)
RYN_ENTRY(ryn_sparse_s_bsr__g_n_spmm_notr_row_rrr_values_i4_avx, float, values, row_major, row_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_spmm_notr_row_rrr_values_i4_avx, double, values, row_major, row_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_spmm_notr_row_rrr_values_i4_avx, ComplexF, values, row_major, row_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_spmm_notr_row_rrr_values_i4_avx, ComplexD, values, row_major, row_major)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T, phase, a_layout, b_layout)                                                         \
  RYN_API void name(Int* marker, Int* work_col, T* work_val, Int* cursor, Int first, Int end,                 \
                    RYN_SPARSE_OPERAND(T, a), RYN_SPARSE_OPERAND(T, b), RYN_SPARSE_OPERAND(T, t), Int c_base, \
                    T* c_val, Int* c_col, const Int* c_row_ptr, Int block_size) {                             \
    constexpr auto work_layout = layout_of_product(a_layout, b_layout);                                       \
    const BlockTerms<T> to_work{{block_size, a_layout, b_layout, work_layout}, a_val, b_val, work_val};       \
    const BlockTerms<T> to_result{{block_size, work_layout, a_layout, b_layout}, work_val, t_val, c_val};     \
    sypr<Phase::phase>({first, end}, {marker, work_col, cursor}, RYN_PATTERN_OF(a), RYN_PATTERN_OF(b),        \
                       RYN_PATTERN_OF(t), {c_row_ptr, c_col, c_base}, to_work, to_result);                    \
  }
RYN_ENTRY(ryn_sparse_s_bsr__g_n_sypr_notr_cc_i4_avx, float, full, column_major, column_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_sypr_notr_cc_i4_avx, double, full, column_major, column_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_sypr_notr_cc_i4_avx, ComplexF, full, column_major, column_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_sypr_notr_cc_i4_avx, ComplexD, full, column_major, column_major)
RYN_ENTRY(ryn_sparse_s_bsr__g_n_sypr_notr_cr_i4_avx, float, full, column_major, row_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_sypr_notr_cr_i4_avx, double, full, column_major, row_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_sypr_notr_cr_i4_avx, ComplexF, full, column_major, row_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_sypr_notr_cr_i4_avx, ComplexD, full, column_major, row_major)
RYN_ENTRY(ryn_sparse_s_bsr__g_n_sypr_notr_rc_i4_avx, float, full, row_major, column_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_sypr_notr_rc_i4_avx, double, full, row_major, column_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_sypr_notr_rc_i4_avx, ComplexF, full, row_major, column_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_sypr_notr_rc_i4_avx, ComplexD, full, row_major, column_major)
RYN_ENTRY(ryn_sparse_s_bsr__g_n_sypr_notr_rr_i4_avx, float, full, row_major, row_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_sypr_notr_rr_i4_avx, double, full, row_major, row_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_sypr_notr_rr_i4_avx, ComplexF, full, row_major, row_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_sypr_notr_rr_i4_avx, ComplexD, full, row_major, row_major)
RYN_ENTRY(ryn_sparse_s_bsr__g_n_sypr_notr_cc_values_i4_avx, float, values, column_major, column_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_sypr_notr_cc_values_i4_avx, double, values, column_major, column_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_sypr_notr_cc_values_i4_avx, ComplexF, values, column_major, column_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_sypr_notr_cc_values_i4_avx, ComplexD, values, column_major, column_major)
RYN_ENTRY(ryn_sparse_s_bsr__g_n_sypr_notr_cr_values_i4_avx, float, values, column_major, row_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_sypr_notr_cr_values_i4_avx, double, values, column_major, row_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_sypr_notr_cr_values_i4_avx, ComplexF, values, column_major, row_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_sypr_notr_cr_values_i4_avx, ComplexD, values, column_major, row_major)
RYN_ENTRY(ryn_sparse_s_bsr__g_n_sypr_notr_rc_values_i4_avx, float, values, row_major, column_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_sypr_notr_rc_values_i4_avx, double, values, row_major, column_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_sypr_notr_rc_values_i4_avx, ComplexF, values, row_major, column_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_sypr_notr_rc_values_i4_avx, ComplexD, values, row_major, column_major)
RYN_ENTRY(ryn_sparse_s_bsr__g_n_sypr_notr_rr_values_i4_avx, float, values, row_major, row_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_sypr_notr_rr_values_i4_avx, double, values, row_major, row_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_sypr_notr_rr_values_i4_avx, ComplexF, values, row_major, row_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_sypr_notr_rr_values_i4_avx, ComplexD, values, row_major, row_major)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T, layout)                                                                                    \
  RYN_API void name(Int* marker, Int* cursor, Int first, Int end, RYN_SPARSE_OPERAND(T, a), RYN_SPARSE_OPERAND(T, t), \
                    Int c_base, T* c_val, Int* c_col, const Int* c_row_ptr, Int block_size) {                         \
    constexpr bool marks_inner = std::is_same_v<T, float>;                                                            \
    const BlockTerms<T> terms{{block_size, layout, layout, layout}, a_val, t_val, c_val};                             \
    syrk<marks_inner>({first, end}, marker, cursor, RYN_PATTERN_OF(a), RYN_PATTERN_OF(t), {c_row_ptr, c_col, c_base}, \
                      terms);                                                                                         \
  }
RYN_ENTRY(ryn_sparse_s_bsr__g_n_syrk_notr_cc_i4_avx, float, column_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_syrk_notr_cc_i4_avx, double, column_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_syrk_notr_cc_i4_avx, ComplexF, column_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_syrk_notr_cc_i4_avx, ComplexD, column_major)
RYN_ENTRY(ryn_sparse_s_bsr__g_n_syrk_notr_rr_i4_avx, float, row_major)
RYN_ENTRY(ryn_sparse_d_bsr__g_n_syrk_notr_rr_i4_avx, double, row_major)
RYN_ENTRY(ryn_sparse_c_bsr__g_n_syrk_notr_rr_i4_avx, ComplexF, row_major)
RYN_ENTRY(ryn_sparse_z_bsr__g_n_syrk_notr_rr_i4_avx, ComplexD, row_major)
#undef RYN_ENTRY

}  // namespace ryn
