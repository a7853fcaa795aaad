// The solve with the factors of a positive definite tridiagonal matrix, L D L^T (complex: L D L^H or U^H D U). From
// four right-hand sides on the pivots are inverted once, into a block from the core, and multiplied by; with fewer, or
// when the block is refused, every column divides.
#include <array>

#include "common/scratch.h"
#include "common/unroll.h"
#include "common/vec.h"
#include "common/views.h"
#include "frame/core/level1.h"
#include "ryn/lapack_tridiagonal.h"

namespace ryn::lapack::tridiagonal {
namespace {

/// x * (r, 0) as a full complex product, whose zero products let an infinite part spread to the other.
template <class T>
T times_real_pair(T x, RealOf<T> r) {
  if constexpr (is_complex<T>) {
    constexpr RealOf<T> zero = 0;
    return {x.re * r - x.im * zero, x.re * zero + x.im * r};
  } else {
    return x * r;
  }
}

/// How the sweeps scale by pivot i.
enum class Scaling {
  division,           ///< x / d(i)
  reciprocal,         ///< x * r(i), part by part
  reciprocal_as_pair  ///< x * (r(i), 0), but part by part in row n for single complex
};

template <class T>
struct Factors {
  Index n;
  const RealOf<T>* d;
  const RealOf<T>* reciprocals;
  const T* e;
  bool upper;  ///< U^H D U: the forward sweep takes conj(e), the backward one e.

  T forward_factor(Index i) const { return upper ? conj(e[i]) : e[i]; }
  T backward_factor(Index i) const { return upper ? e[i] : conj(e[i]); }

  template <Scaling S>
  T scaled(T x, Index i) const {
    if constexpr (S == Scaling::division) {
      return x / d[i];
    } else if constexpr (S == Scaling::reciprocal || !is_complex<T>) {
      return x * reciprocals[i];
    } else {
      return is_single<T> && i == n - 1 ? x * reciprocals[i] : times_real_pair(x, reciprocals[i]);
    }
  }

  /// Both sweeps over the W columns from `first`. The value each column has just received is carried to the next
  /// row in a register: the sweeps are chains of dependent operations, and a round trip through memory would lengthen
  /// every link.
  template <Scaling S, int W>
  void solve(T* b, Index ldb, Index first) const {
    std::array<T*, W> c;
    std::array<T, W> carried;
    unrolled<W>([&](auto k) {
      c[k] = b + (first + k) * ldb;
      carried[k] = c[k][0];
    });
    for (Index i = 1; i < n; ++i) {
      const T f = forward_factor(i - 1);
      unrolled<W>([&](auto k) { c[k][i] = carried[k] = c[k][i] - carried[k] * f; });
    }
    unrolled<W>([&](auto k) { c[k][n - 1] = carried[k] = scaled<S>(carried[k], n - 1); });
    for (Index i = n - 2; i >= 0; --i) {
      const T g = backward_factor(i);
      unrolled<W>([&](auto k) { c[k][i] = carried[k] = scaled<S>(c[k][i], i) - g * carried[k]; });
    }
  }
};

template <class T>
void scale_one_row(Index nrhs, RealOf<T> s, T* b, Index ldb) {
  const Int count = static_cast<Int>(nrhs);
  const Int increment = static_cast<Int>(ldb);
  by_type<T>(ryn_blas_sscal, ryn_blas_dscal, ryn_blas_csscal, ryn_blas_zdscal)(&count, &s, b, &increment);
}

template <class T>
void ptts2(bool upper, Index n, Index nrhs, const RealOf<T>* d, const T* e, T* b, Index ldb) {
  if (n <= 0) return;
  if (n == 1) return scale_one_row(nrhs, 1 / d[0], b, ldb);
  if (nrhs <= 0) return;
  const auto divide_all = [&] {
    const Factors<T> factors{n, d, nullptr, e, upper};
    for (Index j = 0; j < nrhs; ++j) factors.template solve<Scaling::division, 1>(b, ldb, j);
  };
  if (nrhs < 4) return divide_all();
  const Scratch<RealOf<T>> table(n, 128);
  if (!table) return divide_all();
  using Lanes = Vec<RealOf<T>>;
  Index i = 0;
  for (; i + Lanes::lanes <= n; i += Lanes::lanes) (Lanes::broadcast(1) / Lanes::load(d + i)).store(table.data() + i);
  for (; i < n; ++i) table[i] = 1 / d[i];
  const Factors<T> factors{n, d, table.data(), e, upper};
  Index j = 0;
  for (; nrhs - j >= 4; j += 4) factors.template solve<Scaling::reciprocal, 4>(b, ldb, j);
  for (; j < nrhs; ++j) factors.template solve<Scaling::reciprocal_as_pair, 1>(b, ldb, j);
}

}  // namespace
}  // namespace ryn::lapack::tridiagonal

namespace ryn {

RYN_API void ryn_lapack_ps_avx_sptts2(const Int* n, const Int* nrhs, const float* d, const float* e, float* b,
                                      const Int* ldb) {
  lapack::tridiagonal::ptts2(false, *n, *nrhs, d, e, b, *ldb);
}

RYN_API void ryn_lapack_ps_avx_dptts2(const Int* n, const Int* nrhs, const double* d, const double* e, double* b,
                                      const Int* ldb) {
  lapack::tridiagonal::ptts2(false, *n, *nrhs, d, e, b, *ldb);
}

RYN_API void ryn_lapack_ps_avx_cptts2(const Int* iuplo, const Int* n, const Int* nrhs, const float* d,
                                      const ComplexF* e, ComplexF* b, const Int* ldb) {
  lapack::tridiagonal::ptts2(*iuplo == 1, *n, *nrhs, d, e, b, *ldb);
}

RYN_API void ryn_lapack_ps_avx_zptts2(const Int* iuplo, const Int* n, const Int* nrhs, const double* d,
                                      const ComplexD* e, ComplexD* b, const Int* ldb) {
  lapack::tridiagonal::ptts2(*iuplo == 1, *n, *nrhs, d, e, b, *ldb);
}

}  // namespace ryn
