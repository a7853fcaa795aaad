// asum, the sum of magnitudes, and cabs1, the magnitude of one complex number.
#include "blas/level1/magnitudes.h"
#include "common/lane_sum.h"
#include "ryn/level1.h"

namespace ryn::blas {
namespace {

/// Double precision has one order for every kind of vector.
template <class View>
RYN_FLATTEN double sum_doubles(Index n, View x) {
  return lane_sum<Tree<4, 8, 2, 1>, Tree<2, 1>>(n, magnitudes(x));
}

/// A contiguous complex vector is summed as the vector of its parts; a strided one as the rounded |re| + |im|.
template <class T>
RYN_FLATTEN RealOf<T> asum(Index n, Strided<const T> x) {
  if (n <= 0) return 0;
  if constexpr (!is_single<T>) {
    return x.contiguous() ? sum_doubles(n * parts_of<T>, as_reals(x.data)) : sum_doubles(n, x);
  } else if (x.contiguous()) {
    return lane_sum<Tree<8, 16, 4, 2, 1>, Tree<4, 2, 1>>(n * parts_of<T>, magnitudes(as_reals(x.data)));
  } else if constexpr (is_complex<T>) {
    return lane_sum<Tree<8, 4, 2, 1>, Tree<4, 2, 1>>(n, magnitudes(x));
  } else {
    return lane_sum<Tree<8, 4, 2, 1>>(n, magnitudes(x));
  }
}

/// Reads the vector argument (x, incx) of n elements as the entries are given it: a real one goes by |incx| from x[0],
/// a complex one from its far end for a negative incx.
template <class T>
Strided<const T> asum_vector(const T* x, const Int* n, const Int* incx) {
  if constexpr (is_complex<T>) {
    return walk(x, *n, *incx);
  } else {
    return walk_forward(x, *incx);
  }
}

}  // namespace

}  // namespace ryn::blas

namespace ryn {

#define RYN_ENTRY(name, T)                                            \
  RYN_API RealOf<T> name(const Int* n, const T* x, const Int* incx) { \
    return blas::asum(*n, blas::asum_vector(x, n, incx));             \
  }
RYN_ENTRY(ryn_blas_avx_xsasum, float)
RYN_ENTRY(ryn_blas_avx_xdasum, double)
RYN_ENTRY(ryn_blas_avx_xscasum, ComplexF)
RYN_ENTRY(ryn_blas_avx_xdzasum, ComplexD)
#undef RYN_ENTRY

RYN_API float ryn_blas_avx_scabs1(const ComplexF* z) { return abs1(*z); }

RYN_API double ryn_blas_avx_dcabs1(const ComplexD* z) { return abs1(*z); }

}  // namespace ryn
