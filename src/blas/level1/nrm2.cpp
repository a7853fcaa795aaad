// nrm2, the Euclidean norm. Nothing is scaled: the squares are summed in the next wider format, whose range holds them.
#include <cmath>

#include "common/float_environment.h"
#include "common/lane_sum.h"
#include "common/vec_math.h"
#include "ryn/level1.h"

namespace ryn::blas {
namespace {

template <class R>
Wider<R> square(R x) {
  return Wider<R>{x} * x;
}

RYN_FLATTEN double sum_of_squares(Index n, const float* x) {
  return halving_sum<16>(n, [=](Index i, auto width) {
    const auto values = widen(load(x + i, width));
    return values * values;
  });
}

/// The order of halving_sum<4>, in the x87 unit.
long double sum_of_squares(Index n, const double* x) {
  std::array<long double, 4> sums{};
  Index i = 0;
  for (; i <= n - 4; i += 4) unrolled<4>([&](auto k) { sums[k] += square(x[i + k]); });
  long double even = sums[0] + sums[2];
  long double odd = sums[1] + sums[3];
  if (n - i >= 2) {
    even += square(x[i]);
    odd += square(x[i + 1]);
    i += 2;
  }
  return i < n ? (even + odd) + square(x[i]) : even + odd;
}

/// A strided vector is summed in order, its real and its imaginary parts apart.
template <class T>
Wider<T> sum_of_squares(Index n, Strided<const T> x) {
  if (x.contiguous()) return sum_of_squares(n * parts_of<T>, as_reals(x.data));
  Complex<Wider<T>> sums{};
  for (Index i = 0; i < n; ++i) {
    sums.re += square(real_part(x[i]));
    if constexpr (is_complex<T>) sums.im += square(x[i].im);
  }
  return sums.re + sums.im;
}

/// The result type: double precision hands its root back unrounded where the calling convention allows.
template <class T>
using Norm = std::conditional_t<is_single<T>, float, UnroundedDouble>;

template <class T>
Norm<T> nrm2(Index n, Strided<const T> x) {
  if (n <= 0) return 0;
  if constexpr (is_single<T>) {
    return static_cast<float>(std::sqrt(sum_of_squares(n, x)));
  } else {
    const FullExtendedPrecision precision;
    return static_cast<UnroundedDouble>(precision.finished(std::sqrt(sum_of_squares(n, x))));
  }
}

}  // namespace

}  // namespace ryn::blas

namespace ryn {

#define RYN_ENTRY(name, T)                                                \
  RYN_API blas::Norm<T> name(const Int* n, const T* x, const Int* incx) { \
    return blas::nrm2(*n, walk_forward(x, *incx));                        \
  }
RYN_ENTRY(ryn_blas_avx_xsnrm2, float)
RYN_ENTRY(ryn_blas_avx_xdnrm2, double)
RYN_ENTRY(ryn_blas_avx_xscnrm2, ComplexF)
RYN_ENTRY(ryn_blas_avx_xdznrm2, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
