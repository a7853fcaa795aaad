// What the level-2 tests share: their operands, the settings they run in, and the stages of their sums.
#pragma once

#include "ryn/level2.h"
#include "support/staged_sum.h"
#include "support/testing.h"

namespace ryn::test {

/// One way of making a call: the mode, the increments, and the bytes by which A and the vectors miss alignment.
struct Setting {
  bool reproducible;
  Int incx;
  Int incy;
  std::size_t matrix_offset;
  std::size_t vector_offset;

  bool unit() const { return incx == 1 && incy == 1; }
};

/// Calls body(setting) in both modes, with all the given increments, at addresses that give every kind of peel.
template <class T, class Body>
void for_each_setting(const std::vector<std::pair<Int, Int>>& increments, Body body) {
  constexpr std::size_t part = sizeof(RealOf<T>);
  using Offsets = std::pair<std::size_t, std::size_t>;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const auto& [incx, incy] : increments) {
      for (const auto& [of_matrix, of_vectors] : {Offsets{0, 0}, Offsets{16, sizeof(T)}, Offsets{part, 32 - part}}) {
        SCOPED_TRACE(
            describe("reproducible", reproducible, "increments", incx, incy, "offsets", of_matrix, of_vectors));
        body(Setting{reproducible, incx, incy, of_matrix, of_vectors});
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

template <class T>
Dense small_matrix(Random& random, Index rows, Index columns) {
  return Dense::generate(rows, columns, [&](Index, Index) { return wide(random.small<T>()); });
}

inline bool in_triangle(char uplo, Index i, Index j) { return uplo == 'U' ? i <= j : i >= j; }

/// An m by n matrix of random elements where `is_stored(i, j)`, and of poison elsewhere, padding included.
template <class T, class IsStored>
std::vector<T> random_matrix(Random& random, Index m, Index n, Index ld, IsStored is_stored) {
  std::vector<T> a(ld * n, poison<T>());
  for (Index j = 0; j < n; ++j) {
    for (Index i = 0; i < m; ++i) {
      if (is_stored(i, j)) a[i + j * ld] = random.uniform<T>();
    }
  }
  return a;
}

/// alpha * A * x + beta * y.
template <class T>
std::vector<T> exact_product(T alpha, const Dense& a, const std::vector<T>& x, T beta, std::vector<T> y) {
  const std::vector<Wide> product = a * widened(x);
  for (Index i = 0; i < a.rows; ++i) y[i] = rounded<T>(wide(alpha) * product[i] + wide(beta) * wide(y[i]));
  return y;
}

template <class T>
inline constexpr Index lanes = 32 / sizeof(T);

/// A stage with that many vectors of accumulators, added in pairs of neighbours and then folded by halves.
template <class T>
Stage stage(Index block, Index vectors = 1) {
  Stage result{block};
  for (Index k = 1; k < vectors; k *= 2) result.tree.push_back(k * lanes<T>);
  for (Index k = lanes<T> / 2; k > 0; k /= 2) result.tree.push_back(k);
  return result;
}

/// The rows peeled from a run of `count` that starts at `lead`; all of them if no step would follow.
template <class T>
Index peel_of(const T* lead, Index count, Index step) {
  const auto past = reinterpret_cast<std::uintptr_t>(lead) % 32;
  const Index peel = (32 - past) % 32 / sizeof(T);
  return past % sizeof(T) != 0 || peel + step > count ? count : peel;
}

/// `sum` taken through `count` rows by sum = add(sum, row, in_lane): the peel, the stages, and the tail.
template <class T, class Add>
T staged(T sum, Index count, Index peel, const Stages& stages, Add add) {
  return staged_sum(count, add, stages, sum, peel);
}

/// `start` plus the terms term(row) of `count` rows, in the same order.
template <class T, class Term>
T staged_sum(T start, Index count, Index peel, const Stages& stages, Term term) {
  return staged_sum(
      count, [&](T sum, Index i) { return sum + term(i); }, stages, start, peel);
}

template <class T>
T conj_for(char trans, T value) {
  return trans == 'C' ? conj(value) : value;
}

}  // namespace ryn::test
