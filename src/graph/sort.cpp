// Sorts of index lists, and the exported search in them.
#include "graph/sort.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

#include "graph/intersect.h"

namespace ryn::graph {
namespace {

/// Shorter parts are sorted stably. Like the choice of the pivot, this decides where the values of equal keys end.
constexpr Index shortest_partitioned = 5;

/// Up to this length, comparing all pairs of keys in vectors costs less than the mispredicted branches of partitions.
constexpr Index longest_ranked = 48;

template <class I, class ValueView>
RYN_INLINE void exchange(I* keys, [[maybe_unused]] ValueView values, Index i, Index j) {
  std::swap(keys[i], keys[j]);
  if constexpr (std::is_pointer_v<ValueView>) std::swap(values[i].bits, values[j].bits);
}

/// Stable, and writes nothing to a sorted list.
template <class I, class ValueView>
void insertion_sort(Index n, I* keys, ValueView values) {
  for (Index sorted = 1; sorted < n; ++sorted) {
    for (Index i = sorted; i > 0 && keys[i - 1] > keys[i]; --i) exchange(keys, values, i - 1, i);
  }
}

/// Sorts a short list by counting the keys below each key. Distinct keys have only one order, so this is what any sort
/// gives; if two are equal, it changes nothing and returns false.
template <class ValueView>
bool sort_by_rank(Index n, i32* keys, [[maybe_unused]] ValueView values) {
  std::array<i32, longest_ranked> unsorted;
  std::array<i32, longest_ranked> ranks;
  std::fill_n(unsorted.begin() + round_down(n - 1, 8), 8, 0);
  std::copy_n(keys, n, unsorted.begin());
  for (Index i = 0; i < n; i += 8) {
    const std::array ranked = {fetch(&unsorted[i], quad), fetch(&unsorted[i + 4], quad)};
    std::array<Quad<i32>, 2> below{};
    for (Index j = 0; j < n; ++j) unrolled<2>([&](auto k) { below[k].raw -= ranked[k].raw > keys[j]; });
    unrolled<2>([&](auto k) { put(&ranks[i + 4 * k], below[k]); });
  }
  if (std::reduce(ranks.begin(), ranks.begin() + n) != n * (n - 1) / 2) return false;

  for (Index i = 0; i < n; ++i) keys[ranks[i]] = unsorted[i];
  if constexpr (std::is_pointer_v<ValueView>) {
    std::array<decltype(values->bits), longest_ranked> sorted;
    for (Index i = 0; i < n; ++i) sorted[ranks[i]] = values[i].bits;
    std::memcpy(values, sorted.data(), n * sizeof *values);
  }
  return true;
}

/// After a partition, the entries before `left_end` and those from `right_begin` on remain to be sorted.
struct Split {
  Index left_end;
  Index right_begin;
};

/// Hoare's partition around the middle key.
template <class I, class ValueView>
RYN_INLINE Split partition(Index n, I* keys, ValueView values) {
  const I pivot = keys[n / 2];
  Index i = 0;
  Index j = n - 1;
  while (i <= j) {
    while (keys[i] < pivot) ++i;
    while (keys[j] > pivot) --j;
    if (i <= j) exchange(keys, values, i++, j--);
  }
  return {j + 1, i};
}

/// Nests on the smaller part only, so the depth is at most log2(n). `try_ranks` ends once equal keys have been met.
template <class I, class ValueView>
void sort_part(Index n, I* keys, ValueView values, bool try_ranks) {
  while (n >= shortest_partitioned) {
    if constexpr (std::same_as<I, i32>) {
      if (try_ranks && n <= longest_ranked) {
        if (sort_by_rank(n, keys, values)) return;
        try_ranks = false;
      }
    }
    const auto [left_end, right_begin] = partition(n, keys, values);
    if (left_end < n - right_begin) {
      sort_part(left_end, keys, values, try_ranks);
      keys += right_begin;
      values = values + right_begin;
      n -= right_begin;
    } else {
      sort_part(n - right_begin, keys + right_begin, values + right_begin, try_ranks);
      n = left_end;
    }
  }
  insertion_sort(n, keys, values);
}

}  // namespace

template <class I, class ValueView>
void sort(Index n, I* keys, ValueView values) {
  sort_part(n, keys, values, true);
}

template void sort(Index, i32*, NoValues);
template void sort(Index, i32*, Word<4>*);
template void sort(Index, i32*, Word<8>*);
template void sort(Index, i64*, NoValues);
template void sort(Index, i64*, Word<4>*);
template void sort(Index, i64*, Word<8>*);

#define RYN_SEARCH(name, P, I, ...)                                    \
  RYN_API Int name(I key, I n, const I* list, I* pos) {                \
    const SearchResult result = binary_search(key, list, count_of(n)); \
    *pos = static_cast<I>(result.resume);                              \
    return result.found;                                               \
  }

#define RYN_SORT_KEYS(name, P, I, V, method) \
  RYN_API Int name(i64 n, I* keys) {         \
    method(count_of(n), keys, NoValues{});   \
    return 0;                                \
  }

#define RYN_SORT_PAIRS(name, P, I, V, method)    \
  RYN_API Int name(i64 n, I* keys, V* values) {  \
    method(count_of(n), keys, as_words(values)); \
    return 0;                                    \
  }

RYN_GRAPH_FAMILY(RYN_SEARCH, ryn_graph_binary_search)
RYN_GRAPH_FAMILY(RYN_SORT_KEYS, ryn_graph_sort1, sort)
RYN_GRAPH_FAMILY(RYN_SORT_KEYS, ryn_graph_insertion_sort1, insertion_sort)
RYN_GRAPH_FAMILY(RYN_SORT_PAIRS, ryn_graph_sort2, sort)
RYN_GRAPH_FAMILY(RYN_SORT_PAIRS, ryn_graph_insertion_sort2, insertion_sort)

}  // namespace ryn::graph
