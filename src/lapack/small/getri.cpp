// getri and getrinp: the inverse from LU factors. U is inverted in place, X L = inv(U) is solved a column at a time
// from the right, and getri then undoes the interchanges.
#include "common/quotient.h"
#include "lapack/small/safe_range.h"
#include "lapack/small/vectors.h"
#include "ryn/lapack_small.h"

namespace ryn::lapack::small {
namespace {

constexpr int largest_fixed = 6;

enum class Pivoting { none, partial };

/// The two routines differ in the sign that a zero imaginary part gets.
template <class T>
RYN_INLINE T reciprocal(T d, [[maybe_unused]] Pivoting pivoting) {
  if constexpr (is_complex<T>) {
    return pivoting == Pivoting::partial ? quotient_by_smith(one<T>, d) : short_reciprocal(d);
  } else {
    return 1 / d;
  }
}

/// Element (i, j) of the inverse is -inv(j, j) times the sum of inv(i, k) * U(k, j) for k rising from i. Each finished
/// column k adds its term to all later columns at once.
template <class Order, class T>
RYN_INLINE void invert_upper(Order n, Matrix<T> a) {
  for_up(n, 0, n, [&](Index k) {
    const T inverse = a(k, k);
    scale_rows<Anchor::top>(n, 0, k, -inverse, a.column(k));
    combine_right_of<Anchor::top>(n, a, k, 0, k, std::plus{});
    for_up(n, k + 1, n, [&](Index j) { a(k, j) = a(k, j) * inverse; });
  });
}

/// The sums below the diagonal start at `start`. Each column of L moves to `multipliers` while it is needed.
template <class Order, class T>
RYN_INLINE void solve_with_lower(Order n, Matrix<T> a, T start, T* multipliers) {
  for_down(n, [&](Index j) {
    for_up(n, j + 1, n, [&](Index i) { multipliers[i] = std::exchange(a(i, j), start); });
    for_strips<T, Anchor::top>(n, 0, n, [&](Index i, auto width) {
      auto sum = load(&a(i, j), width);
      for_up(n, j + 1, n, [&](Index k) { sum = sum + -multipliers[k] * load(&a(i, k), width); });
      store(&a(i, j), sum);
    });
  });
}

template <class Order, class T>
[[gnu::noinline]] RYN_FLATTEN void invert(Order n, Matrix<T> matrix, Pivoting pivoting, [[maybe_unused]] T* work) {
  locally_up_to<largest_fixed>(n, matrix, [&](Matrix<T> a) {
    for_up(n, 0, n, [&](Index k) { a(k, k) = reciprocal(a(k, k), pivoting); });
    invert_upper(n, a);
    if constexpr (is_fixed<Order>) {
      // Without pivoting these orders start at the first product, which is what adding it to -0 leaves.
      std::array<T, Order::value> multipliers;
      solve_with_lower(n, a, pivoting == Pivoting::none ? -T{} : T{}, multipliers.data());
    } else {
      solve_with_lower(n, a, T{}, work);
    }
  });
}

/// Returns the position of the first zero on the diagonal, or 0 when `a` has been inverted.
template <class T>
Int invert_if_regular(Index n, Matrix<T> a, Pivoting pivoting, const Int* ipiv, T* work) {
  if (n < 0) return 0;
  for (Index i = 0; i < n; ++i) {
    if (is_zero(a(i, i))) return i + 1;
  }
  with_order<1, 2, 3, 4, 5, largest_fixed>(n, [&](auto order) { invert(order, a, pivoting, work); });
  if (pivoting == Pivoting::partial) {
    for (Index j = n - 2; j >= 0; --j) {
      if (ipiv[j] != j + 1) exchange(n, a.column(j), a.column(ipiv[j] - 1));
    }
  }
  return 0;
}

template <class T>
void getri(Index n, Matrix<T> a, Pivoting pivoting, const Int* ipiv, T* work, Int lwork, Int* info) {
  if (lwork != -1 && n != 0) *info = invert_if_regular(n, a, pivoting, ipiv, work);
  work[0] = from_real<T>(std::max<Index>(1, n));
}

}  // namespace
}  // namespace ryn::lapack::small

namespace ryn {

namespace small = lapack::small;

RYN_API void ryn_lapack_ps_avx_sgetri_small(const Int* n, float* a, const Int* lda, const Int* ipiv, float* work,
                                            const Int* lwork, Int* info) {
  small::getri(*n, Matrix(a, *lda), small::Pivoting::partial, ipiv, work, *lwork, info);
}

RYN_API void ryn_lapack_ps_avx_dgetri_small(const Int* n, double* a, const Int* lda, const Int* ipiv, double* work,
                                            const Int* lwork, Int* info) {
  small::getri(*n, Matrix(a, *lda), small::Pivoting::partial, ipiv, work, *lwork, info);
}

RYN_API void ryn_lapack_ps_avx_cgetri_small(const Int* n, ComplexF* a, const Int* lda, const Int* ipiv, ComplexF* work,
                                            const Int* lwork, Int* info) {
  small::getri(*n, Matrix(a, *lda), small::Pivoting::partial, ipiv, work, *lwork, info);
}

RYN_API void ryn_lapack_ps_avx_zgetri_small(const Int* n, ComplexD* a, const Int* lda, const Int* ipiv, ComplexD* work,
                                            const Int* lwork, Int* info) {
  small::getri(*n, Matrix(a, *lda), small::Pivoting::partial, ipiv, work, *lwork, info);
}

RYN_API void ryn_lapack_ps_avx_sgetrinp_small(const Int* n, float* a, const Int* lda, float* work, const Int* lwork,
                                              Int* info) {
  small::getri(*n, Matrix(a, *lda), small::Pivoting::none, nullptr, work, *lwork, info);
}

RYN_API void ryn_lapack_ps_avx_dgetrinp_small(const Int* n, double* a, const Int* lda, double* work, const Int* lwork,
                                              Int* info) {
  small::getri(*n, Matrix(a, *lda), small::Pivoting::none, nullptr, work, *lwork, info);
}

RYN_API void ryn_lapack_ps_avx_cgetrinp_small(const Int* n, ComplexF* a, const Int* lda, ComplexF* work,
                                              const Int* lwork, Int* info) {
  small::getri(*n, Matrix(a, *lda), small::Pivoting::none, nullptr, work, *lwork, info);
}

RYN_API void ryn_lapack_ps_avx_zgetrinp_small(const Int* n, ComplexD* a, const Int* lda, ComplexD* work,
                                              const Int* lwork, Int* info) {
  small::getri(*n, Matrix(a, *lda), small::Pivoting::none, nullptr, work, *lwork, info);
}

}  // namespace ryn
