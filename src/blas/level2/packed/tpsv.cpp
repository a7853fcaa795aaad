// tpsv: x := op(A)^-1 * x in place for a packed triangular A. There is one path, which tests no address. Four columns
// go together: without a transposition, each solved block is removed from the rows still unsolved in one pass; with
// one, each of the four columns first subtracts the solved rows far from it in a vector of partial sums. The columns
// left over go one at a time, at the end of the sweep without a transposition and at its start with one. The double
// complex routine takes every column alone when the increment is not 1.
#include "blas/level2/packed/triangular.h"
#include "common/quotient.h"
#include "ryn/level2_packed.h"

namespace ryn::blas::level2 {
namespace {

template <class T, class X>
struct Solver : PackedOperator<T, X> {
  using PackedOperator<T, X>::contiguous;
  using PackedOperator<T, X>::a;
  using PackedOperator<T, X>::x;

  /// The solved value of row j from what is left of its right-hand side.
  T solved(Index j, T s) const { return this->diag == Diag::unit ? s : quotient_dividing(s, this->at(j, j)); }

  /// x[i] -= A(i, j) * x[j] for the rows of a run and the solved columns from j on.
  template <int W>
  void remove_columns(Run rows, Index j) const {
    const Multiples<T, W> multiples{array_of<W>([&](auto k) { return a.column(j + k); }), elements_of<W>(x, j)};
    add_columns<Sign::minus>(Layout::by_position, rows, multiples, x);
  }

  /// The rows beside column j, or the block from it, that a solve without a transposition has still to reach.
  Run unsolved(Index j, int width) const { return this->upper() ? Run{0, j} : Run{j + width, a.n}; }
};

/// The routines of three types, and of the fourth with unit steps.
template <class T, class X>
struct BlockedSolve : Solver<T, X> {
  using Solver<T, X>::contiguous;
  using Solver<T, X>::a;
  using Solver<T, X>::x;

  void block(Index c) const { this->op == Op::none ? solve_block(c) : dot_block(c); }
  void single(Index j) const { this->op == Op::none ? solve_single(j) : dot_single(j); }

  void solve_single(Index j) const {
    x[j] = this->solved(j, x[j]);
    this->template remove_columns<1>(this->unsolved(j, 1), j);
  }

  /// The block solves itself, each row subtracting the solved ones in a fixed order, and is then removed from the
  /// rows beyond it.
  void solve_block(Index c) const {
    const auto term = [&](int r, int k) { return a(c + r, c + k) * x[c + k]; };
    const auto solve = [&](int r, std::initializer_list<int> order) {
      T s = x[c + r];
      for (const int k : order) s = s - term(r, k);
      x[c + r] = this->solved(c + r, s);
    };
    if (!this->upper()) {
      // Double complex subtracts the solved rows in the order of their columns, the other types nearest first.
      constexpr bool by_columns = std::is_same_v<T, ComplexD>;
      solve(0, {});
      solve(1, {0});
      by_columns ? solve(2, {0, 1}) : solve(2, {1, 0});
      by_columns ? solve(3, {0, 1, 2}) : solve(3, {2, 1, 0});
    } else if (contiguous) {
      solve(3, {});
      solve(2, {3});
      solve(1, {3, 2});
      solve(0, {3, 2, 1});
    } else {
      solve(3, {});
      solve(2, {3});
      solve(1, {2, 3});
      solve(0, {2, 1, 3});
    }
    this->template remove_columns<4>(this->unsolved(c, 4), c);
  }

  /// The solved rows are subtracted from the far end of the column towards its diagonal.
  void dot_single(Index j) const {
    T s = x[j];
    if (this->upper()) {
      for (Index i = 0; i < j; ++i) s = s - this->at(i, j) * x[i];
    } else {
      for (Index i = a.n - 1; i > j; --i) s = s - this->at(i, j) * x[i];
    }
    x[j] = this->solved(j, s);
  }

  void dot_block(Index c) const {
    const auto columns = this->columns(c);
    const auto seeds = elements_of<4>(x, c);
    const auto finish = [&](int k, std::initializer_list<int> order, T s) {
      for (const int q : order) s = s - this->at(c + q, c + k) * x[c + q];
      x[c + k] = this->solved(c + k, s);
    };
    with_flag(this->conjugated(), [&](auto conjugate) {
      constexpr bool conjugated = decltype(conjugate)::value;
      if (this->upper()) {
        const auto s = dot_columns<conjugated, Sign::minus, OneVector<T>>(Run{0, c}, columns, x, seeds);
        finish(0, {}, s[0]);
        finish(1, {0}, s[1]);
        finish(2, {0, 1}, s[2]);
        finish(3, {0, 1, 2}, s[3]);
      } else {
        const Index last = a.n - 1;
        const auto downwards = array_of<4>([&](auto k) { return backwards_from(columns[k], last); });
        const Run rows{0, last - (c + 3)};
        const auto s =
            dot_columns<conjugated, Sign::minus, OneVector<T>>(rows, downwards, backwards_from(x, last), seeds);
        finish(3, {}, s[3]);
        finish(2, {3}, s[2]);
        finish(1, {3, 2}, s[1]);
        finish(0, {3, 2, 1}, s[0]);
      }
    });
  }
};

/// The double complex routine with any other step than 1: every column alone. A transposed column subtracts its rows
/// in pairs, four pairs to a step in two running sums that take alternate pairs.
template <class X>
struct ColumnSolve : Solver<ComplexD, X> {
  using T = ComplexD;
  using Solver<T, X>::a;
  using Solver<T, X>::x;

  void run() const {
    const bool forward = !acts_as_upper(a.uplo, this->op);
    for (Index k = 0; k < a.n; ++k) {
      const Index j = forward ? k : a.n - 1 - k;
      this->op == Op::none ? solve_column(j) : dot_column(j);
    }
  }

  void solve_column(Index j) const {
    x[j] = this->solved(j, x[j]);
    this->template remove_columns<1>(this->unsolved(j, 1), j);
  }

  void dot_column(Index j) const {
    using Pair = Vec<T, 2>;
    const bool upper = this->upper();
    const Index count = upper ? j : a.n - 1 - j;
    // The rows at positions p and q, counted from the far end of the column, in the two lanes.
    const auto terms = [&](Index p, Index q) {
      const auto row = [&](int k) { return upper ? (k == 0 ? p : q) : a.n - 1 - (k == 0 ? p : q); };
      return Pair::generate([&](int k) { return this->at(row(k), j); }) *
             Pair::generate([&](int k) { return x[row(k)]; });
    };
    T s = x[j];
    Index p = 0;
    if (count >= 8) {
      auto sums = Pair::first_lane(s);
      for (; p + 8 <= count; p += 8) {
        for (const Index first : {p, p + 4}) {
          sums -= terms(first, first + 2);
          sums -= terms(first + 1, first + 3);
        }
      }
      s = sums[0] + sums[1];
    }
    for (; p < count; ++p) {
      const Index i = upper ? p : a.n - 1 - p;
      s = s - this->at(i, j) * x[i];
    }
    x[j] = this->solved(j, s);
  }
};

template <class T, class X>
void tpsv(PackedOperator<T, X> op) {
  if constexpr (is_complex<T> && !is_single<T> && !std::is_pointer_v<X>) {
    ColumnSolve<X>{op}.run();
  } else {
    const bool forward = !acts_as_upper(op.a.uplo, op.op);
    visit_in_blocks(op.a.n, forward, op.op != Op::none, BlockedSolve<T, X>{op});
  }
}

template <class T>
void tpsv(char uplo, char trans, char diag, Index n, const T* ap, T* x, Int incx) {
  with_packed_operator(uplo, trans, diag, n, ap, x, incx, [](auto op) { tpsv(op); });
}

}  // namespace
}  // namespace ryn::blas::level2

namespace ryn {

RYN_PACKED_TRIANGULAR_ENTRY(ryn_blas_avx_stpsv, float, tpsv)
RYN_PACKED_TRIANGULAR_ENTRY(ryn_blas_avx_dtpsv, double, tpsv)
RYN_PACKED_TRIANGULAR_ENTRY(ryn_blas_avx_ctpsv, ComplexF, tpsv)
RYN_PACKED_TRIANGULAR_ENTRY(ryn_blas_avx_ztpsv, ComplexD, tpsv)

}  // namespace ryn
