// The constructors of the handle, which wrap the caller's arrays without copying them, the routines that hand those
// arrays back, and destroy.
#include <algorithm>
#include <initializer_list>

#include "ryn/sparse_handle.h"
#include "sparse/ie/handle/lifecycle.h"

namespace ryn::sparse {
namespace {

/// The arguments of a constructor; COO has no row ends, the others no entry count.
struct Arrays {
  Int* starts;  ///< COO: the row indices.
  // Null for COO. Otherwise it may be starts + 1, when one array serves as both.
  Int* ends;
  Int* index;
  // Required for COO; the other formats accept null here.
  void* values;
};

// For BSR the rows and columns count blocks, not single elements.
struct Shape {
  Int rows;
  Int columns;
  Int entries = 0;     ///< COO only.
  Int block_size = 1;  ///< BSR only.
  // A Layout code as the caller passed it, not the 0 or 1 that the store keeps.
  Int layout = 0;      ///< BSR only.
};

// Pointers are tested before numbers, so a call with both a null array and a bad base reports
// null_pointer. The checks must pass before fill_store runs, which reads the last row end.
Status check_arguments(Handle** out, Format format, Int base, const Shape& shape, const Arrays& arrays) {
  const bool coo = format == Format::coo;
  if (out == nullptr || arrays.starts == nullptr || arrays.index == nullptr) return Status::null_pointer;
  if (coo ? arrays.values == nullptr : arrays.ends == nullptr) return Status::null_pointer;
  // Empty matrices are refused, which guarantees that the line count minus one is a valid index.
  if ((base != 0 && base != 1) || shape.rows <= 0 || shape.columns <= 0) return Status::invalid_value;
  if ((coo && shape.entries <= 0) || (format == Format::bsr && shape.block_size <= 0)) return Status::invalid_value;
  return Status::success;
}

/// Fills a matrix store on the caller's arrays. CSC counts its entries at the end of its last column.
void fill_store(MatrixStore* store, Format format, Int base, const Shape& shape, const Arrays& arrays) {
  // A CSC matrix of 2 rows and 3 columns has 3 lines, so its last end is element 2.
  const Int lines = format == Format::csc ? shape.columns : shape.rows;
  store->reserved = 0;
  store->rows = shape.rows;
  store->columns = shape.columns;
  store->base = base;
  // Reads the caller's array at once, so it must be filled before the constructor is called. Base
  // 1 with a last end of 6 gives 5 entries; for BSR these are blocks.
  store->entries = arrays.ends[lines - 1] - base;
  store->block_size = shape.block_size;
  // Any code other than row_major counts as column-major, and the formats without blocks get 0.
  store->block_layout = format == Format::bsr && shape.layout != code_of(Layout::row_major) ? 1 : 0;
  // Zero when a zero base meets blocks stored by rows, or a base of one meets blocks stored by
  // columns; 1 for the two other pairings.
  store->block_pairing = base ^ store->block_layout;
  // The arrays still belong to the caller, so destroying the handle leaves them alone. The copy
  // routine sets this to 1 after it has built a handle on arrays of its own.
  store->owns_arrays = 0;
  store->internal = nullptr;
  // For CSC these hold the column starts and ends, and col_index holds row indices.
  store->row_start = arrays.starts;
  store->row_end = arrays.ends;
  store->col_index = arrays.index;
  store->values = arrays.values;
  store->three_arrays = is_three_array(arrays.starts, arrays.ends) ? 1 : 0;
}

// Nothing is written to out when the arguments are refused. The handle is published before its
// store is allocated, so a later allocation failure leaves the caller with a handle whose primary
// is null, which still has to go to destroy.
Status create(DataType type, Format format, Handle** out, Int base, const Shape& shape, const Arrays& arrays) {
  if (const Status status = check_arguments(out, format, base, shape, arrays); status != Status::success) {
    return status;
  }
  auto* handle = new_record<Handle>();
  if (handle == nullptr) return Status::allocation_failed;
  handle->data_type = static_cast<Int>(type);
  handle->format = static_cast<Int>(format);
  handle->base = base;
  handle->memory_hint = code_of(MemoryHint::copies);
  handle->inherited = 1;
  handle->rows = shape.rows;
  handle->columns = shape.columns;
  *out = handle;

  if (format == Format::coo) {
    // The zero in the initializer below is owns_arrays: as in the compressed formats, the caller
    // keeps the arrays.
    auto* coo = new_record<CooStore>();
    if (coo == nullptr) return Status::allocation_failed;
    *coo = {shape.rows, shape.columns, shape.entries, base, 0, arrays.starts, arrays.index, arrays.values};
    handle->primary = coo;
    return Status::success;
  }
  MatrixStore* store = new_owning_store();
  if (store == nullptr) return Status::allocation_failed;
  // This also settles ownership, since it sets owns_arrays to 0 whatever the new store held.
  fill_store(store, format, base, shape, arrays);
  handle->primary = store;
  // Restricted to BSR because the store's own field is also computed for CSR and CSC, where it
  // merely equals the base.
  if (format == Format::bsr) handle->block_pairing = store->block_pairing;
  return Status::success;
}

// The null in the place of the row ends is accepted because check_arguments tests values instead
// for COO.
template <class T>
Int create_coo(Handle** out, Int base, Int rows, Int columns, Int entries, Int* row_index, Int* col_index, T* values) {
  const Shape shape{.rows = rows, .columns = columns, .entries = entries};
  return code_of(create(data_type_of<T>, Format::coo, out, base, shape, {row_index, nullptr, col_index, values}));
}

// Only rows and columns are given for the shape, so block_size keeps its default of 1 and the
// formula for the number of values, entries times block_size squared, holds here too.
template <class T>
Int create_compressed(Format format, Handle** out, Int base, Int rows, Int columns, Int* starts, Int* ends, Int* index,
                      T* values) {
  return code_of(create(data_type_of<T>, format, out, base, {rows, columns}, {starts, ends, index, values}));
}

template <class T>
Int create_bsr(Handle** out, Int base, Int layout, Int rows, Int columns, Int size, Int* starts, Int* ends, Int* index,
               T* values) {
  const Shape shape{.rows = rows, .columns = columns, .block_size = size, .layout = layout};
  return code_of(create(data_type_of<T>, Format::bsr, out, base, shape, {starts, ends, index, values}));
}

/// The stored arrays of a CSR, CSC or BSR handle.
Status export_arrays(Format format, Handle* handle, Int* base, Int* rows, Int* columns, Int** starts, Int** ends,
                     Int** index, void** values) {
  // Every pointer is checked before the first output is written, so a refused export changes none
  // of the caller's variables.
  if (handle == nullptr || base == nullptr || rows == nullptr || columns == nullptr || starts == nullptr ||
      ends == nullptr || index == nullptr || values == nullptr) {
    return Status::null_pointer;
  }
  // There is no conversion: asking for CSR arrays from a CSC handle is an error.
  if (handle->format != static_cast<Int>(format)) return Status::invalid_value;
  const MatrixStore* store = handle->store();
  // A handle whose constructor failed to allocate the store ends here.
  if (store == nullptr) return Status::internal_error;
  *base = store->base;
  *rows = store->rows;
  *columns = store->columns;
  *starts = store->row_start;
  *ends = store->row_end;
  *index = store->col_index;
  *values = store->values;
  // The caller receives the store's own pointers. If the handle came from the copy routine, they
  // become invalid when it is destroyed.
  return Status::success;
}

// The two outputs that only BSR has are checked first, because export_arrays does not see them and
// would already have written the others.
Int export_bsr(RYN_SPARSE_EXPORT_BSR_PARAMETERS) {
  if (block_layout == nullptr || block_size == nullptr) return code_of(Status::null_pointer);
  const Status status =
      export_arrays(Format::bsr, handle, base, block_rows, block_columns, row_start, row_end, col_index, values);
  // Returning here matters, as the handle may be null or of another format, and the lines below
  // read its store.
  if (status != Status::success) return code_of(status);
  *block_size = handle->store()->block_size;
  *block_layout = code_of(handle->store()->block_layout == 0 ? Layout::row_major : Layout::column_major);
  return code_of(status);
}

// The index and value arrays are freed only if the store owns them; the store record is freed
// either way. A null store is what a failed constructor leaves.
void release_coo(CooStore* store) {
  if (store == nullptr) return;
  if (store->owns_arrays != 0) {
    ryn_serv_free(store->row_index);
    ryn_serv_free(store->col_index);
    ryn_serv_free(store->values);
  }
  ryn_serv_free(store);
}

/// Frees the QR state's arrays, of which the last two depend on the precision, and the state.
void release_qr_state(QrState* qr, bool double_precision) {
  if (qr == nullptr) return;
  void** arrays[] = {&qr->arrays_27[0], &qr->arrays_27[1], &qr->arrays_31[0], &qr->arrays_31[1], &qr->array_36,
                     &qr->arrays_54[0], &qr->arrays_54[1], &qr->arrays_60[0], &qr->arrays_60[1]};
  for (void** array : arrays) free_and_clear(*array);
  for (auto& array : qr->arrays_39) free_and_clear(array);
  // Single and complex single data use one pair of slots, double and complex double the other;
  // only the pair for the given precision is freed.
  for (auto& array : double_precision ? qr->double_arrays : qr->single_arrays) free_and_clear(array);
  ryn_serv_free(qr);
}

}  // namespace

// Releases everything that hangs from the handle, then the handle itself. An unknown data type
// code returns before anything is freed. The caller's own pointer is not cleared and must not be
// used afterwards.
Status destroy(Handle* handle) {
  if (handle == nullptr) return Status::null_pointer;
  if (element_bytes(handle->data_type) == 0) return Status::internal_error;
  const auto format = Format{handle->format};
  if (format == Format::csr || format == Format::csc || format == Format::bsr) {
    // The loop runs over the addresses of the slots so that release_store_in receives the handle's
    // field and not a copy of the pointer.
    for (MatrixStore** slot : {&handle->derived[0], &handle->derived[1], &handle->transposed}) release_store_in(*slot);
    release_store(handle->store());
    // The handle is still passed to free_pending_hints below, so it must not keep a pointer to a
    // released store.
    handle->primary = nullptr;
  } else if (format == Format::coo) {
    release_coo(handle->coo());
    handle->primary = nullptr;
  }
  const bool double_precision =
      handle->data_type == static_cast<Int>(DataType::d) || handle->data_type == static_cast<Int>(DataType::z);
  release_qr_state(handle->qr, double_precision);
  handle->qr = nullptr;
  free_pending_hints(handle);
  // Last, because the QR state and the hints are reached through the handle.
  ryn_serv_free(handle);
  return Status::success;
}

}  // namespace ryn::sparse

using namespace ryn;
using namespace ryn::sparse;

/// The format of a constructor or an export: compressed rows (csr) or columns (csc).
consteval Format format_of(std::string_view name) {
  // Evaluated at compile time from the entry point's name: a name that contains _csr_ gives index
  // 0 and so CSR, the other gives CSC.
  return which_of(name, {"_csr_", "_csc_"}) == 0 ? Format::csr : Format::csc;
}

// Each name in the list becomes one exported function. The element type is derived from the name,
// and the type of values then selects the instance of create_coo and the data type code stored in
// the handle.
#define RYN_ENTRY(name)                                                                    \
  RYN_API Int name(RYN_SPARSE_CREATE_COO_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {        \
    return create_coo(handle, base, rows, columns, entries, row_index, col_index, values); \
  }
#include "ryn/sparse/create_coo.def"
#undef RYN_ENTRY

// One list serves both formats, so the name supplies the format as well as the element type.
#define RYN_ENTRY(name)                                                                                             \
  RYN_API Int name(RYN_SPARSE_CREATE_CSR_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                                 \
    return create_compressed(format_of(#name), handle, base, rows, columns, row_start, row_end, col_index, values); \
  }
#include "ryn/sparse/create_compressed.def"
#undef RYN_ENTRY

// The dimensions are passed on in blocks, as the store keeps them.
#define RYN_ENTRY(name)                                                                                      \
  RYN_API Int name(RYN_SPARSE_CREATE_BSR_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                          \
    return create_bsr(handle, base, block_layout, block_rows, block_columns, block_size, row_start, row_end, \
                      col_index, values);                                                                    \
  }
#include "ryn/sparse/create_bsr.def"
#undef RYN_ENTRY

// The format derived from the name is the one that export_arrays demands of the handle.
#define RYN_ENTRY(name)                                                                                       \
  RYN_API Int name(RYN_SPARSE_EXPORT_CSR_PARAMETERS) {                                                        \
    return code_of(                                                                                           \
        export_arrays(format_of(#name), handle, base, rows, columns, row_start, row_end, col_index, values)); \
  }
#include "ryn/sparse/export_compressed.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name)                                                                                      \
  RYN_API Int name(RYN_SPARSE_EXPORT_BSR_PARAMETERS) {                                                       \
    return export_bsr(handle, base, block_layout, block_rows, block_columns, block_size, row_start, row_end, \
                      col_index, values);                                                                    \
  }
#include "ryn/sparse/export_bsr.def"
#undef RYN_ENTRY

RYN_API Int ryn_sparse_destroy_i4_avx(Handle* handle) { return code_of(destroy(handle)); }

RYN_API Int ryn_sparse_get_error_info_i4_avx(Handle* handle, Int* info) {
  return code_of(handle != nullptr && info != nullptr ? Status::success : Status::null_pointer);
}

RYN_API Int ryn_sparse_set_verbose_mode_i4_avx(Int) { return code_of(Status::not_supported); }

// The caller must provide room for 128 words. A null array is reported as invalid_value here,
// unlike in the handle routines.
RYN_API Int ryn_sparse_ee_init_i4_avx(Int* parameters) {
  constexpr int words = 128;
  if (parameters == nullptr) return code_of(Status::invalid_value);
  // Clearing comes first, since it would wipe out the three nonzero defaults set below.
  std::fill_n(parameters, words, 0);
  parameters[1] = 6;
  parameters[5] = 512;
  parameters[6] = 1;
  return code_of(Status::success);
}
