// The integer matrix products. They ride on dgemm, in which their sums are exact.
#include <algorithm>

#include "blas/gemm/gemm.h"
#include "blas/mixed/widening.h"
#include "common/transpose.h"
#include "ryn/mixed.h"

namespace ryn::blas::mixed {
namespace {

/// Columns of this length start in different sets of the cache: rows + 63 rounded down to a multiple of 64, and 8
/// more (negative below -63 rows, when no block is asked for).
std::int64_t padded(Int rows) { return ((std::int64_t{rows} + 63) & ~std::int64_t{63}) + 8; }

/// to := op(from) + offset.
template <class I>
RYN_FLATTEN void widen(Index rows, Index columns, char trans, Matrix<const I> from, double offset, Matrix<double> to) {
  const auto widened = [=](const I* x, auto width) {
    return load_integers(x, width) + Vec<double, width>::broadcast(offset);
  };
  if (!is_letter(trans, 'T')) {
    for (Index j = 0; j < columns; ++j) {
      sweep<double, 2>(0, rows, [&](Index i, auto width) { store(&to(i, j), widened(&from(i, j), width)); });
    }
    return;
  }
  sweep<double>(0, columns, [&](Index j, auto width) {
    Index i = 0;
    for (; i + width <= rows; i += width) {
      std::array<Vec<double, width>, width> square;
      unrolled<width>([&](auto q) { square[q] = widened(&from(j, i + q), width); });
      transpose(square);
      unrolled<width>([&](auto q) { store(&to(i, j + q), square[q]); });
    }
    for (; i < rows; ++i) store(to.row(i) + j, widened(&from(j, i), width));
  });
}

/// C and what is added to it besides the product.
struct Result {
  Index m;
  Index n;
  double beta;
  Matrix<std::int32_t> c;
  char offset_mode;
  const std::int32_t* offsets;

  /// C := co + (beta * C + term(i, j, width)), rounded.
  template <class Term>
  RYN_FLATTEN void finish(Term term) const {
    const bool offset_per_row = is_letter(offset_mode, 'C');
    for (Index j = 0; j < n; ++j) {
      const double column_offset = offsets[is_letter(offset_mode, 'R') ? j : 0];
      std::int32_t* const column = c.column(j);
      sweep<double>(0, m, [&](Index i, auto width) {
        auto value = term(i, j, width);
        if (beta != 0) value += beta * load_integers(column + i, width);
        value += offset_per_row ? load_integers(offsets + i, width) : Vec<double, width>::broadcast(column_offset);
        store_rounded(column + i, value);
      });
    }
  }
};

template <class Signed, class B>
void integer_gemm(const char* name, RYN_INTEGER_GEMM_PARAMETERS(Signed, B)) {
  // No size returns early: the work arrays are asked for even when one is empty, and with k = 0 alpha still
  // multiplies the zero product, so that a NaN or infinite alpha gives NaN.
  const Index rows = std::max(*m, 0);
  const Index columns = std::max(*n, 0);
  const Index depth = std::max(*k, 0);
  const Result result = {rows, columns, *beta, {c, *ldc}, *offsetc, co};

  const WorkArray<double> wide_a(padded(*m), *k);
  if (ryn_serv_check_ptr(wide_a.data(), name) != 0) return;
  const WorkArray<double> wide_b(padded(*k), *n);
  if (ryn_serv_check_ptr(wide_b.data(), name) != 0) return;
  const WorkArray<double> product(padded(*m), *n);
  if (ryn_serv_check_ptr(product.data(), name) != 0) return;

  widen(rows, depth, *transa, Matrix(a, *lda), *ao, wide_a.matrix());
  widen(depth, columns, *transb, Matrix(b, *ldb), *bo, wide_b.matrix());
  gemm<double>(Op::none, Op::none, rows, columns, depth, 1, wide_a.matrix(), wide_b.matrix(), 0, product.matrix());
  result.finish([factor = double{*alpha}, sums = product.matrix()](Index i, Index j, auto width) {
    return factor * load(&sums(i, j), width);
  });
}

}  // namespace
}  // namespace ryn::blas::mixed

namespace ryn {

RYN_API void ryn_blas_avx_xgemm_s8u8s32(RYN_INTEGER_GEMM_PARAMETERS(std::int8_t, std::uint8_t)) {
  blas::mixed::integer_gemm("GEMM_S8U8S32", transa, transb, offsetc, m, n, k, alpha, a, lda, ao, b, ldb, bo, beta, c,
                            ldc, co);
}

RYN_API void ryn_blas_avx_xgemm_s16s16s32(RYN_INTEGER_GEMM_PARAMETERS(std::int16_t, std::int16_t)) {
  blas::mixed::integer_gemm("GEMM_S16S16S32", transa, transb, offsetc, m, n, k, alpha, a, lda, ao, b, ldb, bo, beta, c,
                            ldc, co);
}

}  // namespace ryn
