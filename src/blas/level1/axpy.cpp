// axpy and axpby: a multiple of one vector added to another.
#include <cstdint>

#include "blas/level1/elementwise.h"
#include "blas/level1/level1.h"
#include "common/lane_sum.h"
#include "ryn/level1.h"

namespace ryn::blas {
namespace {

/// start + the sum of alpha * x[i]: what a real axpy leaves in a y of increment 0.
template <class T>
RYN_FLATTEN T sum_of_multiples(Index n, T alpha, Strided<const T> x, T start) {
  const auto terms = [=](Index i, auto width) { return alpha * load(x + i, width); };
  // The trees set how the terms are grouped. Floating-point addition is not associative, so
  // another tree can change the last bits of the result.
  if constexpr (is_single<T>) {
    return lane_sum<Tree<8, 4, 2, 1>>(n, terms, start);
  } else {
    return lane_sum<Tree<4, 8, 2, 1>, Tree<2, 1>>(n, terms, start);
  }
}

/// p + beta * y. A complex beta * y is not rounded on its own: its two halves are added to p in turn.
template <class T, int N>
RYN_INLINE Vec<T, N> add_multiple(Vec<T, N> p, T beta, Vec<T, N> y) {
  if constexpr (is_complex<T>) {
    // Adds beta.re * y to both parts, then subtracts beta.im * y.im from the real part and adds
    // beta.im * y.re to the imaginary one. For p = 1 + 1i, beta = 2 + 3i and y = 4 + 5i, the first
    // step gives (9, 11), the swapped product is (15, 12), and the result is (-6, 23).
    return sub_add(p + beta.re * y, beta.im * swap_parts(y));
  } else {
    return p + beta * y;
  }
}

template <class T>
bool overlap(const T* a, Index a_count, const T* b, Index b_count) {
  // Compared as integers, since the order of pointers into unrelated arrays is unspecified in C++.
  const auto address = [](const T* p) { return reinterpret_cast<std::uintptr_t>(p); };
  // Both ranges are half open, so vectors that merely touch, such as b == a + a_count, do not
  // overlap.
  return address(a) < address(b + b_count) && address(b) < address(a + a_count);
}

/// Complex axpby as the plain loop, which sees what its own stores do to x, alpha and beta.
template <class T>
void axpby_rereading(Index n, const T& alpha, Strided<const T> x, const T& beta, Strided<T> y) {
  // For two contiguous vectors the choice between overwriting and adding is made once, from the
  // beta at entry. Otherwise it is made anew at each element, because a store to y may have
  // changed beta. The values of alpha and beta themselves are read through their references in
  // both cases.
  const bool form_is_fixed = x.contiguous() && y.contiguous();
  bool overwrite = is_zero(beta);
  for (Index i = 0; i < n; ++i) {
    if (!form_is_fixed) overwrite = is_zero(beta);
    const auto product = alpha * load(x + i, Width<1>{});
    // When overwriting, y is not loaded, so a NaN in it does not reach the result.
    store(y + i, overwrite ? product : add_multiple(product, beta, load(y + i, Width<1>{})));
  }
}

// alpha and beta must stay references to the caller's own objects: the overlap test takes their
// addresses, and the rereading loop depends on seeing them change.
template <class T>
void axpby(Index n, const T& alpha, Strided<const T> x, const T& beta, Strided<T> y) {
  // With alpha zero and beta one y would keep its values. An alpha of zero with another beta still
  // runs the loop and reads x.
  if (n <= 0 || (is_zero(alpha) && is_one(beta))) return;
  if constexpr (is_complex<T>) {
    const auto written = [&](const T* operand, Index count) { return overlap<T>(y.data, n, operand, count); };
    // The tests for contiguity come first, so `written` is evaluated just for vectors that fill
    // exactly n consecutive elements. Passing the same vector as x and y counts as an overlap too.
    if (!x.contiguous() || !y.contiguous() || written(x.data, n) || written(&alpha, 1) || written(&beta, 1)) {
      return axpby_rereading(n, alpha, x, beta, y);
    }
  }
  if (is_zero(beta)) {
    for_each_pair(n, x, y, [alpha](const T* xi, T* yi, auto width) { store(yi, alpha * load(xi, width)); });
  } else {
    // alpha and beta are captured by value here, so stores to y cannot alter them during the loop.
    for_each_pair(n, x, y, [alpha, beta](const T* xi, T* yi, auto width) {
      store(yi, add_multiple(alpha * load(xi, width), beta, load(yi, width)));
    });
  }
}

}  // namespace

template <class T>
void axpy(Index n, T alpha, ConstStrided<T> x, Strided<T> y) {
  if (n <= 0 || is_zero(alpha)) return;
  if constexpr (!is_complex<T>) {
    // All n updates land in the one element y[0], so they form a running sum. For alpha = 2, x =
    // 1, 2, 3 and y[0] = 10 the result is 22.
    if (y.step == 0) {
      y[0] = sum_of_multiples(n, alpha, x, y[0]);
      return;
    }
  }
  for_each_pair(n, x, y,
                [alpha](const T* xi, T* yi, auto width) { store(yi, load(yi, width) + alpha * load(xi, width)); });
}

// axpy has external linkage and is instantiated for use from other files. axpby is local to this
// one and is instantiated by the entries that call it.
template void axpy(Index, float, ConstStrided<float>, Strided<float>);
template void axpy(Index, double, ConstStrided<double>, Strided<double>);
template void axpy(Index, ComplexF, ConstStrided<ComplexF>, Strided<ComplexF>);
template void axpy(Index, ComplexD, ConstStrided<ComplexD>, Strided<ComplexD>);

}  // namespace ryn::blas

namespace ryn {

RYN_API void ryn_blas_avx_xsaxpy(const Int* n, const float* alpha, const float* x, const Int* incx, float* y,
                                 const Int* incy) {
  blas::axpy(*n, *alpha, walk(x, *n, *incx), walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xdaxpy(const Int* n, const double* alpha, const double* x, const Int* incx, double* y,
                                 const Int* incy) {
  blas::axpy(*n, *alpha, walk(x, *n, *incx), walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xcaxpy(const Int* n, const ComplexF* alpha, const ComplexF* x, const Int* incx, ComplexF* y,
                                 const Int* incy) {
  blas::axpy(*n, *alpha, walk(x, *n, *incx), walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xzaxpy(const Int* n, const ComplexD* alpha, const ComplexD* x, const Int* incx, ComplexD* y,
                                 const Int* incy) {
  blas::axpy(*n, *alpha, walk(x, *n, *incx), walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xsaxpby(const Int* n, const float* alpha, const float* x, const Int* incx, const float* beta,
                                  float* y, const Int* incy) {
  blas::axpby(*n, *alpha, walk(x, *n, *incx), *beta, walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xdaxpby(const Int* n, const double* alpha, const double* x, const Int* incx,
                                  const double* beta, double* y, const Int* incy) {
  blas::axpby(*n, *alpha, walk(x, *n, *incx), *beta, walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xcaxpby(const Int* n, const ComplexF* alpha, const ComplexF* x, const Int* incx,
                                  const ComplexF* beta, ComplexF* y, const Int* incy) {
  // Dereferencing alpha and beta binds references and makes no copies, which axpby relies on to
  // find them inside y.
  blas::axpby(*n, *alpha, walk(x, *n, *incx), *beta, walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xzaxpby(const Int* n, const ComplexD* alpha, const ComplexD* x, const Int* incx,
                                  const ComplexD* beta, ComplexD* y, const Int* incy) {
  blas::axpby(*n, *alpha, walk(x, *n, *incx), *beta, walk(y, *n, *incy));
}

}  // namespace ryn
