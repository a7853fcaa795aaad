// spmm, sypr and syrk with a sparse result, in CSR and BSR, bit for bit against a model that searches its rows.
#include <functional>

#include "sparse/ie/algebra/operands.h"

namespace ryn::test {
namespace {

// Checks kernels that form sparse products of CSR or BSR matrices. Factors draws random A, B and
// T, product and upper_product build the rows a kernel should give, and Stored turns them into
// arrays with chosen bases and layouts. The kernels that count entries are checked by direct
// calls, the others mainly through check_phase, which runs the rows in parts that share one output
// and compares columns, value bits and the final marker. Tests with fixed data pin down slots,
// signs of zero and an early stop.
template <class T>
class SparseResult : public ::testing::Test {};
TYPED_TEST_SUITE(SparseResult, AllTypes);

// A is m x inner. The kernels are called for the rows [0, split) and then for the others.
constexpr Int m = 7;
constexpr Int inner = 12;
constexpr Int split = 3;
// Differs from -1 and -2, the values that check_phase expects in the places a kernel has used.
constexpr Int untouched = -7;
constexpr Int block_sizes[] = {1, 2, 3, 4, 7, 9};

template <class T>
std::vector<T> block_product(const std::vector<T>& x, const std::vector<T>& y, Int size) {
  std::vector<T> product;
  for (Int i = 0; i < size; ++i) {
    for (Int j = 0; j < size; ++j) {
      // Begins with the first product rather than zero and adds k upwards, since the comparison is
      // of bits: rounding follows the order, and 0 + -0 would lose the sign.
      T sum = x[i * size] * y[j];
      for (Int k = 1; k < size; ++k) sum += x[i * size + k] * y[k * size + j];
      product.push_back(sum);
    }
  }
  return product;
}

template <class T>
BlockRows<T> product(const BlockRows<T>& a, const BlockRows<T>& b, Int size) {
  BlockRows<T> c(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (const auto& [k, left] : a[i]) {
      for (const auto& [j, right] : b[k]) {
        // Each block product is rounded by itself before it joins the entry; adding its terms to
        // the entry one by one could differ in the last bits.
        const std::vector<T> term = block_product(left, right, size);
        const auto entry = std::ranges::find(c[i], j, &Entry<std::vector<T>>::column);
        // New columns go to the end, so a row lists its columns as first met, which is the order
        // the kernels are held to.
        if (entry == c[i].end()) {
          c[i].push_back({j, term});
        } else {
          for (Int e = 0; e < size * size; ++e) entry->value[e] += term[e];
        }
      }
    }
  }
  return c;
}

template <class T>
BlockRows<T> upper_product(const BlockRows<T>& a, const BlockRows<T>& b, Int size) {
  return filtered(product(a, b, size), std::less_equal{});
}

template <class T>
struct Factors {
  Int size;
  // Seeded by the size, so each size repeats its data. The members are initialised in the order of
  // declaration: a, b and t draw from random, and t also needs a.
  Random random{static_cast<std::uint64_t>(size)};
  BlockRows<T> a = random_blocks<T>(random, m, inner, 4, size);
  BlockRows<T> b = random_blocks<T>(random, inner, inner, size == 1 ? 11 : 3, size);
  BlockRows<T> t = transposed_structure(random, a, inner);
};

/// The lengths of the rows, each in the place after its row, plus `offset`.
template <class T>
std::vector<Int> counts_of(const BlockRows<T>& rows, Int offset) {
  // Lengths are not accumulated: 2, 0 and 3 with offset 5 give 5, 7, 5, 8.
  std::vector<Int> counts{offset};
  for (const auto& row : rows) counts.push_back(offset + static_cast<Int>(row.size()));
  return counts;
}

/// A marker that holds `vacancy` at the columns of the given matrices, counted from `base`.
template <class... Matrices>
std::vector<Int> marker_after(Int vacancy, Int base, const Matrices&... matrices) {
  // Places that no matrix names keep the value untouched, among them place 0 when base is 1.
  std::vector<Int> marker(inner + base, untouched);
  for (const auto* matrix : {&matrices...}) {
    for (const auto& row : *matrix) {
      for (const auto& entry : row) marker[entry.column + base] = vacancy;
    }
  }
  return marker;
}

// full writes columns and values, pattern the columns alone, and values expects the columns to be
// there already.
enum class Phase { full, pattern, values };

/// The arrays that a kernel writes.
template <class T>
struct Output {
  Guarded<Int> marker;
  Guarded<Int> columns;
  Guarded<T> values;
  Guarded<Int> cursor{std::vector<Int>(inner)};
};

/// Runs one phase, run(first, end, output), over all rows, and checks what it writes and what it leaves.
template <class T>
void check_phase(Phase phase, const Stored<T>& c, const std::vector<Int>& marker,
                 const std::function<void(Int, Int, const Output<T>&)>& run) {
  // The marker starts at -7, which a kernel must take as vacant, and a place that it uses has to
  // end as the vacancy of that kernel.
  const Output<T> out{Guarded(std::vector(marker.size(), untouched)), Guarded<Int>(std::ssize(c.columns)),
                      Guarded<T>(std::ssize(c.values))};
  const std::vector<T> unwritten = out.values.values();
  if (phase == Phase::values) std::ranges::copy(c.columns, out.columns.data());
  // An empty range, here with end before first, must leave the results alone.
  run(split, 0, out);
  run(0, split, out);
  // Counts the values of the rows before split. With blocks of size 3 each entry has 9 values, so
  // 4 entries make 36; beyond them the output must still be NaN.
  const Index written = (c.starts[split] - c.base) * out.values.size() / out.columns.size();
  EXPECT_TRUE(std::all_of(out.values.begin() + written, out.values.end(), is_nan<T>));
  run(split, m, out);
  EXPECT_EQ(out.columns.values(), c.columns);
  EXPECT_TRUE(same_bits(out.values, phase == Phase::pattern ? unwritten : c.values));
  EXPECT_EQ(out.marker.values(), marker);
}

/// The arrays of an spmm operand as the kernels take them: shifted so that every stored index is a subscript.
template <class T>
struct Shifted {
  const Int* starts;
  const Int* ends;
  const Int* columns;
  const T* values;

  // A row of B is looked up by a column stored in A, so for B row_base must be the base of A. The
  // starts include x.base, which is why columns and values move back by it, the latter by whole
  // blocks.
  Shifted(const Stored<T>& x, Int row_base, Int size = 1)
      : starts(x.starts.data() - row_base),
        ends(x.ends.data() - row_base),
        columns(x.columns.data() - x.base),
        values(x.values.data() - x.base * size * size) {}
};

template <class Kernel>
struct Variant {
  Kernel* kernel;
  Phase phase;
  const char* layouts = "rrr";
};

TYPED_TEST(SparseResult, CsrSpmm) {
  using T = TypeParam;
  const Variant<sparse::CsrSpmm<T>> variants[] = {{SPARSE_KERNEL(csr__g_n_spmm_notr_row), Phase::full},
                                                  {SPARSE_KERNEL(csr__g_n_spmm_notr_row_pattern), Phase::pattern},
                                                  {SPARSE_KERNEL(csr__g_n_spmm_notr_row_values), Phase::values}};
  const Factors<T> f{1};
  const auto rows = product(f.a, f.b, 1);
  for (const Int base : {0, 1}) {
    // C takes the base that B does not have, so a mix-up of the two shows.
    const Stored<T> stored_a(f.a, 1), stored_b(f.b, base), c(rows, 1 - base, 1, 'r', Gaps::none);
    const Shifted<T> a(stored_a, 0), b(stored_b, 1);

    // The marker is indexed by columns as B stores them, which takes one more place when base is
    // 1.
    Guarded<Int> marker(inner + base), counts(std::vector<Int>(m + 1, 5));
    for (const auto& [first, end] : {std::pair{0, split}, {split, m}}) {
      SPARSE_KERNEL(csr__g_n_spmm_notr_row_struct)
      (first, end, marker.data(), a.starts, a.ends, nullptr, a.columns, b.starts, b.ends, b.columns, counts.data());
    }
    // The lengths replace the old 5 in the places after the first. The first keeps its 5, which is
    // removed here to match an offset of 0.
    counts[0] -= 5;
    EXPECT_EQ(counts.values(), counts_of(rows, 0));
    // Row 6 leaves the stamp -6 - 2 = -8 at its columns.
    for (const auto& entry : rows[m - 1]) EXPECT_EQ(marker[entry.column + base], -(m - 1) - 2);

    for (const auto& variant : variants) {
      for (const Int branch_free : {0, 1}) {
        SCOPED_TRACE(describe(base, static_cast<int>(variant.phase), branch_free));
        check_phase<T>(variant.phase, c, marker_after(-1, base, rows), [&](Int first, Int end, const Output<T>& out) {
          variant.kernel(0, branch_free, first, end, out.marker.data(), a.starts, a.ends, a.values, a.columns, b.starts,
                         b.ends, b.columns, b.values, base, c.base, c.starts.data(), out.values.data() - c.base,
                         out.columns.data() - c.base);
        });
      }
    }
  }
}

TYPED_TEST(SparseResult, BsrSpmm) {
  using T = TypeParam;
  const Variant<sparse::BsrSpmm<T>> variants[] = {
      {SPARSE_KERNEL(bsr__g_n_spmm_notr_row_ccc), Phase::full, "ccc"},
      {SPARSE_KERNEL(bsr__g_n_spmm_notr_row_crr), Phase::full, "crr"},
      {SPARSE_KERNEL(bsr__g_n_spmm_notr_row_rcr), Phase::full, "rcr"},
      {SPARSE_KERNEL(bsr__g_n_spmm_notr_row_rrr), Phase::full, "rrr"},
      {SPARSE_KERNEL(bsr__g_n_spmm_notr_row_ccc_values), Phase::values, "ccc"},
      {SPARSE_KERNEL(bsr__g_n_spmm_notr_row_crr_values), Phase::values, "crr"},
      {SPARSE_KERNEL(bsr__g_n_spmm_notr_row_rcr_values), Phase::values, "rcr"},
      {SPARSE_KERNEL(bsr__g_n_spmm_notr_row_rrr_values), Phase::values, "rrr"}};
  for (const Int size : block_sizes) {
    const Factors<T> f{size};
    const auto rows = product(f.a, f.b, size);
    const Int base = size % 2;
    for (const auto& variant : variants) {
      SCOPED_TRACE(describe(size, variant.layouts, static_cast<int>(variant.phase)));
      const Stored<T> stored_a(f.a, 0, size, variant.layouts[0]), stored_b(f.b, base, size, variant.layouts[1]);
      const Stored<T> c(rows, 1 - base, size, variant.layouts[2], Gaps::none);
      const Shifted<T> a(stored_a, 0, size), b(stored_b, 0, size);
      // The marker follows the base of C here, while the CSR kernels follow that of B.
      check_phase<T>(variant.phase, c, marker_after(-1, c.base, rows), [&](Int first, Int end, const Output<T>& out) {
        variant.kernel(0, 0, first, end, out.marker.data(), a.starts, a.ends, a.values, a.columns, b.starts, b.ends,
                       b.columns, b.values, base, c.base, c.starts.data(), out.values.data() - c.base * size * size,
                       out.columns.data() - c.base, size);
      });
    }
  }
}

TYPED_TEST(SparseResult, SpmmMarkerCountsSlotsFromTheStartOfTheRow) {
  using T = TypeParam;
  // Row 1 of A meets column 0 of B and then column 1, which the marker places at the first slot of the row: both
  // products go into that slot, at position 4 of C.
  const Int a_starts[] = {0, 0}, a_ends[] = {0, 2}, b_starts[] = {0, 1}, b_ends[] = {1, 2}, columns[] = {0, 1};
  // Row 1 of C starts at 4, so slot 0 is position 4, which collects 2 * 5 + 3 * 7 = 31. Were the
  // marker's 0 a position in C, the 21 would fall into c[0].
  const Int c_starts[] = {0, 4, 5};
  const std::vector<T> a{from_real<T>(2), from_real<T>(3)}, b{from_real<T>(5), from_real<T>(7)};
  for (const Int branch_free : {0, 1, 2}) {
    SCOPED_TRACE(branch_free);
    std::vector<T> c(5, from_real<T>(-1));
    Int marker[] = {-1, 0}, c_columns[5] = {};
    if (branch_free < 2) {
      SPARSE_KERNEL(csr__g_n_spmm_notr_row)
      (0, branch_free, 1, 2, marker, a_starts, a_ends, a.data(), columns, b_starts, b_ends, columns, b.data(), 0, 0,
       c_starts, c.data(), c_columns);
    } else {
      SPARSE_KERNEL(bsr__g_n_spmm_notr_row_rrr)
      (0, 0, 1, 2, marker, a_starts, a_ends, a.data(), columns, b_starts, b_ends, columns, b.data(), 0, 0, c_starts,
       c.data(), c_columns, 1);
    }
    EXPECT_EQ(
        c, (std::vector<T>{from_real<T>(-1), from_real<T>(-1), from_real<T>(-1), from_real<T>(-1), from_real<T>(31)}));
  }
}

TYPED_TEST(SparseResult, NegativeZeroSurvivesOnlyWhereTheFirstProductIsStored) {
  using T = TypeParam;
  // Two entries of -1 in A meet two zeros in different columns of B: one by seeding, one by merging.
  const Int starts[] = {0, 2}, b_starts[] = {0, 1, 2}, columns[] = {0, 1};
  const std::vector<T> a(2 * 25, from_real<T>(-1)), b(2 * 25);
  std::vector<T> c(2 * 25);
  // Reused by the calls below without a reset, so each must leave its columns vacant again.
  Int marker[] = {-1, -1}, c_columns[2];
  // -1 * 0 is -0. Stored directly it keeps its sign, but added to a positive zero it becomes +0,
  // which is what the second column shows when the flag is 1.
  for (const Int branch_free : {0, 1}) {
    SPARSE_KERNEL(csr__g_n_spmm_notr_row)
    (0, branch_free, 0, 1, marker, starts, starts + 1, a.data(), columns, b_starts, b_starts + 1, columns, b.data(), 0,
     0, starts, c.data(), c_columns);
    EXPECT_TRUE(std::signbit(real_part(c[0])));
    EXPECT_EQ(std::signbit(real_part(c[1])), branch_free == 0);
  }
  // Sizes 2 and 3 keep the sign in both blocks, sizes 1, 4 and 5 in neither, unlike the CSR
  // kernel, where it depends on the column and the flag.
  for (Int size = 1; size <= 5; ++size) {
    SPARSE_KERNEL(bsr__g_n_spmm_notr_row_rrr)
    (0, 0, 0, 1, marker, starts, starts + 1, a.data(), columns, b_starts, b_starts + 1, columns, b.data(), 0, 0, starts,
     c.data(), c_columns, size);
    for (Int e = 0; e < 2 * size * size; ++e) EXPECT_EQ(std::signbit(real_part(c[e])), size == 2 || size == 3) << size;
  }
}

TYPED_TEST(SparseResult, CsrSypr) {
  using T = TypeParam;
  const Variant<sparse::CsrSypr<T>> variants[] = {{SPARSE_KERNEL(csr__g_n_sypr_notr_row), Phase::full},
                                                  {SPARSE_KERNEL(csr__g_n_sypr_notr_row_pattern), Phase::pattern},
                                                  {SPARSE_KERNEL(csr__g_n_sypr_notr_row_values), Phase::values}};
  const Factors<T> f{1};
  const auto work = product(f.a, f.b, 1);
  const auto rows = upper_product(work, f.t, 1);
  std::vector<Int> multiplications(m + 1, 9), cursors(inner);
  for (Int i = 0; i < m; ++i) {
    for (const auto& entry : f.a[i]) multiplications[i + 1] += std::ssize(f.b[entry.column]);
    // Column k of row i of A * B costs the entries of row k of T from column i on: 5 entries with
    // 2 left of i add 3. A cursor keeps the place set by the last row that met k, as rows without
    // k do not move it.
    for (const auto& [k, value] : work[i]) {
      cursors[k] = cursors_at(f.t, i)[k];
      multiplications[i + 1] += std::ssize(f.t[k]) - cursors[k];
    }
  }

  // Bits 0 to 3 are the bases of A, B, T and C: 0b0101 stores A and T from 1. Over the three
  // values each matrix takes both bases.
  for (const Int bases : {0b0101, 0b0011, 0b1110}) {
    SCOPED_TRACE(bases);
    const Stored<T> a(f.a, bases & 1), b(f.b, bases >> 1 & 1), t(f.t, bases >> 2 & 1),
        c(rows, bases >> 3, 1, 'r', Gaps::none);
    Guarded<Int> marker(inner), work_columns(inner), cursor{std::vector<Int>(inner)};
    Guarded<Int> counts(std::vector<Int>(m + 1, 5)), products(std::vector<Int>(m + 1, 9));
    // The cursors carry over from the first range to the second, so the ranges have to go up the
    // rows.
    for (const auto& [first, end] : {std::pair{0, split}, {split, m}}) {
      SPARSE_KERNEL(csr__g_n_sypr_notr_row_struct)
      (marker.data(), work_columns.data(), cursor.data(), first, end, OPERAND(a), OPERAND(b), OPERAND(t), counts.data(),
       products.data());
    }
    // Here the lengths are added to what counts held, while spmm overwrites it.
    EXPECT_EQ(counts.values(), counts_of(rows, 5));
    EXPECT_EQ(products.values(), multiplications);
    EXPECT_EQ(cursor.values(), cursors);

    for (const auto& variant : variants) {
      const bool has_values = variant.phase != Phase::pattern;
      Guarded<T> work_values(has_values ? inner : 0);
      // The work row and the result row share one marker, so the columns of both end at -2.
      check_phase<T>(variant.phase, c, marker_after(-2, 0, work, rows), [&](Int first, Int end, const Output<T>& out) {
        variant.kernel(out.marker.data(), work_columns.data(), work_values.data(), out.cursor.data(), first, end, 0,
                       OPERAND(a), OPERAND(b), OPERAND(t), c.base, out.values.data(), out.columns.data(),
                       c.starts.data());
        // The pattern kernel may stop before it has met each column of the work row, so its
        // cursors are not compared.
        if (has_values && end == m) {
          EXPECT_EQ(out.cursor.values(), cursors);
        }
      });
    }
  }
}

TYPED_TEST(SparseResult, SyprPatternStopsWhenItsRowIsComplete) {
  using T = TypeParam;
  // A, B and T are full and of order 2, so the first column of the work row completes row 1.
  const std::vector<T> value(1);
  const Stored<T> x(BlockRows<T>(2, {{0, value}, {1, value}}), 0);
  // Row 1 has room for one entry. Column 0 of the work row leads to row 0 of T, where the cursor
  // passes column 0 and column 1 fills the room. Row 1 of T is then not visited, so its cursor
  // stays 0.
  const Int c_starts[] = {0, 0, 1};
  Int marker[] = {-1, -1}, work_columns[2], column = -1;
  std::vector<Int> cursor(2);
  SPARSE_KERNEL(csr__g_n_sypr_notr_row_pattern)
  (marker, work_columns, nullptr, cursor.data(), 1, 2, 0, OPERAND(x), OPERAND(x), OPERAND(x), 0, nullptr, &column,
   c_starts);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(cursor, (std::vector<Int>{1, 0}));
}

TYPED_TEST(SparseResult, BsrSypr) {
  using T = TypeParam;
  // The letters are those of A and T, of B and C, and of the work row.
  const Variant<sparse::BsrSypr<T>> variants[] = {{SPARSE_KERNEL(bsr__g_n_sypr_notr_cc), Phase::full, "ccc"},
                                                  {SPARSE_KERNEL(bsr__g_n_sypr_notr_cr), Phase::full, "crr"},
                                                  {SPARSE_KERNEL(bsr__g_n_sypr_notr_rc), Phase::full, "rcr"},
                                                  {SPARSE_KERNEL(bsr__g_n_sypr_notr_rr), Phase::full, "rrr"},
                                                  {SPARSE_KERNEL(bsr__g_n_sypr_notr_cc_values), Phase::values, "ccc"},
                                                  {SPARSE_KERNEL(bsr__g_n_sypr_notr_cr_values), Phase::values, "crr"},
                                                  {SPARSE_KERNEL(bsr__g_n_sypr_notr_rc_values), Phase::values, "rcr"},
                                                  {SPARSE_KERNEL(bsr__g_n_sypr_notr_rr_values), Phase::values, "rrr"}};
  for (const Int size : block_sizes) {
    const Factors<T> f{size};
    const auto work = product(f.a, f.b, size);
    const auto rows = upper_product(work, f.t, size);
    for (const auto& variant : variants) {
      SCOPED_TRACE(describe(size, variant.layouts, static_cast<int>(variant.phase)));
      // The bits of size set these bases and that of B: 7 stores A, B and T from 1. C goes by
      // divisibility by 3, so 9 stores A and C from 1.
      const Stored<T> a(f.a, size & 1, size, variant.layouts[0]), t(f.t, size >> 1 & 1, size, variant.layouts[0]);
      const Stored<T> b(f.b, size >> 2 & 1, size, variant.layouts[1]);
      const Stored<T> c(rows, size % 3 == 0, size, variant.layouts[1], Gaps::none);
      Guarded<Int> work_columns(inner);
      Guarded<T> work_values(inner * size * size);
      check_phase<T>(variant.phase, c, marker_after(-2, 0, work, rows), [&](Int first, Int end, const Output<T>& out) {
        // Cleared before each range, so at row 3 the kernel has to pass the entries of T left of
        // the row by itself.
        std::ranges::fill(out.cursor, 0);
        variant.kernel(out.marker.data(), work_columns.data(), work_values.data(), out.cursor.data(), first, end,
                       OPERAND(a), OPERAND(b), OPERAND(t), c.base, out.values.data(), out.columns.data(),
                       c.starts.data(), size);
      });
      // The work array still holds row 6 of A * B, packed from its start in the order the columns
      // were met. What follows is not compared.
      const Stored<T> last({work[m - 1]}, 0, size, variant.layouts[2], Gaps::none);
      EXPECT_TRUE(std::equal(last.values.begin(), last.values.end(), work_values.begin()));
    }
  }
}

TYPED_TEST(SparseResult, CsrSyrk) {
  using T = TypeParam;
  const Factors<T> f{1};
  const auto rows = upper_product(f.a, f.t, 1);
  for (const Int bases : {0b001, 0b010, 0b100}) {
    SCOPED_TRACE(bases);
    const Stored<T> a(f.a, bases & 1), t(f.t, bases >> 1 & 1), c(rows, bases >> 2, 1, 'r', Gaps::none);
    Guarded<Int> marker(m), cursor{std::vector<Int>(inner)}, counts(std::vector<Int>(m + 1, 5));
    for (const auto& [first, end] : {std::pair{0, split}, {split, m}}) {
      SPARSE_KERNEL(csr__g_n_syrk_notr_struct)
      (marker.data(), cursor.data(), first, end, OPERAND(a), OPERAND(t), counts.data());
      // After a range each cursor stands at the first entry of its row of T that is not left of
      // end, and the next range goes on from there.
      EXPECT_EQ(cursor.values(), cursors_at(f.t, end));
    }
    EXPECT_EQ(counts.values(), counts_of(rows, 5));
    // Row 6 is the last, so its one upper entry is the diagonal, stamped with the number of the
    // row.
    EXPECT_EQ(marker[m - 1], m - 1);

    check_phase<T>(Phase::full, c, marker_after(-2, 0, rows), [&](Int first, Int end, const Output<T>& out) {
      SPARSE_KERNEL(csr__g_n_syrk_notr_row)
      (out.marker.data(), out.cursor.data(), first, end, OPERAND(a), OPERAND(t), c.base, out.values.data(),
       out.columns.data(), c.starts.data());
      EXPECT_EQ(out.cursor.values(), cursors_at(f.t, end));
    });
  }
}

TYPED_TEST(SparseResult, BsrSyrk) {
  using T = TypeParam;
  for (const Int size : block_sizes) {
    const Factors<T> f{size};
    const auto rows = upper_product(f.a, f.t, size);
    // For float the columns of A must end as vacant too. They run up to inner, so that marker
    // needs inner places although C has just m columns.
    const auto marker = std::is_same_v<T, float> ? marker_after(-2, 0, rows, f.a) : marker_after(-2, 0, rows);
    for (const char layout : {'r', 'c'}) {
      SCOPED_TRACE(describe(size, layout));
      const auto kernel = layout == 'r' ? SPARSE_KERNEL(bsr__g_n_syrk_notr_rr) : SPARSE_KERNEL(bsr__g_n_syrk_notr_cc);
      const Stored<T> a(f.a, size & 1, size, layout), t(f.t, size >> 1 & 1, size, layout);
      const Stored<T> c(rows, size >> 2 & 1, size, layout, Gaps::none);
      check_phase<T>(Phase::full, c, marker, [&](Int first, Int end, const Output<T>& out) {
        kernel(out.marker.data(), out.cursor.data(), first, end, OPERAND(a), OPERAND(t), c.base, out.values.data(),
               out.columns.data(), c.starts.data(), size);
        // The cursors are not cleared between ranges here, in contrast to the BSR sypr test.
        EXPECT_EQ(out.cursor.values(), cursors_at(f.t, end));
      });
    }
  }
}

}  // namespace
}  // namespace ryn::test
