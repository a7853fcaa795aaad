// copy and swap. Both move bit patterns and do no arithmetic.
#include <cstring>

#include "blas/level1/elementwise.h"
#include "blas/level1/level1.h"
#include "ryn/level1.h"

namespace ryn::blas {

// Moves elements between two strided vectors, for four element types. Each exported routine turns
// its pointers and increments into views and hands them to one template, copy or swap. Both leave
// the loop to for_each_pair, which takes contiguous vectors by vector widths and others one
// element at a time. Copy bypasses that loop for long contiguous runs and for a real destination
// of step 0.
template <class T>
void copy(Index n, ConstStrided<T> x, Strided<T> y) {
  // The limit is in bytes, so the count depends on the type: 24 floats still take the loop, 25 go
  // to memmove; for doubles the limit is 12.
  constexpr Index longest_inline_copy = 96 / sizeof(T);
  // Without this, n = 0 with a y of step 0 would load x[-1] below.
  if (n <= 0) return;
  if (x.contiguous() && y.contiguous() && n > longest_inline_copy) {
    // Unlike memcpy, memmove allows x and y to overlap.
    std::memmove(y.data, x.data, n * sizeof(T));
  } else if (!is_complex<T> && y.step == 0) {
    // Every write would land on the same element, so only the last one, x[n - 1], has to be made.
    store(y, load(x + (n - 1), Width<1>{}));
  } else {
    for_each_pair(n, x, y, [](const T* xi, T* yi, auto width) { store(yi, load(xi, width)); });
  }
}

template <class T>
void swap(Index n, Strided<T> x, Strided<T> y) {
  for_each_pair(n, x, y, [](T* xi, T* yi, auto width) {
    // x must be read before the next line overwrites it. With x of step 0 holding 9 and y = {1, 2,
    // 3}, the pairs run in turn and leave y = {9, 1, 2} and x = 3.
    const auto old_x = load(xi, width);
    store(xi, load(yi, width));
    store(yi, old_x);
  });
}

// The template bodies are visible only here, so other sources that include level1.h link against
// these instantiations.
template void copy(Index, ConstStrided<float>, Strided<float>);
template void copy(Index, ConstStrided<double>, Strided<double>);
template void copy(Index, ConstStrided<ComplexF>, Strided<ComplexF>);
template void copy(Index, ConstStrided<ComplexD>, Strided<ComplexD>);

template void swap(Index, Strided<float>, Strided<float>);
template void swap(Index, Strided<double>, Strided<double>);
template void swap(Index, Strided<ComplexF>, Strided<ComplexF>);
template void swap(Index, Strided<ComplexD>, Strided<ComplexD>);

}  // namespace ryn::blas

namespace ryn {

RYN_API void ryn_blas_avx_xscopy(const Int* n, const float* x, const Int* incx, float* y, const Int* incy) {
  // The length and both increments are read before copy tests n, so their pointers must be valid
  // even for n = 0.
  blas::copy(*n, walk(x, *n, *incx), walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xdcopy(const Int* n, const double* x, const Int* incx, double* y, const Int* incy) {
  blas::copy(*n, walk(x, *n, *incx), walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xccopy(const Int* n, const ComplexF* x, const Int* incx, ComplexF* y, const Int* incy) {
  blas::copy(*n, walk(x, *n, *incx), walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xzcopy(const Int* n, const ComplexD* x, const Int* incx, ComplexD* y, const Int* incy) {
  blas::copy(*n, walk(x, *n, *incx), walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xsswap(const Int* n, float* x, const Int* incx, float* y, const Int* incy) {
  blas::swap(*n, walk(x, *n, *incx), walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xdswap(const Int* n, double* x, const Int* incx, double* y, const Int* incy) {
  blas::swap(*n, walk(x, *n, *incx), walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xcswap(const Int* n, ComplexF* x, const Int* incx, ComplexF* y, const Int* incy) {
  blas::swap(*n, walk(x, *n, *incx), walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xzswap(const Int* n, ComplexD* x, const Int* incx, ComplexD* y, const Int* incy) {
  blas::swap(*n, walk(x, *n, *incx), walk(y, *n, *incy));
}

}  // namespace ryn
