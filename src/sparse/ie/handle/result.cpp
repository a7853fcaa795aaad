// The result handles of the products with a sparse result.
#include "sparse/ie/handle/result.h"

namespace ryn::sparse {
namespace {

/// A continued result's arrays that the core did not hand back are its own to free.
void release_replaced(MatrixStore& s, const Int* row_ptr, const Int* col_index, const void* values) {
  // Ownership is decided by comparing pointers: an array the core returned unchanged is kept, a
  // replaced one is freed. If the row pointer comes back but the column indices are new, only the
  // old indices and values can go.
  if (s.row_start != row_ptr) {
    if (!is_three_array(s.row_start, s.row_end)) ryn_serv_free(s.row_end);
    ryn_serv_free(s.row_start);
  }
  if (s.col_index != col_index) ryn_serv_free(s.col_index);
  if (s.values != values) ryn_serv_free(s.values);
}

}  // namespace

Status new_result(DataType type, ProductResult& result) {
  result = {};
  result.handle = new_record<Handle>();
  if (result.handle == nullptr) return Status::allocation_failed;
  result.handle->data_type = code_of(type);
  result.handle->format = code_of(Format::csr);
  result.handle->memory_hint = code_of(MemoryHint::copies);
  result.handle->inherited = 1;
  // The store is not yet attached to the handle, so until finish_result sets primary the two must
  // be released separately.
  result.store = new_owning_store();
  if (result.store == nullptr) {
    destroy(result.handle);
    result.handle = nullptr;
    return Status::allocation_failed;
  }
  return Status::success;
}

Status reuse_result(Handle* handle, ProductResult& result) {
  // Calls through the handle, so it must not be null. Marking the result as reused makes
  // release_result leave it to the caller after a failure.
  result = {handle, handle->store(), true};
  if (result.store == nullptr) return Status::allocation_failed;
  if (result.store->row_start == nullptr) return Status::internal_error;
  return Status::success;
}

void release_result(ProductResult& result) {
  if (result.reused) return;
  if (result.handle != nullptr) destroy(result.handle);
  release_store(result.store);
  result = {};
}

void finish_result(ProductResult& result, const ResultShape& shape, Int* row_ptr, Int* col_index, void* values,
                   Handle** c) {
  Handle& h = *result.handle;
  MatrixStore& s = *result.store;
  const bool bsr = shape.first->format == code_of(Format::bsr);
  h.data_type = code_of(shape.type);
  h.format = shape.first->format;
  h.base = shape.base != 0 ? 1 : 0;
  h.memory_hint = shape.first->memory_hint;
  h.inherited = shape.first->inherited;
  h.rows = shape.rows;
  h.columns = shape.columns;
  h.primary = &s;
  s.reserved = 0;
  s.rows = shape.rows;
  s.columns = shape.columns;
  // The pointer of a CSC result runs over its columns.
  const Int lines = shape.first->format == code_of(Format::csc) ? shape.columns : shape.rows;
  // The last pointer less its base gives the count: for three rows, {1, 3, 4, 6} with base 1 gives
  // 6 - 1 = 5. Without a row pointer the count is -1.
  s.entries = row_ptr != nullptr ? row_ptr[lines] - shape.count_base : -1;
  s.base = shape.base;
  s.block_size = shape.block_size;
  s.block_layout = shape.block_layout;
  if (bsr) {
    s.block_pairing = s.base ^ s.block_layout;
    h.block_pairing = s.block_layout ^ s.base;
  }
  // Must run before the assignments below overwrite the old pointers, or replaced arrays would
  // leak.
  if (result.reused && s.owns_arrays != 0) release_replaced(s, row_ptr, col_index, values);
  s.owns_arrays = 1;
  s.three_arrays = 1;
  s.row_start = row_ptr;
  // Matches three-array form, so release_store later frees the row pointer as one block.
  s.row_end = row_ptr != nullptr ? row_ptr + 1 : nullptr;
  s.col_index = col_index;
  s.values = values;
  // The conjugated copy of a continued result would describe values it no longer has.
  free_and_clear(s.internal);
  *c = &h;
}

}  // namespace ryn::sparse
