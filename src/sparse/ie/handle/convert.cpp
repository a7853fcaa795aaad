// op(A) of any handle as a new CSR or BSR handle. The core exports op(A) as CSR arrays and groups them into blocks;
// this file chooses the route, sizes the block arrays between the core's counting and filling passes, and decides who
// owns the arrays of the result.
#include <algorithm>
#include <limits>

#include "frame/core/sparse_handle.h"
#include "ryn/sparse_handle.h"
#include "sparse/ie/handle/result.h"

namespace ryn::sparse {
namespace {

/// The row pointer of `old_count` rows, lengthened to `new_count` rows with `fill`: the source itself when it is long
/// enough, else a new array. 0, or 2 when refused.
Int sparse_widen_row_pointer(Int old_count, Int new_count, Int fill, Int* source, Int** result) {
  if (new_count <= old_count) {
    *result = source;
    return 0;
  }
  auto* widened = static_cast<Int*>(new_array(std::int64_t{new_count} + 1, sizeof(Int)));
  if (widened == nullptr) return code_of(Status::allocation_failed);
  for (Index i = 0; i <= old_count; ++i) widened[i] = source[i];
  for (Index i = Index{old_count} + 1; i <= new_count; ++i) widened[i] = fill;
  *result = widened;
  return 0;
}

/// op(A) as CSR arrays from the core; `shared` when they are A's own.
template <class T>
struct Exported {
  Int rows = 0;
  Int columns = 0;
  Int* ptr = nullptr;
  Int* col = nullptr;
  T* val = nullptr;
  Int shared = 0;

  Int take(Handle* a, Int op) {
    return by_type<T>(ryn_sparse_s_export_csr_data_i4, ryn_sparse_d_export_csr_data_i4, ryn_sparse_c_export_csr_data_i4,
                      ryn_sparse_z_export_csr_data_i4)(a, op, &rows, &columns, &ptr, &col, &val, &shared);
  }

  void release() const {
    if (shared != 0) return;
    ryn_serv_free(col);
    ryn_serv_free(ptr);
    ryn_serv_free(val);
  }
};

/// Clears a failed result: a constructor that ran out of memory leaves a handle without a store.
void discard(Handle** c, Handle* before) {
  if (*c != before) destroy(*c);
  *c = before;
}

template <class T>
Status convert_csr(Handle* a, Int op, Handle** c) {
  Exported<T> e;
  if (const Int status = e.take(a, op); status != 0) {
    e.release();
    return Status{status};
  }
  Handle* const before = *c;
  const Int status = by_type<T>(ryn_sparse_s_create_csr_i4_avx, ryn_sparse_d_create_csr_i4_avx,
                                ryn_sparse_c_create_csr_i4_avx, ryn_sparse_z_create_csr_i4_avx)(
      c, e.ptr[0] != 0 ? 1 : 0, e.rows, e.columns, e.ptr, e.ptr + 1, e.col, e.val);
  if (status != 0) {
    discard(c, before);
    e.release();
    return Status{status};
  }
  if (e.shared == 0) {
    if ((*c)->store() == nullptr) return Status::internal_error;
    (*c)->store()->owns_arrays = 1;
  }
  return Status::success;
}

/// The block arrays of a conversion, released on failure.
template <class T>
struct Blocks {
  Int* ptr = nullptr;
  Int* col = nullptr;
  T* val = nullptr;

  void release() const {
    ryn_serv_free(ptr);
    ryn_serv_free(col);
    ryn_serv_free(val);
  }
};

/// The dimensions and base of the source, in points.
struct Source {
  Int rows;
  Int columns;
  Int base;
};

template <class T>
Int regroup(const Exported<T>& e, const Source& source, Int size, Int layout, Handle** c, Blocks<T>& blocks) {
  const Int mb = e.rows / size;
  const Int nb = e.columns / size;
  const Int order = std::max(e.rows, e.columns);
  // A block of more values than an Int counts is more than any store can hold.
  const std::int64_t block_values = std::int64_t{size} * size;
  if (block_values > std::numeric_limits<Int>::max()) return code_of(Status::allocation_failed);
  const auto area = static_cast<Int>(block_values);
  blocks.ptr = static_cast<Int*>(new_array(std::int64_t{std::max(mb, nb)} + 1, sizeof(Int)));
  if (blocks.ptr == nullptr) return code_of(Status::allocation_failed);
  Int* ptr = nullptr;
  if (sparse_widen_row_pointer(e.rows, e.columns, e.ptr[e.rows], e.ptr, &ptr) != 0) {
    return code_of(Status::allocation_failed);
  }
  const auto converter =
      by_type<T>(ryn_sparse_s_csrbsr_i4, ryn_sparse_d_csrbsr_i4, ryn_sparse_c_csrbsr_i4, ryn_sparse_z_csrbsr_i4);
  Int job[6] = {0, source.base, layout == code_of(Layout::row_major) ? 0 : 1, 0, 0, -1};
  Int status = converter(job, &order, &size, &area, e.val, e.col, ptr, nullptr, nullptr, blocks.ptr);
  if (status == 0) {
    const Int nnzb = blocks.ptr[0];
    blocks.col = static_cast<Int*>(new_array(nnzb, sizeof(Int)));
    blocks.val = static_cast<T*>(new_array(std::int64_t{nnzb} * area, sizeof(T)));
    // A core may answer a request for no bytes with null, which is no failure.
    const bool refused = (blocks.col == nullptr || blocks.val == nullptr) && nnzb != 0;
    status = refused ? code_of(Status::allocation_failed) : 0;
  }
  if (status == 0) {
    job[5] = 1;
    status = converter(job, &order, &size, &area, e.val, e.col, ptr, blocks.val, blocks.col, blocks.ptr);
  }
  if (ptr != e.ptr) ryn_serv_free(ptr);
  if (status != 0) return status;
  // The constructor asks for a column-index address even where there are no blocks; a null one for no blocks stands
  // in the store as it came.
  Int no_blocks = 0;
  Int* const col = blocks.col != nullptr ? blocks.col : &no_blocks;
  status = by_type<T>(ryn_sparse_s_create_bsr_i4_avx, ryn_sparse_d_create_bsr_i4_avx, ryn_sparse_c_create_bsr_i4_avx,
                      ryn_sparse_z_create_bsr_i4_avx)(c, source.base, layout, mb, nb, size, blocks.ptr, blocks.ptr + 1,
                                                      col, blocks.val);
  if (status == 0 && (*c)->store() != nullptr) (*c)->store()->col_index = blocks.col;
  return status;
}

/// Exports op(A) and groups it into blocks of the given size.
template <class T>
Status csr_route(Handle* a, const Source& source, Int size, Int layout, Int op, Handle** c) {
  if (source.rows % size != 0 || source.columns % size != 0) return Status::invalid_value;
  Exported<T> e;
  if (const Int status = e.take(a, op); status != 0) {
    e.release();
    return Status{status};
  }
  Handle* const before = *c;
  Blocks<T> blocks;
  Int status = regroup(e, source, size, layout, c, blocks);
  if (status == 0 && (*c)->store() == nullptr) status = code_of(Status::internal_error);
  e.release();
  if (status != 0) {
    discard(c, before);
    blocks.release();
    return Status{status};
  }
  (*c)->store()->owns_arrays = 1;
  return Status::success;
}

template <class T>
Status bsr_route(Handle* a, Int size, Int layout, Int op, Handle** c) {
  MatrixStore* store = a->store();
  if (store->block_layout != (layout == code_of(Layout::row_major) ? 0 : 1)) return Status::not_supported;
  const Int converted =
      by_type<T>(ryn_sparse_s_convert_4arrays_format_i4, ryn_sparse_d_convert_4arrays_format_i4,
                 ryn_sparse_c_convert_4arrays_format_i4, ryn_sparse_z_convert_4arrays_format_i4)(a, T{});
  if (converted != 0) return Status{converted};
  const bool same_size = size == store->block_size;
  const auto change =
      by_type<T>(ryn_sparse_s_bsrbsr_i4, ryn_sparse_d_bsrbsr_i4, ryn_sparse_c_bsrbsr_i4, ryn_sparse_z_bsrbsr_i4);
  const auto transpose = by_type<T>(ryn_sparse_s_convert_bsr_transpose_i4, ryn_sparse_d_convert_bsr_transpose_i4,
                                    ryn_sparse_c_convert_bsr_transpose_i4, ryn_sparse_z_convert_bsr_transpose_i4);
  constexpr Int not_applicable = -1;
  if (op == code_of(Operation::none)) {
    if (same_size)
      return copy(a, code_of(MatrixType::general), code_of(FillMode::upper), code_of(DiagType::non_unit), c);
    const Int changed = change(a, size, layout, op, c);
    if (changed != not_applicable) return changed == 0 ? Status::success : Status::invalid_value;
  } else if (same_size) {
    return Status{transpose(a, size, layout, op, c)};
  } else {
    Handle* intermediate = nullptr;
    const Int changed = change(a, size, layout, op, &intermediate);
    if (changed == 0) {
      const Int status = transpose(intermediate, size, layout, op, c);
      destroy(intermediate);
      return Status{status};
    }
    if (changed != not_applicable) return Status::invalid_value;
  }
  const Source points{store->rows * store->block_size, store->columns * store->block_size, store->base};
  return csr_route<T>(a, points, size, layout, op, c);
}

template <class T>
Status convert_bsr(Handle* a, Int size, Int layout, Int op, Handle** c) {
  if (a->format == code_of(Format::bsr)) return bsr_route<T>(a, size, layout, op, c);
  const bool coo = a->format == code_of(Format::coo);
  const Source source = coo ? Source{a->coo()->rows, a->coo()->columns, a->coo()->base}
                            : Source{a->store()->rows, a->store()->columns, a->store()->base};
  return csr_route<T>(a, source, size, layout, op, c);
}

Status convert_csr_entry(Handle* a, Int op, Handle** c) {
  if (a == nullptr || c == nullptr) return Status::null_pointer;
  if (!valid_operation(op)) return Status::invalid_value;
  if (element_bytes(a->data_type) == 0) return Status::internal_error;
  return with_element_type(a->data_type, [&]<class T>(T) { return convert_csr<T>(a, op, c); });
}

Status convert_bsr_entry(Handle* a, Int size, Int layout, Int op, Handle** c) {
  if (a == nullptr || c == nullptr) return Status::null_pointer;
  if (size < 1) return Status::invalid_value;
  if (layout != code_of(Layout::row_major) && layout != code_of(Layout::column_major)) return Status::invalid_value;
  if (!valid_operation(op)) return Status::invalid_value;
  if (element_bytes(a->data_type) == 0) return Status::internal_error;
  if (a->primary == nullptr) return Status::internal_error;
  return with_element_type(a->data_type, [&]<class T>(T) { return convert_bsr<T>(a, size, layout, op, c); });
}

}  // namespace
}  // namespace ryn::sparse

RYN_API ryn::Int ryn_sparse_convert_csr_i4_avx(ryn::sparse::Handle* a, ryn::Int op, ryn::sparse::Handle** c) {
  return ryn::sparse::code_of(ryn::sparse::convert_csr_entry(a, op, c));
}

RYN_API ryn::Int ryn_sparse_convert_bsr_i4_avx(ryn::sparse::Handle* a, ryn::Int block_size, ryn::Int block_layout,
                                               ryn::Int op, ryn::sparse::Handle** c) {
  return ryn::sparse::code_of(ryn::sparse::convert_bsr_entry(a, block_size, block_layout, op, c));
}
