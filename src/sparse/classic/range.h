// Consecutive rows, columns or positions.
#pragma once

#include <algorithm>

#include "common/scalar.h"

namespace ryn::classic {

/// The numbers from `first` up to but not including `past`, for a range-based loop. Empty unless first < past.
struct Range {
  Index first;
  Index past;

  struct Iterator {
    Index at;

    constexpr Index operator*() const { return at; }
    constexpr void operator++() { ++at; }
    constexpr bool operator!=(Iterator stop) const { return at < stop.at; }
  };

  constexpr Iterator begin() const { return {first}; }
  constexpr Iterator end() const { return {past}; }
  constexpr bool empty() const { return past <= first; }
  constexpr Index size() const { return std::max<Index>(past - first, 0); }
};

/// The slice that the core gives a thread, which it counts from 1 with both ends included.
constexpr Range thread_range(Int first, Int last) { return {Index{first} - 1, last}; }

}  // namespace ryn::classic
