// What the routines of the handle share: making and releasing its records, and the checks of their arguments.
#pragma once

#include "frame/core/services.h"
#include "sparse/ie/handle/handle.h"

namespace ryn::sparse {

/// A zero-filled record from the core, or null.
template <class Record>
Record* new_record() {
  auto* record = static_cast<Record*>(ryn_serv_malloc(sizeof(Record), record_alignment));
  if (record != nullptr) *record = Record{};
  return record;
}

/// An array of `count` elements of `bytes` each, or null when refused or too large for an address.
void* new_array(std::int64_t count, Int bytes);

/// Frees a block, and clears the pointer to it.
template <class Pointer>
void free_and_clear(Pointer& block) {
  ryn_serv_free(block);
  block = nullptr;
}

/// Whether a row-end array is the row-start array advanced by one entry.
inline bool is_three_array(const Int* row_start, const Int* row_end) {
  return row_start != nullptr && row_end == row_start + 1;
}

/// The descriptor rule of the routines that validate a whole descriptor.
bool valid_descriptor(Int type, Int fill, Int diag);

constexpr bool valid_operation(Int op) { return op >= 10 && op <= 12; }

// Each returns 0; a null record is accepted.
Int release_auxiliary_record(StoreAuxiliary* record);
Int release_optimisation_slot2(SymgsSchedule* record);
Int release_optimisation_record(OptimisationRecord* record);

/// Frees a sub-record of an optimisation record and its arrays, and clears the slot.
void release_slot(AnalysisArrays*& slot);
void release_slot(ValueArrays*& slot);

/// Frees a matrix store, its arrays when it owns them, and all that hangs from it.
void release_store(MatrixStore* store);

/// Releases the store in `slot` and clears the slot.
inline void release_store_in(MatrixStore*& slot) {
  release_store(slot);
  slot = nullptr;
}

/// Frees every hint of the pending list and clears its head.
void free_pending_hints(Handle* handle);

/// Frees a handle and all it owns.
Status destroy(Handle* handle);

/// A deep copy of the primary store in a new handle.
Status copy(const Handle* source, Int type, Int fill, Int diag, Handle** destination);

/// A fresh matrix store that owns its arrays, with a fresh auxiliary record and optimisation record; null and nothing
/// kept when any of the three is refused.
MatrixStore* new_owning_store();

}  // namespace ryn::sparse
