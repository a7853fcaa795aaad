// Tridiagonal test systems, and the dense mathematics that checks their solutions.
#pragma once

#include "ryn/lapack_tridiagonal.h"
#include "support/testing.h"

namespace ryn::test {

/// Every order up to eight, where the two ends of an elimination meet in every way, and a longer one.
inline constexpr Int tridiagonal_orders[] = {1, 2, 3, 4, 5, 6, 7, 8, 23};

inline constexpr Int right_hand_sides[] = {1, 3, 4, 5, 9};

/// The three diagonals of a matrix that needs no pivoting: the diagonal dominates its neighbours twice over.
template <class T>
struct Tridiagonal {
  Tridiagonal(Index order, std::uint64_t seed) : n(order) {
    Random random(seed);
    for (Index i = 0; i < n; ++i) {
      d.push_back(random.uniform<T>() + from_real<T>(random.integer(0, 1) == 0 ? 4 : -4));
      if (i + 1 < n) {
        dl.push_back(random.uniform<T>());
        du.push_back(random.uniform<T>());
      }
    }
  }

  Dense dense() const {
    return Dense::generate(n, n, [&](Index i, Index j) {
      if (i == j) return wide(d[i]);
      if (i == j + 1) return wide(dl[j]);
      return j == i + 1 ? wide(du[i]) : Wide{};
    });
  }

  Index n;
  std::vector<T> dl;
  std::vector<T> d;
  std::vector<T> du;
};

/// A right-hand side between guards, with a poisoned row below each column.
template <class T>
struct RightHandSides {
  RightHandSides(Index n, Index columns, std::uint64_t seed)
      : nrhs(static_cast<Int>(columns)),
        ldb(static_cast<Int>(n + 1)),
        values(Dense::of(n, columns, Random(seed).uniform<T>(n * columns).data(), n).template stored<T>(n + 1)),
        rows(n) {}

  Dense dense() const { return Dense::of(rows, nrhs, values.data(), ldb); }

  Int nrhs;
  Int ldb;
  Guarded<T> values;
  Index rows;
};

/// inv(a) b by elimination without pivoting, in wide precision; a must be triangular or well conditioned.
inline Dense solved(Dense a, Dense b) {
  const Index n = a.rows;
  for (Index k = 0; k < n; ++k) {
    for (Index i = k + 1; i < n; ++i) {
      const Wide f = a(i, k) / a(k, k);
      for (Index j = k; j < n; ++j) a(i, j) -= f * a(k, j);
      for (Index j = 0; j < b.columns; ++j) b(i, j) -= f * b(k, j);
    }
  }
  for (Index j = 0; j < b.columns; ++j) {
    for (Index i = n - 1; i >= 0; --i) {
      Wide sum = b(i, j);
      for (Index k = i + 1; k < n; ++k) sum -= a(i, k) * b(k, j);
      b(i, j) = sum / a(i, i);
    }
  }
  return b;
}

/// Agreement to the rounding of a stable solve in the precision of T.
template <class T>
::testing::AssertionResult solves(const Dense& actual, const Dense& expected) {
  return close(actual.values, expected.values, 64 * epsilon<T>);
}

}  // namespace ryn::test
