// A deep copy of a handle's primary store in a new handle, which owns the new arrays. Hints, optimised data and
// derived stores are not copied.
#include <algorithm>

#include "ryn/sparse_handle.h"
#include "sparse/ie/handle/lifecycle.h"

namespace ryn::sparse {
namespace {

/// The arrays of a copy, released together unless the new store has taken them over.
struct CopyArrays {
  Int* starts = nullptr;  ///< COO: the row indices.
  Int* ends = nullptr;
  Int* index = nullptr;
  void* values = nullptr;

  void release() const {
    // In the three-array form ends points one element into the starts block, so it is not an
    // allocation of its own and must not be freed. A separate ends array fails the comparison and
    // is freed here.
    if (starts == nullptr || ends != starts + 1) ryn_serv_free(ends);
    ryn_serv_free(starts);
    ryn_serv_free(index);
    ryn_serv_free(values);
  }
};

// Wraps the copied arrays with the public constructor of the format. Whatever is neither CSR nor
// CSC goes to the BSR constructor, so the caller must have ruled out other codes.
template <class T>
Int create_like(Format format, Handle** copy, const MatrixStore& store, const CopyArrays& a) {
  auto* values = static_cast<T*>(a.values);
  const Int base = store.base;
  if (format == Format::csr) {
    return by_type<T>(ryn_sparse_s_create_csr_i4_avx, ryn_sparse_d_create_csr_i4_avx, ryn_sparse_c_create_csr_i4_avx,
                      ryn_sparse_z_create_csr_i4_avx)(copy, base, store.rows, store.columns, a.starts, a.ends, a.index,
                                                      values);
  }
  if (format == Format::csc) {
    return by_type<T>(ryn_sparse_s_create_csc_i4_avx, ryn_sparse_d_create_csc_i4_avx, ryn_sparse_c_create_csc_i4_avx,
                      ryn_sparse_z_create_csc_i4_avx)(copy, base, store.rows, store.columns, a.starts, a.ends, a.index,
                                                      values);
  }
  // The store keeps the block layout as 0 or 1 but the constructor expects a Layout code, which
  // fill_store reduces to 0 or 1 again.
  const Int layout = code_of(store.block_layout == 0 ? Layout::row_major : Layout::column_major);
  return by_type<T>(ryn_sparse_s_create_bsr_i4_avx, ryn_sparse_d_create_bsr_i4_avx, ryn_sparse_c_create_bsr_i4_avx,
                    ryn_sparse_z_create_bsr_i4_avx)(copy, base, layout, store.rows, store.columns, store.block_size,
                                                    a.starts, a.ends, a.index, values);
}

template <class T>
Int copy_coo(const CooStore& store, CopyArrays& a, Handle** copy) {
  const Int nnz = store.entries;
  a.starts = static_cast<Int*>(new_array(nnz, sizeof(Int)));
  // Each allocation is tried only when the one before it succeeded, so the single test of values
  // covers all three. Arrays obtained before a failure stay in a, where copy_handle releases them.
  if (a.starts != nullptr) a.index = static_cast<Int*>(new_array(nnz, sizeof(Int)));
  if (a.index != nullptr) a.values = new_array(nnz, sizeof(T));
  if (a.values == nullptr) return code_of(Status::allocation_failed);
  std::copy_n(store.row_index, nnz, a.starts);
  std::copy_n(store.col_index, nnz, a.index);
  std::copy_n(static_cast<const T*>(store.values), nnz, static_cast<T*>(a.values));
  return by_type<T>(ryn_sparse_s_create_coo_i4_avx, ryn_sparse_d_create_coo_i4_avx, ryn_sparse_c_create_coo_i4_avx,
                    ryn_sparse_z_create_coo_i4_avx)(copy, store.base, store.rows, store.columns, nnz, a.starts, a.index,
                                                    static_cast<T*>(a.values));
}

/// The new arrays hold their contents before the constructor reads the last row end.
template <class T>
Int copy_compressed(Format format, const MatrixStore& store, CopyArrays& a, Handle** copy) {
  // The start and end arrays have one element per stored line, which is a column in CSC and a row
  // or block row otherwise.
  const Int n = format == Format::csc ? store.columns : store.rows;
  // Recomputed from the row ends because the entries field may be -1, or count values instead of
  // indices. With base 1 and row ends 3, 4, 6 the result is 5. It needs n to be at least 1.
  const Int nnz = store.row_end[n - 1] - store.base;
  // In BSR each index stands for a whole block: 5 blocks of size 2 hold 20 values. The product is
  // formed in 64 bits, as it can outgrow an Int.
  const std::int64_t values = std::int64_t{nnz} * store.block_size * store.block_size;
  const bool three_arrays = is_three_array(store.row_start, store.row_end);
  // With three arrays the element after the last start is also the last end, so n = 3 takes 4
  // elements and no separate ends array.
  const std::int64_t starts = std::int64_t{n} + (three_arrays ? 1 : 0);
  a.index = static_cast<Int*>(new_array(nnz, sizeof(Int)));
  if (a.index != nullptr) a.values = new_array(values, sizeof(T));
  if (a.values != nullptr) a.starts = static_cast<Int*>(new_array(starts, sizeof(Int)));
  if (a.starts != nullptr) a.ends = three_arrays ? a.starts + 1 : static_cast<Int*>(new_array(n, sizeof(Int)));
  // The chain of allocations ends here, so a null ends means that some step failed.
  if (a.ends == nullptr) return code_of(Status::allocation_failed);
  std::copy_n(store.row_start, starts, a.starts);
  if (!three_arrays) std::copy_n(store.row_end, n, a.ends);
  std::copy_n(store.col_index, nnz, a.index);
  std::copy_n(static_cast<const T*>(store.values), values, static_cast<T*>(a.values));
  const Int status = create_like<T>(format, copy, store, a);
  // The constructor counted indices. The copy records the number of values, which differs for BSR:
  // 5 blocks of size 2 change the field from 5 to 20.
  if (status == 0) (*copy)->store()->entries = static_cast<Int>(values);
  return status;
}

template <class T>
Status copy_handle(const Handle& source, Handle** destination) {
  const auto format = Format{source.format};
  CopyArrays arrays;
  Handle* copy = nullptr;
  const Int status = format == Format::coo ? copy_coo<T>(*source.coo(), arrays, &copy)
                                           : copy_compressed<T>(format, *source.store(), arrays, &copy);
  // The constructor can publish a handle and still fail to allocate its store, hence the separate
  // test of copy. The arrays are released here because destroy frees them only once owns_arrays is
  // set, which happens further down.
  if (status != 0) {
    arrays.release();
    if (copy != nullptr) destroy(copy);
    return Status{status};
  }
  if (format == Format::coo) {
    copy->coo()->owns_arrays = 1;
  } else {
    copy->store()->owns_arrays = 1;
  }
  // These replace the defaults that the constructor gave the new handle.
  copy->data_type = source.data_type;
  copy->format = source.format;
  copy->memory_hint = source.memory_hint;
  copy->inherited = source.inherited;
  *destination = copy;
  return Status::success;
}

}  // namespace

// The descriptor values are validated but have no influence on the copy. The destination is
// written only on success.
Status copy(const Handle* source, Int type, Int fill, Int diag, Handle** destination) {
  if (source == nullptr || destination == nullptr) return Status::null_pointer;
  if (!valid_descriptor(type, fill, diag)) return Status::invalid_value;
  if (element_bytes(source->data_type) == 0) return Status::internal_error;
  if (source->primary == nullptr) return Status::null_pointer;
  // This range check lets create_like treat its last case as BSR, and the data type check above
  // keeps with_element_type from taking an unknown code for ComplexF.
  if (source->format < 0 || source->format > static_cast<Int>(Format::bsr)) return Status::internal_error;
  return with_element_type(source->data_type, [&]<class T>(T) { return copy_handle<T>(*source, destination); });
}

}  // namespace ryn::sparse

RYN_API ryn::Int ryn_sparse_copy_i4_avx(ryn::sparse::Handle* source, ryn::Int type, ryn::Int fill, ryn::Int diag,
                                        ryn::sparse::Handle** copy) {
  return ryn::sparse::code_of(ryn::sparse::copy(source, type, fill, diag, copy));
}
