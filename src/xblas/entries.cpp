// The entries take every argument by address, and know only matrices stored by columns.
#include "xblas/families.h"

namespace ryn {
namespace {

using xblas::column_major;

/// Receives the routine, the negated position and the value of a bad argument. This library reports nothing.
void error_hook(const char*, Int, Int) {}

// An empty outcome calls no hook. The position goes out negated and the value as it is:
// BadArgument{7, lda} from the dgemv entry reaches the hook as "BLAS_dgemv_x", -7, lda. The 7
// counts an `order` argument that these entries do not take, since column_major fills its place.
void report(const char* routine, xblas::Outcome outcome) {
  if (outcome) error_hook(routine, -outcome->position, outcome->value);
}

// Reads every scalar through its address, while a, x and y stay pointers to the caller's arrays.
// This happens before the kernel checks anything, so alpha, lda, incx, beta, incy and prec must be
// readable even when n is zero.
template <class T>
xblas::Operands<T> whole(RYN_XBLAS_OPERANDS(T)) {
  // The values follow the order of the fields in Operands, so the two must change together; a swap
  // of incx and incy would still compile. The nullopt makes split() false, where a null pointer
  // would count as a tail.
  return {*alpha, a, *lda, x, std::nullopt, *incx, *beta, y, *incy, *prec};
}

// The head takes the place of x and the tail fills the optional. split() asks only whether a value
// is present, so it is true whatever address tail_x holds, and the kernels then count the
// arguments after the tail one higher.
template <class T>
xblas::Operands<T> split(RYN_XBLAS_SPLIT_OPERANDS(T)) {
  return {*alpha, a, *lda, head_x, tail_x, *incx, *beta, y, *incy, *prec};
}

}  // namespace

// Uses the parameter names of the entries, so it expands only where alpha, a, lda and the rest are
// in scope. T is deduced from them.
#define WHOLE whole(alpha, a, lda, x, incx, beta, y, incy, prec)
#define SPLIT split(alpha, a, lda, head_x, tail_x, incx, beta, y, incy, prec)

// An entry of each shape of matrix: `routine` is the name it reports a bad argument under, `PARAMETERS` its operand
// list, and `operands` the record made of them, WHOLE or SPLIT.

#define RYN_GEMV_ENTRY(name, routine, T, PARAMETERS, operands)              \
  RYN_API void name(RYN_XBLAS_GEMV, PARAMETERS(T)) {                        \
    report(routine, xblas::gemv_x(column_major, *trans, *m, *n, operands)); \
  }
// Becomes a function for float that passes column_major, *trans, *m, *n and the record from
// `whole` to gemv_x, and the outcome to report. RYN_XBLAS_OPERANDS is handed over by its bare name
// and expands once the macro's body puts (T) after it.
RYN_GEMV_ENTRY(ryn_xblas_avx_blas_sgemv_x, "BLAS_sgemv_x", float, RYN_XBLAS_OPERANDS, WHOLE)
RYN_GEMV_ENTRY(ryn_xblas_avx_blas_dgemv_x, "BLAS_dgemv_x", double, RYN_XBLAS_OPERANDS, WHOLE)
RYN_GEMV_ENTRY(ryn_xblas_avx_blas_cgemv_x, "BLAS_cgemv_x", ComplexF, RYN_XBLAS_OPERANDS, WHOLE)
RYN_GEMV_ENTRY(ryn_xblas_avx_blas_zgemv_x, "BLAS_zgemv_x", ComplexD, RYN_XBLAS_OPERANDS, WHOLE)
RYN_GEMV_ENTRY(ryn_xblas_avx_blas_sgemv2_x, "BLAS_sgemv2_x", float, RYN_XBLAS_SPLIT_OPERANDS, SPLIT)
RYN_GEMV_ENTRY(ryn_xblas_avx_blas_dgemv2_x, "BLAS_dgemv2_x", double, RYN_XBLAS_SPLIT_OPERANDS, SPLIT)
RYN_GEMV_ENTRY(ryn_xblas_avx_blas_cgemv2_x, "BLAS_cgemv2_x", ComplexF, RYN_XBLAS_SPLIT_OPERANDS, SPLIT)
RYN_GEMV_ENTRY(ryn_xblas_avx_blas_zgemv2_x, "BLAS_zgemv2_x", ComplexD, RYN_XBLAS_SPLIT_OPERANDS, SPLIT)

#define RYN_GBMV_ENTRY(name, routine, T, PARAMETERS, operands)                        \
  RYN_API void name(RYN_XBLAS_GBMV, PARAMETERS(T)) {                                  \
    report(routine, xblas::gbmv_x(column_major, *trans, *m, *n, *kl, *ku, operands)); \
  }
RYN_GBMV_ENTRY(ryn_xblas_avx_blas_sgbmv_x, "BLAS_sgbmv_x", float, RYN_XBLAS_OPERANDS, WHOLE)
RYN_GBMV_ENTRY(ryn_xblas_avx_blas_dgbmv_x, "BLAS_dgbmv_x", double, RYN_XBLAS_OPERANDS, WHOLE)
RYN_GBMV_ENTRY(ryn_xblas_avx_blas_cgbmv_x, "BLAS_cgbmv_x", ComplexF, RYN_XBLAS_OPERANDS, WHOLE)
RYN_GBMV_ENTRY(ryn_xblas_avx_blas_zgbmv_x, "BLAS_zgbmv_x", ComplexD, RYN_XBLAS_OPERANDS, WHOLE)
RYN_GBMV_ENTRY(ryn_xblas_avx_blas_sgbmv2_x, "BLAS_sgbmv2_x", float, RYN_XBLAS_SPLIT_OPERANDS, SPLIT)
RYN_GBMV_ENTRY(ryn_xblas_avx_blas_dgbmv2_x, "BLAS_dgbmv2_x", double, RYN_XBLAS_SPLIT_OPERANDS, SPLIT)
RYN_GBMV_ENTRY(ryn_xblas_avx_blas_cgbmv2_x, "BLAS_cgbmv2_x", ComplexF, RYN_XBLAS_SPLIT_OPERANDS, SPLIT)
RYN_GBMV_ENTRY(ryn_xblas_avx_blas_zgbmv2_x, "BLAS_zgbmv2_x", ComplexD, RYN_XBLAS_SPLIT_OPERANDS, SPLIT)

/// Serves the Hermitian entries too: `driver` is symv_x or hemv_x.
#define RYN_SYMV_ENTRY(name, routine, T, PARAMETERS, operands, driver) \
  RYN_API void name(RYN_XBLAS_SYMV, PARAMETERS(T)) {                   \
    report(routine, xblas::driver(column_major, *uplo, *n, operands)); \
  }
RYN_SYMV_ENTRY(ryn_xblas_avx_blas_ssymv_x, "BLAS_ssymv_x", float, RYN_XBLAS_OPERANDS, WHOLE, symv_x)
RYN_SYMV_ENTRY(ryn_xblas_avx_blas_dsymv_x, "BLAS_dsymv_x", double, RYN_XBLAS_OPERANDS, WHOLE, symv_x)
RYN_SYMV_ENTRY(ryn_xblas_avx_blas_csymv_x, "BLAS_csymv_x", ComplexF, RYN_XBLAS_OPERANDS, WHOLE, symv_x)
RYN_SYMV_ENTRY(ryn_xblas_avx_blas_zsymv_x, "BLAS_zsymv_x", ComplexD, RYN_XBLAS_OPERANDS, WHOLE, symv_x)
RYN_SYMV_ENTRY(ryn_xblas_avx_blas_ssymv2_x, "BLAS_ssymv2_x", float, RYN_XBLAS_SPLIT_OPERANDS, SPLIT, symv_x)
RYN_SYMV_ENTRY(ryn_xblas_avx_blas_dsymv2_x, "BLAS_dsymv2_x", double, RYN_XBLAS_SPLIT_OPERANDS, SPLIT, symv_x)
RYN_SYMV_ENTRY(ryn_xblas_avx_blas_csymv2_x, "BLAS_csymv2_x", ComplexF, RYN_XBLAS_SPLIT_OPERANDS, SPLIT, symv_x)
RYN_SYMV_ENTRY(ryn_xblas_avx_blas_zsymv2_x, "BLAS_zsymv2_x", ComplexD, RYN_XBLAS_SPLIT_OPERANDS, SPLIT, symv_x)
RYN_SYMV_ENTRY(ryn_xblas_avx_blas_chemv_x, "BLAS_chemv", ComplexF, RYN_XBLAS_OPERANDS, WHOLE, hemv_x)
RYN_SYMV_ENTRY(ryn_xblas_avx_blas_zhemv_x, "BLAS_zhemv", ComplexD, RYN_XBLAS_OPERANDS, WHOLE, hemv_x)
RYN_SYMV_ENTRY(ryn_xblas_avx_blas_chemv2_x, "BLAS_chemv2_x", ComplexF, RYN_XBLAS_SPLIT_OPERANDS, SPLIT, hemv_x)
RYN_SYMV_ENTRY(ryn_xblas_avx_blas_zhemv2_x, "BLAS_zhemv2_x", ComplexD, RYN_XBLAS_SPLIT_OPERANDS, SPLIT, hemv_x)

}  // namespace ryn
