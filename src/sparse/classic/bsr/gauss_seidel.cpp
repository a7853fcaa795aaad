// The triangular solves of a block Gauss-Seidel sweep, in place. With BSR a block row collects what the solved rows
// contribute and is then solved; with BSC a block column is solved and then eliminated from the rows to come. A block
// row or column in which no diagonal block is found is passed over.
#include "sparse/classic/bsr/divide.h"
#include "sparse/classic/bsr/panel.h"

namespace ryn::classic::bsr {
namespace {

struct Sweep {
  Index steps;  ///< Block rows or block columns.
  bool forward;
  bool divides;
  bool descending;  ///< Whether a row takes the columns of a block from the last to the first.

  /// The k-th of n rows or columns that the sweep meets.
  Index nth(Index k, Index n) const { return forward ? k : n - 1 - k; }

  /// The k-th of `columns` that a row takes.
  Index column(Index k, Range columns) const { return descending ? columns.past - 1 - k : columns.first + k; }
};

/// One contiguous vector of unknowns.
template <class T>
struct OneVector {
  T* x;

  OneVector from(Index row) const { return {x + row}; }

  /// Row r loses a(r, c) times row c for each of `columns`, and is then divided by a(r, r) if the sweep divides.
  template <class Block>
  RYN_INLINE void solve_row(Block a, Index r, Range columns, Sweep order) const {
    T rest = x[r];
    for (const Index k : Range{0, columns.size()}) {
      const Index c = order.column(k, columns);
      rest -= a(r, c) * x[c];
    }
    x[r] = order.divides ? quotient(rest, a(r, r)) : rest;
  }

  /// The first rows lose A times those of `solved`, term by term.
  template <class Block>
  RYN_INLINE void eliminate(Block a, OneVector solved, Sweep order) const {
    sweep<T>(0, a.size, [&](Index r, auto width) RYN_INLINE_LAMBDA {
      auto rest = load(x + r, width);
      for (Index k = 0; k < a.size; ++k) {
        const Index c = order.column(k, {0, a.size});
        rest -= solved.x[c] * load(a.column(c) + r, width);
      }
      store(x + r, rest);
    });
  }
};

/// n vectors of unknowns stored by rows, with the same operations.
template <class T>
struct SeveralVectors {
  T* x;
  Index ld;
  Index n;

  SeveralVectors from(Index row) const { return {x + row * ld, ld, n}; }

  template <class Block>
  void solve_row(Block a, Index r, Range columns, Sweep order) const {
    subtract_terms(a, r, columns, *this, order);
    if (order.divides) divide(n, from(r).x, {&a(r, r), 0});
  }

  template <class Block>
  void eliminate(Block a, SeveralVectors solved, Sweep order) const {
    for (Index r = 0; r < a.size; ++r) subtract_terms(a, r, {0, a.size}, solved, order);
  }

 private:
  template <class Block>
  [[gnu::noinline]] RYN_FLATTEN void subtract_terms(Block a, Index r, Range columns, SeveralVectors solved,
                                                    Sweep order) const {
    const Panel<T, true> panel{solved.x, ld, x, ld, n};
    for (const Index k : Range{0, columns.size()}) {
      const Index c = order.column(k, columns);
      add_row(a(r, c), Term<T, Alpha::nowhere, Sign::minus>{}, panel.rows(c, r));
    }
  }
};

/// Solves with a triangle of a diagonal block.
template <class Block, class Unknowns>
RYN_INLINE void substitute(Block a, Unknowns x, Sweep order) {
  if (order.forward) {
    repeat(a.size, [&](Index r) RYN_INLINE_LAMBDA { x.solve_row(a, r, {0, r}, order); });
  } else {
    repeat(a.size, [&](Index k) RYN_INLINE_LAMBDA { x.solve_row(a, a.size - 1 - k, {a.size - k, a.size}, order); });
  }
}

/// The position of the first block of line i whose index is at least i, or one not below the end of the line.
template <class Matrix>
RYN_INLINE Index first_not_before(Matrix a, Index i) {
  auto [p, past] = a.row(i);
  while (p < past && a.column(p) < i) ++p;
  return p;
}

/// sum += A * x for the zero-based double-complex sweep: of each four terms the first goes to `sum`, the second and
/// fourth to another chain, and the third to yet another.
template <class T, class Block>
RYN_INLINE void add_in_three_chains(Block a, const T* x, T* sum) {
  sweep<T>(0, a.size, [&](Index r, auto width) RYN_INLINE_LAMBDA {
    const auto term = [&](Index c) RYN_INLINE_LAMBDA { return x[c] * load(a.column(c) + r, width); };
    auto first = load(sum + r, width);
    decltype(first) odd{};
    decltype(first) third{};
    repeat<4>(a.size, [&](Index c) RYN_INLINE_LAMBDA {
      first += term(c);
      odd = (odd + term(c + 1)) + term(c + 3);
      third += term(c + 2);
    });
    first = (first + odd) + third;
    for (Index c = a.size / 4 * 4; c < a.size; ++c) first += term(c);
    store(sum + r, first);
  });
}

/// sum += A * x for one block of a BSR sweep that collects a block row before it subtracts.
template <class T, bool ByRows, class Size>
RYN_INLINE void gauss_block_product(Block<T, ByRows, Size> a, const T* x, T* sum) {
  constexpr Term<T, Alpha::nowhere> term{};
  constexpr bool double_complex = std::is_same_v<T, ComplexD>;
  if (!ByRows || (a.size == 5 && !std::is_same_v<T, ComplexF>) || (double_complex && a.size < 4)) {
    add_term_by_term(a, term, x, sum);
  } else if constexpr (double_complex) {
    add_in_three_chains(a, x, sum);
  } else {
    add_in_two_chains(a, term, x, sum);
  }
}

/// subtract(blocks, rows) takes the contributions of `blocks` from the unknowns of their block row.
template <class Matrix, class Unknowns, class Subtract>
RYN_INLINE void sweep_block_rows(Matrix a, Unknowns x, Sweep order, Subtract subtract) {
  for (Index step = 0; step < order.steps; ++step) {
    const Index i = order.nth(step, order.steps);
    const Range blocks = a.row(i);
    const Index diagonal = first_not_before(a, i);
    if (diagonal >= blocks.past) continue;
    subtract(order.forward ? Range{blocks.first, diagonal} : Range{diagonal + 1, blocks.past}, x.from(i * a.size));
    substitute(a.block(diagonal), x.from(i * a.size), order);
  }
}

/// With one vector, the contributions to a block row are summed first and subtracted once.
template <class T, int Base, class Size>
[[gnu::noinline]] RYN_FLATTEN void sweep_accumulating(Bsr<T, Base, Size> a, OneVector<T> unknowns, Sweep order) {
  order.descending = false;  // As always with BSR; saying so lets the substitution unroll.
  const auto run = [&](T* sum) RYN_INLINE_LAMBDA {
    sweep_block_rows(a, unknowns, order, [&](Range blocks, OneVector<T> rows) RYN_INLINE_LAMBDA {
      repeat(a.size, [&](Index r) RYN_INLINE_LAMBDA { sum[r] = T{}; });
      for (const Index p : blocks) gauss_block_product<T>(a.block(p), a.part(unknowns.x, p), sum);
      repeat(a.size, [&](Index r) RYN_INLINE_LAMBDA { rows.x[r] -= sum[r]; });
    });
  };
  if constexpr (is_fixed<Size>) {
    T sum[Size::value];
    run(sum);
  } else {
    // The sweep cannot report a refusal, and one line of a block that fits into memory fits onto the stack.
    run(static_cast<T*>(__builtin_alloca(a.size * sizeof(T))));
  }
}

template <class T, int Base>
void sweep_bsr(Bsr<T, Base> matrix, OneVector<T> x, Sweep order) {
  with_fixed_order<3, 4, 5>(matrix, [&](auto a) { sweep_accumulating(a, x, order); });
}

template <class T>
void sweep_bsr(Bsr<T, 0> a, SeveralVectors<T> x, Sweep order) {
  sweep_block_rows(a, x, order, [&](Range blocks, SeveralVectors<T> rows) {
    for (const Index p : blocks) rows.eliminate(a.block(p), x.from(a.column(p) * a.size), order);
  });
}

/// `a` is the transpose of the matrix. A backward sweep walks each block column from its end.
template <class Matrix, class Unknowns>
[[gnu::noinline]] RYN_FLATTEN void sweep_bsc(Matrix a, Unknowns x, Sweep order) {
  for (Index step = 0; step < order.steps; ++step) {
    const Index j = order.nth(step, order.steps);
    const Range blocks = a.row(j);
    const auto position = [&](Index k) { return blocks.first + order.nth(k, blocks.size()); };
    Index k = 0;
    while (k < blocks.size() && (order.forward ? a.column(position(k)) < j : a.column(position(k)) > j)) ++k;
    if (k == blocks.size()) continue;
    const Unknowns solved = x.from(j * a.size);
    substitute(a.block(position(k)).transposed(), solved, order);
    for (++k; k < blocks.size(); ++k) {
      x.from(a.column(position(k)) * a.size).eliminate(a.block(position(k)).transposed(), solved, order);
    }
  }
}

template <int Base, bool ByColumns, class T>
void solve(bool forward, bool divides, Index steps, Index n, BsrArguments<T> matrix, T* x, const Int* ldx) {
  if (steps < 1 || n < 1 || *matrix.lb < 1) return;
  const Sweep order{steps, forward, divides, ByColumns && Base == 0 && !forward};
  const auto run = [&](auto unknowns) {
    if constexpr (ByColumns) {
      sweep_bsc(matrix.template view<Base>(), unknowns, order);
    } else {
      sweep_bsr(matrix.template view<Base>(), unknowns, order);
    }
  };
  if (n == 1) {
    run(OneVector<T>{x});
  } else if constexpr (Base == 0) {
    run(SeveralVectors<T>{x, *ldx, n});
  } else {
    for (Index k = 0; k < n; ++k) run(OneVector<T>{x + k * *ldx});
  }
}

}  // namespace
}  // namespace ryn::classic::bsr

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                         \
  RYN_API void name(const Int* forward, const Int* use_diag, const Int* mb, const Int* n, const Int* lb,           \
                    const T* values, const Int* indices, const Int* starts, const Int* ends, T* x, const Int* ldx, \
                    const Int* shift) {                                                                            \
    classic::bsr::solve<classic::bsr::base_of(#name), classic::bsr::contains(#name, "bsc"), T>(                    \
        *forward != 0, *use_diag != 0, *mb, *n, {lb, values, indices, starts, ends, shift}, x, ldx);               \
  }
#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_BSR_ELEMENT_OF(name))
#include "ryn/spblas/bsr/gauss.def"

}  // namespace ryn
