// The variable block row format, and the sparse dot products over rows and over blocks.
#include <set>

#include "graph/model.h"

namespace ryn::test {
namespace {

TEST(RowBlocking, ComparesStrictlyWithTheFirstRowOfTheBlock) {
  struct Case {
    Pattern rows;
    Int threshold;
    Numbers starts;
  };
  // In the second case row 2 is one column from row 1 but two from row 0, so at threshold 2 it
  // opens a new block. In the sixth, neighbours that differ by two in first column, last column or
  // length are parted, while the last pair differs by one in each and stays together. Empty rows
  // at the top belong to no block, so the starts can begin at 1.
  const Case cases[] = {{{{0, 1}, {0, 2}, {}, {5}, {5, 6}}, 2, {0, 2, 3, 5}},
                        {{{0}, {1}, {2}, {3}}, 2, {0, 2, 4}},
                        {{{0}, {0}, {}, {}}, -5, {0, 1, 2, 4}},
                        {{{0}, {}, {}, {0}, {0}}, 5, {0, 1, 3, 5}},
                        {{{}, {3}, {}, {}}, 5, {1, 2, 4}},
                        {{{2, 9}, {0, 9}, {0, 7}, {0, 1, 2, 7}, {1, 2, 8}}, 2, {0, 1, 2, 3, 5}},
                        {{{}, {}}, 1, {2}},
                        {{}, 1, {0}}};
  Random random;
  for (const Member& block : FAMILY(ryn_graph_vbsr_compute_row_blocking)) {
    SCOPED_TRACE(block.name);
    for (const Case& c : cases) {
      const Sparse a(block, c.rows, random);
      // The array has exactly as many places as there are starts, and the guard around it catches
      // one more.
      const Array starts(block.pointer, Numbers(c.starts.size(), -1));
      i64 count = -1;
      EXPECT_EQ(block(Int(c.rows.size()), a.pointers, a.indices, starts, &count, c.threshold), 0);
      EXPECT_EQ(starts.values(), c.starts);
      EXPECT_EQ(count, std::ssize(c.starts) - 1);
    }
  }
}

TEST(BlockSizes, AreTrueWhateverTheSlackAndUnwrittenWithoutMemory) {
  struct Case {
    Pattern rows;
    Numbers starts;
    Int slack, capacity;
    Numbers columns, dense, maxima;
  };
  // The first case has one block of three rows whose union {0, 1, 2, 3} has 4 columns, hence 12
  // dense values and maxima of 12 values, 4 columns and 3 rows. The capacity is the longest row
  // plus twice the slack, here 2 + 2 = 4. In the third case the union of 6 exceeds the capacity of
  // 4, and the sizes must still be right.
  const Case cases[] = {{{{1, 2}, {2}, {0, 3}}, {0, 3}, 1, 4, {0, 4}, {0, 12}, {12, 4, 3}},
                        {{{5, 7}, {5, 7}, {}, {9}}, {0, 2, 3, 4}, 0, 2, {0, 2, 2, 3}, {0, 4, 4, 5}, {4, 2, 2}},
                        {{{0, 2, 4, 9}, {0, 1, 3, 9}}, {0, 2}, 0, 4, {0, 6}, {0, 12}, {12, 6, 2}},
                        {{{}, {0, 1}, {1, 2}, {}, {4}}, {1, 5}, 0, 2, {0, 4}, {0, 16}, {16, 4, 4}},
                        {{}, {0}, 3, 6, {0}, {0}, {0, 0, 0}}};
  Random random;
  for (const Member& size : FAMILY(ryn_graph_vbsr_compute_ia_arrays)) {
    SCOPED_TRACE(size.name);
    for (const Case& c : cases) {
      const Sparse a(size, c.rows, random);
      const Numbers unwritten(c.starts.size(), -1);
      int run = 0;
      refuse_each_allocation([&] {
        // The routine makes two allocations, so the first two runs each lose one and the third
        // succeeds. It has to return 1 on refusal and 0 otherwise, which the comparison with a
        // bool expresses.
        const bool refused = run++ < 2;
        const Array columns(size.pointer, unwritten);
        const Array dense(size.pointer, unwritten);
        const Array maxima(Type::i64, {-1, -1, -1});
        EXPECT_EQ(size(Int(c.rows.size()), a.pointers, a.indices, Array(size.pointer, c.starts),
                       Int(c.starts.size() - 1), c.slack, columns, dense, maxima.at(0), maxima.at(1), maxima.at(2)),
                  refused);
        EXPECT_EQ(columns.values(), refused ? unwritten : c.columns);
        EXPECT_EQ(dense.values(), refused ? unwritten : c.dense);
        EXPECT_EQ(maxima.values(), refused ? Numbers(3, -1) : c.maxima);
        // Two equal requests are expected in every run, so the second buffer is asked for even
        // when the first was refused.
        EXPECT_EQ(standin::take_requests(), std::vector(2, standin::Request{c.capacity * size_of(size.index), 4096}));
      });
    }
  }
}

/// Rows [first, end) of a matrix as a block.
struct Block {
  Block(const Sparse& a, Int first, Int end) : rows(end - first) {
    // The set removes duplicates and sorts, which gives the ascending columns that the binary
    // search in the last test relies on.
    std::set<Int> united;
    for (Int i = first; i < end; ++i) united.insert(a.rows[i].begin(), a.rows[i].end());
    columns.assign(united.begin(), united.end());
    for (const Int j : columns) {
      // Values lie column by column, so row r of column p is at r + rows * p: with two rows, row 1
      // of column 2 is at 5. An absent entry becomes 0.
      for (Int i = first; i < end; ++i) dense.push_back(a.find(i, j) != nullptr ? *a.find(i, j) : 0);
    }
  }

  /// Row r of the block, zeros included, times row g of A.
  Number dot(Int r, const Sparse& a, Int g, Type type) const {
    Number sum = 0;
    for (Index p = 0; p < std::ssize(columns); ++p) {
      if (const Number* value = a.find(g, columns[p])) {
        // The sum returns to a 32-bit integer after every term, so fractions do not carry over to
        // the next one. For real values the ascending order of the columns is therefore part of
        // the result.
        sum = add_mixed(Type::i32, sum, type, multiply(type, *value, dense[r + rows * p]));
      }
    }
    return sum;
  }

  Int rows;
  std::vector<Int> columns;
  Numbers dense;
};

TEST(BlockFilling, WritesTheUnionAndPadsWithZeros) {
  Random random;
  for (const Member& fill : FAMILY(ryn_graph_vbsr_fill_block)) {
    const Sparse a(fill, random_pattern(9, 20, 30, random), random);
    for (const auto& [first, end] : {std::pair{1, 2}, {3, 4}, {0, 2}, {2, 5}, {3, 9}}) {
      SCOPED_TRACE(describe(fill.name, first, end));
      const Block block(a, first, end);
      const Numbers blank(block.columns.size(), -1);
      const Array buffers[] = {{fill.index, blank}, {fill.index, blank}};
      const Array columns(fill.index, blank);
      // The fill of 99 makes sure that padding zeros are written and not just left over.
      const Array dense(fill.value, Numbers(block.dense.size(), 99));
      // Pointers are passed from the first row of the block but still count from the start of the
      // whole index array, which is why the indices and values are not shifted.
      EXPECT_EQ(fill(block.rows, Int(blank.size()), a.pointers.at(first), a.indices, a.values, buffers[0], buffers[1],
                     columns, dense),
                0);
      EXPECT_EQ(columns.values(), numbers_of(block.columns));
      EXPECT_TRUE(identical(dense.values(), block.dense));
      // The merged columns change buffers with each further row: two rows end in buffer 0, three
      // in buffer 1 and six in buffer 0. A single row needs no merging and must leave its buffer
      // untouched.
      EXPECT_EQ(buffers[block.rows % 2].values(), block.rows == 1 ? blank : columns.values());
    }
  }
}

TEST(SparseDot, TakesTheRowsThatTheVectorNames) {
  Random random;
  for (const Member& dots : FAMILY(ryn_graph_plus_times_int32_sparse_dot)) {
    SCOPED_TRACE(dots.name);
    const Sparse a(dots, random_pattern(30, 30, 40, random), random, 30);
    const Sparse x(dots, random_pattern(1, 30, 70, random), random, 30);
    // As a block of one row, the vector has its indices as columns, and each of these names a row
    // of A to multiply by.
    const Block vector(x, 0, 1);
    Numbers expected;
    for (const Int g : vector.columns) expected.push_back(vector.dot(0, a, g, dots.value));
    const Array y(Type::i32, Numbers(expected.size(), -1));
    // A negative count must return 0 before any of the null pointers is read.
    EXPECT_EQ(dots(-1, absent, absent, absent, absent, absent, absent), 0);
    EXPECT_EQ(dots(Int(expected.size()), x.indices, x.values, a.pointers, a.indices, a.values, y), 0);
    EXPECT_EQ(y.values(), expected);
  }
}

TEST(SparseDot, OfABlockWritesOnlyEntriesOfThePatternWithARowInA) {
  constexpr Int order = 24;
  constexpr Int rows = 6;
  Random random;
  for (const Member& dots : FAMILY(ryn_graph_plus_times_int32_vbsr_sparse_dot)) {
    SCOPED_TRACE(dots.name);
    const Sparse a(dots, random_pattern(order, order, 40, random), random, 30);
    // The temporary matrix may go at once, since a block copies what it needs.
    const Block block(Sparse(dots, random_pattern(rows, order, 25, random), random, 30), 0, rows);
    // One row more than the block has lets the call start at the second, so its first pointer need
    // not be zero and offsets into the values must not assume it.
    const Sparse c(dots, random_pattern(rows + 1, order, 60, random), random);
    Numbers expected(c.starts.back(), -1);
    Numbers used(rows);
    const Array values(Type::i32, expected);
    // The cursors start at 99, so the routine must reset them itself, also for a row that gets no
    // entry.
    const Array cursors(dots.index, Numbers(rows, 99));
    EXPECT_EQ(dots(Int(block.columns.size()), rows, Array(dots.index, numbers_of(block.columns)),
                   Array(dots.value, block.dense), a.pointers, a.indices, a.values, cursors,
                   Array(Type::i32, Numbers(rows, 99)), c.pointers.at(1), c.indices, values),
              0);
    for (Int r = 0; r < rows; ++r) {
      for (Index k = 0; k < std::ssize(c.rows[r + 1]); ++k) {
        const Int g = c.rows[r + 1][k];
        // Such entries keep their -1: either row g of A is empty or no row of the block has column
        // g. An entry that passes is written even if its sum is 0.
        if (a.rows[g].empty() || !std::ranges::binary_search(block.columns, g)) continue;
        expected[c.starts[r + 1] + k] = block.dot(r, a, g, dots.value);
        // The cursor ends one past the last entry written, counted from the start of its row. If
        // entries 0 and 3 are written it is 4, and if none is, it stays 0.
        used[r] = k + 1;
      }
    }
    EXPECT_EQ(values.values(), expected);
    EXPECT_EQ(cursors.values(), used);
  }
}

}  // namespace
}  // namespace ryn::test
