// Graph kernels against the textbook loops, since their speed lies in gathers and branches rather than in arithmetic.
#include "ryn/graph.h"

#include <numeric>
#include <utility>

#include "support/bench.h"

namespace ryn::bench {
namespace {

using namespace graph;
using Rows = std::vector<std::vector<Int>>;

// A matrix in compressed rows: row i has its columns in indices from pointers[i] up to, but not
// including, pointers[i + 1], with values alongside. The lists 5 2 5 and 1 become indices 2 5 1
// and pointers 0 2 3. The merges below need the strictly ascending rows that the constructor
// makes.
struct Sparse {
  /// Sorts the rows and drops repeated columns.
  explicit Sparse(Rows lists) : rows(lists.size()) {
    for (auto& list : lists) {
      std::ranges::sort(list);
      std::unique_copy(list.begin(), list.end(), std::back_inserter(indices));
      pointers.push_back(indices.size());
    }
    values = random_array<float>(indices.size());
  }

  Int rows;
  Array<Int> pointers{0};
  Array<Int> indices;
  Array<float> values;
};

/// `length` entries in each row, one from each stretch of 32 columns.
Sparse regular(Int rows, Int length) {
  test::Random random;
  Rows lists(rows);
  for (auto& list : lists) {
    // The stretches do not overlap, so no entry is dropped and each row keeps exactly `length` of
    // them, already ascending.
    for (Int k = 0; k < length; ++k) list.push_back(32 * k + random.integer(0, 31));
  }
  return Sparse(lists);
}

/// 2^16 vertices whose degrees follow a power law, numbered in no order. With `lower`, each edge is in the row of its
/// higher vertex.
Sparse power_law(Int edges_per_vertex, bool lower) {
  constexpr Int vertices = 1 << 16;
  test::Random random;
  const auto vertex = [&] {
    const double u = random.uniform<double>();
    // Squaring u favours small numbers, and multiplying by an odd number modulo 2^16 permutes the
    // vertices: u = 0.5 gives 16384 and then 49152. The product can pass 2^31, hence i64.
    return static_cast<Int>(static_cast<i64>(u * u * vertices) * 40503 % vertices);
  };
  Rows lists(vertices);
  for (Int edge = 0; edge < edges_per_vertex * vertices; ++edge) {
    Int from = vertex();
    Int to = vertex();
    if (lower && from < to) std::swap(from, to);
    if (from != to) lists[from].push_back(to);
  }
  return Sparse(lists);
}

/// Enters a row whose two jobs are each called with a fresh `Problem`.
template <class Problem>
void against_plain(const char* name, double target) {
  compare(name, target, plain([] { return [problem = Problem()]() mutable { problem.by_textbook(); }; }),
          [] { return [problem = Problem()]() mutable { problem.by_library(); }; });
}

// y is sized from a, so a must be declared first. The 32 stretches of 32 columns give columns
// below 1024, the length of x. Without values, each entry counts as 1 in the textbook loop.
template <bool HasValues>
struct RowProduct {
  Sparse a = regular(512, 32);
  Array<float> x = random_array<float>(1024);
  Array<float> y = Array<float>(a.rows);

  void by_library() {
    (HasValues ? ryn_graph_mxv_plus_times_fp32_def_i32_i32_fp32_avx
               : ryn_graph_mxv_plus_times_fp32_nomatval_def_i32_i32_fp32_avx)(
        0, a.rows, y.data(), x.data(), a.values.data(), a.pointers.data(), a.indices.data());
  }

  void by_textbook() {
    for (Int i = 0; i < a.rows; ++i) {
      float sum = 0;
      for (Int p = a.pointers[i]; p < a.pointers[i + 1]; ++p) sum += (HasValues ? a.values[p] : 1) * x[a.indices[p]];
      y[i] = sum;
    }
  }
};

/// Calls match(p, q) for the equal entries of two ascending ranges of `indices`.
void merge(const Array<Int>& indices, Int p, Int p_end, Int q, Int q_end, auto match) {
  // Equal entries advance both sides, so a column pairs once as long as neither range repeats it.
  // The work is linear in the two lengths.
  while (p < p_end && q < q_end) {
    if (indices[p] < indices[q]) {
      ++p;
    } else if (indices[q] < indices[p]) {
      ++q;
    } else {
      match(p++, q++);
    }
  }
}

// For each entry (i, j) of the lower triangle, counts the columns that rows i and j share. A
// triangle a < b < c is found once, at entry (c, b), because a is in both of those rows.
struct TriangleCount {
  Sparse l = power_law(16, true);
  Array<Int> counts = Array<Int>(l.indices.size());
  Array<Int> columns = l.indices;

  void by_library() {
    ryn_graph_mxm_dot_aliased_phase2_plus_times_i32_nomatval_nomaskval_def_i32_i32_bl_avx(
        0, l.rows, l.pointers.data(), l.indices.data(), nullptr, l.pointers.data(), l.indices.data(), nullptr,
        columns.data(), counts.data(), 0);
  }

  void by_textbook() {
    for (Int i = 0; i < l.rows; ++i) {
      for (Int p = l.pointers[i]; p < l.pointers[i + 1]; ++p) {
        const Int j = l.indices[p];
        Int count = 0;
        merge(l.indices, l.pointers[i], l.pointers[i + 1], l.pointers[j], l.pointers[j + 1],
              [&](Int, Int) { ++count; });
        counts[p] = count;
      }
    }
  }
};

/// Both phases of C = A A, with sorted rows.
struct Square {
  Sparse a = power_law(4, false);
  // by_textbook fills entries 1 to a.rows with counts and leans on entry 0 staying zero.
  Array<Int> pointers = Array<Int>(a.rows + 1);
  Array<Int> indices;
  Array<float> values;
  Array<i64> markers;
  Array<Int> last_row;
  Array<float> dense = Array<float>(a.rows);

  void make_room() {
    // Turns counts into row starts in place, 0 3 2 into 0 3 5, and the last one is the total. It
    // has to run between the counting and the filling, which needs both the starts and the room.
    std::partial_sum(pointers.begin(), pointers.end(), pointers.begin());
    indices.resize(pointers.back());
    values.resize(pointers.back());
  }

  void by_library() {
    markers.assign(a.rows, 0);
    ryn_graph_mxm_gus_phase1_def_i32_i32_fp32_avx(0, a.rows, a.pointers.data(), a.indices.data(), a.pointers.data(),
                                                  a.indices.data(), pointers.data(), markers.data());
    make_room();
    ryn_graph_mxm_gus_phase2_plus_times_fp32_def_i32_i32_fp32_avx(
        0, a.rows, a.pointers.data(), a.indices.data(), a.values.data(), a.pointers.data(), a.indices.data(),
        a.values.data(), pointers.data(), indices.data(), values.data(), markers.data(), a.rows + 1);
  }

  /// Calls visit(column, product, whether the column is new) for the products of row i.
  void products(Int i, auto visit) {
    for (Int p = a.pointers[i]; p < a.pointers[i + 1]; ++p) {
      for (Int q = a.pointers[a.indices[p]]; q < a.pointers[a.indices[p] + 1]; ++q) {
        // The exchange records row i for the column as it asks, so only the first product of a
        // column in a row is new.
        visit(a.indices[q], a.values[p] * a.values[q], std::exchange(last_row[a.indices[q]], i) != i);
      }
    }
  }

  void by_textbook() {
    last_row.assign(a.rows, -1);
    for (Int i = 0; i < a.rows; ++i) {
      Int count = 0;
      products(i, [&](Int, float, bool fresh) { count += fresh; });
      pointers[i + 1] = count;
    }
    make_room();
    // The counting pass left row numbers here, and a column last met in row i could otherwise pass
    // for seen in row i of this pass.
    last_row.assign(a.rows, -1);
    for (Int i = 0; i < a.rows; ++i) {
      Int end = pointers[i];
      products(i, [&](Int j, float product, bool fresh) {
        if (fresh) indices[end++] = j;
        // A new column overwrites what an earlier row left, so dense is never cleared.
        dense[j] = fresh ? product : dense[j] + product;
      });
      // Columns come in the order of discovery. Only they are sorted, since the values are then
      // fetched from dense by column.
      std::sort(indices.begin() + pointers[i], indices.begin() + end);
      for (Int p = pointers[i]; p < end; ++p) values[p] = dense[indices[p]];
    }
  }
};

struct SortPairs {
  static constexpr Int n = 100'000;
  Array<Int> keys = Array<Int>(n);
  Array<float> values = Array<float>(n);
  Array<std::pair<Int, float>> pairs = Array<std::pair<Int, float>>(n);
  test::Random random;

  void by_library() {
    // Keys are drawn anew at each run because the last run left them sorted. Both jobs thus time
    // the drawing too.
    for (Int& key : keys) key = random.integer(0, 1 << 30);
    ryn_graph_sort2_def_i32_i32_fp32_avx(n, keys.data(), values.data());
  }

  void by_textbook() {
    for (auto& pair : pairs) pair.first = random.integer(0, 1 << 30);
    std::ranges::sort(pairs, {}, &std::pair<Int, float>::first);
  }
};

struct PlusMerge {
  static constexpr Int n = 4096;
  static constexpr Int count = 4;
  Array<float> parts = random_array<float>(count * n);
  Array<float> y = Array<float>(n);

  void by_library() { ryn_graph_merge_plus_def_i32_i32_fp32_avx(0, n, n, count, parts.data(), y.data()); }

  void by_textbook() {
    for (Int p = 0; p < count; ++p) {
      for (Int i = 0; i < n; ++i) y[i] += parts[p * n + i];
    }
  }
};

/// A block of eight rows with the columns of row 0 of A, and that pattern for each output row.
struct BlockDots {
  static constexpr Int rows = 8;
  static constexpr Int length = 64;
  Sparse a = regular(32 * length, length);
  // Eight copies of row 0 of A. The dot products go to c_values, not to the values made here.
  Sparse c = Sparse(Rows(rows, {a.indices.begin(), a.indices.begin() + length}));
  Array<Int> a_values = Array<Int>(a.indices.size(), 3);
  Array<Int> dense = Array<Int>(rows * length, 5);
  Array<Int> c_values = Array<Int>(rows * length);

  void by_library() {
    Int cursors[rows];
    Int sums[rows];
    ryn_graph_plus_times_int32_vbsr_sparse_dot_def_i32_i32_i32_avx(
        length, rows, a.indices.data(), dense.data(), a.pointers.data(), a.indices.data(), a_values.data(), cursors,
        sums, c.pointers.data(), c.indices.data(), c_values.data());
  }

  void by_textbook() {
    for (Int r = 0; r < rows; ++r) {
      for (Int k = 0; k < length; ++k) {
        const Int g = a.indices[k];
        Int sum = 0;
        // Row 0 of A doubles as the column list of the block, so p is both a position in it and a
        // column of dense, which is stored by columns of eight: r = 2, p = 3 reads element 26.
        // Each match adds 5 * 3 = 15.
        merge(a.indices, 0, length, a.pointers[g], a.pointers[g + 1],
              [&](Int p, Int q) { sum += dense[r + rows * p] * a_values[q]; });
        c_values[r * length + k] = sum;
      }
    }
  }
};

const Suite suite([] {
  against_plain<RowProduct<true>>("mxv plus_times fp32, 32 a row", 1.3);
  against_plain<RowProduct<false>>("mxv plus_times fp32 nomatval, 32 a row", 0);
  against_plain<TriangleCount>("triangle count 65536", 1);
  against_plain<Square>("gustavson plus_times fp32 65536", 1);
  against_plain<SortPairs>("sort2 100000", 0);
  against_plain<PlusMerge>("merge plus fp32 4 x 4096", 0);
  against_plain<BlockDots>("block dot i32 8 x 64", 0);
});

}  // namespace
}  // namespace ryn::bench
