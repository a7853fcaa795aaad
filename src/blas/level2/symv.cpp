// symv and hemv: the product of a symmetric or Hermitian matrix and a vector. Each stored element is read once, for
// its own row and, conjugated, for the dot product that stands for its mirror image.
#include "blas/level2/columns.h"
#include "blas/level2/level2.h"
#include "ryn/level2.h"

namespace ryn::blas::level2 {
namespace {

/// The orders in which the elements of y take their terms from a block of four columns.
struct TermOrders {
  std::array<int, 4> above = {0, 1, 2, 3};  ///< The rows above the block, in the upper triangle.
  std::array<int, 4> below = {0, 1, 2, 3};  ///< The rows below it, in the lower triangle.
  std::array<int, 4> first = {0, 1, 2, 3};  ///< The block's own first row, in the upper triangle.
  std::array<int, 3> second = {1, 2, 3};    ///< Its second row. All other rows go from left to right.

  constexpr int in_upper_block(int row, int place) const {
    if (row == 0) return first[place];
    return row == 1 ? second[place] : row + place;
  }
};

constexpr TermOrders natural_orders{};
constexpr TermOrders diagonal_last{.first = {1, 2, 3, 0}};
constexpr TermOrders right_pair_first{.above = {2, 3, 0, 1}, .first = {2, 3, 1, 0}, .second = {2, 3, 1}};
constexpr TermOrders right_to_left{.above = {3, 2, 1, 0}, .below = {3, 2, 1, 0}};

/// y += alpha * A * x, column range by column range. X and Y are both pointers or both views.
template <TermOrders Orders, class T, class X, class Y>
struct SymmetricProduct {
  Index n;
  T alpha;
  Matrix<const T> a;
  X x;
  Y y;

  void add_range(Uplo uplo, Index begin, Index end) const {
    for_column_blocks<4, 1>(begin, end, [&]<int W>(Index j, Width<W>) {
      uplo == Uplo::upper ? add_upper_block<W>(j) : add_lower_block<W>(j);
    });
  }

  template <int W>
  RYN_FLATTEN void add_upper_block(Index j) const {
    const auto block = Multiples<T, W>::of(alpha, a, x, j);
    const auto seeds = array_of<W>([&](auto k) { return mirrored_sum<k>(j, j + k); });
    const auto dots = pass<Orders.above>({0, j}, block, seeds);
    unrolled<W>([&](auto row) {
      T sum = y[j + row];
      unrolled<W - row>(
          [&](auto place) { sum += term(block, j, row, W == 1 ? 0 : Orders.in_upper_block(row, place)); });
      y[j + row] = sum + alpha * dots[row];
    });
  }

  template <int W>
  RYN_FLATTEN void add_lower_block(Index j) const {
    const auto block = Multiples<T, W>::of(alpha, a, x, j);
    unrolled<W>([&](auto row) { unrolled<row + 1>([&](auto k) { y[j + row] += term(block, j, row, k); }); });
    const auto seeds = array_of<W>([&](auto k) { return mirrored_sum<W - 1 - k>(j + k + 1, j + k); });
    const auto dots = pass<Orders.below>({j + W, n}, block, seeds);
    unrolled<W>([&](auto k) { y[j + k] += alpha * dots[k]; });
  }

  /// The term of element (row, k) of the diagonal block at j. Of the diagonal, only the real parts count.
  template <int W>
  T term(const Multiples<T, W>& block, Index j, int row, int k) const {
    const T element = block.columns[k][j + row];
    return row == k ? real_part(element) * block.factors[k] : element * block.factors[k];
  }

  /// conj(column j) . x over `Count` rows from `first` on.
  template <int Count>
  T mirrored_sum(Index first, Index j) const {
    T sum{};
    unrolled<Count>([&](auto k) {
      const T product = conj(a(first + k, j)) * x[first + k];
      sum = k == 0 ? product : sum + product;
    });
    return sum;
  }

  /// The rows outside the diagonal block. Strided, a real block and a lone complex column are summed in order, and a
  /// lone real column by even and odd rows.
  template <auto Order, int W>
  auto pass(Run run, const Multiples<T, W>& block, std::array<T, std::size_t{W}> seeds) const {
    constexpr auto order = array_of<W>([](int k) { return W == 1 ? 0 : Order[k]; });
    if constexpr (std::is_pointer_v<X> || (is_complex<T> && W > 1)) {
      return add_and_dot_columns<order, TwoWayStage<T, W>>(run, block, x, y, seeds);
    } else if constexpr (is_complex<T> || W > 1) {
      return add_and_dot_columns<order>(run, block, x, y, seeds);
    } else {
      return add_and_dot_columns<order, Tree<1>>(run, block, x, y, seeds);
    }
  }
};

template <TermOrders Orders, class T, class X, class Y>
void add_range(Uplo uplo, Index n, Run columns, T alpha, Matrix<const T> a, X x, Y y) {
  SymmetricProduct<Orders, T, X, Y>{n, alpha, a, x, y}.add_range(uplo, columns.begin, columns.end);
}

template <class T>
void symv(Uplo uplo, Index n, T alpha, ConstMatrix<T> a, ConstStrided<T> x, T beta, Strided<T> y) {
  apply_beta(n, beta, y);
  if (is_zero(alpha)) return;
  if (x.contiguous() && y.contiguous()) {
    constexpr TermOrders orders = std::is_same_v<T, double> ? right_pair_first : diagonal_last;
    add_range<orders>(uplo, n, {0, n}, alpha, a, x.data, y.data);
  } else {
    constexpr TermOrders orders = is_complex<T> ? natural_orders : right_to_left;
    add_range<orders>(uplo, n, {0, n}, alpha, a, x, y);
  }
}

/// One thread's share: the columns `first` to `last`, counted from 1.
template <class T>
void symv_range(Uplo uplo, Index n, Index first, Index last, T alpha, ConstMatrix<T> a, const T* x, bool clear, T* y) {
  const Run touched = uplo == Uplo::upper ? Run{0, last} : Run{first - 1, n};
  if (clear && touched.size() > 0) std::fill_n(y + touched.begin, touched.size(), T{});
  add_range<right_pair_first>(uplo, n, {first - 1, last}, alpha, a, x, y);
}

}  // namespace
}  // namespace ryn::blas::level2

namespace ryn {

namespace level2 = blas::level2;

RYN_API void ryn_blas_avx_xssymv(const char* uplo, const Int* n, const float* alpha, const float* a, const Int* lda,
                                 const float* x, const Int* incx, const float* beta, float* y, const Int* incy) {
  level2::symv(uplo_of(*uplo), *n, *alpha, {a, *lda}, walk(x, *n, *incx), *beta, walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xdsymv(const char* uplo, const Int* n, const double* alpha, const double* a, const Int* lda,
                                 const double* x, const Int* incx, const double* beta, double* y, const Int* incy) {
  level2::symv(uplo_of(*uplo), *n, *alpha, {a, *lda}, walk(x, *n, *incx), *beta, walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_chemv(const char* uplo, const Int* n, const ComplexF* alpha, const ComplexF* a,
                                const Int* lda, const ComplexF* x, const Int* incx, const ComplexF* beta, ComplexF* y,
                                const Int* incy) {
  level2::symv(uplo_of(*uplo), *n, *alpha, {a, *lda}, walk(x, *n, *incx), *beta, walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_zhemv(const char* uplo, const Int* n, const ComplexD* alpha, const ComplexD* a,
                                const Int* lda, const ComplexD* x, const Int* incx, const ComplexD* beta, ComplexD* y,
                                const Int* incy) {
  level2::symv(uplo_of(*uplo), *n, *alpha, {a, *lda}, walk(x, *n, *incx), *beta, walk(y, *n, *incy));
}

RYN_API void ryn_blas_avx_xssymv_kernel(const char* uplo, const Int* n, const Int* first, const Int* last,
                                        const float* alpha, const float* a, const Int* lda, const float* x,
                                        const Int* clear, float* y) {
  level2::symv_range(uplo_of(*uplo), *n, *first, *last, *alpha, {a, *lda}, x, *clear == 1, y);
}

RYN_API void ryn_blas_avx_xdsymv_kernel(const char* uplo, const Int* n, const Int* first, const Int* last,
                                        const double* alpha, const double* a, const Int* lda, const double* x,
                                        const Int* clear, double* y) {
  level2::symv_range(uplo_of(*uplo), *n, *first, *last, *alpha, {a, *lda}, x, *clear == 1, y);
}

}  // namespace ryn
