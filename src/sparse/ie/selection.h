// Choosing the entries of a row by where they lie from the diagonal. An entry that is not chosen contributes exactly
// nothing, whatever its value and whatever it would be multiplied by.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "common/vec_math.h"
#include "sparse/ie/rows.h"

namespace ryn::sparse {

/// The entries for which column - row lies in [first, first + span], modulo 2^32. So every choice is one comparison.
struct Selection {
  std::uint32_t first;
  std::uint32_t span;

  friend constexpr bool operator==(Selection, Selection) = default;
};

inline constexpr Selection all_entries{0, 0xFFFF'FFFF};
inline constexpr Selection off_diagonal{1, 0xFFFF'FFFE};
inline constexpr Selection upper_triangle{0, 0x7FFF'FFFF};
inline constexpr Selection strictly_upper{1, 0x7FFF'FFFE};
inline constexpr Selection lower_triangle{0x8000'0000, 0x8000'0000};
inline constexpr Selection strictly_lower{0x8000'0000, 0x7FFF'FFFF};

/// The selected entries of row number i.
template <class T>
class SelectedRow {
 public:
  RYN_INLINE SelectedRow(Row<T> row, Index i, Selection selection)
      : row_(row), first_(selection.first + static_cast<std::uint32_t>(i + row.base)), span_(selection.span) {}

  /// All the entries, selected or not.
  const Row<T>& stored() const { return row_; }

  /// Calls visit(column, value) in storage order, with columns counted from 0.
  template <class Visit>
  RYN_INLINE void for_each(Visit visit) const {
    for_each(0, row_.count, visit);
  }

  /// The same for those among the stored entries [begin, end).
  template <class Visit>
  RYN_INLINE void for_each(Index begin, Index end, Visit visit) const {
#pragma GCC unroll 2
    for (Index k = begin; k < end; ++k) {
      const Int column = row_.columns[k];
      if (static_cast<std::uint32_t>(column) - first_ <= span_) visit(column - row_.base, row_.values[k]);
    }
  }

  /// The values of N entries from k on and the elements of x that they meet, both zero where one is not selected.
  template <int N>
  RYN_INLINE std::pair<Vec<T, N>, Vec<T, N>> factors(const T* x, Index k, Width<N> width) const {
    const auto mask = left_out<N>(row_.columns + k).parts();
    return {{except(mask, load(row_.values + k, width).parts()).raw},
            {except(mask, load(row_.at_columns(x) + k, width).parts()).raw}};
  }

  /// A term for every stored entry, so that the selected ones keep their places in an order of summation.
  RYN_INLINE auto products_with(const T* x) const {
    return [*this, x](Index k, auto width) RYN_INLINE_LAMBDA {
      const auto [values, elements] = this->factors(x, k, width);
      return values * elements;
    };
  }

 private:
  template <int N>
  RYN_INLINE Vec<T, N> left_out(const Int* columns) const {
    using Words [[gnu::vector_size(16)]] = std::uint32_t;
    if constexpr (Vec<T, N>::bytes == 32 && N == 4) {
      // Four columns in one load, each word then doubled to the eight bytes of its lane.
      Words stored;
      std::memcpy(&stored, columns, sizeof stored);
      const auto far = (stored - first_) > span_;
      return {typename Vec<T, N>::Register(__builtin_shufflevector(far, far, 0, 0, 1, 1, 2, 2, 3, 3))};
    } else if constexpr (Vec<T, N>::bytes == 32) {
      return join(left_out<N / 2>(columns), left_out<N / 2>(columns + N / 2));
    } else if constexpr (sizeof(T) == 4) {
      Words stored;
      std::memcpy(&stored, columns, sizeof stored);
      return {typename Vec<T, N>::Register((stored - first_) > span_)};
    } else {
      const auto column = [=](int word) { return static_cast<std::uint32_t>(columns[word * 4 / sizeof(T) % N]); };
      const Words distances = Words{column(0), column(1), column(2), column(3)} - first_;
      return {typename Vec<T, N>::Register(distances > span_)};
    }
  }

  Row<T> row_;
  std::uint32_t first_;
  std::uint32_t span_;
};

}  // namespace ryn::sparse
