// hpmv: y := alpha * A * x + beta * y for a Hermitian matrix of which one triangle is packed. There is one path, which
// tests no address: blocks of four columns make one pass over the rows beside them, updating y with all four and
// advancing their four dot products. The two precisions group their sums differently throughout, and with unit steps
// otherwise than with others.
#include <tuple>

#include "blas/level2/level2.h"
#include "blas/level2/packed/packed.h"
#include "ryn/level2_packed.h"

namespace ryn::blas::level2 {
namespace {

/// What both precisions share: the block of four columns from j on, and its terms.
template <class T, class X>
struct Block {
  std::array<const T*, 4> columns;
  std::array<T, 4> factors;  ///< alpha * x of each column
  Index j;
  X x;

  Block(PackedTriangle<const T> a, T alpha, X vector, Index first)
      : columns(array_of<4>([&](auto k) { return a.column(first + k); })),
        factors(array_of<4>([&](auto k) { return alpha * vector[first + k]; })),
        j(first),
        x(vector) {}

  /// A(j + r, j + c).
  T at(int r, int c) const { return columns[c][j + r]; }
  /// The term of A(j + r, j + c) in the product: A times alpha x.
  T term(int r, int c) const { return at(r, c) * factors[c]; }
  /// The term of the diagonal element of column c, whose imaginary part is not read.
  T diagonal_term(int c) const { return at(c, c).re * factors[c]; }
  /// The term of its mirror image in the dot product of column c: conj(A(j + r, j + c)) x(j + r).
  T mirrored(int r, int c) const { return conj(at(r, c)) * x[j + r]; }

  template <int N>
  std::array<Vec<T, N>, 4> load_columns(Index i, Width<N> width) const {
    return array_of<4>([&](auto k) { return load(columns[k] + i, width); });
  }
};

/// Single precision. With unit steps, the rows above an upper block always fill whole vectors.
template <class X, class Y>
struct SingleProduct {
  using T = ComplexF;
  static constexpr bool unit = std::is_pointer_v<X>;
  using DotStages = std::conditional_t<unit, std::tuple<OneVector<T>>, std::tuple<>>;

  PackedTriangle<const T> a;
  T alpha;
  X x;
  Y y;

  void run() const {
    const Index n4 = round_down(a.n, 4);
    for (Index j = 0; j < n4; j += 4)
      a.uplo == Uplo::upper ? upper_block({a, alpha, x, j}) : lower_block({a, alpha, x, j});
    for (Index j = n4; j < a.n; ++j) single_column(j);
  }

  /// Rows beside a block. y takes the four terms one by one in the vector steps; a row on its own takes their sum if
  /// `OneRowSumsFirst`.
  template <bool OneRowSumsFirst>
  std::array<T, 4> pass(const Block<T, X>& block, Run rows, std::array<T, 4> seeds) const {
    const auto step = [&](Index i, auto width, auto sum) {
      const auto as = block.load_columns(i, width);
      const auto xs = load(x + i, width);
      auto ys = load(y + i, width);
      if (OneRowSumsFirst && width == 1) {
        auto terms = block.factors[0] * as[0];
        unrolled<3>([&](auto k) { terms += block.factors[k + 1] * as[k + 1]; });
        ys += terms;
      } else {
        unrolled<4>([&](auto k) { ys += block.factors[k] * as[k]; });
      }
      store(y + i, ys);
      unrolled<4>([&](auto k) { sum(k) += dot_term<true>(as[k], xs); });
    };
    return std::apply([&](auto... stages) { return sum_run<decltype(stages)...>(rows, seeds, step); }, DotStages{});
  }

  void upper_block(const Block<T, X>& b) const {
    const Index j = b.j;
    const auto s = pass<!unit>(b, {0, j}, {});
    if constexpr (unit) {
      y[j] = ((((y[j] + b.term(0, 1)) + b.term(0, 2)) + b.term(0, 3)) + b.diagonal_term(0)) + alpha * s[0];
    } else {
      y[j] = ((((y[j] + b.diagonal_term(0)) + alpha * s[0]) + b.term(0, 1)) + b.term(0, 2)) + b.term(0, 3);
    }
    y[j + 1] = (((y[j + 1] + b.diagonal_term(1)) + b.term(1, 2)) + b.term(1, 3)) + alpha * (s[1] + b.mirrored(0, 1));
    const T m2 = unit ? (b.mirrored(1, 2) + b.mirrored(0, 2)) + s[2] : (s[2] + b.mirrored(1, 2)) + b.mirrored(0, 2);
    y[j + 2] = ((y[j + 2] + b.diagonal_term(2)) + b.term(2, 3)) + alpha * m2;
    const T q3 = b.mirrored(1, 3) + b.mirrored(2, 3);
    const T m3 = unit ? (q3 + b.mirrored(0, 3)) + s[3] : (q3 + s[3]) + b.mirrored(0, 3);
    y[j + 3] = (y[j + 3] + b.diagonal_term(3)) + alpha * m3;
  }

  void lower_block(const Block<T, X>& b) const {
    const Index j = b.j;
    y[j] = y[j] + b.diagonal_term(0);
    if constexpr (unit) {
      y[j + 1] = (b.term(1, 0) + b.diagonal_term(1)) + y[j + 1];
      y[j + 2] = ((b.term(2, 0) + b.term(2, 1)) + b.diagonal_term(2)) + y[j + 2];
      y[j + 3] = (((b.term(3, 0) + b.term(3, 1)) + b.term(3, 2)) + b.diagonal_term(3)) + y[j + 3];
    } else {
      y[j + 1] = (y[j + 1] + b.term(1, 0)) + b.diagonal_term(1);
      y[j + 2] = ((y[j + 2] + b.term(2, 0)) + b.term(2, 1)) + b.diagonal_term(2);
      y[j + 3] = (((y[j + 3] + b.term(3, 0)) + b.term(3, 1)) + b.term(3, 2)) + b.diagonal_term(3);
    }
    const std::array seeds = {(b.mirrored(1, 0) + b.mirrored(2, 0)) + b.mirrored(3, 0),
                              b.mirrored(2, 1) + b.mirrored(3, 1), b.mirrored(3, 2), T{}};
    const auto s = pass<unit>(b, {j + 4, a.n}, seeds);
    unrolled<4>([&](auto k) { y[j + k] = y[j + k] + alpha * s[k]; });
  }

  /// A column on its own sums its dot product, with unit steps, by eight rows in two vectors.
  void single_column(Index j) const {
    const T* column = a.column(j);
    const T t = alpha * x[j];
    const RealOf<T> d = column[j].re;
    if (a.uplo == Uplo::lower) y[j] = y[j] + d * t;
    const auto step = [&](Index i, auto width, auto sum) {
      const auto as = load(column + i, width);
      store(y + i, load(y + i, width) + t * as);
      sum(0) += dot_term<true>(as, load(x + i, width));
    };
    const Run rows = a.off_diagonal(j);
    T s;
    if constexpr (unit) {
      s = sum_run<InBlocksOf<8, TwoVectors<T>>>(rows, std::array{T{}}, step)[0];
    } else {
      s = sum_run<>(rows, std::array{T{}}, step)[0];
    }
    y[j] = a.uplo == Uplo::upper ? (y[j] + d * t) + alpha * s : y[j] + alpha * s;
  }
};

/// Double precision. Unit steps take rows in pairs, one to a lane; other steps walk a lower triangle by pairs of
/// columns instead of blocks.
template <class X, class Y>
struct DoubleProduct {
  using T = ComplexD;
  static constexpr bool unit = std::is_pointer_v<X>;

  PackedTriangle<const T> a;
  T alpha;
  X x;
  Y y;

  void run() const {
    if (a.uplo == Uplo::lower && !unit) return lower_by_pairs();
    const Index n4 = round_down(a.n, 4);
    for (Index j = 0; j < n4; j += 4)
      a.uplo == Uplo::upper ? upper_block({a, alpha, x, j}) : lower_block({a, alpha, x, j});
    for (Index j = n4; j < a.n; ++j) single_column(j);
  }

  /// The rows beside a block. y takes the terms of columns 1, 0, 2 and 3, added to it one by one in the vector steps,
  /// and summed first otherwise.
  std::array<T, 4> pass(const Block<T, X>& block, Run rows, std::array<T, 4> seeds) const {
    const auto step = [&](Index i, auto width, auto sum) {
      const auto as = block.load_columns(i, width);
      const auto xs = load(x + i, width);
      const auto p = array_of<4>([&](auto k) { return block.factors[k] * as[k]; });
      const auto ys = load(y + i, width);
      store(y + i, width == 1 ? (((p[1] + p[0]) + p[2]) + p[3]) + ys : (((ys + p[1]) + p[0]) + p[2]) + p[3]);
      unrolled<4>([&](auto k) { sum(k) += dot_term<true>(as[k], xs); });
    };
    if constexpr (unit) return sum_run<OneVector<T>>(rows, seeds, step);
    return sum_run<>(rows, seeds, step);
  }

  void upper_block(const Block<T, X>& b) const {
    const Index j = b.j;
    const auto s = pass(b, {0, j}, {});
    if constexpr (unit) {
      y[j] = ((((b.term(0, 1) + y[j]) + b.term(0, 2)) + b.term(0, 3)) + alpha * s[0]) + b.diagonal_term(0);
    } else {
      y[j] = ((((alpha * s[0] + y[j]) + b.diagonal_term(0)) + b.term(0, 1)) + b.term(0, 2)) + b.term(0, 3);
    }
    y[j + 1] = (((b.diagonal_term(1) + y[j + 1]) + b.term(1, 2)) + b.term(1, 3)) + alpha * (b.mirrored(0, 1) + s[1]);
    const T m2 = unit ? (b.mirrored(1, 2) + b.mirrored(0, 2)) + s[2] : (b.mirrored(1, 2) + s[2]) + b.mirrored(0, 2);
    y[j + 2] = ((b.diagonal_term(2) + y[j + 2]) + b.term(2, 3)) + alpha * m2;
    const T q3 = b.mirrored(1, 3) + b.mirrored(2, 3);
    const T m3 = unit ? (q3 + b.mirrored(0, 3)) + s[3] : (q3 + s[3]) + b.mirrored(0, 3);
    y[j + 3] = (b.diagonal_term(3) + y[j + 3]) + alpha * m3;
  }

  void lower_block(const Block<T, X>& b) const {
    const Index j = b.j;
    const std::array seeds = {(b.mirrored(1, 0) + b.mirrored(2, 0)) + b.mirrored(3, 0),
                              b.mirrored(2, 1) + b.mirrored(3, 1), b.mirrored(3, 2), T{}};
    y[j] = b.diagonal_term(0) + y[j];
    y[j + 1] = (b.diagonal_term(1) + b.term(1, 0)) + y[j + 1];
    y[j + 2] = ((b.term(2, 1) + b.term(2, 0)) + b.diagonal_term(2)) + y[j + 2];
    y[j + 3] = (((b.term(3, 1) + b.term(3, 0)) + b.term(3, 2)) + b.diagonal_term(3)) + y[j + 3];
    const auto s = pass(b, {j + 4, a.n}, seeds);
    unrolled<4>([&](auto k) { y[j + k] = y[j + k] + alpha * s[k]; });
  }

  /// A column on its own. With unit steps the dot product above it takes blocks of four rows in two vectors.
  void single_column(Index j) const {
    const T* column = a.column(j);
    const T t = alpha * x[j];
    const RealOf<T> d = column[j].re;
    if (a.uplo == Uplo::lower) y[j] = d * t + y[j];
    const auto step = [&](Index i, auto width, auto sum) {
      const auto as = load(column + i, width);
      store(y + i, as * t + load(y + i, width));
      sum(0) += dot_term<true>(as, load(x + i, width));
    };
    const Run rows = a.off_diagonal(j);
    T s;
    if constexpr (unit) {
      s = sum_run<InBlocksOf<4, Tree<2, 1>>>(rows, std::array{T{}}, step)[0];
    } else {
      s = sum_run<>(rows, std::array{T{}}, step)[0];
    }
    y[j] = a.uplo == Uplo::upper ? (alpha * s + y[j]) + d * t : y[j] + alpha * s;
  }

  /// The lower triangle with other steps: pairs of columns, one row at a time.
  void lower_by_pairs() const {
    Index j = 0;
    for (; j + 1 < a.n; j += 2) {
      const T* c0 = a.column(j);
      const T* c1 = a.column(j + 1);
      const T t0 = alpha * x[j];
      const T t1 = alpha * x[j + 1];
      T s0 = conj(c0[j + 1]) * x[j + 1];
      T s1{};
      y[j] = c0[j].re * t0 + y[j];
      y[j + 1] = (c1[j + 1].re * t1 + c0[j + 1] * t0) + y[j + 1];
      for (Index i = j + 2; i < a.n; ++i) {
        s1 = s1 + conj(c1[i]) * x[i];
        s0 = s0 + conj(c0[i]) * x[i];
        y[i] = (c1[i] * t1 + c0[i] * t0) + y[i];
      }
      y[j + 1] = y[j + 1] + alpha * s1;
      y[j] = y[j] + alpha * s0;
    }
    if (j == a.n - 1) y[j] = a(j, j).re * (alpha * x[j]) + y[j];
  }
};

template <class T>
void hpmv(Uplo uplo, Index n, T alpha, const T* ap, ConstStrided<T> x, T beta, Strided<T> y) {
  if (n == 0 || (is_zero(alpha) && is_one(beta))) return;
  apply_beta(n, beta, y);
  if (is_zero(alpha)) return;
  const PackedTriangle<const T> a{ap, n, uplo};
  with_views(
      [&](auto xs, auto ys) {
        using Product = std::conditional_t<is_single<T>, SingleProduct<decltype(xs), decltype(ys)>,
                                           DoubleProduct<decltype(xs), decltype(ys)>>;
        Product{a, alpha, xs, ys}.run();
      },
      x, y);
}

}  // namespace
}  // namespace ryn::blas::level2

namespace ryn {

RYN_PACKED_PRODUCT_ENTRY(ryn_blas_avx_chpmv, ComplexF, hpmv)
RYN_PACKED_PRODUCT_ENTRY(ryn_blas_avx_zhpmv, ComplexD, hpmv)

}  // namespace ryn
