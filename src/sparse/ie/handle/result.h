// The result handle of a product of two sparse matrices: new, or continued from an earlier stage, and filled with the
// arrays that the core's driver hands back.
#pragma once

#include "sparse/ie/handle/lifecycle.h"

namespace ryn::sparse {

struct ProductResult {
  Handle* handle = nullptr;
  MatrixStore* store = nullptr;
  bool reused = false;
};

/// A new handle of the data type, in CSR, with a fresh store and records; 2 with nothing kept when one is refused.
Status new_result(DataType type, ProductResult& result);

/// The handle of an earlier stage: 2 without a store, 5 without a row pointer.
Status reuse_result(Handle* handle, ProductResult& result);

/// Releases a new result whole; a reused one is left as it is.
void release_result(ProductResult& result);

/// The arrays from the core.
template <class T>
struct ProductArrays {
  T* values = nullptr;
  Int* col_index = nullptr;
  Int* row_ptr = nullptr;
};

/// What a result records besides its arrays.
struct ResultShape {
  DataType type;
  const Handle* first;  ///< Whose format, memory hint and inherited flag the result takes.
  Int rows;
  Int columns;
  Int base;        ///< Of the store.
  Int count_base;  ///< Subtracted from the last row pointer.
  Int block_size;
  Int block_layout;
};

/// Fills the result and stores it in *c.
void finish_result(ProductResult& result, const ResultShape& shape, Int* row_ptr, Int* col_index, void* values,
                   Handle** c);

/// The arrays a stage hands in: those of the continued result for 92, its row pointer alone for 94, else none.
template <class T>
ProductArrays<T> handed_in(const ProductResult& result, Int request) {
  if (!result.reused) return {};
  if (request == code_of(Request::finish)) {
    return {static_cast<T*>(result.store->values), result.store->col_index, result.store->row_start};
  }
  return {nullptr, nullptr, result.store->row_start};
}

inline bool is_finishing(Int request) {
  return request == code_of(Request::finish) || request == code_of(Request::finish_structure);
}
inline bool is_structure(Int request) {
  return request == code_of(Request::structure) || request == code_of(Request::finish_structure);
}

/// The values handed to the core for a store: its conjugated copy for complex data with operation 12.
template <class T>
const T* values_for(const MatrixStore* store, Int op) {
  if (is_complex<T> && op == code_of(Operation::conj_transpose)) return static_cast<const T*>(store->internal);
  return static_cast<const T*>(store->values);
}

/// Whether a handle holds a CSR, CSC or BSR matrix.
inline bool is_compressed(const Handle* h) {
  return h->format == code_of(Format::csr) || h->format == code_of(Format::csc) || h->format == code_of(Format::bsr);
}

}  // namespace ryn::sparse
