// The release of the records that hang from a matrix store, and the checks that several routines of the handle share.
#include "common/sizes.h"
#include "ryn/gemm_jit.h"
#include "sparse/ie/handle/lifecycle.h"

namespace ryn::sparse {
namespace {

// Taking the array by reference lets the compiler deduce N, so a member array can change its
// length without edits here. Each entry is also set to null.
template <std::size_t N>
void free_arrays(void* (&arrays)[N]) {
  for (auto& array : arrays) free_and_clear(array);
}

}  // namespace

// The arrays go before the record that holds their addresses. The slot is cleared through the
// reference, so releasing it twice does no harm.
void release_slot(AnalysisArrays*& slot) {
  if (slot == nullptr) return;
  free_arrays(slot->arrays_1);
  free_and_clear(slot->array_6);
  free_arrays(slot->arrays_8);
  free_and_clear(slot);
}

void release_slot(ValueArrays*& slot) {
  if (slot == nullptr) return;
  free_arrays(slot->arrays);
  free_and_clear(slot);
}

void* new_array(std::int64_t count, Int bytes) {
  // The product is checked for overflow and then capped at UINT32_MAX, 4294967295 bytes. With
  // 8-byte elements, 500000000 fit (4000000000 bytes) and 600000000 give null. Unlike new_record,
  // the block is not filled with zeros.
  const CheckedSize size = CheckedSize(count) * CheckedSize(bytes);
  if (size.overflowed() || size.value() > UINT32_MAX) return nullptr;
  return ryn_serv_malloc(size.value(), record_alignment);
}

bool valid_descriptor(Int type, Int fill, Int diag) {
  const bool diag_valid = is_diag_type(diag);
  const bool fill_valid = is_fill_mode(fill);
  // Fill and diag count only where the type uses them: a diagonal matrix with a bad fill passes, a
  // triangular one does not. A type outside the enum matches no case and reaches the final false.
  switch (MatrixType{type}) {
    case MatrixType::general: return true;
    case MatrixType::symmetric:
    case MatrixType::hermitian:
    case MatrixType::triangular:
    case MatrixType::block_triangular: return fill_valid && diag_valid;
    case MatrixType::diagonal:
    case MatrixType::block_diagonal: return diag_valid;
  }
  return false;
}

Int release_auxiliary_record(StoreAuxiliary* record) {
  if (record == nullptr) return 0;
  free_arrays(record->always_owned);
  // Addresses of the fields, not their values, so one loop can both free and clear pointers of
  // different types.
  void** owned[] = {&record->diagonal,          &record->inverse_diagonal,
                    &record->block_factors,     reinterpret_cast<void**>(&record->block_pivots),
                    &record->further_arrays[0], &record->further_arrays[1],
                    &record->further_arrays[2], &record->further_arrays[3]};
  for (void** array : owned) {
    // Borrowed arrays are merely forgotten and stay with their owner. The record itself and
    // always_owned are freed either way.
    if (record->owns_arrays == 1) ryn_serv_free(*array);
    *array = nullptr;
  }
  ryn_serv_free(record);
  return 0;
}

Int release_optimisation_slot2(SymgsSchedule* record) {
  if (record == nullptr) return 0;
  // The lower and upper parts are embedded in the record, so only their arrays are freed one by
  // one.
  void** owned[] = {reinterpret_cast<void**>(&record->block_start),
                    &record->array_12,
                    reinterpret_cast<void**>(&record->thread_task_start),
                    reinterpret_cast<void**>(&record->task_block),
                    &record->dense_values,
                    reinterpret_cast<void**>(&record->thread_slice_start),
                    reinterpret_cast<void**>(&record->lower.slice_start),
                    reinterpret_cast<void**>(&record->lower.col_index),
                    &record->lower.values,
                    reinterpret_cast<void**>(&record->upper.slice_start),
                    reinterpret_cast<void**>(&record->upper.col_index),
                    &record->upper.values};
  for (void** array : owned) free_and_clear(*array);
  free_arrays(record->arrays_38);
  free_arrays(record->arrays_51);
  free_and_clear(record->array_55);
  ryn_serv_free(record);
  return 0;
}

Int release_optimisation_record(OptimisationRecord* record) {
  if (record == nullptr) return 0;
  for (auto& slot : record->analysis) release_slot(slot);
  // This call frees the record but gets the pointer by value, so the field is cleared by hand
  // afterwards.
  release_optimisation_slot2(record->dense);
  record->dense = nullptr;
  if (record->fused != nullptr) {
    free_arrays(record->fused->arrays);
    // The jitter has to be destroyed while the fused record still exists, since its handle is read
    // from there.
    ryn_blas_avx_ryn_jit_destroy(record->fused->jitter);
    free_and_clear(record->fused);
  }
  if (record->pattern != nullptr) {
    free_arrays(record->pattern->arrays);
    free_and_clear(record->pattern);
  }
  for (auto& slot : record->values) release_slot(slot);
  free_arrays(record->arrays);
  ryn_serv_free(record);
  return 0;
}

void release_store(MatrixStore* store) {
  if (store == nullptr) return;
  if (store->owns_arrays != 0) {
    // In three-array form row_end points one entry into the row_start block and is no allocation
    // of its own; freeing it would corrupt the heap. Only a separate row_end is freed.
    if (!is_three_array(store->row_start, store->row_end)) ryn_serv_free(store->row_end);
    ryn_serv_free(store->row_start);
    ryn_serv_free(store->col_index);
    ryn_serv_free(store->values);
  }
  // The internal array and both records belong to the store even when the matrix arrays are the
  // caller's.
  ryn_serv_free(store->internal);
  release_auxiliary_record(store->auxiliary);
  release_optimisation_record(store->optimisation);
  ryn_serv_free(store);
}

void free_pending_hints(Handle* handle) {
  for (OperationHint* hint = handle->pending; hint != nullptr;) {
    // The link must be read before the hint is freed.
    OperationHint* next = hint->pending_link;
    ryn_serv_free(hint);
    hint = next;
  }
  handle->pending = nullptr;
}

MatrixStore* new_owning_store() {
  auto* store = new_record<MatrixStore>();
  if (store == nullptr) return nullptr;
  store->owns_arrays = 1;
  store->auxiliary = new_record<StoreAuxiliary>();
  if (store->auxiliary != nullptr) store->auxiliary->owns_arrays = 1;
  store->optimisation = new_record<OptimisationRecord>();
  // Both allocations are tried before this single test, which works because the release functions
  // accept null. No arrays hang from the store yet, so a plain free is enough for it.
  if (store->auxiliary == nullptr || store->optimisation == nullptr) {
    release_auxiliary_record(store->auxiliary);
    release_optimisation_record(store->optimisation);
    ryn_serv_free(store);
    return nullptr;
  }
  return store;
}

}  // namespace ryn::sparse
