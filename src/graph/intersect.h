// Searching in ascending index lists, and finding the indices that two of them share.
#pragma once

#include <bit>

#include "graph/compressed.h"

namespace ryn::graph {

struct SearchResult {
  bool found;
  Index resume;  ///< The position after the match, or the number of entries below the key.
};

/// Among equal entries, the match is the first one probed.
template <class I>
RYN_INLINE SearchResult binary_search(I key, const I* list, Index size) {
  Index low = 0;
  for (Index high = size - 1; low <= high;) {
    const Index middle = low + (high - low) / 2;
    const I entry = list[middle];
    if (key == entry) return {true, middle + 1};
    high = key < entry ? middle - 1 : high;
    low = key < entry ? low : middle + 1;
  }
  return {false, low};
}

/// The visitor of an intersection that is only counted.
struct IgnoreMatches {
  void operator()(Index, Index) const {}
};

/// The walk over two strictly ascending lists a and b. It calls visit(p, q) for each a[p] == b[q], in ascending order.
template <class I, class Visit>
class Intersection {
 public:
  Intersection(const I* a, Index a_size, const I* b, Index b_size, Visit visit)
      : a_(a), b_(b), a_size_(a_size), b_size_(b_size), visit_(visit) {}

  /// Returns the number of matches.
  RYN_INLINE Index run() {
    if (!both_have(1)) return 0;
    do {
      search_step();
    } while (both_have(1) && std::max(a_size_ - p_, b_size_ - q_) >= switch_length);
    if constexpr (std::same_as<I, i32>) {
      while (both_have(4)) merge_quads();
    }
    while (both_have(1)) merge_step();
    return matches_;
  }

 private:
  /// While a list has this many entries left, searching it beats stepping through it.
  static constexpr Index switch_length = 8000;

  bool both_have(Index count) const { return a_size_ - p_ >= count && b_size_ - q_ >= count; }

  void match(Index p, Index q) {
    ++matches_;
    visit_(p, q);
  }

  /// Looks for the head of the shorter list in the longer one.
  RYN_INLINE void search_step() {
    SearchResult result;
    if (a_size_ - p_ > b_size_ - q_) {
      result = binary_search(b_[q_++], a_ + p_, a_size_ - p_);
      p_ += result.resume;
    } else {
      result = binary_search(a_[p_++], b_ + q_, b_size_ - q_);
      q_ += result.resume;
    }
    if (result.found) match(p_ - 1, q_ - 1);
  }

  RYN_INLINE void merge_step() {
    if (a_[p_] < b_[q_]) {
      ++p_;
    } else if (b_[q_] < a_[p_]) {
      ++q_;
    } else {
      match(p_++, q_++);
    }
  }

  /// Compares four entries of each list with one another, and passes the four that end lower.
  RYN_INLINE void merge_quads() {
    const auto a = fetch(a_ + p_, quad).raw;
    const auto b = fetch(b_ + q_, quad).raw;
    const auto lanes = [](auto mask) { return static_cast<unsigned>(_mm_movemask_ps(__m128(mask))); };
    unsigned in_both =
        lanes((a == b) | (a == __builtin_shufflevector(b, b, 1, 2, 3, 0)) |
              (a == __builtin_shufflevector(b, b, 2, 3, 0, 1)) | (a == __builtin_shufflevector(b, b, 3, 0, 1, 2)));
    matches_ += std::popcount(in_both);
    if constexpr (!std::same_as<Visit, IgnoreMatches>) {
      for (; in_both != 0; in_both &= in_both - 1) {
        const Index p = p_ + std::countr_zero(in_both);
        visit_(p, q_ + std::countr_zero(lanes(b == a_[p])));
      }
    }
    const I a_last = a_[p_ + 3];
    const I b_last = b_[q_ + 3];
    p_ += 4 * (a_last <= b_last);
    q_ += 4 * (b_last <= a_last);
  }

  const I* a_;
  const I* b_;
  Index a_size_;
  Index b_size_;
  Visit visit_;
  Index p_ = 0;
  Index q_ = 0;
  Index matches_ = 0;
};

/// Calls visit(p, q) for each index that two lines share, in ascending order, and returns how many there are.
template <class A, class B, class Visit = IgnoreMatches>
RYN_INLINE Index intersect(const A& a, const B& b, Visit visit = {}) {
  return Intersection(a.indices, a.size, b.indices, b.size, visit).run();
}

}  // namespace ryn::graph
