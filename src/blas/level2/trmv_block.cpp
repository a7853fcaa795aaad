// The diagonal blocks of trmv, in groups of four columns. The columns left over are the shortest ones.
#include "blas/level2/triangular.h"

namespace ryn::blas::level2 {
namespace {

template <Uplo U, Op O, class T, class X>
struct BlockProduct {
  static constexpr bool forward = acts_as_upper(U, O);
  static constexpr bool conjugate = O == Op::conj_transpose;
  static constexpr bool strided = !std::is_pointer_v<X>;

  Layout layout;
  Diag diag;
  Index n;
  Matrix<const T> a;
  X x;

  void run() const {
    Index done = 0;
    if constexpr (O == Op::none) {
      for (; done < n % 4; ++done) spread_group<1>(done);
      for (; done < n; done += 4) spread_group<4>(done);
    } else if constexpr (strided && !is_complex<T>) {
      for (; done < n; ++done) gather_group<1, SixteenLanes<T>>(done);
    } else {
      for (; n - done >= 4; done += 4) gather_group<4, OneVector<T>>(done);
      for (; done < n; ++done) gather_short_column(done);
    }
  }

  /// Without a transposition: adds a group of columns to the rows beside it, nearest column first.
  template <int W>
  RYN_FLATTEN void spread_group(Index done) const {
    const Run group = next_block(forward, done, W, n);
    const Multiples<T, W> columns{columns_of<W>(a, group.begin), elements_of<W>(x, group.begin)};
    const auto results = triangle_sums<W>(group.begin);
    add_columns(layout, rows_beside(U, group, n), forward ? columns : columns.last_first(), x);
    unrolled<W>([&](auto k) { x[group.begin + k] = results[k]; });
  }

  /// With a transposition: completes the sums of a group over the rows beside it. The column nearest to them leads.
  template <int W, class... Stages>
  RYN_FLATTEN void gather_group(Index done) const {
    const Run group = next_block(forward, done, W, n);
    const auto columns = columns_of<W>(a, group.begin);
    const T* const lead = U == Uplo::upper ? columns.front() : columns.back();
    const Run run = laid_out(layout, rows_beside(U, group, n), lead, (0 + ... + Stages::block));
    const auto results = dot_columns<conjugate, Sign::plus, Stages...>(run, columns, x, triangle_sums<W>(group.begin));
    unrolled<W>([&](auto k) { x[group.begin + k] = results[k]; });
  }

  /// A column with at most two rows beside it. One variant takes them as a pair of lanes, which can turn -0 into +0.
  void gather_short_column(Index done) const {
    if constexpr (conjugate && strided && !is_single<T>) {
      if (layout == Layout::by_position) return gather_group<1, Tree<1>>(done);
    }
    gather_group<1>(done);
  }

  /// The product of a group's own triangle. Each sum starts at the diagonal and moves away from it, but see below.
  template <int W>
  std::array<T, W> triangle_sums(Index first) const {
    return array_of<W>([&](auto k) {
      constexpr int others = forward ? W - 1 - k : int{k};
      const Index i = first + k;
      const auto term = [&](Index distance) {
        const Index j = forward ? i + distance : i - distance;
        return element_of<O>(a, i, j) * x[j];
      };
      T sum = diag == Diag::unit ? x[i] : term(0);
      if (others == 3 && diagonal_comes_last()) return ((term(1) + term(2)) + term(3)) + sum;
      unrolled<others>([&](auto step) { sum += term(step + 1); });
      return sum;
    });
  }

  /// Whether the one sum of four terms adds its diagonal term to the other three.
  bool diagonal_comes_last() const {
    if (!is_complex<T> || O != Op::none) return false;
    return U == Uplo::upper ? diag == Diag::unit : diag == Diag::non_unit || strided;
  }
};

}  // namespace

template <class T>
void multiply_block(Triangle triangle, Index n, ConstMatrix<T> a, Strided<T> x) {
  const Layout layout = std::is_same_v<T, double> ? Layout::by_position : layout_of_mode();
  with_variant(triangle, x, [&](auto uplo, auto op, auto view) {
    BlockProduct<uplo, op, T, decltype(view)>{layout, triangle.diag, n, a, view}.run();
  });
}

template void multiply_block(Triangle, Index, ConstMatrix<float>, Strided<float>);
template void multiply_block(Triangle, Index, ConstMatrix<double>, Strided<double>);
template void multiply_block(Triangle, Index, ConstMatrix<ComplexF>, Strided<ComplexF>);
template void multiply_block(Triangle, Index, ConstMatrix<ComplexD>, Strided<ComplexD>);

}  // namespace ryn::blas::level2
