// The entries take every argument by address, and know only matrices stored by columns.
#include "xblas/families.h"

namespace ryn {
namespace {

using xblas::column_major;

/// Receives the routine, the negated position and the value of a bad argument. This library reports nothing.
void error_hook(const char*, Int, Int) {}

void report(const char* routine, xblas::Outcome outcome) {
  if (outcome) error_hook(routine, -outcome->position, outcome->value);
}

template <class T>
xblas::Operands<T> whole(RYN_XBLAS_OPERANDS(T)) {
  return {*alpha, a, *lda, x, std::nullopt, *incx, *beta, y, *incy, *prec};
}

template <class T>
xblas::Operands<T> split(RYN_XBLAS_SPLIT_OPERANDS(T)) {
  return {*alpha, a, *lda, head_x, tail_x, *incx, *beta, y, *incy, *prec};
}

}  // namespace

#define WHOLE whole(alpha, a, lda, x, incx, beta, y, incy, prec)
#define SPLIT split(alpha, a, lda, head_x, tail_x, incx, beta, y, incy, prec)

RYN_API void ryn_xblas_avx_blas_sgemv_x(RYN_XBLAS_GEMV, RYN_XBLAS_OPERANDS(float)) {
  report("BLAS_sgemv_x", xblas::gemv_x(column_major, *trans, *m, *n, WHOLE));
}

RYN_API void ryn_xblas_avx_blas_dgemv_x(RYN_XBLAS_GEMV, RYN_XBLAS_OPERANDS(double)) {
  report("BLAS_dgemv_x", xblas::gemv_x(column_major, *trans, *m, *n, WHOLE));
}

RYN_API void ryn_xblas_avx_blas_cgemv_x(RYN_XBLAS_GEMV, RYN_XBLAS_OPERANDS(ComplexF)) {
  report("BLAS_cgemv_x", xblas::gemv_x(column_major, *trans, *m, *n, WHOLE));
}

RYN_API void ryn_xblas_avx_blas_zgemv_x(RYN_XBLAS_GEMV, RYN_XBLAS_OPERANDS(ComplexD)) {
  report("BLAS_zgemv_x", xblas::gemv_x(column_major, *trans, *m, *n, WHOLE));
}

RYN_API void ryn_xblas_avx_blas_sgemv2_x(RYN_XBLAS_GEMV, RYN_XBLAS_SPLIT_OPERANDS(float)) {
  report("BLAS_sgemv2_x", xblas::gemv_x(column_major, *trans, *m, *n, SPLIT));
}

RYN_API void ryn_xblas_avx_blas_dgemv2_x(RYN_XBLAS_GEMV, RYN_XBLAS_SPLIT_OPERANDS(double)) {
  report("BLAS_dgemv2_x", xblas::gemv_x(column_major, *trans, *m, *n, SPLIT));
}

RYN_API void ryn_xblas_avx_blas_cgemv2_x(RYN_XBLAS_GEMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexF)) {
  report("BLAS_cgemv2_x", xblas::gemv_x(column_major, *trans, *m, *n, SPLIT));
}

RYN_API void ryn_xblas_avx_blas_zgemv2_x(RYN_XBLAS_GEMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexD)) {
  report("BLAS_zgemv2_x", xblas::gemv_x(column_major, *trans, *m, *n, SPLIT));
}

RYN_API void ryn_xblas_avx_blas_sgbmv_x(RYN_XBLAS_GBMV, RYN_XBLAS_OPERANDS(float)) {
  report("BLAS_sgbmv_x", xblas::gbmv_x(column_major, *trans, *m, *n, *kl, *ku, WHOLE));
}

RYN_API void ryn_xblas_avx_blas_dgbmv_x(RYN_XBLAS_GBMV, RYN_XBLAS_OPERANDS(double)) {
  report("BLAS_dgbmv_x", xblas::gbmv_x(column_major, *trans, *m, *n, *kl, *ku, WHOLE));
}

RYN_API void ryn_xblas_avx_blas_cgbmv_x(RYN_XBLAS_GBMV, RYN_XBLAS_OPERANDS(ComplexF)) {
  report("BLAS_cgbmv_x", xblas::gbmv_x(column_major, *trans, *m, *n, *kl, *ku, WHOLE));
}

RYN_API void ryn_xblas_avx_blas_zgbmv_x(RYN_XBLAS_GBMV, RYN_XBLAS_OPERANDS(ComplexD)) {
  report("BLAS_zgbmv_x", xblas::gbmv_x(column_major, *trans, *m, *n, *kl, *ku, WHOLE));
}

RYN_API void ryn_xblas_avx_blas_sgbmv2_x(RYN_XBLAS_GBMV, RYN_XBLAS_SPLIT_OPERANDS(float)) {
  report("BLAS_sgbmv2_x", xblas::gbmv_x(column_major, *trans, *m, *n, *kl, *ku, SPLIT));
}

RYN_API void ryn_xblas_avx_blas_dgbmv2_x(RYN_XBLAS_GBMV, RYN_XBLAS_SPLIT_OPERANDS(double)) {
  report("BLAS_dgbmv2_x", xblas::gbmv_x(column_major, *trans, *m, *n, *kl, *ku, SPLIT));
}

RYN_API void ryn_xblas_avx_blas_cgbmv2_x(RYN_XBLAS_GBMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexF)) {
  report("BLAS_cgbmv2_x", xblas::gbmv_x(column_major, *trans, *m, *n, *kl, *ku, SPLIT));
}

RYN_API void ryn_xblas_avx_blas_zgbmv2_x(RYN_XBLAS_GBMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexD)) {
  report("BLAS_zgbmv2_x", xblas::gbmv_x(column_major, *trans, *m, *n, *kl, *ku, SPLIT));
}

RYN_API void ryn_xblas_avx_blas_ssymv_x(RYN_XBLAS_SYMV, RYN_XBLAS_OPERANDS(float)) {
  report("BLAS_ssymv_x", xblas::symv_x(column_major, *uplo, *n, WHOLE));
}

RYN_API void ryn_xblas_avx_blas_dsymv_x(RYN_XBLAS_SYMV, RYN_XBLAS_OPERANDS(double)) {
  report("BLAS_dsymv_x", xblas::symv_x(column_major, *uplo, *n, WHOLE));
}

RYN_API void ryn_xblas_avx_blas_csymv_x(RYN_XBLAS_SYMV, RYN_XBLAS_OPERANDS(ComplexF)) {
  report("BLAS_csymv_x", xblas::symv_x(column_major, *uplo, *n, WHOLE));
}

RYN_API void ryn_xblas_avx_blas_zsymv_x(RYN_XBLAS_SYMV, RYN_XBLAS_OPERANDS(ComplexD)) {
  report("BLAS_zsymv_x", xblas::symv_x(column_major, *uplo, *n, WHOLE));
}

RYN_API void ryn_xblas_avx_blas_ssymv2_x(RYN_XBLAS_SYMV, RYN_XBLAS_SPLIT_OPERANDS(float)) {
  report("BLAS_ssymv2_x", xblas::symv_x(column_major, *uplo, *n, SPLIT));
}

RYN_API void ryn_xblas_avx_blas_dsymv2_x(RYN_XBLAS_SYMV, RYN_XBLAS_SPLIT_OPERANDS(double)) {
  report("BLAS_dsymv2_x", xblas::symv_x(column_major, *uplo, *n, SPLIT));
}

RYN_API void ryn_xblas_avx_blas_csymv2_x(RYN_XBLAS_SYMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexF)) {
  report("BLAS_csymv2_x", xblas::symv_x(column_major, *uplo, *n, SPLIT));
}

RYN_API void ryn_xblas_avx_blas_zsymv2_x(RYN_XBLAS_SYMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexD)) {
  report("BLAS_zsymv2_x", xblas::symv_x(column_major, *uplo, *n, SPLIT));
}

RYN_API void ryn_xblas_avx_blas_chemv_x(RYN_XBLAS_SYMV, RYN_XBLAS_OPERANDS(ComplexF)) {
  report("BLAS_chemv", xblas::hemv_x(column_major, *uplo, *n, WHOLE));
}

RYN_API void ryn_xblas_avx_blas_zhemv_x(RYN_XBLAS_SYMV, RYN_XBLAS_OPERANDS(ComplexD)) {
  report("BLAS_zhemv", xblas::hemv_x(column_major, *uplo, *n, WHOLE));
}

RYN_API void ryn_xblas_avx_blas_chemv2_x(RYN_XBLAS_SYMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexF)) {
  report("BLAS_chemv2_x", xblas::hemv_x(column_major, *uplo, *n, SPLIT));
}

RYN_API void ryn_xblas_avx_blas_zhemv2_x(RYN_XBLAS_SYMV, RYN_XBLAS_SPLIT_OPERANDS(ComplexD)) {
  report("BLAS_zhemv2_x", xblas::hemv_x(column_major, *uplo, *n, SPLIT));
}

}  // namespace ryn
