// trsv: a triangular system with one right-hand side, solved in place by diagonal blocks. The rectangles between them
// go to the core's gemv.
#include "blas/level2/triangular.h"
#include "frame/core/level2.h"
#include "ryn/level2.h"

namespace ryn::blas::level2 {
namespace {

constexpr Index block_order = 32;

/// x[to] -= op(R) * x[from], where R is the given rows and columns of A.
template <class T>
void subtract_rectangle(const char* trans, Run rows, Run columns, Matrix<const T> a, Strided<T> x, Run from, Run to) {
  const auto lowest_address = [&](Run piece) { return &x[x.step < 0 ? piece.end - 1 : piece.begin]; };
  const auto core_gemv = by_type<T>(ryn_blas_sgemv, ryn_blas_dgemv, ryn_blas_cgemv, ryn_blas_zgemv);
  const auto [m, n, lda, inc] = std::array{Int(rows.size()), Int(columns.size()), Int(a.ld), Int(x.step)};
  constexpr T minus_one = from_real<T>(-1);
  core_gemv(trans, &m, &n, &minus_one, &a(rows.begin, columns.begin), &lda, lowest_address(from), &inc, &one<T>,
            lowest_address(to), &inc, 1);
}

/// Without a transposition, each full block is removed from all later unknowns once it is solved, even if there are
/// none. With one, all earlier unknowns are removed from a block before it is solved.
template <class T>
void trsv(char uplo, const char* trans, char diag, Index n, ConstMatrix<T> a, Strided<T> x) {
  const Triangle triangle = triangle_of(uplo, *trans, diag);
  const bool plain = triangle.op == Op::none;
  for (Index done = 0; done < n; done += block_order) {
    const Run block = next_block(!acts_as_upper(triangle.uplo, triangle.op), done, std::min(block_order, n - done), n);
    const Run beside = rows_beside(triangle.uplo, block, n);
    if (!plain && done > 0) subtract_rectangle(trans, beside, block, a, x, beside, block);
    solve_block(triangle, block.size(), a.block(block.begin, block.begin), x + block.begin);
    if (plain && block.size() == block_order) subtract_rectangle(trans, beside, block, a, x, block, beside);
  }
}

/// The exported solve, which passes trans on to the core's gemv as the caller gave it.
template <class T>
void trsv_entry(const char* uplo, const char* trans, const char* diag, const Int* n, const T* a, const Int* lda, T* x,
                const Int* incx) {
  trsv(*uplo, trans, *diag, *n, {a, *lda}, walk(x, *n, *incx));
}

}  // namespace
}  // namespace ryn::blas::level2

namespace ryn {

RYN_TRIANGULAR_VECTOR_ENTRY(ryn_blas_avx_xstrsv, float, trsv_entry)
RYN_TRIANGULAR_VECTOR_ENTRY(ryn_blas_avx_xdtrsv, double, trsv_entry)
RYN_TRIANGULAR_VECTOR_ENTRY(ryn_blas_avx_xctrsv, ComplexF, trsv_entry)
RYN_TRIANGULAR_VECTOR_ENTRY(ryn_blas_avx_xztrsv, ComplexD, trsv_entry)

}  // namespace ryn
