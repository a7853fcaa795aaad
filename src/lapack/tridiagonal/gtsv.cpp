// Small general tridiagonal systems, solved in one call by elimination with partial pivoting and back substitution.
// The multipliers are not kept. All columns of B go through each step of the elimination before the next, and the back
// substitution takes several columns up the rows in one pass. Vectors hold one row of adjacent columns, so every
// element sees the same operations in every arrangement, and no result depends on the number of columns.
#include <array>
#include <cmath>

#include "common/inline_lambda.h"
#include "common/sweep.h"
#include "ryn/lapack_tridiagonal.h"

namespace ryn::lapack::tridiagonal {
namespace {

/// Calls body(j, width) for each whole group of `Group` columns from `begin` on, a vector of `Lanes` columns at a
/// time, and returns the first column left over.
template <int Group, int Lanes, class Body>
RYN_INLINE Index in_groups(Index begin, Index nrhs, Body body) {
  Index j = begin;
  for (; j + Group <= nrhs; j += Group) {
    unrolled<Group / Lanes>([&](auto v) RYN_INLINE_LAMBDA { body(j + v * Lanes, Width<Lanes>{}); });
  }
  return j;
}

template <class Body>
RYN_INLINE void one_by_one(Index begin, Index nrhs, Body body) {
  for (Index j = begin; j < nrhs; ++j) body(j, Width<1>{});
}

template <class T>
struct Elimination {
  static constexpr bool single = std::is_same_v<T, float>;

  Index n;
  Index nrhs;
  T* dl;
  T* d;
  T* du;
  Matrix<T> b;

  /// Runs update(j, width) over all columns. Double columns go in groups of 8, as four pairs; single columns in pairs
  /// where no rows are interchanged and in groups of 16, as two vectors of 8, where they are. The rest go alone.
  template <bool Interchanged, class Update>
  RYN_INLINE void update_columns(Update update) const {
    if constexpr (!single) {
      one_by_one(in_groups<8, 2>(0, nrhs, update), nrhs, update);
    } else if constexpr (Interchanged) {
      one_by_one(in_groups<16, 8>(0, nrhs, update), nrhs, update);
    } else {
      one_by_one(in_groups<2, 2>(0, nrhs, update), nrhs, update);
    }
  }

  /// Step i without an interchange; false if its pivot is zero.
  bool eliminate(Index i) const {
    if (d[i] == 0) return false;
    const T fact = dl[i] / d[i];
    d[i + 1] = d[i + 1] - fact * du[i];
    update_columns<false>([&](Index j, auto width) RYN_INLINE_LAMBDA {
      const auto upper = b.row(i) + j;
      const auto lower = b.row(i + 1) + j;
      store(lower, load(lower, width) - product_from_first(fact, load(upper, width)));
    });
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
    update_columns<true>([&](Index j, auto width) RYN_INLINE_LAMBDA {
      const auto upper = b.row(i) + j;
      const auto lower = b.row(i + 1) + j;
      const auto s = load(upper, width);
      const auto next = load(lower, width);
      store(upper, next);
      store(lower, s - product_from_first(fact, next));
    });
  }

  /// Solves for `Count` vectors of N columns from column j on, in one pass up the rows that keeps the two solved rows
  /// below in registers.
  template <int Count, int N>
  RYN_INLINE void substitute(Index j) const {
    using V = Vec<T, N>;
    std::array<V, Count> below;
    std::array<V, Count> further;
    const auto row = [&](Index i, auto v) RYN_INLINE_LAMBDA { return b.row(i) + j + v * N; };
    unrolled<Count>([&](auto v) RYN_INLINE_LAMBDA {
      below[v] = load(row(n - 1, v), Width<N>{}) / d[n - 1];
      store(row(n - 1, v), below[v]);
    });
    if (n < 2) return;
    unrolled<Count>([&](auto v) RYN_INLINE_LAMBDA {
      further[v] = below[v];
      below[v] = (load(row(n - 2, v), Width<N>{}) - product_from_first(below[v], du[n - 2])) / d[n - 2];
      store(row(n - 2, v), below[v]);
    });
    for (Index i = n - 3; i >= 0; --i) {
      unrolled<Count>([&](auto v) RYN_INLINE_LAMBDA {
        const V x = ((load(row(i, v), Width<N>{}) - product_from_first(below[v], du[i])) -
                     product_from_first(further[v], dl[i])) /
                    d[i];
        store(row(i, v), x);
        further[v] = below[v];
        below[v] = x;
      });
    }
  }

  /// One or two columns one after the other; more in pairs, 4 pairs to a pass for double and 8 for single data while
  /// they last, and an odd last column alone.
  void substitute_all() const {
    const auto alone = [this](Index j, auto) RYN_INLINE_LAMBDA { substitute<1, 1>(j); };
    if (nrhs <= 2) return one_by_one(0, nrhs, alone);
    constexpr int lanes = lanes_of<T>;
    Index j = 0;
    for (; j + 2 * lanes <= nrhs; j += 2 * lanes) substitute<2, lanes>(j);
    for (; j + 2 <= nrhs; j += 2) substitute<1, 2>(j);
    one_by_one(j, nrhs, alone);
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
  system.substitute_all();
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
