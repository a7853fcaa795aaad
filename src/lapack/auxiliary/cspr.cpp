// The rank-1 update A := alpha x x^T + A of a complex symmetric matrix packed by columns. x is never conjugated. A
// column whose x_j is zero is skipped whole, diagonal included, and each addition to A is one rounding per part.
#include "common/sweep.h"
#include "frame/core/services.h"
#include "ryn/lapack_auxiliary.h"

namespace ryn::lapack::auxiliary {
namespace {

/// ap_i += x_i t over a run of one column; the elements are independent.
template <class X>
RYN_FLATTEN void add_run(Index length, X x, ComplexF t, ComplexF* ap) {
  sweep<ComplexF>(0, length, [&](Index i, auto width) {
    using V = decltype(load(ap, width));
    store(ap + i, load(ap + i, width) + load(x + i, width) * V::broadcast(t));
  });
}

/// The columns of the packed triangle in order; kk, the place of a column's first element, moves on for every column.
template <class X>
void update_packed(bool upper, Index n, ComplexF alpha, X x, ComplexF* ap) {
  Index kk = 0;
  for (Index j = 0; j < n; ++j) {
    const ComplexF xj = x[j];
    if (!is_zero(xj)) {
      const ComplexF t = alpha * xj;
      if (upper) {
        add_run(j, x, t, ap + kk);
        ap[kk + j] = ap[kk + j] + xj * t;
      } else {
        ap[kk] = ap[kk] + t * xj;
        add_run(n - j - 1, x + (j + 1), t, ap + kk + 1);
      }
    }
    kk += upper ? j + 1 : n - j;
  }
}

void cspr(const char* uplo, const Int* n, const ComplexF* alpha, const ComplexF* x, const Int* incx, ComplexF* ap) {
  if (*n == 0 || is_zero(*alpha)) return;
  const bool upper = core_says(uplo, "U");
  if (*n < 0) return;
  if (*incx == 1) {
    update_packed(upper, *n, *alpha, x, ap);
  } else {
    update_packed(upper, *n, *alpha, walk(x, *n, *incx), ap);
  }
}

}  // namespace
}  // namespace ryn::lapack::auxiliary

namespace ryn {

RYN_API void ryn_lapack_ps_avx_cspr(const char* uplo, const Int* n, const ComplexF* alpha, const ComplexF* x,
                                    const Int* incx, ComplexF* ap) {
  lapack::auxiliary::cspr(uplo, n, alpha, x, incx, ap);
}

}  // namespace ryn
