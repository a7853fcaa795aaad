// gem2vu and gem2vc: the products with a matrix and with its (conjugate) transpose, from one pass over the matrix.
#include "blas/level1/level1.h"
#include "blas/level2/columns.h"
#include "blas/level2/level2.h"
#include "ryn/level2.h"

namespace ryn::blas::level2 {
namespace {

/// y1 := alpha * A * x1 + beta * y1 and y2 := alpha * A^H * x2 + beta * y2, for an m by n matrix A.
template <class T>
struct TwoProducts {
  Index m;
  Index n;
  T alpha;
  Matrix<const T> a;
  Strided<const T> x1;
  Strided<const T> x2;
  T beta;
  Strided<T> y1;
  Strided<T> y2;

  template <std::size_t W>
  void add_dots(Index j, const std::array<T, W>& dots) const {
    unrolled<W>([&](auto k) { y2[j + k] += alpha * dots[k]; });
  }
};

template <class T, class X, class Y>
void add_in_one_pass(const TwoProducts<T>& p, X x2, Y y1) {
  for_column_blocks<4, 2, 1>(0, p.n, [&]<int W>(Index j, Width<W>) {
    const auto block = Multiples<T, W>::of(p.alpha, p.a, p.x1, j);
    p.add_dots(j, add_and_dot_columns<left_to_right<W>, TwoWayStage<T, W>>({0, p.m}, block, x2, y1, {}));
  });
}

/// For a y1 of increment 0, whose one element is a sum like the dot products, and takes its rows in the same steps:
/// the rows that a column's dot product leaves over are the ones added to the element on their own.
template <class T>
void add_to_one_element(const TwoProducts<T>& p) {
  for_column_blocks<2, 1>(0, p.n, [&]<int W>(Index j, Width<W>) {
    using Stage = TwoWayStage<T, W>;
    const auto block = Multiples<T, W>::of(p.alpha, p.a, p.x1, j);
    if (p.m > 0) p.y1[0] = sum_of_columns<Stage>({0, p.m}, block, p.y1[0]);
    p.add_dots(j, dot_columns<true, Sign::plus, Stage>({0, p.m}, block.columns, p.x2, std::array<T, W>{}));
  });
}

/// Complex matrices of these widths go through the level-1 kernels, and so take their rounding, and their skipping of
/// a column whose factor is zero.
template <class T>
constexpr bool goes_by_level1(Index n) {
  return is_single<T> ? n > 200 && n < 1000 : n < 800;
}

template <class T>
void multiply_by_level1(const TwoProducts<T>& p) {
  for (const auto& [length, y] : {std::pair(p.m, p.y1), std::pair(p.n, p.y2)}) {
    if (is_zero(p.beta)) {
      apply_beta(length, p.beta, y);
    } else if (!is_one(p.beta)) {
      scal(length, p.beta, y);
    }
  }
  if (is_zero(p.alpha)) return;
  for (Index j = 0; j < p.n; ++j) {
    const Strided column(p.a.column(j), 1);
    axpy(p.m, p.alpha * p.x1[j], column, p.y1);
    p.y2[j] += p.alpha * dotc(p.m, column, p.x2);
  }
}

template <class T>
void gem2v(const TwoProducts<T>& p) {
  if (p.m == 0 || p.n == 0 || (is_zero(p.alpha) && is_one(p.beta))) return;
  if constexpr (is_complex<T>) {
    if (goes_by_level1<T>(p.n)) return multiply_by_level1(p);
  }
  apply_beta(p.m, p.beta, p.y1);
  apply_beta(p.n, p.beta, p.y2);
  if (is_zero(p.alpha)) return;
  if (p.y1.step == 0) return add_to_one_element(p);
  with_views([&](auto x2, auto y1) { add_in_one_pass(p, x2, y1); }, p.x2, p.y1);
}

}  // namespace
}  // namespace ryn::blas::level2

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                          \
  RYN_API void name(const Int* m, const Int* n, const T* alpha, const T* a, const Int* lda, const T* x1,            \
                    const Int* incx1, const T* x2, const Int* incx2, const T* beta, T* y1, const Int* incy1, T* y2, \
                    const Int* incy2) {                                                                             \
    blas::level2::gem2v<T>({*m,                                                                                     \
                            *n,                                                                                     \
                            *alpha,                                                                                 \
                            {a, *lda},                                                                              \
                            walk(x1, *n, *incx1),                                                                   \
                            walk(x2, *m, *incx2),                                                                   \
                            *beta,                                                                                  \
                            walk(y1, *m, *incy1),                                                                   \
                            walk(y2, *n, *incy2)});                                                                 \
  }
RYN_ENTRY(ryn_blas_avx_sgem2vu, float)
RYN_ENTRY(ryn_blas_avx_dgem2vu, double)
RYN_ENTRY(ryn_blas_avx_cgem2vc, ComplexF)
RYN_ENTRY(ryn_blas_avx_zgem2vc, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
