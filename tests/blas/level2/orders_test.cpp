// The order in which the double-complex two-product routine sums into a y1 of increment 0 from 800 columns on. Per
// block of two columns, or for the last column alone, the element starts lane 0 of two lanes and the rows go to the
// lanes in the steps of the block's dot products: two rows a step for a pair of columns, four for the last column,
// each row adding its chain of terms. The lanes are folded, and the rows that no step took are added one at a time.
#include "ryn/level2.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

using T = ComplexD;

T times(T a, T b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
T plus(T a, T b) { return {a.re + b.re, a.im + b.im}; }

T one_element(Index m, Index n, T alpha, const std::vector<T>& a, const std::vector<T>& x1, T element) {
  for (Index j = 0; j < n; j += 2) {
    const Index width = std::min<Index>(2, n - j);
    const Index step = width == 2 ? 2 : 4;
    const auto terms = [&](Index i) {
      T sum = times(a[i + j * m], times(alpha, x1[j]));
      if (width == 2) sum = plus(sum, times(a[i + (j + 1) * m], times(alpha, x1[j + 1])));
      return sum;
    };
    const auto chain = [&](T sum, Index i) {
      for (Index k = 0; k < width; ++k) sum = plus(sum, times(a[i + (j + k) * m], times(alpha, x1[j + k])));
      return sum;
    };
    std::array<T, 2> lanes = {element, T{}};
    const Index stepped = m / step * step;
    for (Index i = 0; i < stepped; ++i) lanes[i % 2] = chain(lanes[i % 2], i);
    if (stepped > 0) element = plus(lanes[0], lanes[1]);
    for (Index i = stepped; i < m; ++i) element = plus(terms(i), element);
  }
  return element;
}

TEST(TwoProductOrder, DoubleComplexSumsIntoOneElementInTheStepsOfTheDotProducts) {
  Random random;
  for (const Int n : {801, 803, 1000}) {
    for (const Int m : {1, 2, 3, 4, 5, 6, 7, 10, 11}) {
      SCOPED_TRACE(describe(m, n));
      const auto a = random.uniform<T>(m * n);
      const auto x1 = random.uniform<T>(n);
      const auto x2 = random.uniform<T>(m);
      const T alpha = random.uniform<T>();
      const T beta = {1, 0};
      const T start = random.uniform<T>();
      T y1 = start;
      std::vector<T> y2(n);
      const Int unit = 1;
      const Int none = 0;
      ryn_blas_avx_zgem2vc(&m, &n, &alpha, a.data(), &m, x1.data(), &unit, x2.data(), &unit, &beta, &y1, &none,
                           y2.data(), &unit);
      EXPECT_TRUE(same_bits(std::vector{y1}, std::vector{one_element(m, n, alpha, a, x1, start)}));
    }
  }
}

}  // namespace
}  // namespace ryn::test
