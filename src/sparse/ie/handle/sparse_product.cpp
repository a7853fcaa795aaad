// The product of two sparse matrices as a new handle, in one call or in stages. The operands are brought into the
// orientation of the core's driver, which forms the product; CSC operands are the CSR arrays of their transposes.
#include "frame/core/sparse_handle.h"
#include "ryn/sparse_handle.h"
#include "sparse/ie/handle/result.h"

namespace ryn::sparse {
namespace {

/// An operand as the driver sees it.
template <class T>
struct Factor {
  const MatrixStore* store = nullptr;
  const T* values = nullptr;
};

/// The conjugated values of B's primary store, made once and kept in its internal array.
template <class T>
Status conjugated_copy(Handle* b, Factor<T>& factor) {
  MatrixStore* store = b->store();
  if (store == nullptr) return Status::internal_error;
  if (store->internal == nullptr) {
    const Int lines = b->format == code_of(Format::csc) ? store->columns : store->rows;
    const Int count = store->row_end[lines - 1] - store->base;
    auto* copy = static_cast<T*>(new_array(count, sizeof(T)));
    if (copy == nullptr) return Status::allocation_failed;
    if (store->values == nullptr) {
      ryn_serv_free(copy);
      return Status::allocation_failed;
    }
    for (Int k = 0; k < count; ++k) copy[k] = conj(static_cast<const T*>(store->values)[k]);
    store->internal = copy;
  }
  factor.values = static_cast<const T*>(store->internal);
  return Status::success;
}

/// op(X) in X's own format: the primary store, or the transposed one that the core makes.
const MatrixStore* oriented_store(Handle* x, Int op) {
  if (op == code_of(Operation::none)) return x->store();
  ryn_sparse_transposeMatrix_i4(x, op);
  return x->transposed;
}

/// The dimensions of the product and the stores of its factors, or the status that refuses them.
template <class T>
struct Operands {
  Factor<T> a;
  Factor<T> b;
  Int rows = 0;
  Int columns = 0;
};

template <class T>
Status orient(Int op_a, Handle* a, Int op_b, Handle* b, Operands<T>& x) {
  x.a.store = oriented_store(a, op_a);
  if (x.a.store == nullptr) return Status::internal_error;
  x.a.values = values_for<T>(x.a.store, op_a);
  Int inner = x.a.store->columns;
  if (a->format == b->format) {
    x.b.store = oriented_store(b, op_b);
  } else if (op_b == code_of(Operation::none)) {
    // Mixed CSR and CSC: the transpose of B in its own format holds B in the format of A.
    ryn_sparse_transposeMatrix_i4(b, code_of(Operation::transpose));
    x.b.store = b->transposed;
    if (b->rows != inner) return Status::invalid_value;
    x.columns = b->columns;
  } else {
    x.b.store = b->store();
    if (b->columns != inner) return Status::invalid_value;
    x.columns = b->rows;
    // B of another data type takes part in the structure alone, which reads none of its values.
    const bool conjugated = is_complex<T> && op_b == code_of(Operation::conj_transpose) && b->data_type == a->data_type;
    if (conjugated) {
      if (const Status status = conjugated_copy<T>(b, x.b); status != Status::success) return status;
    }
  }
  if (x.b.store == nullptr) return Status::internal_error;
  if (x.b.values == nullptr) x.b.values = values_for<T>(x.b.store, a->format == b->format ? op_b : 10);
  if (a->format == code_of(Format::bsr) && x.a.store->block_size != x.b.store->block_size) {
    return Status::not_supported;
  }
  x.rows = x.a.store->rows;
  if (a->format == b->format) {
    x.columns = x.b.store->columns;
    if (inner != x.b.store->rows) return Status::invalid_value;
  }
  return Status::success;
}

#define RYN_FACTOR(f) (f).store->base, (f).values, (f).store->col_index, (f).store->row_start, (f).store->row_end

template <class T>
Int call_driver(Int format, Int request, const Operands<T>& x, Int c_base, ProductArrays<T>& c) {
  const auto csr = by_type<T>(ryn_sparse_s_csr__g_n_spmm_i4, ryn_sparse_d_csr__g_n_spmm_i4,
                              ryn_sparse_c_csr__g_n_spmm_i4, ryn_sparse_z_csr__g_n_spmm_i4);
  if (format == code_of(Format::csc)) {
    return csr(x.columns, x.rows, RYN_FACTOR(x.b), RYN_FACTOR(x.a), c_base, &c.values, &c.col_index, &c.row_ptr,
               request);
  }
  if (format == code_of(Format::bsr) && !is_structure(request)) {
    const auto bsr = by_type<T>(ryn_sparse_s_bsr__g_n_spmm_i4, ryn_sparse_d_bsr__g_n_spmm_i4,
                                ryn_sparse_c_bsr__g_n_spmm_i4, ryn_sparse_z_bsr__g_n_spmm_i4);
    return bsr(x.rows, x.columns, RYN_FACTOR(x.a), RYN_FACTOR(x.b), c_base, &c.values, &c.col_index, &c.row_ptr,
               request, x.a.store->block_layout, x.b.store->block_layout, x.a.store->block_size);
  }
  return csr(x.rows, x.columns, RYN_FACTOR(x.a), RYN_FACTOR(x.b), c_base, &c.values, &c.col_index, &c.row_ptr, request);
}

template <class T>
Status sp2m(Int op_a, Handle* a, Int op_b, Handle* b, Int request, Handle** c) {
  if (a->format == code_of(Format::coo)) return Status::not_supported;
  Operands<T> x;
  if (const Status status = orient(op_a, a, op_b, b, x); status != Status::success) return status;
  ProductResult result;
  const Status made = is_finishing(request) ? reuse_result(*c, result) : new_result(data_type_of<T>, result);
  if (made != Status::success) return made;
  const Int c_base = x.a.store->base & x.b.store->base;
  ProductArrays<T> arrays = handed_in<T>(result, request);
  if (const Int status = call_driver(a->format, request, x, c_base, arrays); status != 0) {
    release_result(result);
    return Status{status};
  }
  const ResultShape shape{data_type_of<T>,
                          a,
                          x.rows,
                          x.columns,
                          c_base,
                          c_base,
                          x.a.store->block_size,
                          x.a.store->block_layout & x.b.store->block_layout};
  finish_result(result, shape, arrays.row_ptr, arrays.col_index, arrays.values, c);
  return Status::success;
}

/// Only CSR and CSC may be mixed.
bool formats_pair(const Handle* a, const Handle* b) {
  const bool either_fixed = a->format == code_of(Format::coo) || a->format == code_of(Format::bsr) ||
                            b->format == code_of(Format::coo) || b->format == code_of(Format::bsr);
  return a->format == b->format || !either_fixed;
}

/// The product in A's data type. B must have the same one, unless only the structure is formed.
Status dispatch(Int op_a, Handle* a, Int op_b, Handle* b, Int request, Handle** c) {
  if (element_bytes(a->data_type) == 0) return Status::internal_error;
  if (b->data_type != a->data_type && !is_structure(request)) return Status::invalid_value;
  return with_element_type(a->data_type, [&]<class T>(T) { return sp2m<T>(op_a, a, op_b, b, request, c); });
}

Status sp2m_entry(Int op_a, Int a_type, Handle* a, Int op_b, Int b_type, Handle* b, Int request, Handle** c) {
  if (a == nullptr || b == nullptr || c == nullptr) return Status::null_pointer;
  if (is_finishing(request) && *c == nullptr) return Status::null_pointer;
  if (!valid_operation(op_a) || !valid_operation(op_b)) return Status::invalid_value;
  if (a_type != code_of(MatrixType::general) || b_type != code_of(MatrixType::general)) return Status::not_supported;
  if (!formats_pair(a, b)) return Status::not_supported;
  return dispatch(op_a, a, op_b, b, request, c);
}

Status spmm_entry(Int op, Handle* a, Handle* b, Handle** c) {
  if (a == nullptr || b == nullptr || c == nullptr) return Status::null_pointer;
  if (!valid_operation(op)) return Status::invalid_value;
  if (!formats_pair(a, b)) return Status::not_supported;
  return dispatch(op, a, code_of(Operation::none), b, code_of(Request::whole), c);
}

}  // namespace
}  // namespace ryn::sparse

using namespace ryn;
using namespace ryn::sparse;

RYN_API Int ryn_sparse_sp2m_i4_avx(Int op_a, Int a_type, Int, Int, Handle* a, Int op_b, Int b_type, Int, Int, Handle* b,
                                   Int request, Handle** c) {
  return code_of(sp2m_entry(op_a, a_type, a, op_b, b_type, b, request, c));
}

RYN_API Int ryn_sparse_spmm_i4_avx(Int op, Handle* a, Handle* b, Handle** c) {
  return code_of(spmm_entry(op, a, b, c));
}
