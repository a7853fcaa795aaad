// Small general tridiagonal systems, solved in one call by elimination with partial pivoting and back substitution.
// The multipliers are not kept. All columns of B go through each step of the elimination before the next.
#include <cmath>

#include "common/views.h"
#include "ryn/lapack_tridiagonal.h"

namespace ryn::lapack::tridiagonal {
namespace {

template <class T>
struct Elimination {
  Index n;
  Index nrhs;
  T* dl;
  T* d;
  T* du;
  Matrix<T> b;

  /// Step i without an interchange; false if its pivot is zero.
  bool eliminate(Index i) const {
    if (d[i] == 0) return false;
    const T fact = dl[i] / d[i];
    d[i + 1] = d[i + 1] - fact * du[i];
    for (Index j = 0; j < nrhs; ++j) b(i + 1, j) = b(i + 1, j) - fact * b(i, j);
    if (i + 2 < n) dl[i] = 0;
    return true;
  }

  /// Step i with rows i and i + 1 interchanged. The new pivot is not tested.
  void interchange(Index i) const {
    const T fact = d[i] / dl[i];
    d[i] = dl[i];
    const T t = d[i + 1];
    d[i + 1] = du[i] - fact * t;
    if (i + 2 < n) {
      dl[i] = du[i + 1];
      du[i + 1] = -(fact * du[i + 1]);
    }
    du[i] = t;
    for (Index j = 0; j < nrhs; ++j) {
      const T s = b(i, j);
      b(i, j) = b(i + 1, j);
      b(i + 1, j) = s - fact * b(i + 1, j);
    }
  }

  void substitute(Index j) const {
    b(n - 1, j) = b(n - 1, j) / d[n - 1];
    if (n >= 2) b(n - 2, j) = (b(n - 2, j) - du[n - 2] * b(n - 1, j)) / d[n - 2];
    for (Index i = n - 3; i >= 0; --i) b(i, j) = ((b(i, j) - du[i] * b(i + 1, j)) - dl[i] * b(i + 2, j)) / d[i];
  }
};

template <class T>
void gtsv(Index n, Index nrhs, T* dl, T* d, T* du, T* b, Index ldb, Int* info) {
  *info = 0;
  if (n <= 0) return;
  const Elimination<T> system{n, nrhs, dl, d, du, {b, ldb}};
  for (Index i = 0; i + 1 < n; ++i) {
    // A NaN on either side fails the comparison, and so interchanges.
    if (std::abs(d[i]) >= std::abs(dl[i])) {
      if (!system.eliminate(i)) {
        *info = static_cast<Int>(i + 1);
        return;
      }
    } else {
      system.interchange(i);
    }
  }
  if (d[n - 1] == 0) {
    *info = static_cast<Int>(n);
    return;
  }
  for (Index j = 0; j < nrhs; ++j) system.substitute(j);
}

}  // namespace
}  // namespace ryn::lapack::tridiagonal

namespace ryn {

RYN_API void ryn_lapack_ps_avx_sgtsv_small(const Int* n, const Int* nrhs, float* dl, float* d, float* du, float* b,
                                           const Int* ldb, Int* info) {
  lapack::tridiagonal::gtsv(*n, *nrhs, dl, d, du, b, *ldb, info);
}

RYN_API void ryn_lapack_ps_avx_dgtsv_small(const Int* n, const Int* nrhs, double* dl, double* d, double* du, double* b,
                                           const Int* ldb, Int* info) {
  lapack::tridiagonal::gtsv(*n, *nrhs, dl, d, du, b, *ldb, info);
}

}  // namespace ryn
