// The kernels put together as the core does it, against plain graph algorithms.
#include <algorithm>
#include <numeric>

#include "graph/model.h"

namespace ryn::test {
namespace {

using namespace graph;

constexpr Int vertices = 150;
constexpr Int threads = 4;

/// Each edge of a random undirected graph, in the row of its higher vertex.
Pattern lower_edges(Int percent) {
  Random random;
  Pattern lower = random_pattern(vertices, vertices, percent, random);
  // Dropping j >= i removes loops at a vertex and leaves one entry per edge. The rows stay in
  // ascending order, which the binary search in the triangle count relies on.
  for (Int i = 0; i < vertices; ++i) std::erase_if(lower[i], [=](Int j) { return j >= i; });
  return lower;
}

/// A pattern in compressed form, cut into a range of rows for each thread.
struct Divided {
  explicit Divided(const Pattern& pattern) : pointers(starts_of(pattern)) {
    for (const auto& row : pattern) indices.insert(indices.end(), row.begin(), row.end());
    // Thread t gets the rows from bounds[t] up to but not including bounds[t + 1]. The null
    // pointer declines the count of empty rows.
    ryn_graph_compute_work_balancing_def_i32_i32_bl_avx(vertices, threads, pointers.data(), bounds, nullptr);
  }

  // Row i has its entries from pointers[i] up to pointers[i + 1] in indices, so there is one
  // pointer more than there are rows.
  std::vector<Int> pointers;
  std::vector<Int> indices;
  i64 bounds[threads + 1];
};

// Levels count the edges from vertex 0, and -1 marks a vertex that cannot be reached. The queue
// hands out vertices in order of level, so the first level a vertex receives is its smallest.
std::vector<Int> levels_by_queue(const Pattern& neighbours) {
  std::vector<Int> levels(vertices, -1);
  std::vector<Int> queue = {0};
  levels[0] = 0;
  // The loop goes by position because push_back may move the queue's storage and would invalidate
  // iterators.
  for (std::size_t head = 0; head < queue.size(); ++head) {
    for (const Int next : neighbours[queue[head]]) {
      if (levels[next] >= 0) continue;
      levels[next] = levels[queue[head]] + 1;
      queue.push_back(next);
    }
  }
  return levels;
}

/// How many neighbours in the frontier each vertex has: by columns into partial results, which are then merged.
std::vector<Int> push(const Divided& graph, const std::vector<bl>& frontier) {
  // Columns of different threads may reach the same vertex, so each thread adds into its own
  // stretch of `vertices` zeros and needs no lock.
  std::vector<Int> partial(threads * vertices);
  for (Int t = 0; t < threads; ++t) {
    const i64 first = graph.bounds[t];
    // The frontier, pointers and indices are passed from the thread's first column on. The
    // pointers keep their absolute values, so the kernel has to take them relative to the first
    // one. The output is not shifted, as a column can reach any vertex.
    ryn_graph_mxv_csc_plus_times_i32_nomatval_def_i32_i32_bl_avx(
        first, graph.bounds[t + 1], &partial[t * vertices], frontier.data() + first, nullptr, &graph.pointers[first],
        graph.indices.data() + graph.pointers[first]);
  }
  std::vector<Int> reached(vertices);
  for (Int t = 0; t < threads; ++t) {
    // Here the bounds divide the vertices of the result, and each call sums its range over the
    // partial results of all threads.
    ryn_graph_merge_plus_def_i32_i32_i32_avx(graph.bounds[t], graph.bounds[t + 1], vertices, threads, partial.data(),
                                             reached.data());
  }
  return reached;
}

/// The same by rows.
std::vector<Int> pull(const Divided& graph, const std::vector<bl>& frontier) {
  std::vector<Int> reached(vertices);
  for (Int t = 0; t < threads; ++t) {
    const i64 first = graph.bounds[t];
    // Rows own their results, so the output is shifted to the thread's first row while the
    // frontier is passed whole.
    ryn_graph_mxv_plus_times_i32_nomatval_def_i32_i32_bl_avx(first, graph.bounds[t + 1], reached.data() + first,
                                                             frontier.data(), nullptr, &graph.pointers[first],
                                                             graph.indices.data() + graph.pointers[first]);
  }
  return reached;
}

TEST(GraphAlgorithms, BreadthFirstSearch) {
  Pattern neighbours = lower_edges(3);
  for (Int i = 0; i < vertices; ++i) {
    // Entry j is below i, so the mirrored edge goes to a row already passed: no edge is mirrored
    // twice, and the row being walked does not change. The additions arrive in ascending order and
    // keep the rows sorted.
    for (const Int j : neighbours[i]) neighbours[j].push_back(i);
  }
  const Divided graph(neighbours);
  std::vector<Int> levels(vertices, -1);
  std::vector<bl> frontier(vertices);
  frontier[0] = 1;
  for (Int level = 0; std::ranges::count(frontier, 1) > 0; ++level) {
    const std::vector<Int> reached = push(graph, frontier);
    EXPECT_EQ(pull(graph, frontier), reached);
    for (Int v = 0; v < vertices; ++v) {
      // The level has to be set before the next line tests it, or vertices of the current frontier
      // could enter the next one again.
      if (frontier[v] != 0) levels[v] = level;
      frontier[v] = reached[v] != 0 && levels[v] < 0;
    }
  }
  EXPECT_EQ(levels, levels_by_queue(neighbours));
  // Guards against a graph so dense that the search would end after a few rounds and prove little.
  EXPECT_GT(std::ranges::max(levels), 3);
}

TEST(GraphAlgorithms, TriangleCount) {
  const Pattern lower = lower_edges(20);
  i64 triangles = 0;
  for (const auto& row : lower) {
    for (const Int j : row) {
      // With i > j > k a triangle is found once, from its edge (i, j). Vertices 5, 3 and 1 count
      // at row 5, j = 3, k = 1.
      for (const Int k : lower[j]) triangles += std::ranges::binary_search(row, k);
    }
  }

  const Divided l(lower);
  // The result has the pattern of the matrix itself, and its columns are handed over in a writable
  // copy so that the input stays untouched.
  std::vector<Int> columns = l.indices;
  std::vector<i64> counts(columns.size());
  for (Int t = 0; t < threads; ++t) {
    // Rows are given by absolute number, but the outputs begin at the thread's first entry, so
    // both are shifted by its position.
    const Int start = l.pointers[l.bounds[t]];
    ryn_graph_mxm_dot_aliased_phase2_plus_times_i64_nomatval_nomaskval_def_i32_i32_bl_avx(
        l.bounds[t], l.bounds[t + 1], l.pointers.data(), l.indices.data(), nullptr, l.pointers.data(), l.indices.data(),
        nullptr, columns.data() + start, counts.data() + start, 1);
  }
  EXPECT_EQ(std::reduce(counts.begin(), counts.end()), triangles);
  EXPECT_GT(triangles, 1000);
}

}  // namespace
}  // namespace ryn::test
