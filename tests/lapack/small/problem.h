// Matrix arguments for the tests of the small-matrix routines.
#pragma once

#include "ryn/lapack_small.h"
#include "support/testing.h"

namespace ryn::test {

/// Every fixed order, and general ones on both sides of the lengths at which sums gain lanes.
inline constexpr Int orders[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 19, 35};

/// A matrix argument between guards, with a poisoned row below each column.
template <class T>
struct Argument {
  explicit Argument(const Dense& matrix)
      : m(matrix.rows), n(matrix.columns), ld(m + 1), elements(matrix.stored<T>(ld), sizeof(T)) {}

  T& operator()(Index i, Index j) const { return elements[i + j * ld]; }
  T* data() const { return elements.data(); }
  Dense dense() const { return Dense::of(m, n, data(), ld); }

  Int m;
  Int n;
  Int ld;
  Guarded<T> elements;
};

template <class T>
::testing::AssertionResult identical(const Argument<T>& actual, const Argument<T>& expected) {
  return same_bits(actual.elements, expected.elements);
}

template <class T>
Dense random_matrix(Index m, Index n, std::uint64_t seed = 1) {
  return Dense::of(m, n, Random(seed).uniform<T>(m * n).data(), m);
}

inline Dense by_rows(const std::vector<std::vector<Wide>>& rows) {
  return Dense::generate(rows.size(), rows[0].size(), [&](Index i, Index j) { return rows[i][j]; });
}

/// The first `rows` rows, with zeros below the diagonal.
inline Dense upper_part(const Dense& a, Index rows) {
  return Dense::generate(rows, a.columns, [&](Index i, Index j) { return i <= j ? a(i, j) : 0; });
}

inline void swap_rows(Dense& a, Index p, Index q) {
  for (Index j = 0; j < a.columns; ++j) std::swap(a(p, j), a(q, j));
}

inline void swap_columns(Dense& a, Index p, Index q) {
  for (Index i = 0; i < a.rows; ++i) std::swap(a(i, p), a(i, q));
}

/// Agreement to the rounding of a stable algorithm in the precision of T.
template <class T>
::testing::AssertionResult nearly(const Dense& actual, const Dense& expected) {
  return close(actual.values, expected.values, 16 * std::max(actual.rows, actual.columns) * epsilon<T>);
}

/// `start` less the terms: whole blocks of them in the partial sums of a tree, and the rest one by one.
template <class T>
T minus_terms(T start, const std::vector<T>& terms, std::size_t block, const std::vector<std::size_t>& tree) {
  const std::size_t whole = terms.size() / block * block;
  if (whole > 0) {
    std::vector<T> sums(std::size_t{1} << tree.size());
    sums[0] = start;
    for (std::size_t k = 0; k < whole; ++k) sums[k % sums.size()] -= terms[k];
    start = tree_sum(sums, tree);
  }
  for (std::size_t k = whole; k < terms.size(); ++k) start -= terms[k];
  return start;
}

template <class T>
T minus_in_sixteen_sums(T start, const std::vector<T>& terms) {
  return is_single<T> ? minus_terms(start, terms, 16, {8, 4, 2, 1}) : minus_terms(start, terms, 16, {4, 8, 2, 1});
}

}  // namespace ryn::test

/// The routine for the element type T.
#define RYN_SMALL(T, name) \
  by_type<T>(ryn_lapack_ps_avx_s##name, ryn_lapack_ps_avx_d##name, ryn_lapack_ps_avx_c##name, ryn_lapack_ps_avx_z##name)
