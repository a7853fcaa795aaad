// The symmetric and Hermitian matrix-vector panel kernels, y := alpha S x + beta y with S the panel's symmetric or
// Hermitian matrix. Each used element of A is read once, for its own row of y and for the dot sum that stands for its
// mirror image.
//
// The reproducible path takes one column at a time and counts every block of rows from the first row of its range.
// The fast path takes four columns at a time, and its aligned variant, which needs A, x and y in one alignment class k
// and an lda that keeps every column in it, peels rows up to 16-byte boundaries; a few of its sums are grouped
// differently for k = 0, which callers can tell from the last bits.
#include <array>

#include "common/lane_sum.h"
#include "frame/core/services.h"
#include "lapack/panel/panel.h"
#include "ryn/lapack_panel.h"

namespace ryn::lapack::panel {
namespace {

/// The term of the dot sum of column j in row i: A(i, j) x(i), or x(i) conj(A(i, j)).
template <class Value>
RYN_INLINE Value dot_term(Value a, Value x) {
  return x * conj(a);
}

/// The real part of a diagonal element, the only part that is read, or the element itself.
template <class T>
RYN_INLINE RealOf<T> diagonal(T element) {
  return real_part(element);
}

/// The shape of the sums of a column: how many rows a block has, and whether its groups take turns in two
/// accumulators. The aligned variant also has a stage of single vectors, except for single complex data.
template <class T>
struct Shape {
  static constexpr int lanes = lanes_of<T>;
  static constexpr int block = is_complex<T> ? 2 * lanes : 16;
  static constexpr bool two_accumulators = !is_complex<T>;
  static constexpr bool has_one_vector_stage = !is_complex<T> || !is_single<T>;
};

/// The loop variant, with the common class k of the aligned one.
struct Variant {
  bool aligned = false;
  int k = 0;
};

/// A dot sum, and whether any row has gone into it.
template <class T>
struct DotSum {
  T value{};
  bool formed = false;
};

template <class T>
struct Product {
  Index n;
  T alpha;
  Matrix<const T> a;
  const T* x;
  T* y;

  /// Applies column j, times t, to the rows [begin, end): y(i) += t A(i, j), and returns the dot sum of the rows. The
  /// first `peel` rows go one at a time; then blocks of rows; then, if asked, single vectors; then single rows.
  RYN_FLATTEN DotSum<T> sweep(Index j, T t, Index begin, Index end, Index peel, bool one_vector_stage) const {
    using Vector = Vec<T>;
    constexpr int lanes = Shape<T>::lanes;
    const T* column = a.column(j);
    DotSum<T> sum;
    Index i = begin;
    for (const Index peeled = begin + std::min(peel, end - begin); i < peeled; ++i) {
      y[i] = y[i] + t * column[i];
      const T term = dot_term(column[i], x[i]);
      sum.value = sum.formed ? sum.value + term : term;
      sum.formed = true;
    }
    const auto add_vector = [&](Index row, Vector& accumulator) {
      const Vector elements = Vector::load(column + row);
      (Vector::load(y + row) + t * elements).store(y + row);
      accumulator = accumulator + dot_term(elements, Vector::load(x + row));
    };
    if (end - i >= Shape<T>::block) {
      Vector p = Vector::first_lane(sum.value);
      Vector q{};
      for (; end - i >= Shape<T>::block; i += Shape<T>::block) {
        unrolled<Shape<T>::block / lanes>(
            [&](auto g) { add_vector(i + g * lanes, Shape<T>::two_accumulators && g % 2 == 1 ? q : p); });
      }
      sum = {fold_halves(Shape<T>::two_accumulators ? p + q : p), true};
    }
    if (one_vector_stage && end - i >= lanes) {
      Vector accumulator = Vector::first_lane(sum.value);
      for (; end - i >= lanes; i += lanes) add_vector(i, accumulator);
      sum = {fold_halves(accumulator), true};
    }
    for (; i < end; ++i) {
      y[i] = y[i] + t * column[i];
      sum = {sum.value + dot_term(column[i], x[i]), true};
    }
    return sum;
  }

  /// Column j of the upper triangle. An empty sweep adds alpha 0 unless the aligned variant has k > 0.
  void upper_column(Index j, Variant v) const {
    const T t = alpha * x[j];
    const bool aligned = v.aligned;
    const DotSum<T> s = sweep(j, t, 0, j, aligned ? v.k : 0, aligned && Shape<T>::has_one_vector_stage);
    const T term = diagonal(a(j, j)) * t;
    y[j] = s.formed || !aligned || v.k == 0 ? term + (alpha * s.value + y[j]) : term + y[j];
  }

  /// Column j of the lower triangle. An empty sweep adds alpha 0 only outside the aligned variant.
  void lower_column(Index j, Variant v) const {
    const T t = alpha * x[j];
    const bool aligned = v.aligned;
    y[j] = y[j] + diagonal(a(j, j)) * t;
    const Index peel = aligned ? rows_to_boundary<T>(v.k, j + 1) : 0;
    const DotSum<T> s = sweep(j, t, j + 1, n, peel, aligned && Shape<T>::has_one_vector_stage);
    if (s.formed || !aligned) y[j] = y[j] + alpha * s.value;
  }

  /// The element (m, l), m != l, of the 4 x 4 diagonal block of the columns from j0, read from the stored triangle.
  T block_element(bool upper, Index j0, int m, int l) const {
    const int row = upper ? std::min(m, l) : std::max(m, l);
    const int column = upper ? std::max(m, l) : std::min(m, l);
    const T element = a(j0 + row, j0 + column);
    return (upper ? l < m : l > m) ? conj(element) : element;
  }

  /// The term of element (m, l) of a diagonal block: a real diagonal scales both parts of t.
  T block_term(bool upper, Index j0, int m, int l, T t) const {
    if (m == l) return diagonal(a(j0 + m, j0 + m)) * t;
    return block_element(upper, j0, m, l) * t;
  }

  RYN_FLATTEN std::array<DotSum<T>, 4> pass_rows(Index j0, const std::array<T, 4>& t, Index begin, Index end,
                                                 Index peel, bool first_row_first) const;

  void upper_pass(Index j0, Variant v) const;
  void lower_pass(Index j0, Variant v) const;
};

/// The rows [begin, end) of the four columns from j0: y(i) takes the four terms of its row one by one, and each
/// column its dot sum. The first `peel` rows go one at a time, the first of them summing its terms before y(i) if
/// asked; then single vectors with an accumulator for each column; then single rows.
template <class T>
std::array<DotSum<T>, 4> Product<T>::pass_rows(Index j0, const std::array<T, 4>& t, Index begin, Index end, Index peel,
                                               bool first_row_first) const {
  using Vector = Vec<T>;
  constexpr int lanes = Shape<T>::lanes;
  const std::array<const T*, 4> columns = {a.column(j0), a.column(j0 + 1), a.column(j0 + 2), a.column(j0 + 3)};
  std::array<DotSum<T>, 4> sums;
  Index i = begin;
  const auto add_row = [&](Index row, bool formed) {
    unrolled<4>([&](auto m) {
      const T term = dot_term(columns[m][row], x[row]);
      sums[m] = {formed ? sums[m].value + term : term, true};
    });
  };
  for (const Index peeled = begin + std::min(peel, end - begin); i < peeled; ++i) {
    const T row_terms = ((t[0] * columns[0][i] + t[1] * columns[1][i]) + t[2] * columns[2][i]) + t[3] * columns[3][i];
    if (first_row_first && i == begin) {
      y[i] = row_terms + y[i];
    } else {
      y[i] = (((y[i] + t[0] * columns[0][i]) + t[1] * columns[1][i]) + t[2] * columns[2][i]) + t[3] * columns[3][i];
    }
    add_row(i, i != begin);
  }
  if (end - i >= lanes) {
    // Local copies, which no store to y can change, stay in registers.
    std::array<Vector, 4> accumulators;
    std::array<Vector, 4> factors;
    unrolled<4>([&](auto m) {
      accumulators[m] = Vector::first_lane(sums[m].value);
      factors[m] = Vector::broadcast(t[m]);
    });
    const T* xs_from = x;
    T* ys_from = y;
    for (; end - i >= lanes; i += lanes) {
      const Vector xs = Vector::load(xs_from + i);
      std::array<Vector, 4> elements;
      unrolled<4>([&](auto m) { elements[m] = Vector::load(columns[m] + i); });
      Vector ys = Vector::load(ys_from + i);
      unrolled<4>([&](auto m) {
        ys = ys + factors[m] * elements[m];
        accumulators[m] = accumulators[m] + dot_term(elements[m], xs);
      });
      ys.store(ys_from + i);
    }
    unrolled<4>([&](auto m) { sums[m] = {fold_halves(accumulators[m]), true}; });
  }
  for (; i < end; ++i) {
    y[i] = (((y[i] + t[0] * columns[0][i]) + t[1] * columns[1][i]) + t[2] * columns[2][i]) + t[3] * columns[3][i];
    add_row(i, true);
  }
  return sums;
}

template <class T>
std::array<T, 4> column_scalars(const Product<T>& product, Index j0) {
  return {product.alpha * product.x[j0], product.alpha * product.x[j0 + 1], product.alpha * product.x[j0 + 2],
          product.alpha * product.x[j0 + 3]};
}

/// The columns j0 to j0 + 3 of the upper triangle: the rows above them, then their diagonal block, whose terms the
/// aligned variant with k = 0 takes with the diagonal element last.
template <class T>
void Product<T>::upper_pass(Index j0, Variant v) const {
  const std::array<T, 4> t = column_scalars(*this, j0);
  const std::array<DotSum<T>, 4> s = pass_rows(j0, t, 0, j0, v.aligned ? v.k : 0, true);
  constexpr std::array natural = {0, 1, 2, 3};
  constexpr std::array diagonal_last = {1, 2, 3, 0};
  const auto& order = v.aligned && v.k == 0 ? diagonal_last : natural;
  std::array<T, 4> results;
  for (int m = 0; m < 4; ++m) {
    const bool zero_row_term = s[m].formed || !v.aligned || v.k == 0;
    T value = zero_row_term ? alpha * s[m].value + y[j0 + m] : y[j0 + m];
    for (const int l : order) value = value + block_term(true, j0, m, l, t[l]);
    results[m] = value;
  }
  for (int m = 0; m < 4; ++m) y[j0 + m] = results[m];
}

/// The columns j0 to j0 + 3 of the lower triangle: their diagonal block first, then the rows below them.
template <class T>
void Product<T>::lower_pass(Index j0, Variant v) const {
  const std::array<T, 4> t = column_scalars(*this, j0);
  for (int m = 0; m < 4; ++m) {
    T value = y[j0 + m] + block_term(false, j0, m, 0, t[0]);
    for (int l = 1; l < 4; ++l) value = value + block_term(false, j0, m, l, t[l]);
    y[j0 + m] = value;
  }
  const std::array<DotSum<T>, 4> s = pass_rows(j0, t, j0 + 4, n, v.aligned ? v.k : 0, false);
  for (int m = 0; m < 4; ++m) {
    if (s[m].formed || !v.aligned || v.k == 0) y[j0 + m] = y[j0 + m] + alpha * s[m].value;
  }
}

template <class T>
void scale_by_beta(Index n, T beta, T* y) {
  if (is_one(beta)) return;
  for (Index i = 0; i < n; ++i) y[i] = is_zero(beta) ? T{} : beta * y[i];
}

template <class T>
void symv(Uplo uplo, Index n, Index nb, T alpha, ConstMatrix<T> a, const T* x, T beta, T* y) {
  if (n < 1 || nb < 1) return;
  nb = std::min(nb, n);
  scale_by_beta(n, beta, y);
  const bool fast = !reproducible_mode();
  const Product<T> product{n, alpha, a, x, y};
  const bool upper = uplo == Uplo::upper;
  if (!fast) {
    for (Index c = 0; c < nb; ++c) upper ? product.upper_column(n - 1 - c, {}) : product.lower_column(c, {});
    return;
  }
  const int k = common_class<T>({a.data, x, y}, {a.ld});
  const Variant variant{k >= 0, std::max(k, 0)};
  const Index passes = nb / 4;
  for (Index g = 0; g < passes; ++g)
    upper ? product.upper_pass(n - 4 * (g + 1), variant) : product.lower_pass(4 * g, variant);
  for (Index c = 4 * passes; c < nb; ++c) {
    upper ? product.upper_column(n - 1 - c, variant) : product.lower_column(c, variant);
  }
}

}  // namespace
}  // namespace ryn::lapack::panel

namespace ryn {

namespace panel = lapack::panel;

RYN_API void ryn_lapack_ps_avx_ssymv_nb(const char* uplo, const Int* n, const Int* nb, const float* alpha,
                                        const float* a, const Int* lda, const float* x, const void*, const float* beta,
                                        float* y) {
  panel::symv(uplo_of(*uplo), *n, *nb, *alpha, {a, *lda}, x, *beta, y);
}

RYN_API void ryn_lapack_ps_avx_dsymv_nb(const char* uplo, const Int* n, const Int* nb, const double* alpha,
                                        const double* a, const Int* lda, const double* x, const void*,
                                        const double* beta, double* y) {
  panel::symv(uplo_of(*uplo), *n, *nb, *alpha, {a, *lda}, x, *beta, y);
}

RYN_API void ryn_lapack_ps_avx_chemv_nb(const char* uplo, const Int* n, const Int* nb, const ComplexF* alpha,
                                        const ComplexF* a, const Int* lda, const ComplexF* x, const void*,
                                        const ComplexF* beta, ComplexF* y) {
  panel::symv(uplo_of(*uplo), *n, *nb, *alpha, {a, *lda}, x, *beta, y);
}

RYN_API void ryn_lapack_ps_avx_zhemv_nb(const char* uplo, const Int* n, const Int* nb, const ComplexD* alpha,
                                        const ComplexD* a, const Int* lda, const ComplexD* x, const void*,
                                        const ComplexD* beta, ComplexD* y) {
  panel::symv(uplo_of(*uplo), *n, *nb, *alpha, {a, *lda}, x, *beta, y);
}

}  // namespace ryn
