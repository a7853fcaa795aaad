// Records that the core's analysis fills and hangs from a matrix store, and that kernels read. Arrays of the matrix's
// element type are untyped here.
#pragma once

#include <cstddef>

#include "common/scalar.h"

namespace ryn {
struct Jitter;
}

namespace ryn::sparse {

/// What the analysis knows about the rows of a store.
struct StoreAuxiliary {
  Int reserved[4];
  Int owns_arrays;  ///< 1 when `diagonal` and the arrays after it are freed with the record.
  void* always_owned[3];
  void* diagonal;          ///< One value for each row.
  void* inverse_diagonal;  ///< The reciprocal of each.
  void* block_factors;     ///< Of a BSR matrix: the LU factors of each diagonal block, as getrf leaves them.
  Int* block_pivots;       ///< Their row interchanges.
  void* further_arrays[4];
};
static_assert(!is_32_bit || (sizeof(StoreAuxiliary) == 16 * 4 && offsetof(StoreAuxiliary, diagonal) == 8 * 4 &&
                             offsetof(StoreAuxiliary, block_pivots) == 11 * 4));

/// A BSR matrix split for the fused sweeps. The record owns its arrays and its jitter.
struct BsrFusedSolve {
  Int reserved[5];
  void* arrays[7];
  Int refresh;     ///< Set when the values change, for the core to rebuild what depends on them.
  Jitter* jitter;  ///< Of real data only. Its kernel sets a vector to the product of a block, by rows, and a vector.
};
static_assert(!is_32_bit || (sizeof(BsrFusedSolve) == 14 * 4 && offsetof(BsrFusedSolve, jitter) == 13 * 4));

/// A strict triangle in slices. Slice s has the slice columns slice_start[s] to slice_start[s + 1] - 1.
struct SlicedTriangle {
  Int* slice_start;
  Int* col_index;
  void* values;
};

/// A matrix optimised for symmetric Gauss-Seidel. Its rows are grouped in blocks, which are cut into slices and dealt
/// to the threads as tasks; a very small matrix is kept dense instead. The record owns all its arrays.
///
/// Known of the core's layout are the places of `dense_order` and `dense_values`, which words hold arrays, and the
/// order of the members. The places of the other named members are assumed.
struct SymgsSchedule {
  Int reserved_0;
  Int dense_order;  ///< 8 or 64 when there are `dense_values`.
  Int slice_height;
  Int reserved_3[8];
  Int* block_start;  ///< Block b has the rows block_start[b] to block_start[b + 1] - 1.
  void* array_12;
  Int reserved_13[4];
  Int* thread_task_start;  ///< Thread t runs the tasks thread_task_start[t] to thread_task_start[t + 1] - 1.
  Int reserved_18[2];
  Int* task_block;
  Int reserved_21[2];
  void* dense_values;
  Int reserved_24[4];
  Int* thread_slice_start;  ///< The slices of a thread's tasks are numbered consecutively from here.
  Int reserved_29[3];
  SlicedTriangle lower;
  SlicedTriangle upper;
  void* arrays_38[12];
  Int reserved_50;
  void* arrays_51[2];
  Int reserved_53[2];
  void* array_55;
};
static_assert(!is_32_bit || (sizeof(SymgsSchedule) == 56 * 4 && offsetof(SymgsSchedule, dense_order) == 1 * 4 &&
                             offsetof(SymgsSchedule, dense_values) == 23 * 4));

}  // namespace ryn::sparse
