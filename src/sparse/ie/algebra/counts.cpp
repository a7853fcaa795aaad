// The first phase of the products with a sparse result: the length of each row. A row stamps the marker at the columns
// that it reaches, so that nothing has to be cleared between rows.
#include <cstdint>
#include <functional>

#include "ryn/sparse_products.h"
#include "sparse/ie/algebra/pattern.h"

namespace ryn::sparse::algebra {
namespace {

/// Stamps the columns of `entries`, and returns for how many of them is_later(stamp, the old mark) holds.
template <class IsLater>
Index stamp_columns(Pattern matrix, Span entries, Int* marker, Int stamp, IsLater is_later) {
  // The mark is overwritten whether or not the entry counts. With a strict comparison a column
  // that comes twice is thus counted once: the second time its mark equals the stamp.
  Index count = 0;
  for (Index q = entries.begin; q < entries.end; ++q) {
    Int& mark = marker[matrix.column(q)];
    count += is_later(stamp, mark);
    mark = stamp;
  }
  return count;
}

/// Leaves `total` unwritten if there is nothing to add. A number of products can outgrow an Int, and then wraps.
void add_to(Int& total, std::uint32_t amount) {
  // The sum is formed in unsigned arithmetic because signed overflow would be undefined:
  // 2147483647 plus 1 becomes -2147483648. The amount is added to what `total` holds, so the
  // caller must have given it a starting value.
  if (amount != 0) total = static_cast<Int>(static_cast<std::uint32_t>(total) + amount);
}

/// The stamps fall from -2 on, which leaves the marker fit for the next phase.
void count_spmm(Int first, Int end, Int* marker, Pattern a, Pattern b, Int* counts) {
  // Rows must be taken in rising order, and the marker must start above the stamp of the first
  // one, -first - 2. Each later stamp is then smaller than every mark left before it.
  for (Int i = first; i < end; ++i) {
    const Span entries = a.row(i);
    Index count = 0;
    for (Index p = entries.begin; p < entries.end; ++p) {
      const Span row = b.row(a.column(p));
      // Nothing is stamped for row i yet, so the first row of B counts in full without a
      // comparison. This relies on that row having no column twice, since a repeated one would be
      // counted again.
      if (p == entries.begin) {
        count = stamp_columns(b, row, marker, -i - 2, [](Int, Int) { return true; });
      } else {
        // Row 3 stamps -5: a mark of -4 from row 2 is larger and counts as new, while -5 was set
        // in this row and does not. If A leads to rows of B with columns {0, 2} and {2, 3}, the
        // count is 2 + 1 = 3.
        count += stamp_columns(b, row, marker, -i - 2, std::less{});
      }
    }
    // This is an assignment, so an empty row gets a zero. The length of row i goes to element i +
    // 1, and counts[first] is left alone.
    counts[i + 1] = static_cast<Int>(count);
  }
}

// Row i takes two passes over one marker. The first lists the distinct columns of row i of A * B,
// and the second counts the distinct columns that the matching parts of rows of T reach.
// `product_counts` gets the multiplications of both passes, repeated columns included: rows of B
// with 3 and 2 entries that share a column give 5 products but 4 work columns, and 2 entries of T
// for each of these add 8, making 13.
void count_sypr(Int first, Int end, Int* marker, Int* work_columns, Int* cursor, Pattern a, Pattern b, Pattern t,
                Int* counts, Int* product_counts) {
  for (Int i = first; i < end; ++i) {
    std::uint32_t products = 0;
    Index length = 0;
    const Span entries = a.row(i);
    for (Index p = entries.begin; p < entries.end; ++p) {
      const Span row = b.row(a.column(p));
      products += row.size();
      for (Index q = row.begin; q < row.end; ++q) {
        const Index k = b.column(q);
        // A mark of i means that the column is already listed. Marks of earlier rows are smaller,
        // so the rows must rise and the marker must start below `first`.
        if (marker[k] >= i) continue;
        marker[k] = i;
        work_columns[length++] = static_cast<Int>(k);
      }
    }
    // The second pass stamps with i as well. Without this reset, a column of the work row would
    // still carry i and would be missed when T reaches it. The vacancy value must be less than i
    // for the same reason.
    for (Index w = 0; w < length; ++w) marker[work_columns[w]] = symmetric_vacancy;

    Index count = 0;
    for (Index w = 0; w < length; ++w) {
      const Span upper = t.row_from_column(work_columns[w], i, cursor);
      products += upper.size();
      count += stamp_columns(t, upper, marker, i, std::greater{});
    }
    // Both totals are added to and not assigned, unlike in count_spmm, so the caller has to
    // initialize them, also for rows that turn out empty.
    add_to(counts[i + 1], count);
    add_to(product_counts[i + 1], products);
  }
}

// One pass is enough here, since the rows of T are reached directly from the entries of A. The
// stamp is i itself and must exceed all older marks: a marker filled with 0 would lose every
// column of row 0, because 0 is not greater than 0.
void count_syrk(Int first, Int end, Int* marker, Int* cursor, Pattern a, Pattern t, Int* counts) {
  for (Int i = first; i < end; ++i) {
    const Span entries = a.row(i);
    Index count = 0;
    for (Index p = entries.begin; p < entries.end; ++p) {
      count += stamp_columns(t, t.row_from_cursor(a.column(p), cursor), marker, i, std::greater{});
    }
    add_to(counts[i + 1], count);
  }
}

}  // namespace
}  // namespace ryn::sparse::algebra

namespace ryn {

// The pointer to the values has no name because only the pattern is read.
#define RYN_ENTRY(name)                                                                                               \
  RYN_API void name(Int first, Int end, Int* marker, const Int* a_row_start, const Int* a_row_end, const void*,       \
                    const Int* a_col, const Int* b_row_start, const Int* b_row_end, const Int* b_col,                 \
                    Int* c_row_count) {                                                                               \
    sparse::algebra::count_spmm(first, end, marker, {a_row_start, a_row_end, a_col}, {b_row_start, b_row_end, b_col}, \
                                c_row_count);                                                                         \
  }
// The element type has no effect on the lengths, so the four names share one body.
RYN_ENTRY(ryn_sparse_s_csr__g_n_spmm_notr_row_struct_i4_avx)
RYN_ENTRY(ryn_sparse_d_csr__g_n_spmm_notr_row_struct_i4_avx)
RYN_ENTRY(ryn_sparse_c_csr__g_n_spmm_notr_row_struct_i4_avx)
RYN_ENTRY(ryn_sparse_z_csr__g_n_spmm_notr_row_struct_i4_avx)
#undef RYN_ENTRY

/// RYN_SPARSE_OPERAND without a name for the values.
#define RYN_PATTERN(x) Int x##_base, const void *, const Int *x##_col, const Int *x##_row_start, const Int *x##_row_end

#define RYN_ENTRY(name)                                                                                          \
  RYN_API void name(Int* marker, Int* work_col, Int* cursor, Int first, Int end, RYN_PATTERN(a), RYN_PATTERN(b), \
                    RYN_PATTERN(t), Int* c_row_count, Int* row_products) {                                       \
    sparse::algebra::count_sypr(first, end, marker, work_col, cursor, RYN_PATTERN_OF(a), RYN_PATTERN_OF(b),      \
                                RYN_PATTERN_OF(t), c_row_count, row_products);                                   \
  }
RYN_ENTRY(ryn_sparse_s_csr__g_n_sypr_notr_row_struct_i4_avx)
RYN_ENTRY(ryn_sparse_d_csr__g_n_sypr_notr_row_struct_i4_avx)
RYN_ENTRY(ryn_sparse_c_csr__g_n_sypr_notr_row_struct_i4_avx)
RYN_ENTRY(ryn_sparse_z_csr__g_n_sypr_notr_row_struct_i4_avx)
#undef RYN_ENTRY

#define RYN_ENTRY(name)                                                                                               \
  RYN_API void name(Int* marker, Int* cursor, Int first, Int end, RYN_PATTERN(a), RYN_PATTERN(t), Int* c_row_count) { \
    sparse::algebra::count_syrk(first, end, marker, cursor, RYN_PATTERN_OF(a), RYN_PATTERN_OF(t), c_row_count);       \
  }
RYN_ENTRY(ryn_sparse_s_csr__g_n_syrk_notr_struct_i4_avx)
RYN_ENTRY(ryn_sparse_d_csr__g_n_syrk_notr_struct_i4_avx)
RYN_ENTRY(ryn_sparse_c_csr__g_n_syrk_notr_struct_i4_avx)
RYN_ENTRY(ryn_sparse_z_csr__g_n_syrk_notr_struct_i4_avx)
#undef RYN_ENTRY

}  // namespace ryn
