// The general band product: exact results on integers against the dense matrix, with poison in every unused corner
// of the band, and scalar models of the orders that decide the last bits, at every kind of peel.
#include "blas/level2/band/bands.h"

namespace ryn::test {
namespace {

/// A general band between guards, with poison wherever it must not be read.
template <class T>
struct GeneralBand {
  // Columns lie ld = kl + ku + 2 apart, one more than the kl + ku + 1 rows of a full column, so a
  // row of poison follows each column even where the band is whole.
  GeneralBand(Random& random, Int rows, Int columns, Int sub, Int super, std::size_t offset, bool integer)
      : m(rows), n(columns), kl(sub), ku(super), ld(kl + ku + 2), a(std::vector<T>(ld * n + 1, poison<T>()), offset) {
    for (Index j = 0; j < n; ++j) {
      for (Index i = top(j); i < end(j); ++i) *at(i, j) = element<T>(random, integer);
    }
  }

  // Column j holds rows top(j) up to, but not including, end(j). Columns far to the right may hold
  // none: with m = 6, kl = 1 and ku = 2, column 9 has top 7 and end 6, so a row count taken from
  // the two must be clamped at 0.
  Index top(Index j) const { return std::max<Index>(0, j - ku); }
  Index end(Index j) const { return std::min<Index>(m, j + kl + Index{1}); }
  // The diagonal is stored in row ku of each column. With kl = 1, ku = 2 and ld = 5, element (3,
  // 4) is at 2 + 3 - 4 + 4 * 5 = 21. Nothing checks the range, so element_at tests it first.
  T* at(Index i, Index j) const { return &a[ku + i - j + j * ld]; }
  T element_at(Index i, Index j) const { return i >= top(j) && i < end(j) ? *at(i, j) : T{}; }

  Dense dense(bool transposed) const {
    return Dense::generate(transposed ? n : m, transposed ? m : n,
                           [&](Index i, Index j) { return wide(transposed ? element_at(j, i) : element_at(i, j)); });
  }

  // Takes x and y packed, spreads copies of them by their steps and returns y still spread, so
  // callers spread the expected vector too. The offset is for both vectors; the matrix keeps the
  // one it was built with.
  std::vector<T> apply(char trans, T alpha, const std::vector<T>& x, Int incx, T beta, const std::vector<T>& y,
                       Int incy, std::size_t offset = 0) const {
    const Guarded<T> xs(spread(x, incx), offset);
    const Guarded<T> ys(spread(y, incy), offset);
    gbmv<T>(&trans, &m, &n, &kl, &ku, &alpha, a.data(), &ld, xs.data(), &incx, &beta, ys.data(), &incy);
    return ys.values();
  }

  // Members are initialised in this order: ld is computed from kl and ku, and a is sized by ld and
  // n, so a must stay last.
  Int m;
  Int n;
  Int kl;
  Int ku;
  Int ld;
  Guarded<T> a;
};

template <class T>
class GeneralBandProduct : public ::testing::Test {};
TYPED_TEST_SUITE(GeneralBandProduct, AllTypes);

using GeneralShape = std::array<Int, 4>;
// Each shape is m, n, kl, ku. In {6, 30, 1, 2} the columns from 8 on miss the matrix, and in {70,
// 9, 1, 0} the rows from 10 on have no element, so the plain product only scales y there.
const std::vector<GeneralShape> general_shapes = {{1, 1, 0, 0},    {40, 40, 0, 0},   {37, 29, 3, 20}, {29, 70, 18, 2},
                                                  {80, 45, 40, 1}, {50, 50, 33, 33}, {6, 30, 1, 2},   {70, 9, 1, 0}};

/// Only zgbmv asks the core for the mode, once a call has work.
TYPED_TEST(GeneralBandProduct, AsksForTheModeOnlyInDoubleComplex) {
  using T = TypeParam;
  Random random;
  const Int n = 6;
  const Int k = 1;
  const Int lda = 3;
  const Int inc = 1;
  const auto a = random.uniform<T>(lda * n);
  const auto x = random.uniform<T>(n);
  auto y = random.uniform<T>(n);
  standin::take_queries();
  gbmv<T>("N", &n, &n, &k, &k, ptr(T{}), a.data(), &lda, x.data(), &inc, ptr(one<T>), y.data(), &inc);
  EXPECT_EQ(standin::take_queries().mode, 0);
  for (const char* trans : {"N", "T", "C"}) {
    gbmv<T>(trans, &n, &n, &k, &k, ptr(one<T>), a.data(), &lda, x.data(), &inc, ptr(T{}), y.data(), &inc);
    EXPECT_EQ(standin::take_queries().mode, (std::is_same_v<T, ComplexD> ? 1 : 0));
  }
}

TYPED_TEST(GeneralBandProduct, IsExactOnIntegers) {
  using T = TypeParam;
  Random random;
  for (const auto& [m, n, kl, ku] : general_shapes) {
    // A letter that is none of N, T and C is expected to act as C.
    for (const char trans : {'N', 'T', 'C', 'x'}) {
      for (const auto& [incx, incy] : {std::pair{1, 1}, {2, -1}, {-3, 2}}) {
        SCOPED_TRACE(describe(m, n, kl, ku, trans, incx, incy));
        const GeneralBand<T> band(random, m, n, kl, ku, 0, exact);
        const Dense a = band.dense(false).op(trans == 'x' ? 'C' : trans);
        const auto x = random.small<T>(a.columns);
        const auto y = random.small<T>(a.rows);
        const T alpha = random.small<T>();
        for (const T beta : {T{}, one<T>, random.small<T>()}) {
          // With beta zero y starts as poison, so the result is right only if y is overwritten
          // without being read.
          const auto got =
              band.apply(trans, alpha, x, incx, beta, is_zero(beta) ? std::vector(a.rows, poison<T>()) : y, incy);
          EXPECT_TRUE(same_values(got, spread(exact_product(alpha, a, x, beta, y), incy)));
        }
      }
    }
  }
}

TYPED_TEST(GeneralBandProduct, ReturnsEarlyAndScalesAlone) {
  using T = TypeParam;
  Random random;
  GeneralBand<T> band(random, 20, 30, 2, 3, 0, exact);
  std::fill(band.a.begin(), band.a.end(), poison<T>());
  const auto x = std::vector(30, poison<T>());
  const auto y = random.small<T>(20);
  EXPECT_TRUE(same_bits(band.apply('N', T{}, x, 1, one<T>, y, 1), y));
  EXPECT_TRUE(same_values(band.apply('N', T{}, x, 1, T{}, std::vector(20, poison<T>()), 1), std::vector<T>(20)));
  std::vector<T> doubled = y;
  for (T& value : doubled) value = value + value;
  EXPECT_TRUE(same_values(band.apply('N', T{}, x, 1, from_real<T>(2), y, 1), doubled));
  // Without rows the call must return before it scales: beta is zero here, yet y has to keep its
  // bits.
  band.m = 0;
  EXPECT_TRUE(same_bits(band.apply('N', one<T>, x, 1, T{}, y, 1), y));
}

TYPED_TEST(GeneralBandProduct, SkipsNoZero) {
  using T = TypeParam;
  Random random;
  for (const char trans : {'N', 'T'}) {
    GeneralBand<T> band(random, 30, 30, 2, 2, 0, exact);
    *band.at(10, 11) = from_real<T>(std::numeric_limits<RealOf<T>>::infinity());
    auto x = random.small<T>(30);
    // The zero in x meets the infinity at (10, 11), and their product is NaN. A routine that
    // passed over zeros in x would leave a finite number in row 10 of the plain product, or in
    // element 11 of the transposed one.
    x[trans == 'N' ? 11 : 10] = T{};
    const auto got = band.apply(trans, one<T>, x, 1, T{}, std::vector<T>(30), 1);
    EXPECT_TRUE(std::isnan(real_part(got[trans == 'N' ? 10 : 11]))) << trans;
  }
}

/// The orders of the sums of each type: on their own, in whole strided columns (by pairs of rows), and in pairs of
/// columns. Only double complex peels, and only in its ordinary mode.
template <class T>
struct GeneralOrders {
  bool reproducible;
  bool conjugated;

  static constexpr bool real = !is_complex<T>;
  static constexpr bool double_complex = std::is_same_v<T, ComplexD>;

  Stages column(bool lone) const {
    if constexpr (real) return blocks<T>(by_group<T>);
    if constexpr (!double_complex) return {Stage{8, {2, 1}}};
    // In the ordinary mode the stage of 2 is left out only for an unconjugated lone sum. In the
    // reproducible mode it is present only for a conjugated sum that is not lone.
    const bool pair_steps = reproducible ? conjugated && !lone : !lone || conjugated;
    if (pair_steps) return {Stage{8, {1}}, Stage{2, {1}}};
    return {Stage{8, {1}}};
  }
  Stages whole() const { return real ? blocks<T>(2) : Stages{Stage{4, {1}}}; }
  Stages pair(bool first) const {
    if constexpr (real) return blocks<T>(first ? 2 : 1, std::is_same_v<T, double>);
    if constexpr (!double_complex) return {Stage{8, {2, 1}}};
    return {Stage{4, {1}}};
  }
  Index peel(const T* lead, Index count, Index need) const {
    return double_complex && !reproducible ? peel_of(lead, count, need) : 0;
  }
};

/// y after the transposed product. The columns fall into three ranges, paired within each one when the steps are 1.
template <class T>
std::vector<T> model_transposed(const GeneralBand<T>& band, Setting s, bool conjugated, T alpha,
                                const std::vector<T>& x, std::vector<T> y, const T* x_address) {
  const GeneralOrders<T> orders{s.reproducible, conjugated};
  const bool unit = s.unit();
  const auto product = [&](Index i, Index j) { return (conjugated ? conj(*band.at(i, j)) : *band.at(i, j)) * x[i]; };
  const auto column_sum = [&](Index j, bool lone) {
    const Index rows = std::max<Index>(0, band.end(j) - band.top(j));
    // A lone column peels by the address of x, a strided one by the address of its own first
    // element in the band.
    const T* lead = lone ? x_address + band.top(j) : band.at(band.top(j), j);
    return staged_sum(T{}, rows, orders.peel(lead, rows, 8), orders.column(lone),
                      [&](Index r) { return product(band.top(j) + r, j); });
  };
  const auto whole_sum = [&](Index j) {
    const Index rows = band.kl + band.ku + 1;
    const Index top = band.top(j);
    // Each two neighbouring rows are added to each other before they join the sum. With kl = ku =
    // 1 there are 3 rows: one pair, then the last row on its own.
    T sum = staged_sum(T{}, rows / 2, 0, orders.whole(),
                       [&](Index t) { return product(top + 2 * t, j) + product(top + 2 * t + 1, j); });
    return rows % 2 == 0 ? sum : sum + product(top + rows - 1, j);
  };
  const Index n = band.n;
  const Index leading = std::min<Index>(n, band.ku);
  // Columns from leading up to middle hold all kl + ku + 1 rows. For m = 90, n = 80, kl = 20 and
  // ku = 37 the ranges are 0 to 37, 37 to 60 and 60 to 80. Pairing starts afresh in each, so
  // columns 36 and 59 are left alone. The outer max keeps the middle range from running backwards
  // when the band is wide.
  const Index middle = std::max<Index>(leading, std::min<Index>(band.m, n) - band.kl);
  for (const auto& [begin, end, whole] :
       {std::tuple{Index{0}, leading, false}, {leading, middle, true}, {middle, n, false}}) {
    Index j = begin;
    for (; unit && end - j >= 2; j += 2) {
      const Index top = band.top(j + 1);
      const Index common = std::max<Index>(0, band.end(j) - top);
      // The two columns share the rows from the top of the second to the end of the first. With kl
      // = 3 and ku = 2, columns 10 and 11 share rows 9 to 13; row 8 belongs to the first and
      // starts s0, row 14 belongs to the second and is added to s1 last. Comparing top with end
      // keeps an empty first column from giving a term.
      const bool own_top = band.top(j) < top && band.top(j) < band.end(j);
      const bool own_bottom = band.end(j + 1) > band.end(j);
      const Index p = orders.peel(band.at(top, j + 1), common, 4);
      const T s0 = staged_sum(own_top ? product(band.top(j), j) : T{}, common, p, orders.pair(true),
                              [&](Index r) { return product(top + r, j); });
      T s1 = staged_sum(T{}, common, p, orders.pair(false), [&](Index r) { return product(top + r, j + 1); });
      if (own_bottom) s1 += product(band.end(j), j + 1);
      y[j] = alpha * s0 + y[j];
      y[j + 1] = alpha * s1 + y[j + 1];
    }
    for (; j < end; ++j) y[j] = alpha * (whole && !unit ? whole_sum(j) : column_sum(j, unit)) + y[j];
  }
  return y;
}

TYPED_TEST(GeneralBandProduct, KeepsItsOrders) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {2, -1}}, [&](Setting s) {
    // The second and third shapes have no column in the middle range: for {60, 90, 41, 40}, 60 -
    // 41 = 19 is below leading = 40.
    for (const auto& [m, n, kl, ku] :
         std::vector<GeneralShape>{{90, 80, 20, 37}, {60, 90, 41, 40}, {19, 80, 17, 18}, {40, 40, 3, 2}}) {
      const GeneralBand<T> band(random, m, n, kl, ku, s.matrix_offset, !exact);
      const T alpha = random.uniform<T>();
      for (const char trans : {'T', 'C'}) {
        SCOPED_TRACE(describe(m, n, kl, ku, trans));
        const auto x = random.uniform<T>(m);
        const auto y = random.uniform<T>(n);
        // Built with the same step and offset as the copy in apply, because the model works out
        // its peel from this address.
        const Guarded<T> xs(spread(x, s.incx), s.vector_offset);
        const auto expected = model_transposed<T>(band, s, trans == 'C' && is_complex<T>, alpha, x, y, xs.data());
        EXPECT_TRUE(same_bits(band.apply(trans, alpha, x, s.incx, one<T>, y, s.incy, s.vector_offset),
                              spread(expected, s.incy)));
      }
      // Every element of the plain product takes its terms column by column.
      const auto x = random.uniform<T>(n);
      const auto y = random.uniform<T>(m);
      std::vector<T> plain = y;
      for (Index j = 0; j < n; ++j) {
        for (Index i = band.top(j); i < band.end(j); ++i) plain[i] = (alpha * x[j]) * *band.at(i, j) + plain[i];
      }
      EXPECT_TRUE(
          same_bits(band.apply('N', alpha, x, s.incx, one<T>, y, s.incy, s.vector_offset), spread(plain, s.incy)));
    }
  });
}

TYPED_TEST(GeneralBandProduct, WithOneElementOfY) {
  using T = TypeParam;
  Random random;
  const GeneralBand<T> band(random, 40, 37, 3, 2, 0, exact);
  const auto x = random.small<T>(37);
  const auto product = band.dense(false) * widened(x);
  // The step of 0 for y makes all 40 rows land on one element: it is scaled once for each row,
  // then takes every term. The terms are small integers doubled, so the expected value is the wide
  // sum rounded once.
  Wide sum = std::ldexp(5.0L, -40);  // y times beta = 0.5 forty times, exact in both precisions
  for (const Wide& term : product) sum += wide(from_real<T>(2)) * term;
  const auto got = band.apply('N', from_real<T>(2), x, 1, from_real<T>(0.5), {from_real<T>(5)}, 0);
  EXPECT_EQ(wide(got[0]), wide(rounded<T>(sum)));
}

}  // namespace
}  // namespace ryn::test
