// Changing the values of a matrix without changing its pattern: one entry in place, or the whole value array, which
// also discards all that was derived from the old values.
#include <algorithm>
#include <initializer_list>

#include "ryn/sparse_handle.h"
#include "sparse/ie/handle/lifecycle.h"
#include "sparse/ie/in_double.h"

namespace ryn::sparse {
namespace {

// Positions count from 0, so a negative number cannot be mistaken for one.
constexpr Int not_found = -1;

/// The first position in [first, end) whose index, less `shift`, is `wanted`.
Int find_position(const Int* index, Int first, Int end, Int wanted, Int shift = 0) {
  // A linear scan, so the indices need not be sorted. Of duplicate entries only the first is
  // found, and an empty range gives `not_found`.
  for (Int k = first; k < end; ++k) {
    if (index[k] - shift == wanted) return k;
  }
  return not_found;
}

/// The position of an entry of a CSR or CSC store, counted from its first value, or `not_found`. The index is compared
/// as stored.
Int compressed_position(const MatrixStore* store, Int line, Int index) {
  // Row starts and ends count from the base, array positions from 0. With base 1, a start of 4 and
  // an end of 6 cover positions 3 and 4.
  const Int base = store->base;
  return find_position(store->col_index, store->row_start[line] - base, store->row_end[line] - base, index);
}

/// The position of an element of a BSR store, or `not_found`.
Int block_position(const MatrixStore* store, Int r, Int q) {
  // Here r and q count from 0, unlike the index in `compressed_position`, so the base is taken off
  // the stored block columns. With b = 2, r = 3 and q = 4 the block is in block row 1 and block
  // column 2, and the element in its row 1 and column 0. If that block is at k = 5, the position
  // is 5 * 4 + 2 = 22 with layout 0, and 5 * 4 + 1 = 21 otherwise.
  const Int b = store->block_size;
  const Int block_row = r / b;
  const Int start = store->row_start[block_row] - store->base;
  const Int k = find_position(store->col_index, start, store->row_end[block_row] - store->base, q / b, store->base);
  if (k == not_found) return not_found;
  const Int local = store->block_layout == 0 ? r % b * b + q % b : q % b * b + r % b;
  return k * b * b + local;
}

/// The conjugated copy of complex values follows the values it mirrors.
template <class T>
void write_value(MatrixStore* store, Int k, T value) {
  static_cast<T*>(store->values)[k] = value;
  if constexpr (is_complex<T>) {
    if (store->internal != nullptr) static_cast<T*>(store->internal)[k] = conj(value);
  }
}

/// The diagonal copies that an analysis made of a CSR matrix, where they exist.
template <class T>
void write_diagonal_copies(MatrixStore* store, Int r, T value) {
  const OptimisationRecord* record = store->optimisation;
  StoreAuxiliary* auxiliary = store->auxiliary;
  // The copies are touched only when the record, its dense schedule and the auxiliary record all
  // exist. After `drop_value_data` there is no schedule, and this returns at once.
  if (record == nullptr || record->dense == nullptr || auxiliary == nullptr) return;
  if (auxiliary->diagonal != nullptr) static_cast<T*>(auxiliary->diagonal)[r] = value;
  if (auxiliary->inverse_diagonal != nullptr) {
    // Complex reciprocals are computed in double precision and rounded, real ones in the precision
    // of the data. A value of 4 is stored as 0.25.
    T reciprocal;
    if constexpr (is_complex<T>) {
      reciprocal = quotient_by_conjugate_in_double(one<T>, value);
    } else {
      reciprocal = 1 / value;
    }
    static_cast<T*>(auxiliary->inverse_diagonal)[r] = reciprocal;
  }
  const SymgsSchedule* dense = record->dense;
  // `dense_values` is meaningful for these two orders only. Diagonal element r lies at r * order +
  // r, for example at 27 for r = 3 and order 8.
  const bool has_dense = dense->dense_order == 8 || dense->dense_order == 64;
  if (has_dense && dense->dense_values != nullptr && r < dense->dense_order) {
    static_cast<T*>(dense->dense_values)[r * dense->dense_order + r] = value;
  }
}

// Compares row and column as stored, without taking off a base. Only the first of several
// duplicates is changed, and a matrix without entries gives invalid_value.
template <class T>
Status set_coo_value(CooStore* store, Int row, Int column, T value) {
  if (store == nullptr) return Status::internal_error;
  if (store->entries <= 0) return Status::invalid_value;
  for (Int k = 0; k < store->entries; ++k) {
    if (store->row_index[k] == row && store->col_index[k] == column) {
      static_cast<T*>(store->values)[k] = value;
      return Status::success;
    }
  }
  return Status::invalid_value;
}

// Overwrites an entry that is already in the pattern; a position outside the pattern gives
// invalid_value and nothing is written. Row and column are in the base of the matrix.
template <class T>
Status set_value(Handle* handle, Int row, Int column, T value) {
  if (handle == nullptr) return Status::null_pointer;
  if (row < 0 || column < 0) return Status::invalid_value;
  const auto format = Format{handle->format};
  if (format == Format::coo) return set_coo_value(handle->coo(), row, column, value);
  if (format != Format::csr && format != Format::csc && format != Format::bsr) return Status::invalid_value;
  MatrixStore* store = handle->store();
  if (store == nullptr || store->values == nullptr) return Status::internal_error;
  // Counted from 0, for the bounds checks and for `block_position`. The searches in CSR and CSC
  // stores get the original index, since they compare it as stored.
  const Int r = row - store->base;
  const Int q = column - store->base;
  Int k = not_found;
  if (format == Format::csr) {
    // Only the index that selects a line is checked, as it is used to read the row pointers. An
    // impossible column is simply not found. For CSC the roles are swapped.
    if (r < 0 || r >= store->rows) return Status::invalid_value;
    k = compressed_position(store, r, column);
  } else if (format == Format::csc) {
    if (q < 0 || q >= store->columns) return Status::invalid_value;
    k = compressed_position(store, q, row);
  } else {
    // `rows` counts block rows, and the product with the block size is formed in 64 bits so that
    // it cannot wrap. A negative q must be refused here: with b = 2, -1 / 2 truncates to 0 and
    // would match block column 0.
    if (r < 0 || r >= std::int64_t{store->rows} * store->block_size || q < 0) return Status::invalid_value;
    k = block_position(store, r, q);
  }
  if (k == not_found) return Status::invalid_value;
  write_value(store, k, value);
  // Both indices are in the same base, so equality means the diagonal. The copies belong to CSR
  // matrices only.
  if (format == Format::csr && row == column) write_diagonal_copies(store, r, value);
  return Status::success;
}

/// The values of a store: its entry count, and for BSR the blocks counted from its last row end, times their area.
std::int64_t value_count(const MatrixStore* store, Format format) {
  if (format != Format::bsr) return store->entries;
  // Without row ends the number of blocks is unknown, which is reported as -1. With a last row end
  // of 7, base 1 and block size 2, there are 6 blocks and 24 values.
  if (store->row_end == nullptr) return -1;
  const std::int64_t blocks = store->row_end[store->rows - 1] - store->base;
  return blocks * store->block_size * store->block_size;
}

/// What update_values releases in the optimisation record: all that depends on the values but not the pattern.
void drop_value_data(OptimisationRecord* record) {
  for (auto& slot : record->analysis) release_slot(slot);
  release_optimisation_slot2(record->dense);
  // Cleared because the record itself lives on and must not keep a pointer to the released
  // schedule.
  record->dense = nullptr;
  for (auto& slot : record->values) release_slot(slot);
  // These two are kept, since their structure still holds, and are only marked for rebuilding.
  if (record->fused != nullptr) record->fused->refresh = 1;
  if (record->pattern != nullptr) record->pattern->refresh = 1;
}

// All checks come before the first release, so a refused call leaves the matrix and its derived
// data as they were. A count of 0 skips the comparison with the number of stored values; any other
// count must equal it.
template <class T>
Status update_values(Handle* handle, Int count, const Int* row_index, const Int* col_index, T* values) {
  if (handle == nullptr) return Status::null_pointer;
  if (count < 0) return Status::invalid_value;
  // Index arrays would select single entries, while only the whole value array can be replaced.
  if (row_index != nullptr || col_index != nullptr) return Status::not_supported;
  const auto format = Format{handle->format};
  if (format != Format::csr && format != Format::bsr) return Status::not_supported;
  if (values == nullptr) return Status::null_pointer;
  MatrixStore* store = handle->store();
  // An owned array is about to be written into, so it must exist. A borrowed one is replaced by
  // the caller's pointer and may be null.
  if (store == nullptr || (store->owns_arrays != 0 && store->values == nullptr)) return Status::internal_error;
  const std::int64_t entries = value_count(store, format);
  if (entries < 0 && store->owns_arrays != 0) return Status::internal_error;
  if (count != 0 && count != entries) return Status::invalid_value;

  // These stores hold copies of the old values, among them the transpose that the symmetric
  // products use.
  for (MatrixStore** slot : {&handle->derived[0], &handle->derived[1], &handle->transposed}) release_store_in(*slot);
  release_auxiliary_record(store->auxiliary);
  store->auxiliary = nullptr;
  // A store that does not own its arrays adopts the caller's pointer, so that array must outlive
  // its use by the matrix. An owning store copies, and the caller keeps its array.
  if (store->owns_arrays == 0) {
    store->values = values;
  } else {
    std::copy_n(values, entries, static_cast<T*>(store->values));
  }
  if constexpr (is_complex<T>) {
    if (store->internal != nullptr) {
      // Reads from the caller's array, which is right in both cases above. The maximum turns an
      // unknown count of -1 into an empty range.
      std::transform(values, values + std::max<std::int64_t>(entries, 0), static_cast<T*>(store->internal),
                     [](T x) { return conj(x); });
    }
  }
  free_pending_hints(handle);
  // The pointers are forgotten here, not freed, so that no earlier analysis passes for one of the
  // new values.
  std::fill(std::begin(handle->analysed), std::end(handle->analysed), nullptr);
  if (store->optimisation != nullptr) drop_value_data(store->optimisation);
  return Status::success;
}

}  // namespace
}  // namespace ryn::sparse

using namespace ryn;
using namespace ryn::sparse;

// The type of `value` selects T, and with it how the untyped arrays are read, so it must be the
// element type of the matrix. The same goes for the three variants below.
RYN_API Int ryn_sparse_s_set_value_i4_avx(Handle* handle, Int row, Int column, float value) {
  return code_of(set_value(handle, row, column, value));
}
RYN_API Int ryn_sparse_d_set_value_i4_avx(Handle* handle, Int row, Int column, double value) {
  return code_of(set_value(handle, row, column, value));
}
RYN_API Int ryn_sparse_c_set_value_i4_avx(Handle* handle, Int row, Int column, ComplexF value) {
  return code_of(set_value(handle, row, column, value));
}
RYN_API Int ryn_sparse_z_set_value_i4_avx(Handle* handle, Int row, Int column, ComplexD value) {
  return code_of(set_value(handle, row, column, value));
}

// T is deduced from the `values` pointer, which must likewise have the element type of the matrix.
RYN_API Int ryn_sparse_s_update_values_i4_avx(RYN_SPARSE_UPDATE_VALUES_PARAMETERS(float)) {
  return code_of(update_values(handle, count, row_index, col_index, values));
}
RYN_API Int ryn_sparse_d_update_values_i4_avx(RYN_SPARSE_UPDATE_VALUES_PARAMETERS(double)) {
  return code_of(update_values(handle, count, row_index, col_index, values));
}
RYN_API Int ryn_sparse_c_update_values_i4_avx(RYN_SPARSE_UPDATE_VALUES_PARAMETERS(ComplexF)) {
  return code_of(update_values(handle, count, row_index, col_index, values));
}
RYN_API Int ryn_sparse_z_update_values_i4_avx(RYN_SPARSE_UPDATE_VALUES_PARAMETERS(ComplexD)) {
  return code_of(update_values(handle, count, row_index, col_index, values));
}
