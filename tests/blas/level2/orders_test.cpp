// The order in which the double-complex two-product routine sums into a y1 of increment 0 from 800 columns on: per
// block of two columns, or the last column alone, the element starts lane 0 of two lanes, the rows go to the lanes in
// pairs, each row adding its chain of terms, the lanes are folded and a leftover row is added last.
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
    const auto chain = [&](T sum, Index i) {
      for (Index k = 0; k < width; ++k) sum = plus(sum, times(a[i + (j + k) * m], times(alpha, x1[j + k])));
      return sum;
    };
    std::array<T, 2> lanes = {element, T{}};
    const Index paired = m / 2 * 2;
    for (Index i = 0; i < paired; ++i) lanes[i % 2] = chain(lanes[i % 2], i);
    if (paired > 0) element = plus(lanes[0], lanes[1]);
    if (paired < m) {
      const Index i = m - 1;
      T terms = times(a[i + j * m], times(alpha, x1[j]));
      if (width == 2) terms = plus(terms, times(a[i + (j + 1) * m], times(alpha, x1[j + 1])));
      element = plus(terms, element);
    }
  }
  return element;
}

TEST(TwoProductOrder, DoubleComplexSumsIntoOneElementInPairsOfRows) {
  Random random;
  for (const Int n : {801, 803, 1000}) {
    for (const Int m : {2, 3, 5, 6, 7, 10, 11}) {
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
