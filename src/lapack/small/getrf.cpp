// getrf: LU factorisation with partial pivoting, right-looking, a column at a time.
#include <bit>

#include "common/quotient.h"
#include "common/vec_math.h"
#include "lapack/machine.h"
#include "lapack/small/vectors.h"
#include "ryn/lapack_small.h"

namespace ryn::lapack::small {
namespace {

constexpr int largest_in_registers = 4;

/// |re| + |im| of a full vector of elements, in the lane of each of their parts.
template <class T>
RYN_INLINE auto measures(const T* x) {
  const auto parts = abs(Vec<T>::load(x).parts());
  if constexpr (is_complex<T>) {
    return parts + exchange_lanes<1>(parts);
  } else {
    return parts;
  }
}

template <class R, int N>
RYN_INLINE R largest_lane(Vec<R, N> v) {
  if constexpr (N == 1) {
    return v[0];
  } else {
    return largest_lane(max(v.low(), v.high()));
  }
}

/// `first_largest` over at least a vector of rows: one pass finds the largest measure, and a second its place.
template <class T>
RYN_INLINE Index search_by_vectors(Index begin, Index end, const T* column) {
  using Measures = Vec<RealOf<T>>;
  const Index last = end - lanes_of<T>;
  auto running = Measures::broadcast(abs1(column[begin]));
  for (Index i = last; i > begin; i -= lanes_of<T>) running = max(measures(column + i), running);
  const auto largest = Measures::broadcast(largest_lane(max(measures(column + begin), running)));
  for (Index i = begin; i < end; i += lanes_of<T>) {
    const Index first = std::min(i, last);
    const unsigned hits = lane_bits(compare<_CMP_EQ_OQ>(measures(column + first), largest));
    if (hits != 0) return first + std::countr_zero(hits) / parts_of<T>;
  }
  return begin;
}

template <class Order, class T>
RYN_INLINE Index find_pivot(Order m, Index j, const T* column) {
  if constexpr (!is_fixed<Order>) {
    if (m - j >= 2 * lanes_of<T>) return search_by_vectors(j, m, column);
  }
  return first_largest(m, j, m, [=](Index i) { return abs1(column[i]); });
}

template <class Order, class T>
RYN_INLINE void interchange(Order n, Matrix<T> a, Index j, Index pivot) {
  const auto with_row = [&](Index i) { for_up(n, 0, n, [&](Index k) { std::swap(a(j, k), a(i, k)); }); };
  if constexpr (is_fixed_up_to<Order>(largest_in_registers)) {
    // Registers cannot be indexed, so each candidate has its own exchange.
    for_up(n, j + 1, n, [&](Index i) {
      if (i == pivot) with_row(i);
    });
  } else if (pivot != j) {
    with_row(pivot);
  }
}

/// Turns the column below a nonzero pivot into multipliers. Only a pivot above the safe minimum is inverted, and the
/// smallest real orders divide for their last multiplier in any case.
template <class Order, class T>
RYN_INLINE void form_multipliers(Order m, Index j, T* column, RealOf<T> safe_minimum) {
  const T pivot = column[j];
  const bool divides = !is_complex<T> && is_fixed_up_to<Order>(largest_in_registers) && j == m - 2;
  if (!divides && abs1(pivot) > safe_minimum) [[likely]] {
    scale_rows(m, j + 1, m, quotient(one<T>, pivot), column);
  } else {
    for_up(m, j + 1, m, [&](Index i) { column[i] = quotient(column[i], pivot); });
  }
}

template <class Order, class T>
[[gnu::noinline]] RYN_FLATTEN Int factorise(Order m, Order n, Matrix<T> matrix, Int* ipiv, RealOf<T> safe_minimum) {
  Int info = 0;
  locally_up_to<largest_in_registers>(n, matrix, [&](Matrix<T> a) {
    for_up(n, 0, std::min<Index>(m, n), [&](Index j) {
      const Index pivot = find_pivot(m, j, a.column(j));
      ipiv[j] = pivot + 1;
      interchange(n, a, j, pivot);
      if (is_zero(a(j, j))) [[unlikely]] {
        if (info == 0) info = j + 1;
      } else if (j + 1 < m) {
        form_multipliers(m, j, a.column(j), safe_minimum);
      }
      eliminate(m, n, a, j);
    });
  });
  return info;
}

template <class T>
Int getrf(Index m, Index n, Matrix<T> a, Int* ipiv) {
  if (m == 1 && n == 1) {
    ipiv[0] = 1;
    return is_zero(a(0, 0));
  }
  const RealOf<T> safe_minimum = lamch<T>("S");
  Int info = 0;
  with_shape<2, 3, 4, 5, 6, 7>(
      m, n, [&](auto rows, auto columns) { info = factorise(rows, columns, a, ipiv, safe_minimum); });
  return info;
}

}  // namespace
}  // namespace ryn::lapack::small

namespace ryn {

namespace small = lapack::small;

#define RYN_ENTRY(name, T)                                                                    \
  RYN_API void name(const Int* m, const Int* n, T* a, const Int* lda, Int* ipiv, Int* info) { \
    *info = small::getrf(*m, *n, Matrix(a, *lda), ipiv);                                      \
  }
RYN_ENTRY(ryn_lapack_ps_avx_sgetrf_small, float)
RYN_ENTRY(ryn_lapack_ps_avx_dgetrf_small, double)
RYN_ENTRY(ryn_lapack_ps_avx_cgetrf_small, ComplexF)
RYN_ENTRY(ryn_lapack_ps_avx_zgetrf_small, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
