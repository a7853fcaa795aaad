// Products of bf16 operands. All their arithmetic is that of floats.
#include <bit>

#include "blas/gemm/gemm.h"
#include "blas/mixed/widening.h"
#include "ryn/mixed.h"

namespace ryn::blas::mixed {
namespace {

// Multiplies bf16 operands by widening each element to a float and then working only in floats.
// The matrix product first tries to copy both operands into float work arrays for the float gemm;
// if either array is refused, it scales C by beta itself and adds the products column by column,
// widening as it goes. The matrix-vector product takes that second way at once. The routine that
// adds products knows nothing of beta, so its callers must scale the result before they call it.
float widened(Bf16 x) { return std::bit_cast<float>(std::uint32_t{x} << 16); }

template <int N>
RYN_INLINE Vec<float, N> load_widened(const Bf16* x, Width<N>) {
  // Fewer than eight values are read one at a time, so that the end of a row or column is not
  // overrun; the other branch reads sixteen bytes.
  if constexpr (N < 8) {
    return Vec<float, N>::generate([=](int k) { return widened(x[k]); });
  } else {
    __m128i halves;
    std::memcpy(&halves, x, sizeof halves);
    // Interleaving with zeros on the low side puts each value in the upper half of a 32-bit lane,
    // which is the shift by 16 in `widened`: 0x3F80 becomes 0x3F800000, or 1. The low four values
    // go to the lower half of the vector, so their order is kept.
    return {__m256(_mm256_set_m128i(_mm_unpackhi_epi16(__m128i{}, halves), _mm_unpacklo_epi16(__m128i{}, halves)))};
  }
}

/// y += alpha * op(A) * x, for an m x k matrix op(A). The even terms of each sum are added to y and the odd ones to
/// each other; then come the sum of these and a last even term without a partner.
RYN_FLATTEN void add_products(Index m, Index k, float alpha, Operand<Bf16> a, Strided<const Bf16> x, Strided<float> y) {
  // The distance in memory between neighbours in a row of op(A): a row of a transposed A is a
  // stored column.
  const Index term_step = a.transposed() ? 1 : a.stored.ld;
  const auto add_rows = [&](Index i, auto width) {
    const Bf16* const row = a.address(i, 0);
    const auto term = [&](Index l) { return (alpha * load_widened(row + l * term_step, width)) * widened(x[l]); };
    auto even = load(y + i, width);
    decltype(even) odd = {};
    for (Index l = 0; l + 1 < k; l += 2) {
      even += term(l);
      odd += term(l + 1);
    }
    // With k = 5 the loop leaves even = y + t0 + t2 and odd = t1 + t3, and t4 is added after their
    // sum.
    store(y + i, k % 2 == 0 ? even + odd : (even + odd) + term(k - 1));
  };
  // Vectors need consecutive rows of op(A) side by side in memory, which a transposed A doesn't
  // have. With a step of zero all rows add to one element, so each must load what the one before
  // it stored.
  if (a.transposed() || y.step == 0) {
    for (Index i = 0; i < m; ++i) add_rows(i, Width<1>{});
  } else {
    sweep<float>(0, m, add_rows);
  }
}

/// A copy of an operand in floats, in its stored shape.
class WideOperand {
 public:
  // The sizes given are those of op(x) and are turned back to the stored ones: a transposed 2 x 3
  // operand is stored as 3 x 2. Columns are spaced by a multiple of four, so 5 rows take 8.
  WideOperand(Int rows, Int columns, Operand<Bf16> x)
      : source_(x.stored),
        rows_(x.transposed() ? columns : rows),
        columns_(x.transposed() ? rows : columns),
        work_(round_up<std::int64_t>(rows_, 4), columns_) {}

  /// Has the core warn if there is no memory.
  bool refused() const { return ryn_serv_check_ptr_and_warn(work_.data(), "GEMM_BF16BF16F32") != 0; }

  // Call it only after `refused` has returned false, since it writes to the work array. Nothing is
  // transposed here, so gemm still needs the operand's op.
  RYN_FLATTEN Matrix<float> fill() const {
    const Matrix<float> to = work_.matrix();
    for (Index j = 0; j < columns_; ++j) {
      sweep<float, 2>(0, rows_, [&, from = source_.column(j)](Index i, auto width) {
        store(&to(i, j), load_widened(from + i, width));
      });
    }
    return to;
  }

 private:
  Matrix<const Bf16> source_;
  Int rows_;
  Int columns_;
  WorkArray<float> work_;
};

/// False, with C untouched, if there is no memory.
bool gemm_widened(GemmExtents size, float alpha, Operand<Bf16> a, Operand<Bf16> b, float beta, Matrix<float> c) {
  const WideOperand wide_a(size.m, size.k, a);
  if (wide_a.refused()) return false;
  const WideOperand wide_b(size.k, size.n, b);
  if (wide_b.refused()) return false;
  gemm<float>(a.op, b.op, size.m, size.n, size.k, alpha, wide_a.fill(), wide_b.fill(), beta, c);
  return true;
}

void gemm_bf16(GemmExtents size, float alpha, Operand<Bf16> a, Operand<Bf16> b, float beta, Matrix<float> c) {
  if (size.m <= 0 || size.n <= 0) return;
  // An empty product still leaves beta to be applied to C.
  if (size.k <= 0) return gemm<float>(a.op, b.op, size.m, size.n, 0, alpha, {nullptr, 1}, {nullptr, 1}, beta, c);
  if (gemm_widened(size, alpha, a, b, beta, c)) return;

  // The failed attempt left C as it was, so beta is applied just once.
  if (beta != 1) gemm_mscale(size.m, size.n, beta, c);
  for (Index j = 0; j < size.n; ++j) add_products(size.m, size.k, alpha, a, b.column(j), {c.column(j), 1});
}

Op gemm_op(char letter) { return is_letter(letter, 'T') || is_letter(letter, 'C') ? Op::transpose : Op::none; }

}  // namespace
}  // namespace ryn::blas::mixed

namespace ryn {

RYN_API void ryn_blas_avx_xgemm_bf16bf16f32(const char* transa, const char* transb, const void*, const Int* m,
                                            const Int* n, const Int* k, const float* alpha, const Bf16* a,
                                            const Int* lda, const void*, const Bf16* b, const Int* ldb, const void*,
                                            const float* beta, float* c, const Int* ldc) {
  using blas::mixed::gemm_op;
  blas::mixed::gemm_bf16({*m, *n, *k}, *alpha, {{a, *lda}, gemm_op(*transa)}, {{b, *ldb}, gemm_op(*transb)}, *beta,
                         {c, *ldc});
}

RYN_API void ryn_blas_avx_xgemv_bf16bf16f32(const char* trans, const Int* m, const Int* n, const float* alpha,
                                            const Bf16* a, const Int* lda, const Bf16* x, const Int* incx,
                                            const float* beta, float* y, const Int* incy) {
  const Op op = op_of(*trans);
  // For a 2 x 3 matrix, x has 3 elements and y has 2; transposed, it is the other way round.
  const auto [x_length, y_length] = op == Op::none ? std::pair(*n, *m) : std::pair(*m, *n);
  if (y_length <= 0) return;
  const Strided<float> result = walk(y, y_length, *incy);
  // A zero beta overwrites y without reading it, so an old NaN does not survive. This comes before
  // the test of alpha, because y is scaled even when nothing is added.
  for (Index i = 0; i < y_length && *beta != 1; ++i) result[i] = *beta == 0 ? 0 : *beta * result[i];
  if (x_length <= 0 || *alpha == 0) return;
  blas::mixed::add_products(y_length, x_length, *alpha, {{a, *lda}, op}, walk(x, x_length, *incx), result);
}

}  // namespace ryn
