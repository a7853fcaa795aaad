// Symmetric products as new handles: syrk, op(A) op(A)^H, and sypr, op(A) B op(A)^H for a B stored by one triangle.
// The transpose of A is always the core's transposed store, conjugated for complex data.
#include "frame/core/sparse_handle.h"
#include "ryn/sparse_handle.h"
#include "sparse/ie/handle/result.h"

namespace ryn::sparse {
namespace {

/// The partner of A in every symmetric product.
template <class T>
constexpr Int partner_op = code_of(is_complex<T> ? Operation::conj_transpose : Operation::transpose);

/// A and its transposed store, after the core made it.
struct Transposed {
  // Borrowed from the handle of A, as is `t`; nothing here frees either of them.
  MatrixStore* a = nullptr;
  MatrixStore* t = nullptr;
  // The order of the square result, in the units of the store: rows for CSR, block rows for BSR.
  Int n = 0;
};

// Has the core build the transposed store and only then reads both pointers, since `a->transposed`
// is filled by that call. For a 3 by 5 matrix A the result has order 3 when op is none and order 5
// otherwise. A failure of the core comes back as internal_error, whatever its code.
template <class T>
Status transposed_pair(Handle* a, Int op, Transposed& pair) {
  if (ryn_sparse_transposeMatrix_i4(a, partner_op<T>) != 0) return Status::internal_error;
  pair = {a->store(), a->transposed, 0};
  if (pair.a == nullptr || pair.t == nullptr) return Status::internal_error;
  pair.n = op == code_of(Operation::none) ? pair.a->rows : pair.a->columns;
  return Status::success;
}

// Five kernel arguments in a fixed order. The values are passed separately because those of the
// transposed store may come from `internal`. `s` is expanded several times, so it must have no
// side effects.
#define RYN_STORE(s, values) (s)->base, values, (s)->col_index, (s)->row_start, (s)->row_end

// For complex data the kernel needs the conjugated values, which a store keeps in `internal`
// beside the plain ones. Real data has no such copy and uses `values`.
template <class T>
const T* partner_values(const MatrixStore* t) {
  return static_cast<const T*>(is_complex<T> ? t->internal : t->values);
}

// Transposes A, obtains a result record, lets the kernel for T fill the arrays, and hands them to
// the handle in `c`. The format is checked first, so an unsupported matrix is refused before the
// core transposes it.
template <class T>
Status syrk(Int op, Handle* a, Handle** c, Int request) {
  if (a->format != code_of(Format::csr) && a->format != code_of(Format::bsr)) return Status::not_supported;
  Transposed pair;
  if (const Status status = transposed_pair<T>(a, op, pair); status != Status::success) return status;
  const bool bsr = a->format == code_of(Format::bsr);
  ProductResult result;
  // A finish request takes up the result that an earlier call left in *c, and the kernel gets its
  // row pointer back. Other requests start a new result with all three arrays null.
  const bool continues = request == code_of(Request::finish);
  const Status made = continues ? reuse_result(*c, result) : new_result(data_type_of<T>, result);
  if (made != Status::success) return made;
  ProductArrays<T> arrays{nullptr, nullptr, continues ? result.store->row_start : nullptr};
  const MatrixStore* s = pair.a;
  const Int base = s->base;
  Int status;
  if (bsr) {
    // The kernels receive the addresses of the array pointers, so they can set the pointers
    // themselves. The BSR ones also take the layout and size of the blocks, which A and its
    // transpose share.
    status = by_type<T>(ryn_sparse_s_bsr__g_n_syrk_i4, ryn_sparse_d_bsr__g_n_syrk_i4, ryn_sparse_c_bsr__g_n_syrk_i4,
                        ryn_sparse_z_bsr__g_n_syrk_i4)(
        request, op, s->rows, s->columns, RYN_STORE(s, static_cast<const T*>(s->values)),
        RYN_STORE(pair.t, partner_values<T>(pair.t)), base, &arrays.values, &arrays.col_index, &arrays.row_ptr,
        s->block_layout, s->block_size);
  } else {
    status = by_type<T>(ryn_sparse_s_csr__g_n_syrk_i4, ryn_sparse_d_csr__g_n_syrk_i4, ryn_sparse_c_csr__g_n_syrk_i4,
                        ryn_sparse_z_csr__g_n_syrk_i4)(
        request, op, s->rows, s->columns, RYN_STORE(s, static_cast<const T*>(s->values)),
        RYN_STORE(pair.t, partner_values<T>(pair.t)), base, &arrays.values, &arrays.col_index, &arrays.row_ptr);
  }
  // From here on the result record has to be released on failure, before the kernel's own status
  // is passed on.
  if (status != 0) {
    release_result(result);
    return Status{status};
  }
  const ResultShape shape{data_type_of<T>, a, pair.n, pair.n, base, base, s->block_size, s->block_layout};
  finish_result(result, shape, arrays.row_ptr, arrays.col_index, arrays.values, c);
  return Status::success;
}

// The raw integers of the public call. They mean nothing until `valid_b_descriptor` has accepted
// them.
struct BDescriptor {
  Int type;
  Int fill;
  Int diag;
};

// Follows the path of `syrk` with B in the middle. The kernel gets B as a handle, not as arrays,
// so B has to be brought into the expected form first. `sypr_entry` has already made sure that B
// exists and has the element type T.
template <class T>
Status sypr(Int op, Handle* a, Handle* b, BDescriptor d, Handle** c, Int request) {
  if (a->format == code_of(Format::csc) || a->format == code_of(Format::coo)) return Status::not_supported;
  Transposed pair;
  if (const Status status = transposed_pair<T>(a, op, pair); status != Status::success) return status;
  if (b->store() == nullptr) return Status::internal_error;
  if (a->format != b->format) return Status::not_supported;
  const bool bsr = a->format == code_of(Format::bsr);
  // Blocks of A are multiplied by blocks of B, so both need the same size.
  if (bsr && pair.a->block_size != b->store()->block_size) return Status::not_supported;
  // Converts B itself, not a copy: the caller's handle is in the three-array form afterwards, even
  // if a later step fails.
  if (b->store()->three_arrays == 0) {
    const Int status =
        by_type<T>(ryn_sparse_s_convert_4arrays_format_i4, ryn_sparse_d_convert_4arrays_format_i4,
                   ryn_sparse_c_convert_4arrays_format_i4, ryn_sparse_z_convert_4arrays_format_i4)(b, T{});
    if (status != 0) return Status{status};
  }
  // Read after the conversion, so that it is the store the converted handle holds.
  const MatrixStore* bs = b->store();
  ProductResult result;
  const Status made = is_finishing(request) ? reuse_result(*c, result) : new_result(data_type_of<T>, result);
  if (made != Status::success) return made;
  ProductArrays<T> arrays = handed_in<T>(result, request);
  const MatrixStore* s = pair.a;
  Int status;
  if (bsr) {
    status = by_type<T>(ryn_sparse_s_bsr__g_n_sypr_i4, ryn_sparse_d_bsr__g_n_sypr_i4, ryn_sparse_c_bsr__g_n_sypr_i4,
                        ryn_sparse_z_bsr__g_n_sypr_i4)(
        request, op, s->rows, s->columns, RYN_STORE(s, static_cast<const T*>(s->values)),
        RYN_STORE(pair.t, partner_values<T>(pair.t)), d.type, d.fill, d.diag, b, bs->base, &arrays.values,
        &arrays.col_index, &arrays.row_ptr, s->block_layout, bs->block_layout, s->block_size);
  } else {
    status = by_type<T>(ryn_sparse_s_csr__g_n_sypr_i4, ryn_sparse_d_csr__g_n_sypr_i4, ryn_sparse_c_csr__g_n_sypr_i4,
                        ryn_sparse_z_csr__g_n_sypr_i4)(
        request, op, s->rows, s->columns, RYN_STORE(s, static_cast<const T*>(s->values)),
        RYN_STORE(pair.t, partner_values<T>(pair.t)), d.type, d.fill, d.diag, b, bs->base, &arrays.values,
        &arrays.col_index, &arrays.row_ptr);
  }
  if (status != 0) {
    release_result(result);
    return Status{status};
  }
  // The result is in the base its row pointer starts from, whichever operand's that is.
  const Int base = arrays.row_ptr != nullptr ? arrays.row_ptr[0] : bs->base;
  // The block size is that of both operands, by the check above, but the layout of the result's
  // blocks is B's, whereas `syrk` uses A's.
  const ResultShape shape{data_type_of<T>, a, pair.n, pair.n, base, base, bs->block_size, bs->block_layout};
  finish_result(result, shape, arrays.row_ptr, arrays.col_index, arrays.values, c);
  return Status::success;
}

// Turns the data type stored in the handle into a template argument. The lambda's parameter serves
// only to deduce T. A data type without an element size is refused before the dispatch.
Status syrk_of_type(Int op, Handle* a, Handle** c, Int request) {
  if (element_bytes(a->data_type) == 0) return Status::internal_error;
  return with_element_type(a->data_type, [&]<class T>(T) { return syrk<T>(op, a, c, request); });
}

/// The rule for B's descriptor: the type's fill mode, when it has one, and the diagonal.
bool valid_b_descriptor(BDescriptor d) {
  // A general B passes with any fill and diagonal, which are not looked at; `sypr_entry` then
  // refuses it as not supported.
  if (d.type == code_of(MatrixType::general)) return true;
  // The range test relies on the matrix types being numbered without gaps from general to
  // block_diagonal.
  if (d.type < code_of(MatrixType::general) || d.type > code_of(MatrixType::block_diagonal)) return false;
  const bool has_fill = d.type != code_of(MatrixType::diagonal) && d.type != code_of(MatrixType::block_diagonal);
  if (has_fill && !is_fill_mode(d.fill)) return false;
  return is_diag_type(d.diag);
}

// The order of the checks decides which status a caller sees when several things are wrong. B is
// tested for null late, because the identity case does without it.
Status sypr_entry(Int op, Handle* a, Handle* b, BDescriptor d, Handle** c, Int request) {
  if (a == nullptr || c == nullptr) return Status::null_pointer;
  // A finishing request continues the result of an earlier call, so there must be one.
  if (is_finishing(request) && *c == nullptr) return Status::null_pointer;
  if (!valid_operation(op) || !valid_b_descriptor(d)) return Status::invalid_value;
  // With a unit diagonal B is the identity, and op(A) B op(A)^H is just op(A) op(A)^H. The work
  // goes to `syrk`, and `b` is not touched and may be null. A structure request does not take this
  // route and ends as not supported below.
  const bool identity = d.type == code_of(MatrixType::diagonal) && d.diag == code_of(DiagType::unit);
  if (identity && !is_structure(request)) return syrk_of_type(op, a, c, request);
  const bool triangle_stored = d.type == code_of(MatrixType::symmetric) || d.type == code_of(MatrixType::hermitian);
  const bool fill_stored = d.fill == code_of(FillMode::lower) || d.fill == code_of(FillMode::upper);
  if (!triangle_stored || !fill_stored || d.diag != code_of(DiagType::non_unit)) return Status::not_supported;
  if (b == nullptr) return Status::null_pointer;
  if (a->format != b->format) return Status::not_supported;
  if (element_bytes(a->data_type) == 0) return Status::internal_error;
  // The kernel reads the arrays of both matrices as one type T, so mixed precisions cannot go
  // through.
  if (b->data_type != a->data_type) return Status::invalid_value;
  return with_element_type(a->data_type, [&]<class T>(T) { return sypr<T>(op, a, b, d, c, request); });
}

}  // namespace
}  // namespace ryn::sparse

using namespace ryn;
using namespace ryn::sparse;

// Computes the whole product in one call, so no earlier result is taken from *c.
RYN_API Int ryn_sparse_syrk_i4_avx(Int op, Handle* a, Handle** c) {
  if (a == nullptr || c == nullptr) return code_of(Status::null_pointer);
  if (!valid_operation(op)) return code_of(Status::invalid_value);
  return code_of(syrk_of_type(op, a, c, code_of(Request::whole)));
}

RYN_API Int ryn_sparse_sypr_i4_avx(Int op, Handle* a, Handle* b, Int b_type, Int b_fill, Int b_diag, Handle** c,
                                   Int request) {
  return code_of(sypr_entry(op, a, b, {b_type, b_fill, b_diag}, c, request));
}
