// The product straight from a packed triangle: for thin problems, and when there is no memory. Every loop runs down
// the columns of A and B.
#include <array>

#include "blas/level3/triangular/kernels.h"
#include "common/lane_sum.h"

namespace ryn::blas::triangular {
namespace {

/// One step of the product on the left: `Rows` rows from row k on, one or two, in `Columns` columns of B.
template <int Rows, int Columns, class T>
struct LeftStep {
  const Shape& s;
  PackedTriangle<T> a;
  Matrix<T> b;
  Int k;

  using Tile = std::array<T, Rows * Columns>;

  /// The rows times their own triangle.
  RYN_INLINE Tile diagonal_products() const {
    Tile products;
    unrolled<Rows * Columns>([&](auto t) {
      const Index i = k + t % Rows;
      const T* const x = b.column(t / Rows);
      products[t] = s.unit() ? x[i] : a.column(i)[i] * x[i];
      if (Rows == 2 && (i > k) == s.deepens()) {
        products[t] += (s.upper() ? a.column(k + 1)[k] : a.column(k)[k + 1]) * x[i > k ? k : k + 1];
      }
    });
    return products;
  }

  /// For A itself: adds the rows to the others that they feed, the two products of a pair as one term.
  RYN_INLINE void feed(Span others) const {
    Tile x;
    unrolled<Rows * Columns>([&](auto t) { x[t] = b(k + t % Rows, t / Rows); });
    const std::array columns = {a.column(k), a.column(k + Rows - 1)};
    sweep<T>(others.first, others.first + others.count, [&](Index i, auto width) {
      unrolled<Columns>([&](auto j) {
        auto term = x[j * Rows] * load(columns[0] + i, width);
        if constexpr (Rows == 2) term += x[j * Rows + 1] * load(columns[1] + i, width);
        store(&b(i, j), load(&b(i, j), width) + term);
      });
    });
  }

  /// For the transpose: adds the dot products with the other rows, whole vectors first.
  RYN_INLINE void gather(Span others, Tile& sums) const {
    const std::array columns = {a.column(k), a.column(k + Rows - 1)};
    std::array<Vec<T>, Rows * Columns> lanes{};
    const Index end = others.first + others.count;
    Index i = others.first;
    for (; i + lanes_of<T> <= end; i += lanes_of<T>) {
      unrolled<Rows * Columns>(
          [&](auto t) { lanes[t] += Vec<T>::load(columns[t % Rows] + i) * Vec<T>::load(&b(i, t / Rows)); });
    }
    if (i > others.first) unrolled<Rows * Columns>([&](auto t) { sums[t] += fold_halves(lanes[t]); });
    for (; i < end; ++i) unrolled<Rows * Columns>([&](auto t) { sums[t] += columns[t % Rows][i] * b(i, t / Rows); });
  }

  RYN_FLATTEN void run() const {
    const Span others = s.off_diagonal({k, Rows});
    Tile results = diagonal_products();
    if (s.transposed()) {
      gather(others, results);
    } else {
      feed(others);
    }
    unrolled<Rows * Columns>([&](auto t) { b(k + t % Rows, t / Rows) = results[t]; });
  }
};

/// Groups of four columns take their rows in pairs, and the other columns one by one.
template <class T>
void multiply_left(const Shape& s, PackedTriangle<T> a, Matrix<T> b) {
  constexpr int group = 4;
  Index j = 0;
  for (; j + group <= s.systems; j += group) {
    walk_blocks(s.all_elements(), 2, s.product_direction(), [&](Span rows) {
      with_constant<1, 2>(rows.count, [&](auto count) {
        LeftStep<count, group, T>{s, a, b.block(0, j), rows.first}.run();
      });
    });
  }
  for (; j < s.systems; ++j) {
    walk_blocks(s.all_elements(), 1, s.product_direction(), [&](Span row) {
      LeftStep<1, 1, T>{s, a, b.block(0, j), row.first}.run();
    });
  }
}

/// alpha goes into every coefficient. A column gathers the others, or with a transposed A is first handed to them.
template <class T>
RYN_FLATTEN void multiply_right(const Shape s, T alpha, PackedTriangle<T> a, Matrix<T> b) {
  const auto add_column = [&](T factor, const T* x, T* y) {
    sweep<T>(0, s.systems,
             [&](Index i, auto width) { store(y + i, load(y + i, width) + factor * load(x + i, width)); });
  };
  walk_blocks(s.all_elements(), 1, s.product_direction(), [&](Span column) {
    const T* const coefficients = a.column(column.first);
    T* const x = b.column(column.first);
    const auto [first, count] = s.off_diagonal(column);
    if (s.transposed()) {
      for (Index k = first; k < first + count; ++k) add_column(alpha * coefficients[k], x, b.column(k));
    }
    const T diagonal = s.unit() ? alpha : alpha * coefficients[column.first];
    if (!s.transposed() || !is_one(diagonal)) {
      sweep<T>(0, s.systems, [&](Index i, auto width) { store(x + i, diagonal * load(x + i, width)); });
    }
    if (!s.transposed()) {
      for (Index k = first; k < first + count; ++k) add_column(alpha * coefficients[k], b.column(k), x);
    }
  });
}

}  // namespace

template <class T>
void ptrmm_unblocked(const Shape& shape, T alpha, PackedTriangle<T> a, Matrix<T> b) {
  if (!shape.left()) return multiply_right(shape, alpha, a, b);
  if (!is_one(alpha)) gemm_mscale<T>(shape.m(), shape.n(), alpha, b);
  multiply_left(shape, a, b);
}

template void ptrmm_unblocked(const Shape&, float, PackedTriangle<float>, Matrix<float>);
template void ptrmm_unblocked(const Shape&, double, PackedTriangle<double>, Matrix<double>);

}  // namespace ryn::blas::triangular
