// getrfnp: LU factorisation without pivoting. Every multiplier is a quotient; no pivot is inverted.
#include "common/quotient.h"
#include "lapack/small/vectors.h"
#include "ryn/lapack_small.h"

namespace ryn::lapack::small {
namespace {

constexpr int largest_fixed = 5;

template <class Order, class T>
RYN_INLINE void form_multipliers(Order m, Index j, T* column) {
  const T pivot = column[j];
  if constexpr (is_complex<T>) {
    for_up(m, j + 1, m, [&](Index i) { column[i] = quotient_by_smith(column[i], pivot); });
  } else {
    divide_rows(m, j + 1, m, pivot, column);
  }
}

/// The one update of order 2, which takes the real products of a complex one away singly.
template <class T>
RYN_INLINE T last_pivot(T corner, T l, T u) {
  if constexpr (is_complex<T>) {
    return {(corner.re - l.re * u.re) + l.im * u.im, (corner.im - l.re * u.im) - l.im * u.re};
  } else {
    return corner - l * u;
  }
}

/// A zero pivot is recorded unless `info` holds an earlier one; the first step of a fixed order does not look. Its
/// column stays unscaled, and only order 2 then skips the update.
template <class Order, class T>
[[gnu::noinline]] RYN_FLATTEN void factorise(Order m, Order n, Matrix<T> matrix, Int& info) {
  locally_up_to<largest_fixed>(n, matrix, [&](Matrix<T> a) {
    for_up(n, 0, std::min<Index>(m, n), [&](Index j) {
      const bool singular = is_zero(a(j, j));
      if (!singular) {
        form_multipliers(m, j, a.column(j));
      } else if ((is_fixed<Order> && j == 0) || info == 0) {
        info = j + 1;
      }
      if constexpr (is_fixed_up_to<Order>(2)) {
        if (j == 0 && !singular) a(1, 1) = last_pivot(a(1, 1), a(1, 0), a(0, 1));
      } else {
        eliminate(m, n, a, j);
      }
    });
  });
}

template <class T>
void getrfnp(Index m, Index n, Matrix<T> a, Int& info) {
  if (m == 1 && n == 1) {
    info = is_zero(a(0, 0));
  } else {
    with_shape<2, 3, 4, largest_fixed>(m, n, [&](auto rows, auto columns) { factorise(rows, columns, a, info); });
  }
}

}  // namespace
}  // namespace ryn::lapack::small

namespace ryn {

namespace small = lapack::small;

RYN_API void ryn_lapack_ps_avx_sgetrfnp_small(const Int* m, const Int* n, float* a, const Int* lda, Int* info) {
  small::getrfnp(*m, *n, Matrix(a, *lda), *info);
}

RYN_API void ryn_lapack_ps_avx_dgetrfnp_small(const Int* m, const Int* n, double* a, const Int* lda, Int* info) {
  small::getrfnp(*m, *n, Matrix(a, *lda), *info);
}

RYN_API void ryn_lapack_ps_avx_cgetrfnp_small(const Int* m, const Int* n, ComplexF* a, const Int* lda, Int* info) {
  small::getrfnp(*m, *n, Matrix(a, *lda), *info);
}

RYN_API void ryn_lapack_ps_avx_zgetrfnp_small(const Int* m, const Int* n, ComplexD* a, const Int* lda, Int* info) {
  small::getrfnp(*m, *n, Matrix(a, *lda), *info);
}

}  // namespace ryn
