// What the products with dense matrices share: their arguments, and blocks times several columns. There every term is
// (alpha * a) * b and goes into C by itself.
#pragma once

#include "sparse/classic/bsr/block_vector.h"

namespace ryn::classic::bsr {

/// B and C of n columns, stored by rows or by columns.
template <class T, bool ByRows>
struct Panel {
  const T* b;
  Index ldb;
  T* c;
  Index ldc;
  Index n;

  const T* b_at(Index row, Index k = 0) const { return b + (ByRows ? row * ldb + k : row + k * ldb); }
  T* c_at(Index row, Index k = 0) const { return c + (ByRows ? row * ldc + k : row + k * ldc); }

  /// The panel whose first rows are row `from` of B and row `to` of C.
  Panel rows(Index from, Index to) const { return {b_at(from), ldb, c_at(to), ldc, n}; }
  Panel column(Index k) const { return {b_at(0, k), ldb, c_at(0, k), ldc, 1}; }
};

/// The arguments after the selectors, none of them read yet.
template <class T>
struct ProductArguments {
  const Int* mb;
  const Int* n;
  const T* alpha;
  BsrArguments<T> matrix;
  const T* b;
  const Int* ldb;
  T* c;
  const Int* ldc;

  bool empty() const { return *mb < 1 || *matrix.lb < 1; }
  Range rows() const { return {0, *mb}; }

  template <int Base>
  Panel<T, Base == 0> panel() const {
    return {b, *ldb, c, *ldc, std::max(*n, 0)};
  }
};

#define RYN_PRODUCT_PARAMETERS(T)                                                                                     \
  const Int *mb, const Int *n, const Int *lb, const T *alpha, const T *values, const Int *columns, const Int *starts, \
      const Int *ends, const T *b, const Int *ldb, T *c, const Int *ldc, const Int *shift
#define RYN_PRODUCT_ARGUMENTS(T) \
  classic::bsr::ProductArguments<T> { mb, n, alpha, {lb, values, columns, starts, ends, shift}, b, ldb, c, ldc }

constexpr Uplo uplo_of_selector(Int selector) { return selector == 1 ? Uplo::lower : Uplo::upper; }

/// Adds term(a, b) to the first row of C for each b in the first row of B.
template <class T, bool ByRows, class Term>
RYN_INLINE void add_row(T a, Term term, Panel<T, ByRows> panel) {
  const auto add = [&](Index k, auto width) RYN_INLINE_LAMBDA {
    const auto factor = Vec<T, decltype(width)::value>::broadcast(a);
    store(panel.c_at(0, k), load(panel.c_at(0, k), width) + term(factor, load(panel.b_at(0, k), width)));
  };
  if constexpr (ByRows) {
    sweep<T>(0, panel.n, add);
  } else {
    for (Index k = 0; k < panel.n; ++k) add(k, Width<1>{});
  }
}

/// c[k] += alpha * b[k] for n elements.
template <class T>
[[gnu::noinline]] RYN_FLATTEN void add_scaled(Index n, T alpha, const T* b, T* c) {
  sweep<T, 2>(0, n, [=](Index k, auto width) { store(c + k, load(c + k, width) + alpha * load(b + k, width)); });
}

/// `Count` vectors of N columns, from column k on, of row r of C. They stay in registers while they take their terms.
template <int Count, int N, class T, class Block, class Term>
RYN_INLINE void add_to_tile(Block a, Term term, Panel<T, true> panel, Index r, Index k) {
  using V = Vec<T, N>;
  std::array<V, Count> sums;
  unrolled<Count>([&](auto v) RYN_INLINE_LAMBDA { sums[v] = V::load(panel.c_at(r, k + v * N)); });
  for (Index c = 0; c < a.size; ++c) {
    const V element = V::load_broadcast(&a(r, c));
    unrolled<Count>([&](auto v) RYN_INLINE_LAMBDA { sums[v] += term(element, V::load(panel.b_at(c, k + v * N))); });
  }
  unrolled<Count>([&](auto v) RYN_INLINE_LAMBDA { sums[v].store(panel.c_at(r, k + v * N)); });
}

/// C += A * B, negated by S, for the first rows of a panel. No two elements of C may share their storage.
template <Sign S = Sign::plus, class T, bool BlockByRows, bool ByRows>
[[gnu::noinline]] RYN_FLATTEN void add_block(Block<T, BlockByRows> a, Weight<T> weight,
                                             const Panel<T, ByRows>& operands) {
  const Panel<T, ByRows> panel = operands;  // A copy, which no store to C can change.
  const Term<T, Alpha::on_matrix, S> term{weight};
  if constexpr (ByRows) {
    constexpr int lanes = lanes_of<T>;
    constexpr int vectors = 4;
    Index k = 0;
    for (; k <= panel.n - vectors * lanes; k += vectors * lanes) {
      for (Index r = 0; r < a.size; ++r) add_to_tile<vectors, lanes>(a, term, panel, r, k);
    }
    sweep<T>(k, panel.n, [&](Index first, auto width) RYN_INLINE_LAMBDA {
      for (Index r = 0; r < a.size; ++r) add_to_tile<1, decltype(width)::value>(a, term, panel, r, first);
    });
  } else {
    for (Index k = 0; k < panel.n; ++k) add_term_by_term(a, term, panel.b_at(0, k), panel.c_at(0, k));
  }
}

}  // namespace ryn::classic::bsr
