// The solve with the pivoted LU factors of a tridiagonal matrix: L is given by the multipliers dl and the interchanges
// of ipiv, U by d, du and du2. From four right-hand sides on the pivots are inverted once, into a block from the core,
// and every scaling is a product; with fewer, or when the block is refused, every scaling is a division.
#include <array>

#include "common/quotient.h"
#include "common/scratch.h"
#include "common/unroll.h"
#include "common/views.h"
#include "ryn/lapack_tridiagonal.h"

namespace ryn::lapack::tridiagonal {
namespace {

enum class Solve { plain, transpose, conj_transpose };

/// How a solve scales by pivot i: by the member's division, or by the reciprocal in the table. A complex column solved
/// on its own divides in row n - 1 even when the table is there.
template <class T>
struct Scaling {
  const T* d;
  const T* reciprocals;  ///< Null: divide everywhere.
  bool conjugate;
  Index divided_row = -1;

  T operator()(T x, Index i) const {
    if (reciprocals != nullptr && i != divided_row) return x * reciprocals[i];
    return quotient_dividing(x, conj_if_needed(d[i]));
  }

  T conj_if_needed(T value) const { return conjugate ? conj(value) : value; }
};

/// The factors, and the W columns of B that are solved side by side.
template <class T>
struct Factors {
  Index n;
  const T* dl;
  const T* du;
  const T* du2;
  const Int* ipiv;

  bool interchanged(Index i) const { return ipiv[i] != i + 1; }

  template <int W>
  void solve_plain(std::array<T*, W> b, const Scaling<T>& scale) const {
    for (Index i = 0; i + 1 < n; ++i) {
      if (!interchanged(i)) {
        unrolled<W>([&](auto k) { b[k][i + 1] = b[k][i + 1] - dl[i] * b[k][i]; });
      } else {
        unrolled<W>([&](auto k) {
          const T t = b[k][i];
          b[k][i] = b[k][i + 1];
          b[k][i + 1] = t - dl[i] * b[k][i];
        });
      }
    }
    unrolled<W>([&](auto k) { b[k][n - 1] = scale(b[k][n - 1], n - 1); });
    if (n >= 2) unrolled<W>([&](auto k) { b[k][n - 2] = scale(b[k][n - 2] - du[n - 2] * b[k][n - 1], n - 2); });
    for (Index i = n - 3; i >= 0; --i) {
      unrolled<W>([&](auto k) { b[k][i] = scale((b[k][i] - du[i] * b[k][i + 1]) - du2[i] * b[k][i + 2], i); });
    }
  }

  /// With the transpose, or with the conjugate transpose when the scaling conjugates the pivots.
  template <int W>
  void solve_transposed(std::array<T*, W> b, const Scaling<T>& scale) const {
    const auto f = [&](T value) { return scale.conj_if_needed(value); };
    unrolled<W>([&](auto k) { b[k][0] = scale(b[k][0], 0); });
    if (n >= 2) unrolled<W>([&](auto k) { b[k][1] = scale(b[k][1] - f(du[0]) * b[k][0], 1); });
    for (Index i = 2; i < n; ++i) {
      unrolled<W>(
          [&](auto k) { b[k][i] = scale((b[k][i] - f(du[i - 1]) * b[k][i - 1]) - f(du2[i - 2]) * b[k][i - 2], i); });
    }
    for (Index i = n - 2; i >= 0; --i) {
      if (!interchanged(i)) {
        unrolled<W>([&](auto k) { b[k][i] = b[k][i] - f(dl[i]) * b[k][i + 1]; });
      } else {
        unrolled<W>([&](auto k) {
          const T t = b[k][i + 1];
          b[k][i + 1] = b[k][i] - f(dl[i]) * t;
          b[k][i] = t;
        });
      }
    }
  }

  template <int W>
  void solve(Solve kind, T* b, Index ldb, Index first, const Scaling<T>& scale) const {
    std::array<T*, W> columns;
    unrolled<W>([&](auto k) { columns[k] = b + (first + k) * ldb; });
    kind == Solve::plain ? solve_plain<W>(columns, scale) : solve_transposed<W>(columns, scale);
  }

  /// The columns [first, last) in groups of W, and those after the last whole group one at a time.
  template <int W>
  void solve_columns(Solve kind, T* b, Index ldb, Index first, Index last, const Scaling<T>& scale) const {
    const Index grouped = first + (last - first) / W * W;
    for (Index j = first; j < grouped; j += W) solve<W>(kind, b, ldb, j, scale);
    if constexpr (W > 1) solve_columns<1>(kind, b, ldb, grouped, last, scale);
  }
};

template <class T>
Solve solve_of(Int itrans) {
  if (itrans == 0) return Solve::plain;
  return !is_complex<T> || itrans == 1 ? Solve::transpose : Solve::conj_transpose;
}

/// The width in which the plain solve takes its columns when it divides.
template <class T>
inline constexpr int dividing_group = by_type<T>(8, 4, 4, 2);

template <class T>
void gtts2(Int itrans, Index n, Index nrhs, const T* dl, const T* d, const T* du, const T* du2, const Int* ipiv, T* b,
           Index ldb) {
  if (n <= 0 || nrhs <= 0) return;
  const Factors<T> factors{n, dl, du, du2, ipiv};
  if (nrhs < 4) {
    const Solve kind = solve_of<T>(itrans);
    const Scaling<T> scale{d, nullptr, kind == Solve::conj_transpose};
    return factors.template solve_columns<1>(kind, b, ldb, 0, nrhs, scale);
  }
  const Scratch<T> table(n, 128);
  const Solve kind = solve_of<T>(itrans);
  const bool conjugate = kind == Solve::conj_transpose;
  if (!table) {
    const Scaling<T> scale{d, nullptr, conjugate};
    if (kind == Solve::plain && ldb != 0) {
      return factors.template solve_columns<dividing_group<T>>(kind, b, ldb, 0, nrhs, scale);
    }
    return factors.template solve_columns<1>(kind, b, ldb, 0, nrhs, scale);
  }
  for (Index i = 0; i < n; ++i) table[i] = quotient_dividing(one<T>, conjugate ? conj(d[i]) : d[i]);
  const Index grouped = nrhs / 4 * 4;
  const bool divides_lone_row = is_complex<T> && kind == Solve::plain;
  const Scaling<T> lone{d, table.data(), conjugate, divides_lone_row ? n - 2 : -1};
  factors.template solve_columns<1>(kind, b, ldb, grouped, nrhs, lone);
  factors.template solve_columns<4>(kind, b, ldb, 0, grouped, {d, table.data(), conjugate});
}

}  // namespace
}  // namespace ryn::lapack::tridiagonal

namespace ryn {

RYN_API void ryn_lapack_ps_avx_sgtts2(const Int* itrans, const Int* n, const Int* nrhs, const float* dl, const float* d,
                                      const float* du, const float* du2, const Int* ipiv, float* b, const Int* ldb) {
  lapack::tridiagonal::gtts2(*itrans, *n, *nrhs, dl, d, du, du2, ipiv, b, *ldb);
}

RYN_API void ryn_lapack_ps_avx_dgtts2(const Int* itrans, const Int* n, const Int* nrhs, const double* dl,
                                      const double* d, const double* du, const double* du2, const Int* ipiv, double* b,
                                      const Int* ldb) {
  lapack::tridiagonal::gtts2(*itrans, *n, *nrhs, dl, d, du, du2, ipiv, b, *ldb);
}

RYN_API void ryn_lapack_ps_avx_cgtts2(const Int* itrans, const Int* n, const Int* nrhs, const ComplexF* dl,
                                      const ComplexF* d, const ComplexF* du, const ComplexF* du2, const Int* ipiv,
                                      ComplexF* b, const Int* ldb) {
  lapack::tridiagonal::gtts2(*itrans, *n, *nrhs, dl, d, du, du2, ipiv, b, *ldb);
}

RYN_API void ryn_lapack_ps_avx_zgtts2(const Int* itrans, const Int* n, const Int* nrhs, const ComplexD* dl,
                                      const ComplexD* d, const ComplexD* du, const ComplexD* du2, const Int* ipiv,
                                      ComplexD* b, const Int* ldb) {
  lapack::tridiagonal::gtts2(*itrans, *n, *nrhs, dl, d, du, du2, ipiv, b, *ldb);
}

}  // namespace ryn
