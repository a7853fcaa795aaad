// Matrix-matrix products: masked dot products, and Gustavson's method.
#include <algorithm>
#include <map>
#include <optional>

#include "graph/model.h"

namespace ryn::test {
namespace {

// Members are told apart by substrings of their names. The two words looked for, "nomatval" and
// "nomaskval", do not contain each other, so a name that holds only one of them matches only that
// one.
bool says(const Member& member, const char* word) { return std::strstr(member.name, word) != nullptr; }

/// A masked product, and which of its values and rules count.
struct MaskedProduct {
  // The struct holds references and owns nothing. The member and both matrices must outlive it,
  // which holds below, where each instance is a temporary used within one statement.
  const Member& member;
  Type result;
  const Sparse& a;
  const Sparse& b;
  // A matrix that is not valued counts as all ones. Mask values matter only if both mask_valued
  // and prune are set, and prune also decides whether entries without a match are marked.
  bool a_valued, b_valued, mask_valued, prune;

  /// Nothing if row i of A and column j of B share no index.
  std::optional<Number> dot(Int i, Int j) const {
    // Factors are converted to the result type before they are multiplied, so the product wraps or
    // rounds in that type and not in the type of the stored values.
    const auto factor = [&](bool valued, Number value) { return valued ? convert(result, value, member.value) : 1; };
    // An optional keeps "no shared index" apart from a sum that happens to be zero. Terms 6 and -6
    // give an entry of 0 that stays, whereas no term at all lets check() mark the entry.
    std::optional<Number> sum;
    for (Index p = 0; p < std::ssize(a.rows[i]); ++p) {
      // Row j of the stored B plays the part of column j, so the match is between two stored rows.
      // With {1, 4} in A and {4, 7} in B, only index 4 contributes.
      if (const Number* other = b.find(j, a.rows[i][p])) {
        sum = add(result, sum.value_or(0), multiply(result, factor(a_valued, a.value(i, p)), factor(b_valued, *other)));
      }
    }
    return sum;
  }

  /// Runs call(first, end, indices, values) on all rows of the mask but the outer two, and checks what it leaves.
  template <class Call>
  void check(const Pattern& mask, Random& random, Call call) const {
    SCOPED_TRACE(describe(member.name, a_valued, b_valued, mask_valued, prune));
    // For a mask of six rows the call covers rows 1 to 4. The entries of rows 0 and 5 stay in the
    // expected arrays as they were, so a write outside the range shows up.
    const Int end = std::ssize(mask) - 1;
    Numbers indices = columns_of(mask);
    // These numbers serve twice: they are the mask values that the routine reads and the places
    // that it overwrites. The arrays are built from them before the loop below turns the same
    // vectors into the expected output.
    Numbers values = random_values(result, std::ssize(indices), random, 3);
    const Array c_indices(member.index, indices);
    const Array c_values(result, values);
    i64 marks = 0;
    // The cursor p runs over the entries of the whole mask, so it has to start past those of row
    // 0.
    for (Int i = 1, p = std::ssize(mask[0]); i < end; ++i) {
      for (const Int j : mask[i]) {
        // The old value must be read here, before the sum replaces it. A negative zero compares
        // equal to 0 and masks the entry, while a NaN does not.
        const bool masked = prune && mask_valued && values[p] == 0;
        const std::optional<Number> sum = dot(i, j);
        // A masked entry keeps its old value. An unmasked one without any match becomes 0, even
        // when its index is also marked below.
        if (!masked) values[p] = sum.value_or(0);
        if (masked || (prune && !sum)) {
          // Subtracting one keeps column 0 distinguishable once marked: 0 becomes -1 and 5 becomes
          // -6. The number of such marks is what the routine has to return.
          indices[p] = -j - 1;
          ++marks;
        }
        ++p;
      }
    }
    // A range whose end lies before its start must do nothing and return 0. It runs first because
    // a second marking of the same arrays could not be told from the real one.
    EXPECT_EQ(call(end, 1, c_indices, c_values), 0);
    EXPECT_EQ(call(1, end, c_indices, c_values), marks);
    EXPECT_EQ(c_indices.values(), indices);
    EXPECT_TRUE(identical(c_values.values(), values));
  }

  // A null pointer tells the routine to take ones, in step with the factor of 1 in dot().
  void* a_values() const { return a_valued ? a.values.at(0) : absent; }
  void* b_values() const { return b_valued ? b.values.at(0) : absent; }

  // The pattern of A is itself the mask, so no mask pointers are passed. The output addresses
  // begin at the first entry of row 1, where the range begins, and not at the start of the arrays.
  // The flag -7 shows that any nonzero value has to prune, not just 1.
  void check_aliased(Random& random) const {
    check(a.rows, random, [&](Int first, Int end, const Array& indices, const Array& values) {
      return member(first, end, a.pointers, a.indices, a_values(), b.pointers, b.indices, b_values(),
                    indices.at(a.starts[1]), values.at(a.starts[1]), prune ? -7 : 0);
    });
  }

  // Here the mask brings its own pointers, which locate each row, so the output arrays are passed
  // from their start. The mask argument is 2 if its values count and 0 if they do not.
  void check_fallback(const Pattern& mask, Random& random) const {
    const Array pointers(member.pointer, numbers_of(starts_of(mask)));
    check(mask, random, [&](Int first, Int end, const Array& indices, const Array& values) {
      return member(first, end, mask_valued ? 2 : 0, a.pointers, a.indices, a_values(), b.pointers, b.indices,
                    b_values(), pointers, indices, values, prune ? -7 : 0);
    });
  }
};

void check_aliased(const Family& family, Type result) {
  Random random;
  for (const Member& member : family) {
    const Sparse a(member, random_pattern(6, 20, 55, random), random);
    // B needs 20 rows because the columns of A, up to 19, name them as the mask, and 20 columns
    // because both share the inner index.
    const Sparse b(member, random_pattern(20, 20, 55, random), random);
    const bool valued = !says(member, "nomatval");
    for (const bool prune : {false, true}) {
      MaskedProduct{member, result, a, b, valued, valued, !says(member, "nomaskval"), prune}.check_aliased(random);
    }
  }
}

TEST(MaskedDot, OnThePatternOfA) {
  check_aliased(FAMILY(ryn_graph_mxm_dot_aliased_phase2_plus_times_i32), Type::i32);
  check_aliased(FAMILY(ryn_graph_mxm_dot_aliased_phase2_plus_times_i32_nomaskval), Type::i32);
  check_aliased(FAMILY(ryn_graph_mxm_dot_aliased_phase2_plus_times_i32_nomatval), Type::i32);
  check_aliased(FAMILY(ryn_graph_mxm_dot_aliased_phase2_plus_times_i32_nomatval_nomaskval), Type::i32);
  check_aliased(FAMILY(ryn_graph_mxm_dot_aliased_phase2_plus_times_i64), Type::i64);
  check_aliased(FAMILY(ryn_graph_mxm_dot_aliased_phase2_plus_times_i64_nomaskval), Type::i64);
  check_aliased(FAMILY(ryn_graph_mxm_dot_aliased_phase2_plus_times_i64_nomatval), Type::i64);
  check_aliased(FAMILY(ryn_graph_mxm_dot_aliased_phase2_plus_times_i64_nomatval_nomaskval), Type::i64);
}

void check_fallback(const Family& family, Type result) {
  Random random;
  for (const Member& member : family) {
    const Sparse a(member, random_pattern(7, 30, 50, random), random, 40);
    // Mask columns run from 0 to 7 and select rows of B, hence eight rows. Its 30 columns match
    // those of A.
    const Sparse b(member, random_pattern(8, 30, 40, random), random, 40);
    Pattern mask = random_pattern(7, 8, 70, random);
    std::swap(mask[3], mask[2]);  // An empty row of A meets entries of the mask, and a full one meets none.
    for (const int flags : {0b1111, 0b1110, 0b1101, 0b0111, 0b1011, 0b0011}) {
      // Bits 3 to 0 stand for A valued, B valued, mask valued and prune. So 0b1101 prunes with
      // both matrices valued and ignores the mask values.
      const auto bit = [=](int k) { return (flags >> k & 1) != 0; };
      MaskedProduct{member, result, a, b, bit(3), bit(2), bit(1), bit(0)}.check_fallback(mask, random);
    }
  }
}

TEST(MaskedDot, OnAPatternOfItsOwn) {
  check_fallback(FAMILY(ryn_graph_mxm_dot_fallback_phase2_plus_times_fp32), Type::fp32);
  check_fallback(FAMILY(ryn_graph_mxm_dot_fallback_phase2_plus_times_i32), Type::i32);
  check_fallback(FAMILY(ryn_graph_mxm_dot_fallback_phase2_plus_times_i64), Type::i64);
}

TEST(MaskedDot, SearchesLongLists) {
  Random random;
  const auto line = [&](Int percent) { return random_pattern(1, 12'000, percent, random)[0]; };
  // Expected lengths are about 10,800, 120 and 8,400 entries. As the same matrix serves as A and
  // B, the mask pairs long lists with long ones and with a short one, on either side. The outer
  // rows are empty because check() leaves them out.
  const Pattern lines = {{}, line(90), line(1), line(70), {}};
  const Pattern mask = {{}, {1, 2, 3}, {1, 2, 3}, {1, 2}, {}};
  for (const Member& member : FAMILY(ryn_graph_mxm_dot_fallback_phase2_plus_times_fp32)) {
    if (member.value != Type::fp32 || member.pointer == member.index) continue;
    const Sparse a(member, lines, random, INT32_MAX);
    MaskedProduct{member, Type::fp32, a, a, true, true, false, true}.check_fallback(mask, random);
  }
}

constexpr Int order = 14;

/// Unsorted rows; in A, one names a row of B twice and another begins with an empty one.
std::pair<Pattern, Pattern> factors(Random& random) {
  std::pair pair{random_pattern(order, order, 25, random), random_pattern(order, order, 45, random)};
  // Descending rows make the order of arrival differ from the sorted order, which the filling test
  // needs to tell the two apart.
  for (auto& row : pair.second) std::ranges::reverse(row);
  // Row 6 of B comes up twice, so each of its columns must be counted once but receive two terms.
  pair.first[1] = {6, 2, 6};
  pair.first[2] = {3, 9, 0};
  return pair;
}

/// The columns of each row of A B, in the order in which they first arise.
Pattern arising_columns(const Pattern& a, const Pattern& b) {
  Pattern c(order);
  for (Int i = 0; i < order; ++i) {
    for (const Int k : a[i]) {
      for (const Int j : b[k]) {
        // The linear search keeps the order of arrival: rows {5, 3} and {3, 8} of B give {5, 3,
        // 8}. The expected markers of the filling test depend on it.
        if (std::ranges::count(c[i], j) == 0) c[i].push_back(j);
      }
    }
  }
  return c;
}

TEST(Gustavson, CountsColumnsWithoutClearingMarkers) {
  Random random;
  for (const Member& count : FAMILY(ryn_graph_mxm_gus_phase1)) {
    SCOPED_TRACE(count.name);
    const auto [left, right] = factors(random);
    const Sparse a(count, left, random);
    const Sparse b(count, right, random);
    Numbers lengths(order + 1, -1);
    Numbers stamps(order);
    const Array counts(count.pointer, lengths);
    const Array markers(Type::i64, stamps);
    // The middle range is empty and must change nothing. The last one continues with the markers
    // that the first left behind, so stale stamps must not be taken for current ones.
    for (const auto& [first, end] : {std::pair{0, 6}, {9, 2}, {6, order}}) {
      EXPECT_EQ(count(first, end, a.pointers, a.indices, b.pointers, b.indices, counts, markers), 0);
    }
    const Pattern c = arising_columns(left, right);
    for (Int i = 0; i < order; ++i) {
      // The count of row i goes to place i + 1, and lengths are not summed up. Place 0 keeps its
      // -1, as the routine must not write it.
      lengths[i + 1] = c[i].size();
      // A stamp is the row plus one, so that row 0 differs from the initial zeros. Later rows
      // overwrite earlier ones, and the last row to reach a column remains.
      for (const Int j : c[i]) stamps[j] = i + 1;
    }
    EXPECT_EQ(counts.values(), lengths);
    EXPECT_EQ(markers.values(), stamps);
  }
}

/// The values of A B, row by row in ascending columns.
Numbers product_values(const Sparse& a, bool a_valued, const Sparse& b, bool b_valued, Type value, Type result) {
  Numbers values;
  for (Int i = 0; i < order; ++i) {
    std::map<Int, Number> row;
    for (Index p = 0; p < std::ssize(a.rows[i]); ++p) {
      const Int k = a.rows[i][p];
      for (Index q = 0; q < std::ssize(b.rows[k]); ++q) {
        const Number term = multiply(result, a_valued ? convert(result, a.value(i, p), value) : 1,
                                     b_valued ? convert(result, b.value(k, q), value) : 1);
        // The first term is stored as it is and not added to zero. That keeps a negative zero,
        // which 0 + -0 would turn positive and identical() would reject.
        const auto [entry, fresh] = row.emplace(b.rows[k][q], term);
        if (!fresh && result != Type::bl) entry->second = add(result, term, entry->second);
      }
    }
    for (const auto& entry : row) values.push_back(entry.second);
  }
  return values;
}

void check_filling(const Family& family, Type result, bool a_valued, bool b_valued) {
  // Markers hold base plus a slot, and slot 20 gives exactly 2^32. Markers cut to 32 bits would
  // therefore fail.
  constexpr i64 base = (i64{1} << 32) - 20;
  Random random;
  for (const Member& fill : family) {
    SCOPED_TRACE(fill.name);
    const auto [left, right] = factors(random);
    const Sparse a(fill, left, random);
    const Sparse b(fill, right, random);
    Pattern c = arising_columns(left, right);
    const std::vector<Int> starts = starts_of(c);
    // One less than base lies below every slot of this call, so it means that the column has not
    // been seen.
    Numbers positions(order, base - 1);
    const Array markers(Type::i64, positions);
    const Array indices(fill.index, Numbers(starts.back(), 99));
    const Array values(result, Numbers(starts.back(), 99));
    for (const auto& [first, end] : {std::pair{0, 6}, {9, 2}, {6, order}}) {
      EXPECT_EQ(fill(first, end, a.pointers, a.indices, a_valued ? a.values.at(0) : absent, b.pointers, b.indices,
                     b_valued ? b.values.at(0) : absent, Array(fill.pointer, numbers_of(starts)), indices, values,
                     markers, base),
                0);
    }
    for (Int i = 0; i < order; ++i) {
      // Markers keep the slot in which a column first arrived, so they must be worked out before
      // the row is sorted on the next line.
      for (Index k = 0; k < std::ssize(c[i]); ++k) positions[c[i][k]] = base + starts[i] + k;
      std::ranges::sort(c[i]);
    }
    EXPECT_EQ(indices.values(), columns_of(c));
    EXPECT_TRUE(identical(values.values(), product_values(a, a_valued, b, b_valued, fill.value, result)));
    EXPECT_EQ(markers.values(), positions);
  }
}

TEST(Gustavson, FillsAndSortsRowsOverEachSemiring) {
  // The two flags follow the multiplier: times reads both matrices, first only A, second only B,
  // and pair neither.
  check_filling(FAMILY(ryn_graph_mxm_gus_phase2_plus_times_fp32), Type::fp32, true, true);
  check_filling(FAMILY(ryn_graph_mxm_gus_phase2_plus_times_i32), Type::i32, true, true);
  check_filling(FAMILY(ryn_graph_mxm_gus_phase2_plus_times_i64), Type::i64, true, true);
  check_filling(FAMILY(ryn_graph_mxm_gus_phase2_plus_first_fp32), Type::fp32, true, false);
  check_filling(FAMILY(ryn_graph_mxm_gus_phase2_plus_second_fp32), Type::fp32, false, true);
  check_filling(FAMILY(ryn_graph_mxm_gus_phase2_any_pair_bl), Type::bl, false, false);
}

}  // namespace
}  // namespace ryn::test
