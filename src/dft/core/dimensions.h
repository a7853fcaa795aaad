// Lists of dimensions and of batches. A list has no capacity besides its count: one that shrinks keeps its array, and
// one that grows gets a new one. The routines that allocate return 0 or 1.
#pragma once

#include "ryn/dft_descriptor.h"

namespace ryn::dft {

/// Gives a fresh list `count` unset records. In measure mode the list keeps the array it has.
Int dft_init_dims(DimensionList& list, Int count, const AllocationContext* context);

/// Leaves the count as it is.
void dft_free_dims(DimensionList& list);

enum class OutputStrides { own, from_input };

/// On failure `to` keeps its records.
Int dft_copy_dims(DimensionList& to, const DimensionList& from, OutputStrides strides,
                  const AllocationContext* context);

/// Into ascending input stride. The sort is not stable, and nodes see the order it leaves.
void dft_sort_dims_by_stride(DimensionList& list);

/// Removes the records of length 1, but never the only one left.
void dft_drop_unit_dims(DimensionList& list);

/// Joins neighbours of which the second continues the first, on both sides.
void dft_merge_contiguous_dims(DimensionList& list);

/// On failure `to` has no array.
Int dft_concat_dims(DimensionList& to, const DimensionList& first, const DimensionList& second,
                    const AllocationContext* context);

/// A product of lengths or strides as the 32-bit interface forms it.
constexpr Int wrapping_product(Int a, Int b) {
  return static_cast<Int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace ryn::dft
