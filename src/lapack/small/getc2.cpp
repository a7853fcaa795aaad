// getc2: LU factorisation with complete pivoting, which raises pivots that are too small to a floor. The interchanges
// and the updates are the core's.
#include "common/quotient.h"
#include "common/vec_math.h"
#include "lapack/machine.h"
#include "lapack/small/core_blas.h"
#include "lapack/small/vectors.h"
#include "ryn/lapack_small.h"

namespace ryn::lapack::small {
namespace {

template <class R>
struct Pivot {
  Index row;
  Index column;
  // Measured by `abs1`, so for a complex element it is not the modulus.
  R magnitude;
};

/// The last of the largest elements of the trailing block, in the order of storage; its corner if all are NaN.
template <class T>
Pivot<RealOf<T>> find_pivot(Index n, Matrix<T> a, Index step) {
  // Starting from magnitude 0 and accepting equality, a block of zeros yields its last element,
  // not its corner.
  Pivot<RealOf<T>> pivot{step, step, 0};
  for (Index j = step; j < n; ++j) {
    for (Index i = step; i < n; ++i) {
      // Ties go to the later element: if all four elements of a 2 by 2 block are equal, (1, 1)
      // wins. A NaN fails the comparison and is passed over.
      if (const auto magnitude = abs1(a(i, j)); magnitude >= pivot.magnitude) pivot = {i, j, magnitude};
    }
  }
  return pivot;
}

template <class T>
RealOf<T> modulus(T x) {
  if constexpr (is_complex<T>) {
    // Squaring in the wider format keeps single-precision parts from overflowing or vanishing.
    const Wider<RealOf<T>> re = x.re;
    const Wider<RealOf<T>> im = x.im;
    return static_cast<RealOf<T>>(std::sqrt(re * re + im * im));
  } else {
    return std::abs(x);
  }
}

/// Divides n elements, complex ones by `quotient_by_divisions`.
template <class T>
RYN_FLATTEN void divide(Index n, T* x, T divisor) {
  if constexpr (is_complex<T>) {
    Index i = 0;
    if constexpr (is_single<T>) {
      const ComplexD wide{divisor.re, divisor.im};
      const double squared = wide.re * wide.re + wide.im * wide.im;
      // Two quotients at a time, as conj(d) * x / |d|^2 in double precision; an odd last element
      // falls to the loop below.
      for (; i + 2 <= n; i += 2) {
        const auto numerators = conj(wide) * as_complex(widen(load(x + i, Width<2>{}).parts()));
        store(x + i, as_complex(narrow(numerators.parts() / squared)));
      }
    }
    for (; i < n; ++i) x[i] = quotient_by_divisions(x[i], divisor);
  } else {
    divide_rows(n, 0, n, divisor, x);
  }
}

template <class T>
Int getc2(Index n, Matrix<T> a, Int* ipiv, Int* jpiv) {
  using R = RealOf<T>;
  if (n <= 0) return 0;
  const R precision = lamch<T>("P");
  R floor = lamch<T>("S") / precision;
  R ceiling = 1 / floor;
  by_precision<T>(ryn_lapack_slabad, ryn_lapack_dlabad)(&floor, &ceiling);

  Int info = 0;
  for (Index i = 0; i < n; ++i) {
    const auto pivot = find_pivot(n, a, i);
    // Set once, from the largest element of the whole matrix, so later pivots are judged against
    // the original scale. Order 1 keeps the absolute floor.
    if (i == 0 && n > 1) floor = std::max(precision * pivot.magnitude, floor);
    // Full rows move, so the multipliers already stored left of column i follow their rows.
    if (pivot.row != i) core::swap(n, core::across(a, pivot.row, 0), core::across(a, i, 0));
    if (pivot.column != i) core::swap(n, core::down(a, 0, pivot.column), core::down(a, 0, i));
    ipiv[i] = pivot.row + 1;
    jpiv[i] = pivot.column + 1;
    // A NaN pivot fails this test and stays, leaving `info` alone. For 3 + 4i, order 1 compares 5,
    // larger orders 7.
    if (floor > (n == 1 ? modulus(a(i, i)) : abs1(a(i, i)))) {
      a(i, i) = from_real<T>(floor);
      // A later raised pivot overwrites this, so the last one is reported; the factorisation goes
      // on.
      info = i + 1;
    }
    if (const Index rest = n - 1 - i; rest > 0) {
      // The update below reads these multipliers, so the division comes first. For rows (4 2) and
      // (2 3), the multiplier is 0.5 and the trailing element becomes 3 - 0.5 * 2 = 2.
      divide(rest, &a(i + 1, i), a(i, i));
      core::subtract_ger(rest, core::down(a, i + 1, i), core::across(a, i, i + 1), a.block(i + 1, i + 1));
    }
  }
  return info;
}

}  // namespace
}  // namespace ryn::lapack::small

namespace ryn {

namespace small = lapack::small;

RYN_API void ryn_lapack_ps_avx_sgetc2(const Int* n, float* a, const Int* lda, Int* ipiv, Int* jpiv, Int* info) {
  *info = small::getc2(*n, Matrix(a, *lda), ipiv, jpiv);
}

RYN_API void ryn_lapack_ps_avx_dgetc2(const Int* n, double* a, const Int* lda, Int* ipiv, Int* jpiv, Int* info) {
  *info = small::getc2(*n, Matrix(a, *lda), ipiv, jpiv);
}

RYN_API void ryn_lapack_ps_avx_cgetc2(const Int* n, ComplexF* a, const Int* lda, Int* ipiv, Int* jpiv, Int* info) {
  *info = small::getc2(*n, Matrix(a, *lda), ipiv, jpiv);
}

RYN_API void ryn_lapack_ps_avx_zgetc2(const Int* n, ComplexD* a, const Int* lda, Int* ipiv, Int* jpiv, Int* info) {
  *info = small::getc2(*n, Matrix(a, *lda), ipiv, jpiv);
}

}  // namespace ryn
