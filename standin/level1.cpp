// The core's level-1 BLAS: each routine is the kernel of the same name. The axpy routines also count their calls.
#include "frame/core/level1.h"

#include <atomic>

#include "ryn/level1.h"
#include "standin/control.h"
#include "standin/library.h"

namespace ryn::standin {
namespace {

// Passes every level-1 call straight to the library's kernel with the same arguments. The axpy
// routines first go through `count_axpy`, which keeps two process-wide totals, the number of calls
// and the sum of their lengths. `take_axpy_calls` reads these and sets them back to zero, and a
// reset does the same by dropping its result. The counters are atomic, so axpy may run on several
// threads at once.
std::atomic<std::int64_t> axpy_calls;
std::atomic<std::int64_t> axpy_lengths;

const bool resets = on_reset([] { take_axpy_calls(); });

// Counts `n` as it was passed, before the kernel looks at it: a length of 0 still adds a call, and
// a negative one lowers the sum of lengths.
void count_axpy(const Int* n) {
  ++axpy_calls;
  axpy_lengths += *n;
}

}  // namespace

// After two calls of lengths 3 and 5 this gives 2 and 8, and a second time 0 and 0. Each counter
// is swapped atomically but not the pair, so the two numbers belong together only if no axpy is
// running meanwhile.
AxpyCalls take_axpy_calls() { return {.calls = axpy_calls.exchange(0), .lengths = axpy_lengths.exchange(0)}; }

}  // namespace ryn::standin

namespace ryn {

// Adds alpha * x to y. The call is counted whatever alpha is, even 0.
RYN_CORE void ryn_blas_saxpy(const Int* n, const float* alpha, const float* x, const Int* incx, float* y,
                             const Int* incy) {
  standin::count_axpy(n);
  RYN_LIBRARY(ryn_blas_avx_xsaxpy)(n, alpha, x, incx, y, incy);
}

RYN_CORE void ryn_blas_daxpy(const Int* n, const double* alpha, const double* x, const Int* incx, double* y,
                             const Int* incy) {
  standin::count_axpy(n);
  RYN_LIBRARY(ryn_blas_avx_xdaxpy)(n, alpha, x, incx, y, incy);
}

RYN_CORE void ryn_blas_caxpy(const Int* n, const ComplexF* alpha, const ComplexF* x, const Int* incx, ComplexF* y,
                             const Int* incy) {
  standin::count_axpy(n);
  RYN_LIBRARY(ryn_blas_avx_xcaxpy)(n, alpha, x, incx, y, incy);
}

RYN_CORE void ryn_blas_zaxpy(const Int* n, const ComplexD* alpha, const ComplexD* x, const Int* incx, ComplexD* y,
                             const Int* incy) {
  standin::count_axpy(n);
  RYN_LIBRARY(ryn_blas_avx_xzaxpy)(n, alpha, x, incx, y, incy);
}

// By the BLAS convention a vector with a negative increment is walked from its far end: with incx
// = -1 and incy = 1 the elements 1, 2, 3 arrive as 3, 2, 1. Copies are not counted, nor is any
// other routine from here on.
RYN_CORE void ryn_blas_scopy(const Int* n, const float* x, const Int* incx, float* y, const Int* incy) {
  RYN_LIBRARY(ryn_blas_avx_xscopy)(n, x, incx, y, incy);
}

RYN_CORE void ryn_blas_dcopy(const Int* n, const double* x, const Int* incx, double* y, const Int* incy) {
  RYN_LIBRARY(ryn_blas_avx_xdcopy)(n, x, incx, y, incy);
}

RYN_CORE void ryn_blas_ccopy(const Int* n, const ComplexF* x, const Int* incx, ComplexF* y, const Int* incy) {
  RYN_LIBRARY(ryn_blas_avx_xccopy)(n, x, incx, y, incy);
}

RYN_CORE void ryn_blas_zcopy(const Int* n, const ComplexD* x, const Int* incx, ComplexD* y, const Int* incy) {
  RYN_LIBRARY(ryn_blas_avx_xzcopy)(n, x, incx, y, incy);
}

// Both vectors are overwritten, so neither is const, unlike the source of a copy.
RYN_CORE void ryn_blas_sswap(const Int* n, float* x, const Int* incx, float* y, const Int* incy) {
  RYN_LIBRARY(ryn_blas_avx_xsswap)(n, x, incx, y, incy);
}

RYN_CORE void ryn_blas_dswap(const Int* n, double* x, const Int* incx, double* y, const Int* incy) {
  RYN_LIBRARY(ryn_blas_avx_xdswap)(n, x, incx, y, incy);
}

RYN_CORE void ryn_blas_cswap(const Int* n, ComplexF* x, const Int* incx, ComplexF* y, const Int* incy) {
  RYN_LIBRARY(ryn_blas_avx_xcswap)(n, x, incx, y, incy);
}

RYN_CORE void ryn_blas_zswap(const Int* n, ComplexD* x, const Int* incx, ComplexD* y, const Int* incy) {
  RYN_LIBRARY(ryn_blas_avx_xzswap)(n, x, incx, y, incy);
}

// Works in place: `x` is both the input and the result.
RYN_CORE void ryn_blas_sscal(const Int* n, const float* alpha, float* x, const Int* incx) {
  RYN_LIBRARY(ryn_blas_avx_xsscal)(n, alpha, x, incx);
}

RYN_CORE void ryn_blas_dscal(const Int* n, const double* alpha, double* x, const Int* incx) {
  RYN_LIBRARY(ryn_blas_avx_xdscal)(n, alpha, x, incx);
}

RYN_CORE void ryn_blas_cscal(const Int* n, const ComplexF* alpha, ComplexF* x, const Int* incx) {
  RYN_LIBRARY(ryn_blas_avx_xcscal)(n, alpha, x, incx);
}

RYN_CORE void ryn_blas_zscal(const Int* n, const ComplexD* alpha, ComplexD* x, const Int* incx) {
  RYN_LIBRARY(ryn_blas_avx_xzscal)(n, alpha, x, incx);
}

// Here alpha is real while the vector is complex, so both parts of an element are multiplied by
// the same number.
RYN_CORE void ryn_blas_csscal(const Int* n, const float* alpha, ComplexF* x, const Int* incx) {
  RYN_LIBRARY(ryn_blas_avx_xcsscal)(n, alpha, x, incx);
}

RYN_CORE void ryn_blas_zdscal(const Int* n, const double* alpha, ComplexD* x, const Int* incx) {
  RYN_LIBRARY(ryn_blas_avx_xzdscal)(n, alpha, x, incx);
}

// Real dot products come back by value; the complex ones below write theirs through a leading
// pointer instead.
RYN_CORE float ryn_blas_sdot(const Int* n, const float* x, const Int* incx, const float* y, const Int* incy) {
  return RYN_LIBRARY(ryn_blas_avx_xsdot)(n, x, incx, y, incy);
}

RYN_CORE double ryn_blas_ddot(const Int* n, const double* x, const Int* incx, const double* y, const Int* incy) {
  return RYN_LIBRARY(ryn_blas_avx_xddot)(n, x, incx, y, incy);
}

// Multiplies the elements without conjugating either: for x = i and y = i the result is -1.
RYN_CORE void ryn_blas_cdotu(ComplexF* result, const Int* n, const ComplexF* x, const Int* incx, const ComplexF* y,
                             const Int* incy) {
  RYN_LIBRARY(ryn_blas_avx_xcdotu)(result, n, x, incx, y, incy);
}

// Conjugates `x` first, so x = i and y = i give 1, and the product of a vector with itself is its
// squared length.
RYN_CORE void ryn_blas_cdotc(ComplexF* result, const Int* n, const ComplexF* x, const Int* incx, const ComplexF* y,
                             const Int* incy) {
  RYN_LIBRARY(ryn_blas_avx_xcdotc)(result, n, x, incx, y, incy);
}

RYN_CORE void ryn_blas_zdotu(ComplexD* result, const Int* n, const ComplexD* x, const Int* incx, const ComplexD* y,
                             const Int* incy) {
  RYN_LIBRARY(ryn_blas_avx_xzdotu)(result, n, x, incx, y, incy);
}

RYN_CORE void ryn_blas_zdotc(ComplexD* result, const Int* n, const ComplexD* x, const Int* incx, const ComplexD* y,
                             const Int* incy) {
  RYN_LIBRARY(ryn_blas_avx_xzdotc)(result, n, x, incx, y, incy);
}

RYN_CORE float ryn_blas_snrm2(const Int* n, const float* x, const Int* incx) {
  return RYN_LIBRARY(ryn_blas_avx_xsnrm2)(n, x, incx);
}

RYN_CORE double ryn_blas_dnrm2(const Int* n, const double* x, const Int* incx) {
  return RYN_LIBRARY(ryn_blas_avx_xdnrm2)(n, x, incx);
}

// Ends in the same kernel as `ryn_blas_snrm2`, so the two names give the same result.
RYN_CORE float ryn_blas_xsnrm2(const Int* n, const float* x, const Int* incx) {
  return RYN_LIBRARY(ryn_blas_avx_xsnrm2)(n, x, incx);
}

// Shares its kernel with `ryn_blas_dnrm2` in the same way.
RYN_CORE double ryn_blas_xdnrm2(const Int* n, const double* x, const Int* incx) {
  return RYN_LIBRARY(ryn_blas_avx_xdnrm2)(n, x, incx);
}

// The norm of a complex vector is real and takes in both parts of each element: a single 3 + 4i
// gives 5.
RYN_CORE float ryn_blas_xscnrm2(const Int* n, const ComplexF* x, const Int* incx) {
  return RYN_LIBRARY(ryn_blas_avx_xscnrm2)(n, x, incx);
}

RYN_CORE double ryn_blas_xdznrm2(const Int* n, const ComplexD* x, const Int* incx) {
  return RYN_LIBRARY(ryn_blas_avx_xdznrm2)(n, x, incx);
}

// By the BLAS convention the position counts from 1 and the magnitude decides: 1, -7, 3 gives 2.
// An empty vector gives 0, so a caller must check for that before using the result as an index.
RYN_CORE Int ryn_blas_isamax(const Int* n, const float* x, const Int* incx) {
  return RYN_LIBRARY(ryn_blas_avx_xisamax)(n, x, incx);
}

RYN_CORE Int ryn_blas_idamax(const Int* n, const double* x, const Int* incx) {
  return RYN_LIBRARY(ryn_blas_avx_xidamax)(n, x, incx);
}

}  // namespace ryn
