// Three-array storage by rows or by columns, and the counting sort that builds it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <type_traits>

#include "common/scratch.h"
#include "sparse/classic/range.h"

namespace ryn::classic {

/// A line is a row of CSR or a column of CSC. Pointers and indices count from `base`; the functions count from 0.
template <class T>
struct Compressed {
  using Integer = std::conditional_t<std::is_const_v<T>, const Int, Int>;

  T* values;
  Integer* indices;
  Integer* pointers;
  Int base = 1;

  Range line(Index i) const { return {Index{pointers[i]} - base, Index{pointers[i + 1]} - base}; }
  Index index(Index position) const { return Index{indices[position]} - base; }

  void set_pointer(Index i, Index position) const { pointers[i] = static_cast<Int>(position + base); }
  void set_index(Index position, Index index) const { indices[position] = static_cast<Int>(index + base); }

  /// The lines from i on. Their positions stay what they are.
  Compressed from_line(Index i) const { return {values, indices, pointers + i, base}; }
};

/// Turns the lengths in pointers[1..lines] into pointers that go on from pointers[0]. Too large a total wraps.
inline void accumulate_lengths(Index lines, Int* pointers) {
  for (Index i = 0; i < lines; ++i) pointers[i + 1] = static_cast<Int>(std::int64_t{pointers[i]} + pointers[i + 1]);
}

// The two halves of a counting sort. entries(visit) must call visit(line, index, source) for every entry, where
// `source` is the entry's position in whatever it comes from.

/// Sets the pointers of `out`.
template <class T, class Entries>
void count_entries(Index lines, Compressed<T> out, Entries entries) {
  std::fill_n(out.pointers + 1, lines, 0);
  entries([=](Index line, Index, Index) { ++out.pointers[line + 1]; });
  out.set_pointer(0, 0);
  accumulate_lengths(lines, out.pointers);
}

/// Then sets its indices, each line's in the order visited. value_at(source) gives the values, if `out` has any.
template <class T, class Entries, class ValueAt>
void place_entries(Index lines, Compressed<T> out, Entries entries, ValueAt value_at) {
  entries([=](Index line, Index index, Index source) {
    const Index position = out.pointers[line]++ - out.base;
    out.set_index(position, index);
    if (out.values != nullptr) out.values[position] = value_at(source);
  });
  for (Index i = lines; i > 0; --i) out.pointers[i] = out.pointers[i - 1];
  out.set_pointer(0, 0);
}

/// Both halves, for entries whose values are in `values`.
template <class T, class Entries>
void compress_entries(Index lines, Compressed<T> out, Entries entries, const T* values) {
  count_entries(lines, out, entries);
  place_entries(lines, out, entries, [=](Index source) { return values[source]; });
}

/// The entries of the first `lines` lines of `a`, with line and index exchanged.
template <class T>
auto transposed_entries(Index lines, Compressed<T> a) {
  return [=](auto visit) {
    for (const Index i : Range{0, lines}) {
      for (const Index p : a.line(i)) visit(a.index(p), i, p);
    }
  };
}

inline constexpr Int block_alignment = 128;

/// The status of a routine whose scratch was refused.
inline constexpr Int no_memory = -1;

/// Scratch of `count` elements. An empty array asks for nothing, and so cannot be refused.
template <class T>
class WorkArray {
 public:
  explicit WorkArray(std::int64_t count) : wanted_(count > 0) {
    if (wanted_) block_ = Scratch<T>(count, block_alignment);
  }

  bool refused() const { return wanted_ && !block_; }
  T* data() const { return block_.data(); }
  T& operator[](Index i) const { return block_[i]; }

 private:
  Scratch<T> block_;
  bool wanted_;
};

}  // namespace ryn::classic
