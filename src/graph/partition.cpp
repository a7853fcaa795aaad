// Cuts the rows of a matrix into a range for each thread, with about equally many entries in each.
#include <algorithm>
#include <cstring>

#include "graph/arithmetic.h"

namespace ryn::graph {
namespace {

/// With more rows than this to a part, searching for the boundaries beats walking over all rows.
constexpr i64 search_above_rows_per_part = 20;

/// The even share of the entries from `row` on for each of `parts` parts.
template <class P>
P share(const P* row_ptr, Index nrows, Index row, Int parts) {
  return (row_ptr[nrows] - row_ptr[row]) / parts;
}

/// Each part is the longest run of rows that stays within its share. Entries are counted in I, and may wrap there; the
/// partition is then uneven but still valid. Returns the number of boundaries placed.
template <class I, class P>
Int place_by_search(Index nrows, Int nparts, const P* row_ptr, i64* boundaries) {
  Index low = 1;
  for (Int part = 0; part < nparts; ++part) {
    const P target = share(row_ptr, nrows, low - 1, nparts - part);
    const auto base = static_cast<I>(row_ptr[low - 1]);
    for (Index high = nrows + 1; low < high;) {
      const Index middle = low + (high - low) / 2;
      if (target < minus(static_cast<I>(row_ptr[middle]), base)) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    boundaries[part + 1] = low - 1;
  }
  return nparts;
}

/// The row with which a part reaches its share opens the next one. Returns the number of boundaries placed.
template <class P>
Int place_by_walk(Index nrows, Int nparts, const P* row_ptr, i64* boundaries) {
  Int placed = 0;
  Index start = 0;
  P target = share(row_ptr, nrows, 0, nparts);
  for (Index row = 0; row < nrows; ++row) {
    if (row_ptr[row + 1] - row_ptr[start] < target) continue;
    boundaries[++placed] = row;
    if (placed == nparts) break;
    start = row;
    target = share(row_ptr, nrows, row, nparts - placed);
  }
  return placed;
}

/// Compares 16 bytes of pointers at a time, and counts in two 64-bit lanes.
template <class P>
i64 count_empty_rows(Index nrows, const P* row_ptr) {
  using Group = Register<P, 16>;
  using Counts = Register<i64, 16>;
  constexpr int lanes = sizeof(Group) / sizeof(P);
  const auto empty_at = [=](Index row) {
    Group pointers;
    Group next;
    std::memcpy(&pointers, row_ptr + row, sizeof pointers);
    std::memcpy(&next, row_ptr + row + 1, sizeof next);
    return pointers == next;
  };
  Counts counts{};
  Index row = 0;
  for (; row + lanes <= nrows; row += lanes) {
    const auto empty = empty_at(row);
    if constexpr (lanes == 2) {
      counts -= empty;
    } else {
      counts -= __builtin_convertvector(__builtin_shufflevector(empty, empty, 0, 1), Counts) +
                __builtin_convertvector(__builtin_shufflevector(empty, empty, 2, 3), Counts);
    }
  }
  i64 count = counts[0] + counts[1];
  for (; row < nrows; ++row) count += row_ptr[row] == row_ptr[row + 1];
  return count;
}

template <class I, class P>
void partition_rows(Index nrows, Int nparts, const P* row_ptr, i64* boundaries, i64* empty_rows) {
  boundaries[0] = 0;
  Int placed = 1;
  if (nparts > 1) {
    placed = nrows > search_above_rows_per_part * nparts ? place_by_search<I>(nrows, nparts, row_ptr, boundaries)
                                                         : place_by_walk(nrows, nparts, row_ptr, boundaries);
  }
  // The last boundary placed gives way: the part before it runs to the end.
  std::fill(boundaries + placed, boundaries + nparts + 1, nrows);
  if (empty_rows != nullptr) *empty_rows = count_empty_rows(nrows, row_ptr);
}

}  // namespace

#define RYN_PARTITION(name, P, I, ...)                                                          \
  RYN_API Int name(i64 nrows, Int nparts, const P* row_ptr, i64* boundaries, i64* empty_rows) { \
    partition_rows<I>(static_cast<Index>(nrows), nparts, row_ptr, boundaries, empty_rows);      \
    return 0;                                                                                   \
  }

RYN_GRAPH_FAMILY(RYN_PARTITION, ryn_graph_compute_work_balancing)

}  // namespace ryn::graph
