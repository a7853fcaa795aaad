// spmv: y := alpha * A * x + beta * y for a real symmetric matrix of which one triangle is packed. With unit steps the
// columns go in pairs, so that each row of y is loaded once for two columns; the vector steps of a pair start where y
// is aligned, unless the core asks for results that do not depend on addresses. Other steps sum each column by its
// even and odd rows.
#include "blas/level2/level2.h"
#include "blas/level2/packed/packed.h"
#include "ryn/level2_packed.h"

namespace ryn::blas::level2 {
namespace {

template <class T, bool Reproducible>
struct ContiguousProduct {
  static constexpr int lanes = lanes_of<T>;
  static constexpr Layout layout = Reproducible ? Layout::by_position : Layout::by_address;

  PackedTriangle<const T> a;
  T alpha;
  const T* x;
  T* y;

  void run() const {
    const Index n = a.n;
    Index j = 0;
    for (; j + 1 < n; j += 2) a.uplo == Uplo::upper ? upper_pair(j) : lower_pair(j);
    if (j == n - 1) a.uplo == Uplo::upper ? upper_last(j) : lower_last(j);
  }

  /// The rows above the pair take (t a0 + u a1) + y one by one, and (t a0 + y) + u a1 in vectors.
  RYN_FLATTEN void upper_pair(Index j) const {
    const T* c0 = a.column(j);
    const T* c1 = a.column(j + 1);
    const T t = alpha * x[j];
    const T u = alpha * x[j + 1];
    const auto step = [&](Index i, auto width, auto sum) {
      const auto xs = load(x + i, width);
      const auto a0 = load(c0 + i, width);
      const auto a1 = load(c1 + i, width);
      const auto ys = load(y + i, width);
      store(y + i, width == 1 ? (t * a0 + u * a1) + ys : (t * a0 + ys) + u * a1);
      sum(0) += a0 * xs;
      sum(1) += a1 * xs;
    };
    const auto sums = sum_run<OneVector<T>>(laid_out(layout, {0, j}, y, lanes), std::array{T{}, x[j] * c1[j]}, step);
    y[j] = ((t * c0[j] + y[j]) + u * c1[j]) + alpha * sums[0];
    y[j + 1] = (u * c1[j + 1] + y[j + 1]) + alpha * sums[1];
  }

  /// The rows below the pair take (u a1 + t a0) + y one by one, and (u a1 + y) + t a0 in vectors.
  RYN_FLATTEN void lower_pair(Index j) const {
    const T* c0 = a.column(j);
    const T* c1 = a.column(j + 1);
    const T t = alpha * x[j];
    const T u = alpha * x[j + 1];
    y[j + 1] = (u * c1[j + 1] + t * c0[j + 1]) + y[j + 1];
    y[j] = t * c0[j] + y[j];
    const auto step = [&](Index i, auto width, auto sum) {
      const auto xs = load(x + i, width);
      const auto a0 = load(c0 + i, width);
      const auto a1 = load(c1 + i, width);
      const auto ys = load(y + i, width);
      store(y + i, width == 1 ? (u * a1 + t * a0) + ys : (u * a1 + ys) + t * a0);
      sum(0) += a0 * xs;
      sum(1) += a1 * xs;
    };
    const Run below = laid_out(layout, {j + 2, a.n}, y, lanes);
    const auto sums = sum_run<OneVector<T>>(below, std::array{x[j + 1] * c0[j + 1], T{}}, step);
    y[j + 1] = y[j + 1] + alpha * sums[1];
    y[j] = y[j] + alpha * sums[0];
  }

  /// The last column of an odd order, whose rows above are summed in blocks of 16, two vectors taking turns.
  RYN_FLATTEN void upper_last(Index j) const {
    const T* column = a.column(j);
    const T t = alpha * x[j];
    const auto step = [&](Index i, auto width, auto sum) {
      const auto a0 = load(column + i, width);
      store(y + i, t * a0 + load(y + i, width));
      sum(0) += a0 * load(x + i, width);
    };
    using Blocks = InBlocksOf<16, TwoVectors<T>>;
    T s;
    if constexpr (!Reproducible) {
      s = sum_run<Blocks, OneVector<T>>(laid_out(layout, {0, j}, y, 16), std::array{T{}}, step)[0];
    } else if constexpr (std::is_same_v<T, double>) {
      s = sum_run<Blocks, OneVector<T>>({0, j}, std::array{T{}}, step)[0];
    } else {
      s = sum_run<Blocks>({0, j}, std::array{T{}}, step)[0];
    }
    y[j] = (t * column[j] + y[j]) + alpha * s;
  }

  void lower_last(Index j) const { y[j] = (alpha * x[j]) * a(j, j) + y[j]; }
};

/// Any other steps, one row at a time. The ordinary path seeds the even and odd sums with their first terms; the
/// reproducible one starts both at zero, which only a sum of negative zeros can tell apart.
template <class T>
void product_strided(PackedTriangle<const T> a, T alpha, ConstStrided<T> x, Strided<T> y, bool reproducible) {
  for (Index j = 0; j < a.n; ++j) {
    const T* column = a.column(j);
    const T t = alpha * x[j];
    if (a.uplo == Uplo::lower) y[j] = t * column[j] + y[j];
    const Run rows = a.off_diagonal(j);
    for (Index i = rows.begin; i < rows.end; ++i) y[i] = t * column[i] + y[i];
    const auto term = [&](Index k) { return column[rows.begin + k] * x[rows.begin + k]; };
    const T s = reproducible ? even_odd_sum_from_zero<T>(rows.size(), term) : even_odd_sum<T>(rows.size(), term);
    y[j] = a.uplo == Uplo::upper ? (t * column[j] + y[j]) + alpha * s : y[j] + alpha * s;
  }
}

template <class T>
void spmv(Uplo uplo, Index n, T alpha, const T* ap, ConstStrided<T> x, T beta, Strided<T> y) {
  if (n == 0 || (is_zero(alpha) && is_one(beta))) return;
  const bool reproducible = reproducible_mode();
  apply_beta(n, beta, y);
  if (is_zero(alpha)) return;
  const PackedTriangle<const T> a{ap, n, uplo};
  if (!x.contiguous() || !y.contiguous()) return product_strided(a, alpha, x, y, reproducible);
  if (reproducible) return ContiguousProduct<T, true>{a, alpha, x.data, y.data}.run();
  ContiguousProduct<T, false>{a, alpha, x.data, y.data}.run();
}

}  // namespace
}  // namespace ryn::blas::level2

namespace ryn {

RYN_PACKED_PRODUCT_ENTRY(ryn_blas_avx_sspmv, float, spmv)
RYN_PACKED_PRODUCT_ENTRY(ryn_blas_avx_dspmv, double, spmv)

}  // namespace ryn
