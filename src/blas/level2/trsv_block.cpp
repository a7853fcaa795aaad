// The diagonal blocks of trsv. Without a transposition a solved group of unknowns is removed from the rest, column by
// column; with one, a group first gathers its dot products with the unknowns solved before it.
#include "blas/level2/triangular.h"
#include "common/quotient.h"

namespace ryn::blas::level2 {
namespace {

template <Uplo U, Op O, class T, class X>
struct BlockSolve {
  static constexpr bool forward = !acts_as_upper(U, O);
  static constexpr bool conjugate = O == Op::conj_transpose;
  static constexpr bool strided = !std::is_pointer_v<X>;
  static constexpr bool double_complex = std::is_same_v<T, ComplexD>;

  Diag diag;
  Index n;
  Matrix<const T> a;
  X x;

  void run() const {
    if constexpr (O == Op::none) {
      solve_by_columns();
    } else if constexpr (!is_complex<T>) {
      solve_real_by_dots();
    } else if constexpr (is_single<T>) {
      solve_single_complex_by_dots();
    } else {
      solve_double_complex_by_dots();
    }
  }

  /// Only some complex variants align their updates, and so ask for the mode. The values are the same either way.
  void solve_by_columns() const {
    const bool may_align = is_complex<T> && (U == Uplo::lower || (is_single<T> && diag == Diag::non_unit));
    const Layout layout = may_align ? layout_of_mode() : Layout::by_position;
    for_column_blocks<4, 1>(0, n, [&]<int W>(Index done, Width<W>) { solve_and_remove<W>(layout, done); });
  }

  void solve_real_by_dots() const {
    Index done = 0;
    if constexpr (!strided) {
      for (; n - done >= 2; done += 2) solve_real_pair(done);
    }
    using Stage = std::conditional_t<strided && !forward && !is_single<T>, Tree<2, 4, 1>, SixteenLanes<T>>;
    for (; done < n; ++done) gather_and_solve<1, Stage>(done);
  }

  void solve_single_complex_by_dots() const {
    using EightRows = InBlocksOf<8, OneVector<T>>;
    if constexpr (!strided) {
      for_column_blocks<2, 1>(0, n, [&]<int W>(Index done, Width<W>) { gather_and_solve<W, EightRows>(done); });
    } else if constexpr (forward || conjugate) {
      for (Index done = 0; done < n; ++done) gather_and_solve<1, EightRows>(done);
    } else {
      for (Index done = 0; done < n; ++done) gather_and_solve<1, InBlocksOf<8, Tree<1>>, Tree<1>>(done);
    }
  }

  /// The unknowns that fill no group come first. Where their two terms go as a pair of lanes, -0 can become +0.
  void solve_double_complex_by_dots() const {
    Index done = 0;
    for (; done < n % 4; ++done) {
      if constexpr (strided && (conjugate || !forward)) {
        gather_and_solve<1, OneVector<T>>(done);
      } else {
        gather_and_solve<1>(done);
      }
    }
    for (; done < n; done += 4) gather_and_solve<4, OneVector<T>>(done);
  }

  /// The rows beside a group take its columns in the order of solution; double complex ones from left to right.
  template <int W>
  RYN_FLATTEN void solve_and_remove(Layout layout, Index done) const {
    const Run group = next_block(forward, done, W, n);
    const Multiples<T, W> solved{columns_of<W>(a, group.begin), solve_group(group, elements_of<W>(x, group.begin))};
    add_columns<Sign::minus>(layout, rows_beside(U, group, n), forward || double_complex ? solved : solved.last_first(),
                             x);
  }

  template <int W, class... Stages>
  RYN_FLATTEN void gather_and_solve(Index done) const {
    const Run group = next_block(forward, done, W, n);
    solve_group(group, remainders<W, Stages...>(group.begin, done));
  }

  /// Of two real unknowns, the one solved first keeps two accumulators and the other one.
  RYN_FLATTEN void solve_real_pair(Index done) const {
    const Run group = next_block(forward, done, 2, n);
    const auto remainder = [&]<class Folding>(Index i, Folding) {
      if constexpr (is_single<T>) {
        return remainders<1, InBlocksOf<16, Folding>>(i, done)[0];
      } else {
        return remainders<1, InBlocksOf<16, Folding>, OneVector<T>>(i, done)[0];
      }
    };
    const T first = remainder(group.begin + place<2>(0), TwoVectors<T>{});
    const T second = remainder(group.begin + place<2>(1), OneVector<T>{});
    solve_group(group, forward ? std::array{first, second} : std::array{second, first});
  }

  /// W right-hand sides from `first` on, less their terms with the `done` solved unknowns. These are taken from the
  /// top, except in a strided backward solve.
  template <int W, class... Stages>
  std::array<T, W> remainders(Index first, Index done) const {
    const auto sides = elements_of<W>(x, first);
    if constexpr (strided && !forward) {
      const auto upwards = array_of<W>([&](auto k) { return Strided(a.column(first + k), 1).reversed(n); });
      return dot_columns<conjugate, Sign::minus, Stages...>({0, done}, upwards, x.reversed(n), sides);
    } else {
      const Run solved = next_block(forward, 0, done, n);
      return dot_columns<conjugate, Sign::minus, Stages...>(solved, columns_of<W>(a, first), x, sides);
    }
  }

  /// Solves a group's own triangle for the given right-hand sides; stores the unknowns, and returns them. Each loses
  /// its terms in the order of solution, except that one variant keeps the first for last.
  template <std::size_t W>
  std::array<T, W> solve_group(Run group, std::array<T, W> values) const {
    const bool first_last = double_complex && O == Op::none && strided && diag == Diag::non_unit;
    const auto own = a.block(group.begin, group.begin);
    unrolled<W>([&](auto step) {
      constexpr int i = place<W>(step);
      const auto remove = [&](int earlier) {
        values[i] -= element_of<O>(own, i, place<W>(earlier)) * values[place<W>(earlier)];
      };
      unrolled<step>([&](auto earlier) {
        if (earlier > 0 || !first_last) remove(earlier);
      });
      if (step > 0 && first_last) remove(0);
      if (diag == Diag::non_unit) values[i] = quotient_dividing(values[i], element_of<O>(own, i, i));
      x[group.begin + i] = values[i];
    });
    return values;
  }

  /// Where in a group of W the unknown lies that is solved in the given step.
  template <int W>
  static constexpr int place(int step) {
    return forward ? step : W - 1 - step;
  }
};

}  // namespace

template <class T>
void solve_block(Triangle triangle, Index n, ConstMatrix<T> a, Strided<T> x) {
  with_variant(triangle, x, [&](auto uplo, auto op, auto view) {
    BlockSolve<uplo, op, T, decltype(view)>{triangle.diag, n, a, view}.run();
  });
}

template void solve_block(Triangle, Index, ConstMatrix<float>, Strided<float>);
template void solve_block(Triangle, Index, ConstMatrix<double>, Strided<double>);
template void solve_block(Triangle, Index, ConstMatrix<ComplexF>, Strided<ComplexF>);
template void solve_block(Triangle, Index, ConstMatrix<ComplexD>, Strided<ComplexD>);

}  // namespace ryn::blas::level2
