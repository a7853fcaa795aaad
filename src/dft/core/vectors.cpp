// The copies and scalings that the core calls.
#include "dft/core/vectors.h"

#include "ryn/dft.h"

namespace ryn::dft {
namespace {

/// Element by element in rising order, which a vector may stand for unless y starts inside x.
template <class T>
RYN_FLATTEN void copy(Index n, ConstStrided<T> x, Strided<T> y) {
  // A zero step on either side turns the whole call into a no-op instead of repeating one element.
  if (n <= 0 || x.step == 0 || y.step == 0) return;
  const auto address = [](const T* element) { return reinterpret_cast<std::uintptr_t>(element); };
  // The difference is unsigned, so a y below x wraps to a huge value and passes. A y equal to x,
  // or less than one vector above it, fails: there a vector store could overwrite input that is
  // still to be read.
  if (x.contiguous() && y.contiguous() && address(y.data) - address(x.data) >= sizeof(Vec<T>)) {
    sweep_aligned<2>(y.data, n, [=](Index i, auto width) { store(y.data + i, load(x.data + i, width)); });
  } else {
    // With y one element above x and both steps 1, each load sees what the turn before has stored,
    // so x[0] spreads through y.
    for (Index i = 0; i < n; ++i) store(y + i, load(x + i, Width<1>{}));
  }
}

}  // namespace

RYN_API void ryn_dft_avx_dft_scopy(const Int* n, const float* x, const Int* incx, float* y, const Int* incy) {
  copy<float>(*n, {x, *incx}, {y, *incy});
}

RYN_API void ryn_dft_avx_dft_dcopy(const Int* n, const double* x, const Int* incx, double* y, const Int* incy) {
  copy<double>(*n, {x, *incx}, {y, *incy});
}

RYN_API void ryn_dft_avx_dft_ccopy(const Int* n, const ComplexF* x, const Int* incx, ComplexF* y, const Int* incy) {
  copy<ComplexF>(*n, {x, *incx}, {y, *incy});
}

RYN_API void ryn_dft_avx_dft_zcopy(const Int* n, const ComplexD* x, const Int* incx, ComplexD* y, const Int* incy) {
  copy<ComplexD>(*n, {x, *incx}, {y, *incy});
}

RYN_API void ryn_dft_avx_dft_csscal(const Int* n, const float* scale, ComplexF* x, const Int* incx) {
  dft_scale_strided<ComplexF>(*n, *scale, {x, *incx});
}

RYN_API void ryn_dft_avx_dft_zdscal(const Int* n, const double* scale, ComplexD* x, const Int* incx) {
  dft_scale_strided<ComplexD>(*n, *scale, {x, *incx});
}

}  // namespace ryn::dft
