// The index that lets a triangular solve find the entries of a row in coordinate storage.
#pragma once

#include "common/scratch.h"
#include "sparse/classic/coo/coo.h"
#include "sparse/classic/variant.h"

namespace ryn::classic {

/// The entries of a strict triangle, row by row, in scratch from the core. Those of a row outside the matrix are left
/// out. It is false, and must not be used, if any scratch was refused.
class RowBuckets {
 public:
  static constexpr Int no_entry = -1;

  RowBuckets(const Variant& v, Index m, const CooPattern& a);

  explicit operator bool() const { return built_; }

  /// The buckets in the order of substitution: a lower triangle from its first row on with each row in storage order,
  /// an upper one from its last row on with each row reversed.
  const Int* entries() const { return entries_.data(); }
  Index size_of_row(Index i) const { return sizes_[i]; }

  /// The last diagonal entry of row i, or `no_entry`. Not for a unit triangle.
  Index diagonal_entry(Index i) const { return diagonal_[i]; }

 private:
  bool build(const Variant& v, Index m, CooPattern a);

  Scratch<Int> diagonal_;
  Scratch<Int> sizes_;
  Scratch<Int> entries_;
  bool built_;
};

}  // namespace ryn::classic
