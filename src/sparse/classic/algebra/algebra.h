// What the CSR sums and products share: their requests, the walk over blocks of columns, and the plain product.
#pragma once

#include <limits>

#include "sparse/classic/compressed.h"

namespace ryn::classic {

/// Each routine says what it makes of another value.
enum class Request : Int { one_pass, count, fill };

inline constexpr Index unlimited = std::numeric_limits<Index>::max();

/// How many entries the result may have. Only a one-pass request has a limit, or reads it.
inline Index capacity_for(Request request, const Int* capacity) {
  if (request != Request::one_pass) return unlimited;
  return capacity == nullptr ? 0 : *capacity;
}

/// The conjugation flag, which real routines do not read.
template <class T>
Int conjugation_flag(const Int* flag) {
  return is_complex<T> ? *flag : 0;
}

/// The entries of a matrix with sorted rows, a block of columns at a time from left to right. Each row resumes where
/// the block before left it, so nothing is searched. With `counted`, a second array keeps how many entries each row
/// gives to the block last peeked at, and taking the block walks only those.
template <class T>
class ColumnBlocks {
 public:
  ColumnBlocks(Index rows, Compressed<const T> a, bool counted = false)
      : rows_(rows), a_(a), next_(rows), taken_(counted && !next_.refused() ? rows : 0), counted_(counted) {
    if (refused()) return;
    for (const Index i : Range{0, rows}) next_[i] = static_cast<Int>(a.line(i).first);
  }

  bool refused() const { return next_.refused() || taken_.refused(); }

  /// The block as entries for `count_entries`: visit(column within the block, row, position), by rising row.
  auto peek(Range block) const {
    return [=, this](auto visit) { this->walk<false>(block, visit); };
  }

  /// The same, after which the next block is due.
  auto take(Range block) const {
    return [=, this](auto visit) { this->walk<true>(block, visit); };
  }

 private:
  template <bool Advance, class Visit>
  void walk(Range block, Visit visit) const {
    const Compressed<const T> a = a_;
    for (const Index i : Range{0, rows_}) {
      Index p = next_[i];
      const Index past = Advance && counted_ ? p + taken_[i] : a.line(i).past;
      for (; p < past && a.index(p) < block.past; ++p) {
        // Only an unsorted row has an entry left of the block.
        if (a.index(p) >= block.first) visit(a.index(p) - block.first, i, p);
      }
      if (!Advance && counted_) taken_[i] = static_cast<Int>(p - next_[i]);
      if constexpr (Advance) next_[i] = static_cast<Int>(p);
    }
  }

  Index rows_;
  Compressed<const T> a_;
  WorkArray<Int> next_;
  WorkArray<Int> taken_;
  bool counted_;
};

/// Block `number` of those of `size` that cover [0, n); the last may be shorter.
inline Range block_of(Index number, Index size, Index n) {
  const Index first = number * size;
  return {first, first + std::min(size, n - first)};
}

/// The operands of C := A * B or of C := A' * B, where B and C have `columns` columns.
template <class T>
struct SparseProduct {
  Compressed<const T> a;
  Compressed<const T> b;
  Compressed<T> c;
  Index columns;
};

/// The given rows of A * B; any unknown request fills. A one-pass request starts at position `offset`, which it stores
/// as the pointer of row 0. Returns 0, `no_memory`, or the row, counted from 1, that exceeds the capacity.
template <class T>
Int multiply_rows(Request request, Range rows, const SparseProduct<T>& product, Index offset, Index capacity);

}  // namespace ryn::classic
