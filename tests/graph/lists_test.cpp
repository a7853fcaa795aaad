// Row partitions, the search, the sorts and the merges.
#include <pthread.h>

#include <algorithm>
#include <numeric>

#include "graph/model.h"

namespace ryn::test {
namespace {

/// Row pointers for runs of (rows, entries in each).
Numbers pointers_of(const std::vector<std::pair<Int, Int>>& runs) {
  // The runs {4, 1} and {1, 10} give 0, 1, 2, 3, 4, 14.
  Numbers pointers{0};
  for (const auto& [rows, length] : runs) {
    for (Int i = 0; i < rows; ++i) pointers.push_back(pointers.back() + length);
  }
  return pointers;
}

// Read as row pointers, counting(4) is 0, 1, 2, 3, which means three rows of one entry each.
Numbers counting(Index n) {
  Numbers numbers(n);
  std::iota(numbers.begin(), numbers.end(), 0);
  return numbers;
}

TEST(Partition, PlacesBoundariesByWalkOrSearch) {
  struct Case {
    Numbers pointers;
    Numbers boundaries;
    i64 empty_rows;
  };
  // Twelve rows with 32 entries, four of the rows empty. Cut in two at row 6, the parts hold 15
  // and 17 entries.
  const Numbers uneven = {0, 5, 5, 8, 8, 8, 15, 16, 17, 19, 28, 28, 32};
  const Case cases[] = {{{0, 0}, {0, 1}, 1},
                        {{0}, {0, 0, 0, 0}, 0},
                        {{0, 3}, {0, 1, 1}, 0},
                        {counting(4), {0, 0, 1, 3, 3}, 0},
                        {counting(7), {0, 1, 2, 6}, 0},
                        {uneven, {0, 6, 12}, 4},
                        {uneven, {0, 2, 5, 9, 12}, 4},
                        {pointers_of({{4, 1}, {1, 10}}), {0, 5, 5}, 0},
                        {pointers_of({{1, 0}, {1, 2}, {2, 0}, {1, 1}, {1, 0}, {1, 3}}), {0, 4, 7}, 4},
                        {pointers_of({{10, 0}}), {0, 0, 1, 2, 10}, 10},
                        {pointers_of({{100, 0}}), {0, 100, 100, 100, 100}, 100},
                        {counting(41), {0, 19, 40}, 0},
                        {counting(42), {0, 20, 41}, 0},
                        {pointers_of({{21, 0}, {21, 1}}), {0, 31, 42}, 21},
                        {pointers_of({{1, 100}, {60, 1}}), {0, 0, 0, 61}, 0},
                        {pointers_of({{60, 1}, {1, 100}}), {0, 53, 60, 61}, 0},
                        {pointers_of({{30, 1}, {1, 100}, {30, 1}}), {0, 30, 30, 61}, 0}};
  for (const Member& partition : FAMILY(ryn_graph_compute_work_balancing)) {
    SCOPED_TRACE(partition.name);
    for (const Case& c : cases) {
      // The -1 here and in the count below cannot be a right answer, so a place the kernel fails
      // to write shows up.
      const Array boundaries(Type::i64, Numbers(c.boundaries.size(), -1));
      i64 empty_rows = -1;
      EXPECT_EQ(partition(Int(c.pointers.size() - 1), Int(c.boundaries.size() - 1),
                          Array(partition.pointer, c.pointers), boundaries, &empty_rows),
                0);
      EXPECT_EQ(boundaries.values(), c.boundaries);
      EXPECT_EQ(empty_rows, c.empty_rows);
    }
    if (partition.pointer == Type::i64) {
      // The entries number 41 * 2^30 + 40, whose low 32 bits are just 2^30 + 40. Half of the true
      // total lies inside row 20, hence the boundary 20 with 64-bit indices. With 32-bit ones the
      // first part takes all 81 rows.
      const Array boundaries(Type::i64, Numbers(3));
      partition(81, 2, Array(Type::i64, pointers_of({{41, 1 << 30}, {40, 1}})), boundaries, absent);
      EXPECT_EQ(boundaries.values()[1], partition.index == Type::i32 ? 81 : 20) << "32-bit counts wrap";
    }
  }
}

TEST(Search, ReportsWhereToResume) {
  struct Case {
    Numbers list;
    // After a hit, position is one past the match; after a miss, it is where the key would be
    // inserted. In 1, 3, 5, 7 the key 7 gives 4 and the missing key 4 gives 2. Among six equal
    // keys the hit is the middle one at index 2, hence 3, so callers cannot count on the first or
    // last duplicate.
    i64 key, found, position;
  };
  const Numbers odd = {1, 3, 5, 7};
  for (const Member& search : FAMILY(ryn_graph_binary_search)) {
    SCOPED_TRACE(search.name);
    std::vector<Case> cases = {{odd, 4, 0, 2},
                               {odd, 0, 0, 0},
                               {odd, 9, 0, 4},
                               {odd, 7, 1, 4},
                               {odd, 1, 1, 1},
                               {Numbers(6, 5), 5, 1, 3},
                               {{-5, -2, 0, 4}, -2, 1, 2},
                               {{}, 1, 0, 0}};
    // The keys 0 and 2^32 agree in their low 32 bits, so a comparison cut to 32 bits would take
    // one for the other.
    if (search.index == Type::i64) cases.push_back({{-0x1p32, 0, 0x1p32}, i64{1} << 32, 1, 3});
    for (const Case& c : cases) {
      const Array position(search.index, {-1});
      // An empty list is passed with length -2, which must count as empty and still write position
      // 0.
      EXPECT_EQ(search(c.key, c.list.empty() ? -2 : Int(c.list.size()), Array(search.index, c.list), position),
                c.found);
      EXPECT_EQ(position.values()[0], c.position);
    }
  }
}

/// Reorders the positions order[begin, end) by their keys as `sort2` must.
void model_sort(const Numbers& keys, Numbers& order, Index begin, Index end) {
  const auto key = [&](Number position) { return keys[static_cast<Index>(position)]; };
  // Parts of fewer than five elements keep the order of equal keys. Larger ones do not, so the
  // model has to repeat the kernel's exact swaps to predict where the values end up.
  if (end - begin < 5) return void(std::ranges::stable_sort(order.begin() + begin, order.begin() + end, {}, key));
  // The pivot is copied because the swaps below may move the element it came from.
  const Number pivot = key(order[begin + (end - begin) / 2]);
  Index i = begin;
  Index j = end - 1;
  do {
    while (key(order[i]) < pivot) ++i;
    while (key(order[j]) > pivot) --j;
    // Equal positions are swapped too, so that both indices move on and the loop ends. Keys equal
    // to the pivot stop both scans, which keeps the scans inside the part.
    if (i <= j) std::swap(order[i++], order[j--]);
  } while (i <= j);
  // An element left between j and i equals the pivot and is already in place, so neither call
  // includes it.
  model_sort(keys, order, begin, j + 1);
  model_sort(keys, order, i, end);
}

void check_sorts(const Family& family, bool stable) {
  Random random;
  for (const Member& sort : family) {
    for (const Int n : {0, 1, 4, 5, 8, 9, 31, 48, 49, 130}) {
      // A spread of 3 produces many equal keys, the largest one hardly any.
      for (const Int spread : {3, 100, 1 << 29}) {
        SCOPED_TRACE(describe(sort.name, n, spread));
        Numbers keys(n);
        // Keys of 64 bits are multiples of 2^32, so their order shows in the upper half alone and
        // a sort that compares low halves fails.
        for (Number& key : keys) key = random.integer(-spread, spread) * (sort.index == Type::i64 ? 0x1p32L : 1);
        Numbers order = counting(n);
        const Array sorted(sort.index, keys);
        const Array values(sort.value, order);
        // A negative length stands for the empty list and must be accepted with result 0.
        EXPECT_EQ(sort(n == 0 ? -3 : n, sorted, values), 0);

        // The expected order is worked out while keys is still unsorted, because order refers to
        // positions in the original list. Sorting keys first would make the lookup meaningless.
        if (stable) std::ranges::stable_sort(order, {}, [&](Number k) { return keys[static_cast<Index>(k)]; });
        if (!stable) model_sort(keys, order, 0, n);
        std::ranges::sort(keys);
        EXPECT_EQ(sorted.values(), keys);
        // The sorts without "sort2" in their name get the values as well and must leave them
        // untouched.
        EXPECT_EQ(values.values(), std::strstr(sort.name, "sort2") != nullptr ? order : counting(n));
      }
    }
  }
}

TEST(Sort, OrdersKeysAndLeavesEqualOnesAsPromised) {
  check_sorts(FAMILY(ryn_graph_sort1), false);
  check_sorts(FAMILY(ryn_graph_sort2), false);
  check_sorts(FAMILY(ryn_graph_insertion_sort1), true);
  check_sorts(FAMILY(ryn_graph_insertion_sort2), true);
}

TEST(Sort, MovesValuesBitForBit) {
  // The bits of a signalling NaN, which floating-point arithmetic or conversion would turn into a
  // quiet one. INT32_MIN has the bits of -0.0, and the small integers are those of denormal
  // numbers.
  constexpr Int signalling = 0x7FA00001;
  std::vector<Int> keys = {1, 0, 1, 0, 1};
  std::vector<Int> bits = {signalling, 1, 2, INT32_MIN, 4};
  graph::ryn_graph_sort2_def_i32_i32_fp32_avx(5, keys.data(), reinterpret_cast<float*>(bits.data()));
  // Five elements are enough to be partitioned around the middle key, 1, so equal keys change
  // places: the positions end up as 1, 3, 4, 2, 0.
  EXPECT_EQ(bits, (std::vector{1, INT32_MIN, 4, 2, signalling}));
}

/// Every pivot is the largest key of its part, so nesting on left parts would go as deep as the list is long.
TEST(Sort, HugeListInTheWorstOrderFitsASmallStack) {
  constexpr Int n = 12'000;
  std::vector<Int> place(n);
  std::vector<Int> keys(n);
  std::iota(place.begin(), place.end(), 0);
  // Replays the partitions backwards from the result: place[k] is the original position of what
  // the sort would have at k. The middle of the current part receives the largest remaining key,
  // and the swap sends it to the end as partitioning does, leaving a part that is one shorter.
  for (Int size = n; size > 0; --size) {
    keys[place[size / 2]] = size;
    std::swap(place[size / 2], place[size - 1]);
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // For 12,000 nested calls 128 KiB would leave under 11 bytes each, less than a call needs. The
  // thread is made through pthread because std::thread offers no way to set the stack size.
  pthread_attr_setstacksize(&attributes, 128 << 10);
  const auto run = [](void* list) -> void* {
    graph::ryn_graph_sort1_def_i32_i32_bl_avx(n, static_cast<Int*>(list));
    return nullptr;
  };
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, run, keys.data()), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_TRUE(std::ranges::is_sorted(keys));
}

/// `model(type, y, parts)` gives one element of the result.
void check_merges(const Family& family, Number (*model)(Type, Number, const Numbers&)) {
  // The range lies strictly inside the stride, so elements on both sides of it must keep their old
  // y, and its 19 elements do not divide evenly into vectors.
  constexpr Int first = 3;
  constexpr Int end = 22;
  constexpr Int stride = 25;
  Random random;
  for (const Member& merge : family) {
    for (const Int count : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 35}) {
      SCOPED_TRACE(describe(merge.name, count));
      const Numbers parts = random_values(merge.value, count * stride, random);
      Numbers expected = random_values(merge.value, stride, random);
      const Array y(merge.value, expected);
      // A negative count and a range that ends before it begins must return 0 without touching the
      // arrays, which are absent here.
      EXPECT_EQ(merge(first, end, stride, -count, absent, absent), 0);
      EXPECT_EQ(merge(end, first, stride, count, absent, absent), 0);
      EXPECT_EQ(merge(first, end, stride, count, Array(merge.value, parts), y), 0);
      for (Int i = first; i < end; ++i) {
        Numbers column;
        // The parts lie one after another, `stride` elements apart, so element i of part p is at p
        // * stride + i.
        for (Int p = 0; p < count; ++p) column.push_back(parts[p * stride + i]);
        expected[i] = model(merge.value, expected[i], column);
      }
      EXPECT_TRUE(identical(y.values(), expected));
    }
  }
}

TEST(Merge, AnyKeepsTheLastThatIsNotZero) {
  check_merges(FAMILY(ryn_graph_merge_any), [](Type, Number y, const Numbers& parts) {
    for (const Number part : parts) y = part != 0 ? part : y;
    return y;
  });
}

TEST(Merge, MinFollowsItsLanes) {
  check_merges(FAMILY(ryn_graph_merge_min), [](Type type, Number y, const Numbers& parts) -> Number {
    // A comparison with NaN is false and takes the incoming value. A NaN can therefore enter the
    // running minimum and be replaced later, so the result depends on the order of the steps.
    const auto step = [](Number running, Number incoming) { return running < incoming ? running : incoming; };
    const std::size_t block = type == Type::fp32 ? 16 : 8;
    // Real parts are dealt to the lanes in whole blocks. With 35 parts of fp32, 32 go to 8 lanes,
    // so lane 0 sees parts 0, 8, 16 and 24, and the last 3 are taken singly at the end. For
    // integers the order does not matter, so none are dealt.
    const std::size_t dealt = is_real(type) ? parts.size() / block * block : 0;
    Numbers lanes(block / 2, y);
    for (std::size_t p = 0; p < dealt; ++p) lanes[p % lanes.size()] = step(lanes[p % lanes.size()], parts[p]);
    // The upper half of the lanes is folded onto the lower until lane 0 holds the result. For 8
    // lanes, lane 0 meets lanes 4, 2 and 1 in turn.
    for (std::size_t half = lanes.size() / 2; half > 0; half /= 2) {
      for (std::size_t k = 0; k < half; ++k) lanes[k] = step(lanes[k], lanes[k + half]);
    }
    y = std::accumulate(parts.begin() + dealt, parts.end(), lanes[0], step);
    return type == Type::bl ? y != 0 : y;
  });
}

TEST(Merge, PlusAddsYLastToSevenOrFewerAndToNine) {
  check_merges(FAMILY(ryn_graph_merge_plus), [](Type type, Number y, const Numbers& parts) -> Number {
    Numbers terms = parts;
    // The position of y matters because every real addition rounds. With 8 parts y is the first
    // term, with 9 the last, and with 10 the first again.
    terms.insert(parts.size() <= 7 || parts.size() == 9 ? terms.end() : terms.begin(), y);
    const Number sum =
        std::accumulate(terms.begin() + 1, terms.end(), terms[0], [=](Number a, Number b) { return add(type, a, b); });
    // The terms of a bl sum are added in Int, so 255 + 1 is 256 and still counts as true.
    return type == Type::bl ? sum != 0 : sum;
  });
}

}  // namespace
}  // namespace ryn::test
