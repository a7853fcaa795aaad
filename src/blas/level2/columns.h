// The kernels of the level-2 products: a few columns over one run of rows, combined into a vector, dotted with one, or
// both at once. Columns and vectors are pointers or views, and are all indexed by row.
#pragma once

#include "blas/level2/runs.h"

namespace ryn::blas::level2 {

/// Whether terms are added or subtracted. Negating a complex factor instead would change the sign of some zeros.
enum class Sign { plus, minus };

template <Sign S, class Value>
RYN_INLINE void accumulate(Value& sum, Value term) {
  sum = S == Sign::plus ? sum + term : sum - term;
}

/// a * x, or conj(a) * x. The signs are put on x, which several columns share.
template <bool Conjugate, class T, int N>
RYN_INLINE Vec<T, N> dot_term(Vec<T, N> a, Vec<T, N> x) {
  if constexpr (Conjugate && is_complex<T>) {
    return as_complex(conj(as_complex(real_twice(x))).parts() * a.parts() + imag_twice(x) * swap_parts(a).parts());
  } else {
    return x * a;
  }
}

/// The W columns from j on.
template <int W, class T>
RYN_INLINE std::array<T*, W> columns_of(Matrix<T> a, Index j) {
  return array_of<W>([&](auto k) { return a.column(j + k); });
}

/// The W elements from j on.
template <int W, class X>
RYN_INLINE auto elements_of(X x, Index j) {
  return array_of<W>([&](auto k) { return x[j + k]; });
}

/// W columns, each with its factor. Their terms are always taken in this order.
template <class T, int W>
struct Multiples {
  std::array<const T*, W> columns;
  std::array<T, W> factors;

  /// The columns from j on, each times alpha * x[column].
  template <class X>
  RYN_INLINE static Multiples of(T alpha, Matrix<const T> a, X x, Index j) {
    return {columns_of<W>(a, j), array_of<W>([&](auto k) { return alpha * x[j + k]; })};
  }

  RYN_INLINE Multiples last_first() const {
    return {array_of<W>([&](auto k) { return columns[W - 1 - k]; }),
            array_of<W>([&](auto k) { return factors[W - 1 - k]; })};
  }

  /// `sum` after the terms of the columns [First, Last) in the rows from i on have joined it one by one.
  template <Sign S = Sign::plus, int First = 0, int Last = W, int N>
  RYN_INLINE Vec<T, N> chained_to(Vec<T, N> sum, Index i) const {
    unrolled<Last - First>([&](auto k) { accumulate<S>(sum, term(First + k, i, Width<N>{})); });
    return sum;
  }

  /// The terms of the columns from First on in row i, summed among themselves.
  template <int First = 0>
  RYN_INLINE Vec<T, 1> row_sum(Index i) const {
    return chained_to<Sign::plus, First + 1>(term(First, i, Width<1>{}), i);
  }

  template <int N>
  RYN_INLINE Vec<T, N> term(int k, Index i, Width<N> width) const {
    return factors[k] * load(columns[k] + i, width);
  }
};

/// y[i] receives the terms of row i one by one, for every row of the run.
template <Sign S = Sign::plus, class T, int W, class Y>
RYN_FLATTEN void add_columns(Layout layout, Run run, Multiples<T, W> multiples, Y y) {
  sweep_run(layout, run, y,
            [&](Index i, auto width) { store(y + i, multiples.template chained_to<S>(load(y + i, width), i)); });
}

/// `start` plus all terms of the run: what a y of increment 0 receives. A lane takes the terms of its row one by one;
/// a row outside the vector stages is summed on its own first.
template <class... Stages, class T, int W>
RYN_FLATTEN T sum_of_columns(Run run, Multiples<T, W> multiples, T start) {
  return sum_run<Stages...>(run, std::array{start}, [&](Index i, auto width, auto sum) {
    if constexpr (width == 1) {
      sum(0) += multiples.row_sum(i);
    } else {
      sum(0) = multiples.chained_to(sum(0), i);
    }
  })[0];
}

/// sums[k] plus, or minus, the dot product of columns[k] and x over the run.
template <bool Conjugate, Sign S, class... Stages, class T, std::size_t W, class Column, class X>
RYN_FLATTEN std::array<T, W> dot_columns(Run run, std::array<Column, W> columns, X x, std::array<T, W> sums) {
  return sum_run<Stages...>(run, sums, [&](Index i, auto width, auto sum) {
    const auto xs = load(x + i, width);
    unrolled<W>([&](auto k) { accumulate<S>(sum(k), dot_term<Conjugate>(load(columns[k] + i, width), xs)); });
  });
}

/// 0, 1, ..., W - 1.
template <int W>
inline constexpr std::array<int, W> left_to_right = array_of<W>([](int k) { return k; });

/// Both uses of the columns in one pass: y[i] receives the terms of row i in the given order of columns, and the
/// results are sums[k] + conj(column k) . x.
template <auto Order, class... Stages, class T, int W, class X, class Y>
RYN_FLATTEN auto add_and_dot_columns(Run run, Multiples<T, W> multiples, X x, Y y, std::array<T, std::size_t{W}> sums) {
  return sum_run<Stages...>(run, sums, [&](Index i, auto width, auto sum) {
    const auto xs = load(x + i, width);
    auto ys = load(y + i, width);
    unrolled<W>([&](auto place) {
      constexpr int k = Order[place];
      const auto a = load(multiples.columns[k] + i, width);
      ys += multiples.factors[k] * a;
      sum(k) += dot_term<true>(a, xs);
    });
    store(y + i, ys);
  });
}

/// The vector stage of such a pass over W columns. A column on its own takes longer steps.
template <class T, int W>
using TwoWayStage = std::conditional_t<
    (W > 1), OneVector<T>,
    std::conditional_t<is_complex<T>, InBlocksOf<2 * lanes_of<T>, OneVector<T>>, InBlocksOf<16, TwoVectors<T>>>>;

}  // namespace ryn::blas::level2
