// Products of BSR matrices with a BSR result: the walks of walks.h on blocks.
#include "ryn/sparse_products.h"
#include "sparse/ie/algebra/block_product.h"
#include "sparse/ie/algebra/walks.h"

namespace ryn::sparse::algebra {
namespace {

// Gives the walks their arithmetic on blocks, addressed by position: `left`, `right` and `sums`
// are whole value arrays whose blocks lie one after another, each of area() elements. A caller
// selects a block of the left array once, then multiplies it with as many right blocks as it
// needs. The first product for a slot must come through set or set_run, and the later ones through
// add, which reads what the slot already holds.
template <class T>
struct BlockTerms {
  BlockProduct<T> product;
  const T* left;
  const T* right;
  T* sums;
  // The selected left block. It is null until select is called, so select has to come before any
  // set, add or set_run.
  const T* factor = nullptr;

  // The position counts blocks and not elements: with blocks of size 3, p = 2 starts at element
  // 18.
  void select(Index p) { factor = left + p * product.area(); }
  void set(Index slot, Index q) const { multiply(slot, q, Target::fresh); }
  void add(Index slot, Index q) const { multiply(slot, q, Target::used); }

  // Fills consecutive slots, one for each right block: slot 4 with entries 10 to 13 (13 excluded)
  // writes slots 4, 5 and 6. Each target counts as fresh, so whatever these slots held is lost.
  void set_run(Index slot, Span entries) const {
    for (Index q = entries.begin; q < entries.end; ++q) set(slot++, q);
  }

  // The target block must not overlap either factor, because a kernel may store one part of the
  // result while it still has to read the factors for the next.
  void multiply(Index slot, Index q, Target target) const {
    product(factor, right + q * product.area(), sums + slot * product.area(), target);
  }
};

/// The layout of the blocks of A * B, as a result or as a work row: by columns only if both factors are.
constexpr Layout layout_of_product(Layout a, Layout b) { return a == b ? a : Layout::row_major; }

/// The layout of the letter `k` places after `part` in a name: c for blocks stored by columns, r for rows.
consteval Layout layout_in_name(std::string_view name, std::string_view part, std::size_t k) {
  // If "_row_" is followed by "crr" in a name, k = 0 gives column_major for A, and k = 1 and k = 2
  // give row_major for B and the result.
  const char letter = letter_after(name, part, k);
  if (letter != 'c' && letter != 'r') name_does_not_fit();
  return letter == 'c' ? Layout::column_major : Layout::row_major;
}

}  // namespace
}  // namespace ryn::sparse::algebra

namespace ryn {

using namespace sparse::algebra;
using enum sparse::Layout;

// The walk indexes the marker by the columns of B, the caller by those of C.
#define RYN_ENTRY(name)                                                                                   \
  RYN_API void name(RYN_BSR_SPMM_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                               \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                \
    constexpr sparse::Layout a_layout = layout_in_name(#name, "_row_", 0);                                \
    constexpr sparse::Layout b_layout = layout_in_name(#name, "_row_", 1);                                \
    static_assert(layout_in_name(#name, "_row_", 2) == layout_of_product(a_layout, b_layout));            \
    const BlockProduct<T> product(block_size, a_layout, b_layout, layout_of_product(a_layout, b_layout)); \
    const Index shift = c_base - b_base;                                                                  \
    spmm<phase_of(#name), Merging::branching, BlockTerms<T>>(                                             \
        {first, end}, marker + shift, {a_row_start, a_row_end, a_col}, {b_row_start, b_row_end, b_col},   \
        {c_row_ptr, c_col, shift}, {product, a_val, b_val, c_val});                                       \
  }
#include "ryn/sparse/bsr_spmm.def"
#undef RYN_ENTRY

// Two sets of terms are chained through work_val: `to_work` sums blocks of A * B there, and
// `to_result` takes them as left factors for the blocks of T. A work block therefore needs its
// final sum before it is selected. The blocks of T are read in the layout of A, and those of C
// written in the layout of B. With A by columns and B by rows, the work row and C are stored by
// rows and T by columns.
#define RYN_ENTRY(name)                                                                                   \
  RYN_API void name(RYN_BSR_SYPR_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                               \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                \
    constexpr sparse::Layout a_layout = layout_in_name(#name, "_notr_", 0);                               \
    constexpr sparse::Layout b_layout = layout_in_name(#name, "_notr_", 1);                               \
    constexpr auto work_layout = layout_of_product(a_layout, b_layout);                                   \
    const BlockTerms<T> to_work{{block_size, a_layout, b_layout, work_layout}, a_val, b_val, work_val};   \
    const BlockTerms<T> to_result{{block_size, work_layout, a_layout, b_layout}, work_val, t_val, c_val}; \
    sypr<phase_of(#name)>({first, end}, {marker, work_col, cursor}, RYN_PATTERN_OF(a), RYN_PATTERN_OF(b), \
                          RYN_PATTERN_OF(t), {c_row_ptr, c_col, c_base}, to_work, to_result);             \
  }
#include "ryn/sparse/bsr_sypr.def"
#undef RYN_ENTRY

// One letter sets the layout of A, T and C alike, so the product needs no mixed kernel.
// `marks_inner` is true for float alone and selects another instance of the walk for that type.
// The block size follows the parameters of the CSR kernel as the last argument.
#define RYN_ENTRY(name)                                                                                               \
  RYN_API void name(RYN_CSR_SYRK_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)), Int block_size) {                           \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                            \
    constexpr sparse::Layout layout = layout_in_name(#name, "_notr_", 0);                                             \
    constexpr bool marks_inner = std::is_same_v<T, float>;                                                            \
    const BlockTerms<T> terms{{block_size, layout, layout, layout}, a_val, t_val, c_val};                             \
    syrk<marks_inner>({first, end}, marker, cursor, RYN_PATTERN_OF(a), RYN_PATTERN_OF(t), {c_row_ptr, c_col, c_base}, \
                      terms);                                                                                         \
  }
#include "ryn/sparse/bsr_syrk.def"
#undef RYN_ENTRY

}  // namespace ryn
