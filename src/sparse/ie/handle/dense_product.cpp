// The product of two sparse matrices written into a dense matrix of the caller's. B is brought into A's orientation and
// the core's driver forms C := 1 op(A) B + 0 C; for CSC operands it forms the transpose, which is C in the other
// layout.
#include "frame/core/sparse_handle.h"
#include "ryn/sparse_handle.h"
#include "sparse/ie/handle/result.h"

namespace ryn::sparse {
namespace {

// Reads both handles, so the caller tests them for null first.
Status check(Int op, const Handle* a, const Handle* b, Int layout, Int ldc) {
  if (!valid_operation(op)) return Status::invalid_value;
  if (layout != code_of(Layout::row_major) && layout != code_of(Layout::column_major)) return Status::invalid_value;
  if (ldc < 0) return Status::invalid_value;
  const bool either_fixed = a->format == code_of(Format::coo) || a->format == code_of(Format::bsr) ||
                            b->format == code_of(Format::coo) || b->format == code_of(Format::bsr);
  // CSR and CSC may be mixed, while BSR must meet BSR. COO is refused on either side: a COO B with
  // another A fails the first test, and a COO A fails the second.
  if ((a->format != b->format && either_fixed) || a->format == code_of(Format::coo)) return Status::not_supported;
  if (b->data_type != a->data_type) return Status::invalid_value;
  return Status::success;
}

template <class T>
Status spmmd(Int op, Handle* a, Handle* b, Int layout, T* c, Int ldc) {
  if (a == nullptr || b == nullptr || c == nullptr) return Status::null_pointer;
  if (const Status status = check(op, a, b, layout, ldc); status != Status::success) return status;
  const MatrixStore* sa = a->store();
  // From here sa describes op(A), sizes included: a 2 by 3 matrix A with a transpose gives 3 rows
  // and 2 columns. If no transposed store results, the null test below catches it.
  if (op != code_of(Operation::none)) {
    ryn_sparse_transposeMatrix_i4(a, op);
    sa = a->transposed;
  }
  if (sa == nullptr) return Status::internal_error;
  const MatrixStore* sb = b->store();
  Int columns = 0;
  // The transpose of a CSC matrix, stored by columns, has the same arrays as the matrix itself
  // stored by rows, and the reverse holds for CSR. The derived store therefore serves as B in A's
  // format, but the sizes are taken from the handle, which describes B and not its transpose.
  if (a->format != b->format) {
    ryn_sparse_transposeMatrix_i4(b, code_of(Operation::transpose));
    sb = b->transposed;
    if (b->rows != sa->columns) return Status::invalid_value;
    columns = b->columns;
  }
  if (sb == nullptr) return Status::internal_error;
  const bool bsr = a->format == code_of(Format::bsr);
  // Blocks must be stored by rows with base 0 or by columns with base 1, in both operands.
  if (bsr && (sa->block_layout != sa->base || sb->block_layout != sb->base)) return Status::not_supported;
  if (a->format == b->format) {
    columns = sb->columns;
    if (sa->columns != sb->rows) return Status::invalid_value;
  }
  const Int rows = sa->rows;
  if (bsr && sa->block_size != sb->block_size) return Status::not_supported;
  // The operation applies to A alone, so B's values are used as stored.
  const T* a_values = values_for<T>(sa, op);
  const auto* b_values = static_cast<const T*>(sb->values);
// The arguments of one operand in the order the drivers take them; the CSC case below swaps the
// two groups.
#define RYN_A sa->base, a_values, sa->col_index, sa->row_start, sa->row_end
#define RYN_B sb->base, b_values, sb->col_index, sb->row_start, sb->row_end
  Int status;
  if (bsr) {
    status = by_type<T>(ryn_sparse_s_bsr_ng_n_spmmd_i4, ryn_sparse_d_bsr_ng_n_spmmd_i4, ryn_sparse_c_bsr_ng_n_spmmd_i4,
                        ryn_sparse_z_bsr_ng_n_spmmd_i4)(rows, columns, RYN_A, RYN_B, c, layout, ldc, one<T>, T{},
                                                        sa->block_layout, sb->block_layout, sa->block_size);
  } else {
    const auto csr = by_type<T>(ryn_sparse_s_csr_ng_n_spmmd_i4, ryn_sparse_d_csr_ng_n_spmmd_i4,
                                ryn_sparse_c_csr_ng_n_spmmd_i4, ryn_sparse_z_csr_ng_n_spmmd_i4);
    // CSC arrays read as CSR describe the transposes, so the driver forms the product of B's
    // transpose and op(A)'s transpose, with operands and sizes exchanged. For a 2 by 4 result it
    // is called with 4 rows and 2 columns. Element (j, i) of that in the other layout lies where
    // element (i, j) of C belongs, at i * ldc + j for row-major C, so nothing has to be moved.
    if (a->format == code_of(Format::csc)) {
      const Int other = code_of(layout == code_of(Layout::row_major) ? Layout::column_major : Layout::row_major);
      status = csr(columns, rows, RYN_B, RYN_A, c, other, ldc, one<T>, T{});
    } else {
      status = csr(rows, columns, RYN_A, RYN_B, c, layout, ldc, one<T>, T{});
    }
  }
#undef RYN_A
#undef RYN_B
  return Status{status};
}

}  // namespace
}  // namespace ryn::sparse

using namespace ryn;
using namespace ryn::sparse;

// The type of c selects the instance of spmmd and with it the driver.
RYN_API Int ryn_sparse_s_spmmd_i4_avx(RYN_SPARSE_SPMMD_PARAMETERS(float)) {
  return code_of(spmmd(op, a, b, layout, c, ldc));
}
RYN_API Int ryn_sparse_d_spmmd_i4_avx(RYN_SPARSE_SPMMD_PARAMETERS(double)) {
  return code_of(spmmd(op, a, b, layout, c, ldc));
}
RYN_API Int ryn_sparse_c_spmmd_i4_avx(RYN_SPARSE_SPMMD_PARAMETERS(ComplexF)) {
  return code_of(spmmd(op, a, b, layout, c, ldc));
}
RYN_API Int ryn_sparse_z_spmmd_i4_avx(RYN_SPARSE_SPMMD_PARAMETERS(ComplexD)) {
  return code_of(spmmd(op, a, b, layout, c, ldc));
}
