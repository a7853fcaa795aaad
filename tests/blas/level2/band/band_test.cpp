// The band products and solves: exact results on integers against the dense matrix, with poison in every unused
// corner of the band, and scalar models of the orders that decide the last bits, at every kind of peel.
#include "blas/level2/models.h"
#include "common/quotient.h"
#include "ryn/level1.h"
#include "ryn/level2_band.h"

namespace ryn::test {
namespace {

template <class T>
constexpr auto gbmv = by_type<T>(ryn_blas_avx_sgbmv, ryn_blas_avx_dgbmv, ryn_blas_avx_cgbmv, ryn_blas_avx_zgbmv);
// The complex entries are null, so only suites over RealTypes may call it; hbmv is null for the
// real types in the same way.
template <class T>
constexpr auto sbmv = by_type<T>(ryn_blas_avx_ssbmv, ryn_blas_avx_dsbmv, nullptr, nullptr);
template <class T>
constexpr auto hbmv = by_type<T>(nullptr, nullptr, ryn_blas_avx_chbmv, ryn_blas_avx_zhbmv);
template <class T>
constexpr auto tbmv = by_type<T>(ryn_blas_avx_stbmv, ryn_blas_avx_dtbmv, ryn_blas_avx_ctbmv, ryn_blas_avx_ztbmv);
template <class T>
constexpr auto tbsv = by_type<T>(ryn_blas_avx_stbsv, ryn_blas_avx_dtbsv, ryn_blas_avx_ctbsv, ryn_blas_avx_ztbsv);

// Names the integer argument of the band builders at their call sites: exact asks for small
// integers, !exact for random reals.
constexpr bool exact = true;

template <class T>
T element(Random& random, bool integer) {
  // Small integers keep products and sums representable, so the order of summation does not matter
  // and only a wrong element shows. Random reals round, so they can tell one order from another.
  return integer ? random.small<T>() : random.uniform<T>();
}

/// The stages of a sum in blocks of 16 spread over `vectors` accumulators, then, if `short_stage`, one vector.
template <class T>
Stages blocks(Index vectors, bool short_stage = false) {
  // blocks<T>(2, true) thus takes 16 terms at a time in two accumulators and then hands what is
  // left to single vectors of lanes<T> terms.
  Stages result = {stage<T>(16, vectors)};
  if (short_stage) result.push_back(stage<T>(lanes<T>));
  return result;
}

/// The accumulator for each group of a block of 16.
template <class T>
constexpr Index by_group = 16 / lanes<T>;

// General band.

/// A general band between guards, with poison wherever it must not be read.
template <class T>
struct GeneralBand {
  // The leading dimension is one more than the kl + ku + 1 rows the band uses, and one element
  // follows the last column, so a read in either place brings in poison. For kl = 3 and ku = 20,
  // ld is 25 and 24 rows are used.
  GeneralBand(Random& random, Int rows, Int columns, Int sub, Int super, std::size_t offset, bool integer)
      : m(rows), n(columns), kl(sub), ku(super), ld(kl + ku + 2), a(std::vector<T>(ld * n + 1, poison<T>()), offset) {
    for (Index j = 0; j < n; ++j) {
      // Only cells inside both the band and the matrix are filled; the corners that the edges of
      // the matrix cut off keep their poison.
      for (Index i = top(j); i < end(j); ++i) *at(i, j) = element<T>(random, integer);
    }
  }

  // With m = 6, kl = 1 and ku = 2, column 9 starts at row 7 but ends at row 6: a column beyond the
  // last row is empty, and end(j) - top(j) may be negative. Code that counts rows has to clip the
  // difference at 0.
  Index top(Index j) const { return std::max<Index>(0, j - ku); }
  Index end(Index j) const { return std::min<Index>(m, j + kl + Index{1}); }
  // Each stored column keeps the diagonal in row ku, so with ku = 20 element (2, 22) lies at the
  // very start of column 22. The indices are not checked here; element_at() does that and gives
  // zero outside the band.
  T* at(Index i, Index j) const { return &a[ku + i - j + j * ld]; }
  T element_at(Index i, Index j) const { return i >= top(j) && i < end(j) ? *at(i, j) : T{}; }

  Dense dense(bool transposed) const {
    return Dense::generate(transposed ? n : m, transposed ? m : n,
                           [&](Index i, Index j) { return wide(transposed ? element_at(j, i) : element_at(i, j)); });
  }

  // The routine works on guarded copies, and y comes back as it lies in memory, gaps included,
  // which is why the callers compare it with a spread vector and not with the bare values.
  std::vector<T> apply(char trans, T alpha, const std::vector<T>& x, Int incx, T beta, const std::vector<T>& y,
                       Int incy, std::size_t offset = 0) const {
    const Guarded<T> xs(spread(x, incx), offset);
    const Guarded<T> ys(spread(y, incy), offset);
    gbmv<T>(&trans, &m, &n, &kl, &ku, &alpha, a.data(), &ld, xs.data(), &incx, &beta, ys.data(), &incy);
    return ys.values();
  }

  // The order of these members matters: ld is computed from kl and ku, and the size of a from ld
  // and n.
  Int m;
  Int n;
  Int kl;
  Int ku;
  Int ld;
  Guarded<T> a;
};

template <class T>
class RealBand : public ::testing::Test {};
TYPED_TEST_SUITE(RealBand, RealTypes);

template <class T>
class GeneralBandProduct : public ::testing::Test {};
TYPED_TEST_SUITE(GeneralBandProduct, AllTypes);

using GeneralShape = std::array<Int, 4>;
// An entry is rows, columns, subdiagonals and superdiagonals. Besides tall and wide matrices there
// are plain diagonals, a 6 by 30 band whose columns from 8 on are empty, and a 70 by 9 band whose
// rows from 10 on hold nothing.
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
  // Drops the queries counted so far, so that each later reading covers one call.
  standin::take_queries();
  // alpha = 0 with beta = 1 leaves y as it is, so the call returns before it asks for the mode.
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
    for (const char trans : {'N', 'T', 'C', 'x'}) {
      for (const auto& [incx, incy] : {std::pair{1, 1}, {2, -1}, {-3, 2}}) {
        SCOPED_TRACE(describe(m, n, kl, ku, trans, incx, incy));
        const GeneralBand<T> band(random, m, n, kl, ku, 0, exact);
        // A letter other than N, T and C counts as C, hence the x among the cases.
        const Dense a = band.dense(false).op(trans == 'x' ? 'C' : trans);
        const auto x = random.small<T>(a.columns);
        const auto y = random.small<T>(a.rows);
        const T alpha = random.small<T>();
        // With beta = 0 the old y must be overwritten and not scaled: it is filled with poison,
        // which would survive a multiplication by 0.
        for (const T beta : {T{}, one<T>, random.small<T>()}) {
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
  // With alpha = 0 neither A nor x may be read, so both are all poison. beta alone then decides
  // whether y is kept, cleared or doubled.
  std::fill(band.a.begin(), band.a.end(), poison<T>());
  const auto x = std::vector(30, poison<T>());
  const auto y = random.small<T>(20);
  EXPECT_TRUE(same_bits(band.apply('N', T{}, x, 1, one<T>, y, 1), y));
  EXPECT_TRUE(same_values(band.apply('N', T{}, x, 1, T{}, std::vector(20, poison<T>()), 1), std::vector<T>(20)));
  std::vector<T> doubled = y;
  for (T& value : doubled) value = value + value;
  EXPECT_TRUE(same_values(band.apply('N', T{}, x, 1, from_real<T>(2), y, 1), doubled));
  // Without rows there is no work, even though beta = 0 would otherwise clear y; its 20 elements
  // must keep their bits.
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
    // The zero of x is the one that meets the infinity at (10, 11): x(11) in the plain product,
    // where row 10 receives it, and x(10) in the transposed one, where column 11 does. The product
    // is NaN, whereas a kernel that skipped zeros of x would leave a finite value.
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

  // lone means a single column with unit steps; the other callers have strided vectors.
  Stages column(bool lone) const {
    if constexpr (real) return blocks<T>(by_group<T>);
    if constexpr (!double_complex) return {Stage{8, {2, 1}}};
    // Decides whether blocks of 2 follow the blocks of 8. In the ordinary mode they do unless the
    // column is both lone and unconjugated; in the reproducible one only a conjugated column that
    // is not lone has them. Of 13 terms, 8 and then 4 go in pairs where the second stage exists,
    // and one is left.
    const bool pair_steps = reproducible ? conjugated && !lone : !lone || conjugated;
    if (pair_steps) return {Stage{8, {1}}, Stage{2, {1}}};
    return {Stage{8, {1}}};
  }
  // The complex stage counts pairs of rows, not rows: the caller passes the sum of two products as
  // one term.
  Stages whole() const { return real ? blocks<T>(2) : Stages{Stage{4, {1}}}; }
  // The two columns of a pair do not share a shape for real types: the first has two accumulators,
  // the second one.
  Stages pair(bool first) const {
    if constexpr (real) return blocks<T>(first ? 2 : 1, std::is_same_v<T, double>);
    if constexpr (!double_complex) return {Stage{8, {2, 1}}};
    return {Stage{4, {1}}};
  }
  // The address of lead and the count settle how many terms come before the first full block;
  // outside ordinary double complex the blocks begin at term 0.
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
    // Past the last row of the matrix a column is empty and its end lies above its top, so the
    // count is clipped to 0 and the sum is just the starting zero.
    const Index rows = std::max<Index>(0, band.end(j) - band.top(j));
    // The address that settles the peel is that of x for a lone column with unit steps and that of
    // the matrix column when the vectors are strided. The model needs the real address for this,
    // which is why the caller passes it in.
    const T* lead = lone ? x_address + band.top(j) : band.at(band.top(j), j);
    return staged_sum(T{}, rows, orders.peel(lead, rows, 8), orders.column(lone),
                      [&](Index r) { return product(band.top(j) + r, j); });
  };
  const auto whole_sum = [&](Index j) {
    // Used for columns that no edge cuts, which therefore all have kl + ku + 1 rows. They are
    // summed two rows to a term, and an odd last row is added on its own at the end.
    const Index rows = band.kl + band.ku + 1;
    const Index top = band.top(j);
    T sum = staged_sum(T{}, rows / 2, 0, orders.whole(),
                       [&](Index t) { return product(top + 2 * t, j) + product(top + 2 * t + 1, j); });
    return rows % 2 == 0 ? sum : sum + product(top + rows - 1, j);
  };
  const Index n = band.n;
  // Columns below leading are cut off by the top edge, those from there to middle are complete,
  // and the rest may be cut by the bottom one. For m = 90, n = 80, kl = 20 and ku = 37 the ranges
  // are 0 to 37, 37 to 60 and 60 to 80; for 60 by 90 with kl = 41 and ku = 40 the middle one is
  // empty.
  const Index leading = std::min<Index>(n, band.ku);
  const Index middle = std::max<Index>(leading, std::min<Index>(band.m, n) - band.kl);
  for (const auto& [begin, end, whole] :
       {std::tuple{Index{0}, leading, false}, {leading, middle, true}, {middle, n, false}}) {
    Index j = begin;
    // Pairs do not cross from one range into the next. A range of 37 columns gives 18 pairs, and
    // its last column falls to the loop for single ones.
    for (; unit && end - j >= 2; j += 2) {
      // The pair is summed over the rows both columns have, from the top of the second to the end
      // of the first. In a sloping part each column has one more row to itself, which stays out of
      // the blocks.
      const Index top = band.top(j + 1);
      const Index common = std::max<Index>(0, band.end(j) - top);
      // The extra row of the first column starts its sum, while that of the second is added after
      // the blocks. Where an edge cuts both columns at the same row, the extra one does not exist.
      const bool own_top = band.top(j) < top && band.top(j) < band.end(j);
      const bool own_bottom = band.end(j + 1) > band.end(j);
      // One peel, taken from the address of the second column, serves both sums.
      const Index p = orders.peel(band.at(top, j + 1), common, 4);
      const T s0 = staged_sum(own_top ? product(band.top(j), j) : T{}, common, p, orders.pair(true),
                              [&](Index r) { return product(top + r, j); });
      T s1 = staged_sum(T{}, common, p, orders.pair(false), [&](Index r) { return product(top + r, j + 1); });
      if (own_bottom) s1 += product(band.end(j), j + 1);
      y[j] = alpha * s0 + y[j];
      y[j + 1] = alpha * s1 + y[j + 1];
    }
    // Takes the odd column of a range with unit steps, or every column when a step differs from 1;
    // the pairwise sum over rows belongs to strided complete columns alone.
    for (; j < end; ++j) y[j] = alpha * (whole && !unit ? whole_sum(j) : column_sum(j, unit)) + y[j];
  }
  return y;
}

TYPED_TEST(GeneralBandProduct, KeepsItsOrders) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {2, -1}}, [&](Setting s) {
    for (const auto& [m, n, kl, ku] :
         std::vector<GeneralShape>{{90, 80, 20, 37}, {60, 90, 41, 40}, {19, 80, 17, 18}, {40, 40, 3, 2}}) {
      const GeneralBand<T> band(random, m, n, kl, ku, s.matrix_offset, !exact);
      const T alpha = random.uniform<T>();
      for (const char trans : {'T', 'C'}) {
        SCOPED_TRACE(describe(m, n, kl, ku, trans));
        const auto x = random.uniform<T>(m);
        const auto y = random.uniform<T>(n);
        const Guarded<T> xs(spread(x, s.incx), s.vector_offset);
        const auto expected = model_transposed<T>(band, s, trans == 'C' && is_complex<T>, alpha, x, y, xs.data());
        EXPECT_TRUE(same_bits(band.apply(trans, alpha, x, s.incx, one<T>, y, s.incy, s.vector_offset),
                              spread(expected, s.incy)));
      }
      // Every element of the plain product takes its terms column by column.
      const auto x = random.uniform<T>(n);
      const auto y = random.uniform<T>(m);
      std::vector<T> plain = y;
      // alpha * x(j) is rounded first and then multiplied by the element, and the columns go
      // upward. Neither the offsets nor the mode enter into this model, so every setting must give
      // the same bits.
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
  Wide sum = std::ldexp(5.0L, -40);  // y times beta = 0.5 forty times, exact in both precisions
  // With a step of 0 for y all 40 rows are the same element: scaling by beta halves it 40 times,
  // and then the product of each row, times alpha = 2, is added to it.
  for (const Wide& term : product) sum += wide(from_real<T>(2)) * term;
  const auto got = band.apply('N', from_real<T>(2), x, 1, from_real<T>(0.5), {from_real<T>(5)}, 0);
  EXPECT_EQ(wide(got[0]), wide(rounded<T>(sum)));
}

// Symmetric and triangular bands.

/// One triangle of a band between guards, with poison in every unused corner and, for a unit diagonal, on it.
template <class T>
struct Band {
  // As in the general band, one row more than the k + 1 in use and one trailing element hold
  // poison. The diagonal is written apart from the rest, so that for a unit diagonal it stays
  // poison and a read of it shows.
  Band(Random& random, char triangle, Int order, Int off_diagonals, std::size_t offset, bool integer,
       bool unit_diagonal = false)
      : uplo(triangle), n(order), k(off_diagonals), ld(k + 2), a(std::vector<T>(ld * n + 1, poison<T>()), offset) {
    for (Index j = 0; j < n; ++j) {
      for (Index i = first(j); i < end(j); ++i) *at(i, j) = element<T>(random, integer);
      // In exact bands the diagonal is 1 or -1, so a solve divides integers without rounding and
      // can return the vector a product started from. Random diagonals are shifted by 4.
      if (!unit_diagonal) *at(j, j) = integer ? T(random.integer(0, 1) == 0 ? -1 : 1) : T{4} + random.uniform<T>();
    }
  }

  bool upper() const { return uplo == 'U'; }
  // The rows from first(j) to end(j) leave the diagonal out. With n = 45 and k = 33, column 40 of
  // an upper band covers rows 7 to 39, and the same column of a lower one rows 41 to 44.
  Index first(Index j) const { return upper() ? std::max<Index>(0, j - k) : j + 1; }
  Index end(Index j) const { return upper() ? j : std::min<Index>(n, j + k + 1); }
  // The diagonal lies in row k of the storage for an upper band and in row 0 for a lower one, so
  // the same cell means different elements when uplo is read differently.
  T* at(Index i, Index j) const { return &a[(upper() ? k + i - j : i - j) + j * ld]; }
  bool stored(Index i, Index j) const { return upper() ? i <= j && j - i <= k : i >= j && i - j <= k; }

  /// The element (i, j) of the whole matrix: mirrored if symmetric, zero outside the triangle if not.
  Wide whole(Index i, Index j, bool symmetric, bool unit_diagonal = false) const {
    // This test comes first because the stored diagonal is poison for a unit diagonal and must not
    // reach the dense matrix.
    if (i == j && unit_diagonal) return 1;
    if (stored(i, j)) return wide(*at(i, j));
    return symmetric && stored(j, i) ? wide(*at(j, i)) : 0;
  }

  char uplo;
  Int n;
  Int k;
  Int ld;
  Guarded<T> a;
};

/// (n, k) pairs that reach every schedule: no band, k = 1, k >= n, odd and even ranges, blocks and short stages.
const std::vector<std::pair<Int, Int>> band_shapes = {{1, 0},   {7, 0},   {9, 1},   {30, 29}, {20, 40},
                                                      {45, 33}, {70, 21}, {81, 40}, {64, 17}, {20, 17}};

template <class T>
std::vector<T> apply_sbmv(const Band<T>& band, T alpha, const std::vector<T>& x, Int incx, T beta,
                          const std::vector<T>& y, Int incy, std::size_t offset = 0, char uplo = 0) {
  const Guarded<T> xs(spread(x, incx), offset);
  const Guarded<T> ys(spread(y, incy), offset);
  // uplo = 0 stands for the triangle the band was built with; another letter lets a test check how
  // the routine reads it.
  const char letter = uplo == 0 ? band.uplo : uplo;
  sbmv<T>(&letter, &band.n, &band.k, &alpha, band.a.data(), &band.ld, xs.data(), &incx, &beta, ys.data(), &incy);
  return ys.values();
}

TYPED_TEST(RealBand, SymmetricProductIsExactOnIntegers) {
  using T = TypeParam;
  Random random;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const auto& [n, k] : band_shapes) {
      for (const char uplo : {'U', 'L'}) {
        for (const auto& [incx, incy] : {std::pair{1, 1}, {1, 2}, {-2, -1}}) {
          SCOPED_TRACE(describe(reproducible, n, k, uplo, incx, incy));
          const Band<T> band(random, uplo, n, k, sizeof(T), exact);
          const Dense a = Dense::generate(n, n, [&](Index i, Index j) { return band.whole(i, j, true); });
          const auto x = random.small<T>(n);
          const auto y = random.small<T>(n);
          for (const T beta : {T{0}, T{-2}}) {
            // Poison in y for beta = 0 checks that y is set and not scaled.
            const auto got = apply_sbmv(band, T{3}, x, incx, beta, beta == 0 ? std::vector(n, poison<T>()) : y, incy);
            EXPECT_TRUE(same_values(got, spread(exact_product(T{3}, a, x, beta, y), incy)));
          }
        }
      }
    }
  }
}

TYPED_TEST(RealBand, SymmetricProductReadsOnlyUAsUpper) {
  using T = TypeParam;
  Random random;
  const Band<T> band(random, 'L', 30, 5, 0, exact);
  const auto x = random.small<T>(30);
  const auto y = random.small<T>(30);
  // The band is stored as a lower one, so this is the reference: l and x must match it bit for
  // bit, while u makes the routine take the same storage for an upper band and give something
  // else.
  const auto lower = apply_sbmv(band, T{1}, x, 1, T{1}, y, 1);
  for (const char letter : {'l', 'x', 'u'}) {
    const auto got = apply_sbmv(band, T{1}, x, 1, T{1}, y, 1, 0, letter);
    if (letter == 'u') {
      EXPECT_FALSE(same_values(got, lower));
    } else {
      EXPECT_TRUE(same_bits(got, lower)) << letter;
    }
  }
  std::fill(band.a.begin(), band.a.end(), poison<T>());
  // alpha = 0 and beta = 1 must return y untouched without a look at A or x, both of which are
  // poison here.
  EXPECT_TRUE(same_bits(apply_sbmv(band, T{0}, std::vector(30, poison<T>()), 1, T{1}, y, 1), y));
  standin::settings().reproducible = true;
  EXPECT_TRUE(same_values(apply_sbmv(band, T{0}, x, 1, T{0}, y, 1), std::vector<T>(30)));
}

/// y := alpha * A * x + y, a scalar model of the unit-stride schedule of either path.
template <class T>
std::vector<T> model_sbmv(const Band<T>& band, bool reproducible, T alpha, const std::vector<T>& x, std::vector<T> y,
                          const T* y_address) {
  const Index n = band.n;
  const Index k = band.k;
  const auto a = [&](Index i, Index j) { return *band.at(i, j); };
  // The blocks are aligned to y, which each step loads and stores, not to the matrix column. On
  // the reproducible path nothing is peeled, so the result does not depend on the address.
  const auto peel = [&](Index first, Index count, Index need) {
    return reproducible ? 0 : peel_of(y_address + first, count, need);
  };
  // A lone column over [first, end): every row takes its term, and the dot product is returned.
  const auto lone = [&](Index j, Index first, Index end, T t, bool short_stage) {
    // A column next to the edge, or with k = 0, may have no rows; the count is then 0, y keeps its
    // values and the dot product is zero.
    const Index count = std::max<Index>(0, end - first);
    // Only the ordinary path has the stage of one vector after the blocks of 16, and only where
    // the caller asks for it.
    return staged(T{}, count, peel(first, count, 16), blocks<T>(2, short_stage && !reproducible),
                  [&](T sum, Index r, bool) {
                    const Index i = first + r;
                    y[i] = t * a(i, j) + y[i];
                    return sum + a(i, j) * x[i];
                  });
  };
  // A pair over [first, end): both dot products, in one accumulator each.
  const auto pair = [&](Index j, Index first, Index end, T t0, T t1, T d0, T d1) {
    // The dot products come in already started: d0 and d1 carry the terms of rows that only one
    // column has, and of the element that joins the two columns.
    const Index count = std::max<Index>(0, end - first);
    const Index p = peel(first, count, lanes<T>);
    const Stages vector = {stage<T>(lanes<T>)};
    // Both columns reach y(i) in one step, the first ahead of the second. The parentheses fix that
    // order, and with it the rounding.
    for (Index r = 0; r < count; ++r) y[first + r] = (t0 * a(first + r, j) + y[first + r]) + t1 * a(first + r, j + 1);
    d0 = staged_sum(d0, count, p, vector, [&](Index r) { return a(first + r, j) * x[first + r]; });
    d1 = staged_sum(d1, count, p, vector, [&](Index r) { return a(first + r, j + 1) * x[first + r]; });
    return std::pair{d0, d1};
  };
  if (band.upper()) {
    // The first min(n, k) columns start at row 0, the later ones each a row further down; the two
    // ranges pair their columns differently.
    const Index leading = std::min(n, k);
    for (Index j = 0; j < n;) {
      const Index range_end = j < leading ? leading : n;
      // A range with an odd number of columns ends in a lone one. The diagonal term reaches y(j)
      // before the dot product does.
      if (range_end - j < 2) {
        const T t = alpha * x[j];
        const T d = lone(j, std::max<Index>(0, j - k), j, t, true);
        y[j] = (t * a(j, j) + y[j]) + alpha * d;
        j += 1;
        continue;
      }
      const T t0 = alpha * x[j];
      const T t1 = alpha * x[j + 1];
      if (j < leading) {
        // Both columns run over rows 0 to j - 1. Element (j, j + 1) lies between them: its mirror
        // image starts d0, and the element itself goes straight into y(j + 1) ahead of the
        // diagonal term.
        const auto [d0, d1] = pair(j, 0, j, t0, t1, x[j + 1] * a(j, j + 1), T{});
        y[j] = (t0 * a(j, j) + y[j]) + alpha * d0;
        y[j + 1] = ((t0 * a(j, j + 1) + y[j + 1]) + t1 * a(j + 1, j + 1)) + alpha * d1;
      } else {
        T d0{};
        T d1{};
        // Row j - k belongs to column j alone, so it is handled before the common rows and starts
        // d0. The joining element (j, j + 1) goes into both dot products here, unlike in the
        // leading range. With k = 0 neither element is stored, hence the test.
        if (k >= 1) {
          y[j - k] = t0 * a(j - k, j) + y[j - k];
          d0 = a(j - k, j) * x[j - k] + x[j + 1] * a(j, j + 1);
          d1 = x[j] * a(j, j + 1);
        }
        std::tie(d0, d1) = pair(j, j - k + 1, j, t0, t1, d0, d1);
        y[j] = (t0 * a(j, j) + y[j]) + alpha * d0;
        y[j + 1] = (t1 * a(j + 1, j + 1) + y[j + 1]) + alpha * d1;
      }
      j += 2;
    }
    return y;
  }
  Index j = 0;
  // Pairs are formed only while both columns have all k rows below the diagonal. If k >= n there
  // are none, and the loop for single columns takes everything.
  for (; j + 2 <= n - k; j += 2) {
    const T t0 = alpha * x[j];
    const T t1 = alpha * x[j + 1];
    y[j] = t0 * a(j, j) + y[j];
    y[j + 1] = t1 * a(j + 1, j + 1) + y[j + 1];
    T d0{};
    T d1{};
    // Row j + 1 + k belongs to the second column alone and, like the element (j + 1, j) between
    // the two columns, is handled before the common rows from j + 2 to j + k. The loop bound keeps
    // this row inside the matrix.
    if (k >= 1) {
      const Index b = j + 1 + k;
      y[b] = t1 * a(b, j + 1) + y[b];
      d0 = x[j + 1] * a(j + 1, j);
      d1 = a(b, j + 1) * x[b] + x[j] * a(j + 1, j);
    }
    std::tie(d0, d1) = pair(j, j + 2, j + k + 1, t0, t1, d0, d1);
    y[j] = y[j] + alpha * d0;
    y[j + 1] = y[j + 1] + alpha * d1;
  }
  for (; j < n; ++j) {
    const T t = alpha * x[j];
    y[j] = t * a(j, j) + y[j];
    // A complete column is left over here when n - k is odd, as column 46 is for n = 64 and k =
    // 17. It has the short stage in both precisions, the cut columns after it only in double.
    const bool short_stage = j < n - k || !is_single<T>;
    y[j] = y[j] + alpha * lone(j, j + 1, std::min<Index>(n, j + k + 1), t, short_stage);
  }
  return y;
}

/// The strided schedule of both paths: each column alone, its rows summed as even and odd ones.
template <class T>
std::vector<T> model_strided_sbmv(const Band<T>& band, T alpha, const std::vector<T>& x, std::vector<T> y) {
  for (Index j = 0; j < band.n; ++j) {
    const T t = alpha * x[j];
    const T diagonal = *band.at(j, j);
    // A lower column adds its diagonal term before the rows, an upper one after them and just
    // ahead of the dot product. The dot product is the same either way, but y(j) rounds
    // differently.
    if (!band.upper()) y[j] = t * diagonal + y[j];
    T even{};
    T odd{};
    const Index count = band.end(j) - band.first(j);
    const auto row = [&](Index r, T& sum) {
      const Index i = band.first(j) + r;
      y[i] = t * *band.at(i, j) + y[i];
      sum += *band.at(i, j) * x[i];
    };
    // Seven rows go as 0, 2, 4 to even and 1, 3, 5 to odd; the two are joined, and only then does
    // row 6 add its product.
    for (Index r = 0; r + 1 < count; r += 2) {
      row(r, even);
      row(r + 1, odd);
    }
    T d = even + odd;
    if (count % 2 != 0) row(count - 1, d);
    y[j] = band.upper() ? (t * diagonal + y[j]) + alpha * d : y[j] + alpha * d;
  }
  return y;
}

TYPED_TEST(RealBand, SymmetricProductKeepsItsOrders) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {2, 1}}, [&](Setting s) {
    for (const auto& [n, k] : band_shapes) {
      for (const char uplo : {'U', 'L'}) {
        SCOPED_TRACE(describe(n, k, uplo));
        const Band<T> band(random, uplo, n, k, s.matrix_offset, !exact);
        const auto x = random.uniform<T>(n);
        const auto y = random.uniform<T>(n);
        // This vector is not handed to the routine. It has the contents and the offset of the one
        // that apply_sbmv builds, and supplies the address from which the model works out its
        // peel.
        const Guarded<T> ys(spread(y, s.incy), s.vector_offset);
        const auto expected =
            s.unit() ? model_sbmv(band, s.reproducible, T{3}, x, y, ys.data()) : model_strided_sbmv(band, T{3}, x, y);
        EXPECT_TRUE(
            same_bits(apply_sbmv(band, T{3}, x, s.incx, T{1}, y, s.incy, s.vector_offset), spread(expected, s.incy)));
      }
    }
  });
}

// Triangular bands.

struct Options {
  char uplo;
  char trans;
  char diag;

  bool upper() const { return uplo == 'U'; }
  bool plain() const { return trans == 'N'; }
  // Every letter but N counts as a unit diagonal here; the loops over the options use N and U.
  bool unit_diagonal() const { return diag != 'N'; }
};

template <class Body>
void for_each_option(Body body) {
  for (const char uplo : {'U', 'L'}) {
    for (const char trans : {'N', 'T', 'C'}) {
      for (const char diag : {'N', 'U'}) {
        SCOPED_TRACE(describe(uplo, trans, diag));
        body(Options{uplo, trans, diag});
      }
    }
  }
}

template <class T>
struct Triangle : Band<T> {
  // The base class gets the unit flag so that the diagonal of such a triangle stays poison and any
  // routine that reads it is caught.
  Triangle(Random& random, Options options, Int order, Int off_diagonals, std::size_t offset, bool integer)
      : Band<T>(random, options.uplo, order, off_diagonals, offset, integer, options.unit_diagonal()), o(options) {}

  Dense dense() const {
    const Dense a = Dense::generate(this->n, this->n,
                                    [&](Index i, Index j) { return this->whole(i, j, false, o.unit_diagonal()); });
    return a.op(o.trans);
  }

  T entry(Index i, Index j) const { return *this->at(i, j); }

  /// op(A) * x in wide precision, over the band alone.
  std::vector<T> times(const std::vector<T>& x) const {
    std::vector<T> product(this->n);
    for (Index i = 0; i < this->n; ++i) {
      Wide sum = 0;
      // The range covers both sides of the diagonal; whole() gives zero on the side that is not
      // stored. This costs about 2k + 1 terms a row, where a dense matrix would cost n, which
      // counts at orders such as 900.
      for (Index j = std::max<Index>(0, i - this->k); j < std::min<Index>(this->n, i + this->k + 1); ++j) {
        Wide element =
            o.plain() ? this->whole(i, j, false, o.unit_diagonal()) : this->whole(j, i, false, o.unit_diagonal());
        if (o.trans == 'C') element = std::conj(element);
        sum += element * wide(x[j]);
      }
      product[i] = rounded<T>(sum);
    }
    return product;
  }
  // With a unit diagonal the stored entry is poison, so it must not even be read; divided() keeps
  // to the same rule.
  T diagonal_term(Index j, T value) const { return o.unit_diagonal() ? value : value * entry(j, j); }
  T divided(Index j, T value) const { return o.unit_diagonal() ? value : value / entry(j, j); }

  template <class Routine>
  std::vector<T> apply(Routine routine, const std::vector<T>& x, Int incx, std::size_t offset = 0,
                       Options letters = {}) const {
    const Guarded<T> xs(spread(x, incx), offset);
    // Empty letters mean the options of the triangle itself. Others are passed as they are, with
    // the stored band unchanged.
    const Options used = letters.uplo == 0 ? o : letters;
    routine(&used.uplo, &used.trans, &used.diag, &this->n, &this->k, this->a.data(), &this->ld, xs.data(), &incx);
    return xs.values();
  }

  Options o;
};

TYPED_TEST(RealBand, TriangularProductAndSolveAreExactOnIntegers) {
  using T = TypeParam;
  Random random;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for_each_option([&](Options o) {
      for (const auto& [n, k] : band_shapes) {
        const Triangle<T> t(random, o, n, k, sizeof(T), exact);
        const auto x = random.small<T>(n);
        const auto product = rounded<T>(t.dense() * widened(x));
        for (const Int incx : {1, -1, 2}) {
          SCOPED_TRACE(describe(reproducible, n, k, incx));
          EXPECT_TRUE(same_values(t.apply(tbmv<T>, x, incx), spread(product, incx)));
          // The solve starts from the product and must give x back exactly, which works because
          // the diagonal holds only 1 and -1 and the unknowns are small integers.
          EXPECT_TRUE(same_values(t.apply(tbsv<T>, product, incx), spread(x, incx)));
        }
      }
    });
  }
}

TYPED_TEST(RealBand, TriangularLettersAndEdges) {
  using T = TypeParam;
  Random random;
  const Triangle<T> t(random, {'L', 'T', 'N'}, 40, 6, 0, exact);
  const auto x = random.small<T>(40);
  for (const auto routine : {tbmv<T>, tbsv<T>}) {
    const auto wanted = t.apply(routine, x, 1);
    // For real data C is the same as T, and small letters count like capitals, so these options
    // equal those of the triangle.
    EXPECT_TRUE(same_bits(t.apply(routine, x, 1, 0, {'l', 'C', 'n'}), wanted));
    // An unknown uplo is read as lower and an unknown trans as transposed. Only the n on the next
    // line selects the plain routine, which must give another result.
    EXPECT_TRUE(same_bits(t.apply(routine, x, 1, 0, {'x', 'x', 'N'}), wanted));
    EXPECT_FALSE(same_values(t.apply(routine, x, 1, 0, {'L', 'n', 'N'}), wanted));
    // No element is read for n = 0, and nothing is done for a negative order.
    for (const Int n : {0, -3}) {
      const Guarded<T> xs(x);
      // A null matrix shows that nothing is read from it for these orders.
      routine("U", "N", "N", &n, &t.k, nullptr, &t.ld, xs.data(), ptr(1));
      EXPECT_TRUE(same_bits(xs.values(), x));
    }
  }
  // A zero of x meets an infinity of A, and a zero diagonal is divided by.
  Triangle<T> u(random, {'U', 'N', 'N'}, 20, 3, 0, exact);
  *u.at(4, 5) = std::numeric_limits<T>::infinity();
  auto y = random.small<T>(20);
  y[5] = 0;
  // Element (4, 5) is infinite and x(5) is zero, so the term added to row 4 is NaN unless the
  // product skips zeros.
  EXPECT_TRUE(std::isnan(u.apply(tbmv<T>, y, 1)[4]));
  *u.at(9, 9) = 0;
  y[9] = 1;
  // The upper solve runs from the last row up, so x(9) is found before column 5 and its infinity
  // come into play.
  EXPECT_TRUE(std::isinf(u.apply(tbsv<T>, y, 1)[9]));
}

template <class T>
class TriangularBand : public ::testing::Test {};
TYPED_TEST_SUITE(TriangularBand, AllTypes);

/// A unit band that is the identity but for one infinity at (i, j), and an x of ones with a zero where the infinity
/// meets it: every product and solve, on each side of the orders at which complex data changes its loops, applies the
/// column or row of that zero, so the infinity makes a NaN.
TYPED_TEST(TriangularBand, SkipsNoZeroOfX) {
  using T = TypeParam;
  const Int k = 3;
  const Int ld = k + 1;
  for (const Int n : {20, 130, 520, 910}) {
    for (const char uplo : {'U', 'L'}) {
      const Index j = n / 2;
      // Two places off the diagonal lies inside the band of k = 3 and clear of its edge.
      const Index i = uplo == 'U' ? j - 2 : j + 2;
      std::vector<T> a(ld * n, T{});
      a[(uplo == 'U' ? k + i - j : i - j) + j * ld] = from_real<T>(std::numeric_limits<RealOf<T>>::infinity());
      for (const char trans : {'N', 'T', 'C'}) {
        for (const Int inc : {1, -2}) {
          for (const bool solve : {false, true}) {
            // Without transposition the zero is x(j) and the NaN lands in row i; with one, the other way round.
            const bool plain = trans == 'N';
            std::vector<T> x(n, one<T>);
            x[plain ? j : i] = T{};
            const Guarded<T> xs(spread(x, inc));
            (solve ? tbsv<T> : tbmv<T>)(&uplo, &trans, "U", &n, &k, a.data(), &ld, xs.data(), &inc);
            EXPECT_TRUE(std::isnan(real_part(xs[place(plain ? i : j, n, inc)])))
                << describe(n, uplo, trans, inc, solve);
          }
        }
      }
    }
  }
}

/// The columns of a transposed band product in the order of its kernels. With unit steps: pair(j, other) for the full
/// columns two at a time from the last (upper) or first (lower) one on, then single(j) for the one left over and for
/// the short columns; otherwise single(j) for one column after the other in the same direction.
template <class Single, class Pair>
void in_product_order(Index n, Index k, bool upper, bool unit_steps, Single single, Pair pair) {
  // The number of complete columns, 0 or negative if k >= n; then there is no pair and only the
  // loop over the short columns runs.
  const Index u = n - k;
  if (!unit_steps) {
    for (Index step = 0; step < n; ++step) single(upper ? n - 1 - step : step);
  } else if (upper) {
    Index j = n - 1;
    // For n = 45 and k = 33 the pairs are (44, 43) down to (34, 33), and columns 32 to 0 follow
    // singly. An upper column needs the rows above its own, so going downward leaves them
    // unchanged until they are used; a lower one needs those below and goes upward.
    for (; j - 1 >= k; j -= 2) pair(j, j - 1);
    if (u > 0 && u % 2 != 0) single(k);
    for (j = std::min(n, k) - 1; j >= 0; --j) single(j);
  } else {
    Index j = 0;
    // With n = 30 and k = 29 only column 0 is complete: no pair is formed, it runs alone as column
    // u - 1, and columns 1 to 29 follow.
    for (; j + 1 < u; j += 2) pair(j, j + 1);
    if (u > 0 && u % 2 != 0) single(u - 1);
    for (j = std::max<Index>(0, u); j < n; ++j) single(j);
  }
}

/// x after the product, in the order of the schedules: the transposed product by its sums, the plain one by the
/// order in which the terms of the columns reach each element.
template <class T>
std::vector<T> model_tbmv(const Triangle<T>& t, bool reproducible, bool unit, const std::vector<T>& input) {
  const Index n = t.n;
  const Index k = t.k;
  const bool upper = t.upper();
  constexpr bool four = std::is_same_v<T, double>;
  std::vector<T> x = input;
  if (t.o.plain()) {
    const auto column = [&](Index j) {
      // Reading input(j) is the same as reading x(j) in place: the columns before this one have
      // changed only rows on the far side of the diagonal. The diagonal factor comes after that
      // use, and later columns add to the scaled value.
      for (Index i = t.first(j); i < t.end(j); ++i) x[i] = input[j] * t.entry(i, j) + x[i];
      x[j] = t.diagonal_term(j, x[j]);
    };
    if (upper) {
      for (Index j = 0; j < n; ++j) column(j);
    } else if (!unit) {
      for (Index j = n - 1; j >= 0; --j) column(j);
    } else {
      // The short columns at the lower right corner go first, one at a time, then the complete
      // ones in pairs. For n = 64 and k = 17 that is columns 63 to 47, the pairs from (45, 46)
      // down to (1, 2), and column 0.
      for (Index j = n - 1; j >= std::max<Index>(0, n - k); --j) column(j);
      Index j = n - k - 2;
      for (; j >= 0; j -= 2) {
        // Both diagonals are applied before any term is added, so the terms that reach x(j + 1)
        // are not scaled by it.
        x[j] = t.diagonal_term(j, x[j]);
        x[j + 1] = t.diagonal_term(j + 1, x[j + 1]);
        for (Index i = j + 2; i <= j + k; ++i)
          x[i] = (input[j] * t.entry(i, j) + x[i]) + input[j + 1] * t.entry(i, j + 1);
        // Two elements fall outside the common rows: the last one of column j + 1, and the one of
        // column j in row j + 1. With k = 0 neither exists.
        if (k > 0) {
          x[j + k + 1] = input[j + 1] * t.entry(j + k + 1, j + 1) + x[j + k + 1];
          x[j + 1] = input[j] * t.entry(j + 1, j) + x[j + 1];
        }
      }
      // j ends at -1 when the number of complete columns is odd, which leaves column 0 unpaired,
      // and at -2 or below otherwise.
      if (j == -1) column(0);
    }
    return x;
  }
  const auto peel = [&](const T* lead, Index count) { return reproducible ? 0 : peel_of(lead, count, 16); };
  const auto product = [&](Index i, Index j) { return t.entry(i, j) * input[i]; };
  const auto single = [&](Index j) {
    const Index count = t.end(j) - t.first(j);
    // A strided upper column is summed away from the diagonal, from row j - 1 up to its first row,
    // and without a peel. In double its blocks of 8 go to eight sums, in single precision blocks
    // of 16 to two vectors.
    if (!unit && upper) {
      const Stage pairs{8, {2, 4, 1}};
      const Stages stages = {is_single<T> ? stage<T>(16, 2) : pairs};
      x[j] = staged_sum(t.diagonal_term(j, input[j]), count, 0, stages, [&](Index r) { return product(j - 1 - r, j); });
    } else {
      // The diagonal term is the starting value and not the last addend. Strided lower columns
      // come through here too, so the peel follows the address of the matrix column whatever the
      // step.
      x[j] = staged_sum(t.diagonal_term(j, input[j]), count, peel(t.at(t.first(j), j), count),
                        blocks<T>(by_group<T>, four && !reproducible),
                        [&](Index r) { return product(t.first(j) + r, j); });
    }
  };
  const auto pair = [&](Index j, Index other) {
    const Index first0 = upper ? j - k : j + 1;
    const Index first1 = upper ? other - k : other + 1;
    // The peel follows the second column of the pair and holds for both sums, since the kernel
    // steps through the two together.
    const Index p = peel(t.at(first1, other), k);
    // The first column has two accumulators and the second one, so the same numbers in swapped
    // columns could round differently.
    x[j] = staged_sum(t.diagonal_term(j, input[j]), k, p, blocks<T>(2, four && !reproducible),
                      [&](Index r) { return product(first0 + r, j); });
    x[other] = staged_sum(t.diagonal_term(other, input[other]), k, p, blocks<T>(1, four && !reproducible),
                          [&](Index r) { return product(first1 + r, other); });
  };
  in_product_order(n, k, upper, unit, single, pair);
  return x;
}

TYPED_TEST(RealBand, TriangularProductKeepsItsOrders) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {-2, 1}}, [&](Setting s) {
    for_each_option([&](Options o) {
      for (const auto& [n, k] : band_shapes) {
        SCOPED_TRACE(describe(n, k));
        const Triangle<T> t(random, o, n, k, s.matrix_offset, !exact);
        const auto x = random.uniform<T>(n);
        EXPECT_TRUE(same_bits(t.apply(tbmv<T>, x, s.incx, s.vector_offset),
                              spread(model_tbmv(t, s.reproducible, s.unit(), x), s.incx)));
      }
    });
  });
}

/// The columns of a transposed band solve in the order of its kernels. With unit steps: single(j) for the short
/// columns from the first (upper) or last (lower) one on, then pair(f, s) for the full ones two at a time, f solved
/// first, then single(j) for the one left over; otherwise single(j) for one column after the other in that direction.
template <class Single, class Pair>
void in_solve_order(Index n, Index k, bool upper, bool unit_steps, Single single, Pair pair) {
  // The number of short columns, which is all of them when k >= n. Unlike in the product, the
  // order is binding: each unknown needs those solved before it, from the top for an upper band
  // and from the bottom for a lower one.
  const Index edge = std::min(n, k);
  if (!unit_steps) {
    for (Index j = 0; j < n; ++j) single(upper ? j : n - 1 - j);
  } else if (upper) {
    for (Index j = 0; j < edge; ++j) single(j);
    Index j = edge;
    // For n = 70 and k = 21 these are columns 0 to 20 singly, the pairs (21, 22) to (67, 68), and
    // column 69 alone.
    for (; j + 1 < n; j += 2) pair(j, j + 1);
    if (j < n) single(j);
  } else {
    for (Index j = n - 1; j >= n - edge; --j) single(j);
    Index j = n - edge - 1;
    for (; j >= 1; j -= 2) pair(j, j - 1);
    if (j == 0) single(0);
  }
}

/// The solve of A^T, in the order of the schedules.
template <class T>
std::vector<T> model_tbsv(const Triangle<T>& t, bool reproducible, bool unit, std::vector<T> x, const T* x_address) {
  const Index n = t.n;
  const Index k = t.k;
  const bool upper = t.upper();
  constexpr bool four = std::is_same_v<T, double>;
  const auto peel = [&](const T* lead, Index count) { return reproducible ? 0 : peel_of(lead, count, 16); };
  // The terms are taken off a running value one after the other, and x already holds the solved
  // unknowns by then, which is why the model works in place on its own copy.
  const auto minus = [&](Index i, Index j) {
    return [&, i, j](T sum, Index r, bool) { return sum - t.entry(i + r, j) * x[i + r]; };
  };
  const auto single = [&](Index j) {
    const Index count = t.end(j) - t.first(j);
    T s;
    if (!unit && !upper) {
      const Stage pairs{8, {2, 4, 1}};
      const Stages stages = {is_single<T> ? stage<T>(16, 2) : pairs};
      // A strided lower column starts at its far end and works back toward the diagonal, the
      // opposite direction to the one with unit steps.
      const Index last = t.end(j) - 1;
      s = staged(x[j], count, 0, stages,
                 [&](T sum, Index r, bool) { return sum - t.entry(last - r, j) * x[last - r]; });
    } else {
      // With unit steps the blocks follow the alignment of x, otherwise that of the matrix column.
      const T* lead = unit ? x_address + t.first(j) : t.at(t.first(j), j);
      s = staged(x[j], count, peel(lead, count), blocks<T>(by_group<T>, four && !reproducible), minus(t.first(j), j));
    }
    x[j] = t.divided(j, s);
  };
  const auto pair = [&](Index f, Index s) {
    T tf = x[f];
    T ts = x[s];
    // Row f + k belongs to column f alone. The lower solve takes it off before the common rows,
    // the upper one takes its own extra row f - k off after them.
    if (!upper && k > 0) tf = tf - t.entry(f + k, f) * x[f + k];
    const Index first = upper ? f - k + 1 : f + 1;
    // The columns share k - 1 rows: f - k + 1 to f - 1 in an upper band, f + 1 to f + k - 1 in a
    // lower one. For k = 0 the count is clipped to 0.
    const Index count = std::max<Index>(0, k - 1);
    const Index p = peel(t.at(first, s), count);
    tf = staged(tf, count, p, blocks<T>(2, four), minus(first, f));
    ts = staged(ts, count, p, blocks<T>(1, four), minus(first, s));
    if (upper && k > 0) tf = tf - t.entry(f - k, f) * x[f - k];
    x[f] = t.divided(f, tf);
    // The second unknown depends on the first through this one element, so it has to wait until
    // x(f) is divided.
    if (k > 0) ts = ts - t.entry(f, s) * x[f];
    x[s] = t.divided(s, ts);
  };
  in_solve_order(n, k, upper, unit, single, pair);
  return x;
}

TYPED_TEST(RealBand, TriangularSolveKeepsItsOrders) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {3, 1}}, [&](Setting s) {
    for_each_option([&](Options o) {
      // The plain solve has no sums to order by stages; PlainSolveEliminatesColumnByColumn covers
      // it.
      if (o.plain()) return;
      for (const auto& [n, k] : band_shapes) {
        SCOPED_TRACE(describe(n, k));
        const Triangle<T> t(random, o, n, k, s.matrix_offset, !exact);
        const auto b = random.uniform<T>(n);
        const Guarded<T> xs(spread(b, s.incx), s.vector_offset);
        EXPECT_TRUE(same_bits(t.apply(tbsv<T>, b, s.incx, s.vector_offset),
                              spread(model_tbsv(t, s.reproducible, s.unit(), b, xs.data()), s.incx)));
      }
    });
  });
}

TYPED_TEST(RealBand, PlainSolveEliminatesColumnByColumn) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {-1, 1}}, [&](Setting s) {
    for (const char uplo : {'U', 'L'}) {
      const Triangle<T> t(random, {uplo, 'N', 'N'}, 70, 21, s.matrix_offset, !exact);
      auto x = random.uniform<T>(70);
      const auto b = x;
      for (Index step = 0; step < 70; ++step) {
        const Index j = uplo == 'U' ? 69 - step : step;
        // The division comes first, and the rounded quotient is what the column multiplies. Each
        // row takes its terms one column at a time, so the model needs neither the address nor the
        // mode.
        x[j] = x[j] / t.entry(j, j);
        for (Index i = t.first(j); i < t.end(j); ++i) x[i] = x[i] - x[j] * t.entry(i, j);
      }
      EXPECT_TRUE(same_bits(t.apply(tbsv<T>, b, s.incx, s.vector_offset), spread(x, s.incx))) << uplo;
    }
  });
}

// Hermitian bands.

template <class T>
class HermitianBand : public ::testing::Test {};
TYPED_TEST_SUITE(HermitianBand, ComplexTypes);

template <class T>
std::vector<T> apply_hbmv(const Band<T>& band, T alpha, const std::vector<T>& x, Int incx, T beta,
                          const std::vector<T>& y, Int incy, std::size_t offset = 0, char uplo = 0) {
  const Guarded<T> xs(spread(x, incx), offset);
  const Guarded<T> ys(spread(y, incy), offset);
  const char letter = uplo == 0 ? band.uplo : uplo;
  hbmv<T>(&letter, &band.n, &band.k, &alpha, band.a.data(), &band.ld, xs.data(), &incx, &beta, ys.data(), &incy);
  return ys.values();
}

/// A Hermitian band whose diagonal has NaN for its imaginary parts, which must not be read.
template <class T>
Band<T> hermitian(Random& random, char uplo, Int n, Int k, std::size_t offset, bool integer) {
  Band<T> band(random, uplo, n, k, offset, integer);
  // The random element has an imaginary part as well; replacing it with NaN spoils any result that
  // uses more than the real part.
  for (Index j = 0; j < n; ++j) band.at(j, j)->im = poison<RealOf<T>>();
  return band;
}

TYPED_TEST(HermitianBand, ProductIsExactOnIntegers) {
  using T = TypeParam;
  Random random;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const auto& [n, k] : band_shapes) {
      for (const char uplo : {'U', 'L'}) {
        for (const auto& [incx, incy] : {std::pair{1, 1}, {1, 2}, {-2, -1}}) {
          SCOPED_TRACE(describe(reproducible, n, k, uplo, incx, incy));
          const Band<T> band = hermitian<T>(random, uplo, n, k, sizeof(T), exact);
          const Dense a = Dense::generate(n, n, [&](Index i, Index j) {
            // Uses the real part only, as the routine must; the mirrored half of the matrix is
            // conjugated on the next line.
            if (i == j) return Wide{band.at(i, i)->re};
            return band.stored(i, j) ? wide(*band.at(i, j)) : band.stored(j, i) ? std::conj(wide(*band.at(j, i))) : 0;
          });
          const auto x = random.small<T>(n);
          const auto y = random.small<T>(n);
          const T alpha = random.small<T>();
          for (const T beta : {T{}, random.small<T>()}) {
            const auto got =
                apply_hbmv(band, alpha, x, incx, beta, is_zero(beta) ? std::vector(n, poison<T>()) : y, incy);
            EXPECT_TRUE(same_values(got, spread(exact_product(alpha, a, x, beta, y), incy)));
          }
        }
      }
    }
  }
}

TYPED_TEST(HermitianBand, ReturnsEarlyAndReadsOnlyUAsUpper) {
  using T = TypeParam;
  Random random;
  const Band<T> band = hermitian<T>(random, 'L', 30, 5, 0, exact);
  const auto x = random.small<T>(30);
  const auto y = random.small<T>(30);
  const auto lower = apply_hbmv(band, one<T>, x, 1, one<T>, y, 1);
  // An x reads the band as lower, like the L it was built with, while the u below takes the same
  // storage for an upper one.
  EXPECT_TRUE(same_bits(apply_hbmv(band, one<T>, x, 1, one<T>, y, 1, 0, 'x'), lower));
  EXPECT_FALSE(same_values(apply_hbmv(band, one<T>, x, 1, one<T>, y, 1, 0, 'u'), lower));
  std::fill(band.a.begin(), band.a.end(), poison<T>());
  EXPECT_TRUE(same_bits(apply_hbmv(band, T{}, std::vector(30, poison<T>()), 1, one<T>, y, 1), y));
  EXPECT_TRUE(same_values(apply_hbmv(band, T{}, x, 1, T{}, y, 1), std::vector<T>(30)));
}

/// hbmv asks for the mode once it has work, and compares uplo with U through the core only when alpha is not zero.
TYPED_TEST(HermitianBand, AsksTheCoreForTheModeAndTheTriangle) {
  using T = TypeParam;
  Random random;
  const Band<T> band = hermitian<T>(random, 'U', 30, 5, 0, exact);
  const auto x = random.small<T>(30);
  const auto y = random.small<T>(30);
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    // Clears the counters, so the expectations below each see one call: nothing asked without
    // work, the mode alone for alpha = 0 with beta = 0, and mode and triangle for a real product.
    standin::take_queries();
    apply_hbmv(band, T{}, x, 1, one<T>, y, 1);
    EXPECT_EQ(standin::take_queries(), standin::Queries{});
    apply_hbmv(band, T{}, x, 1, T{}, y, 1);
    EXPECT_EQ(standin::take_queries(), (standin::Queries{1, 0}));
    apply_hbmv(band, one<T>, x, -1, one<T>, y, 2);
    EXPECT_EQ(standin::take_queries(), (standin::Queries{1, 1}));
  }
  // The settings are shared by the whole program, so the ordinary mode is put back.
  standin::settings().reproducible = false;
}

/// y := alpha * A * x + y, summed as either path does.
template <class T>
std::vector<T> model_hbmv(const Band<T>& band, Setting s, T alpha, const std::vector<T>& x, std::vector<T> y,
                          const T* y_address) {
  constexpr bool single = is_single<T>;
  for (Index j = 0; j < band.n; ++j) {
    const T t = alpha * x[j];
    const RealOf<T> diagonal = band.at(j, j)->re;
    const Index first = band.first(j);
    const Index count = band.end(j) - first;
    // The stored column updates y directly, while the half that is not stored enters through the
    // dot product of its conjugate with x.
    for (Index i = first; i < band.end(j); ++i) y[i] = y[i] + t * *band.at(i, j);
    const auto term = [&](Index r) { return conj(*band.at(first + r, j)) * x[first + r]; };
    T d;
    if (!s.unit()) {
      // With strided vectors there are no stages, so the terms add up in one sum in their order.
      d = staged_sum(T{}, count, 0, {}, term);
    } else if (single) {
      d = staged_sum(T{}, count, s.reproducible ? 0 : peel_of(y_address + first, count, 8), {Stage{8, {2, 1}}}, term);
    } else if (!s.reproducible) {
      d = staged_sum(T{}, count, peel_of(y_address + first, count, 4), {Stage{4, {1}}}, term);
    } else {
      // The reproducible path keeps two sums over the whole even part, which is why one block
      // spans all of it. Of 7 terms, 0, 2, 4 and 1, 3, 5 are summed apart and joined, and the
      // seventh is added last. A count below 2 gets a nominal block of 2, since a block of 0 would
      // have no meaning.
      const Index even = count / 2 * 2;
      d = staged_sum(T{}, even, 0, {Stage{even == 0 ? 2 : even, {1}}}, term) + (count == even ? T{} : T{} + term(even));
    }
    y[j] = band.upper() ? (y[j] + diagonal * t) + alpha * d : (y[j] + diagonal * t) + alpha * d;
  }
  return y;
}

TYPED_TEST(HermitianBand, ProductKeepsItsOrders) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {2, 1}}, [&](Setting s) {
    for (const auto& [n, k] : band_shapes) {
      for (const char uplo : {'U', 'L'}) {
        SCOPED_TRACE(describe(n, k, uplo));
        const Band<T> band = hermitian<T>(random, uplo, n, k, s.matrix_offset, !exact);
        const T alpha = random.uniform<T>();
        const auto x = random.uniform<T>(n);
        const auto y = random.uniform<T>(n);
        const Guarded<T> ys(spread(y, s.incy), s.vector_offset);
        EXPECT_TRUE(same_bits(apply_hbmv(band, alpha, x, s.incx, one<T>, y, s.incy, s.vector_offset),
                              spread(model_hbmv(band, s, alpha, x, y, ys.data()), s.incy)));
      }
    }
  });
}

/// Products and solves of small integers are exact in every option, step and mode, and undo each other; A lies
/// `offset` elements into its storage.
template <class T>
void expect_exact_triangles(const std::vector<std::pair<Int, Int>>& shapes, std::size_t offset) {
  Random random;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for_each_option([&](Options o) {
      for (const auto& [n, k] : shapes) {
        const Triangle<T> t(random, o, n, k, offset, exact);
        const auto x = random.small<T>(n);
        // times() works over the band alone and rounds from the wide format, so the large orders
        // need no dense matrix.
        const auto product = t.times(x);
        for (const Int incx : {1, -1, 2}) {
          SCOPED_TRACE(describe(reproducible, n, k, incx));
          EXPECT_TRUE(same_values(t.apply(tbmv<T>, x, incx), spread(product, incx)));
          EXPECT_TRUE(same_values(t.apply(tbsv<T>, product, incx), spread(x, incx)));
        }
      }
    });
  }
}

/// The complex products give the bits of model(t, reproducible, incx, x) at every offset and step.
template <class T, class Model>
void expect_product_orders(const std::vector<std::pair<Int, Int>>& shapes, Model model) {
  Random random;
  for_each_setting<T>({{1, 1}, {-2, 1}}, [&](Setting s) {
    for_each_option([&](Options o) {
      for (const auto& [n, k] : shapes) {
        SCOPED_TRACE(describe(n, k));
        const Triangle<T> t(random, o, n, k, s.matrix_offset, !exact);
        const auto x = random.uniform<T>(n);
        // The model receives the step itself and not just whether it is 1, because the sums built
        // on level 1 depend on its sign.
        EXPECT_TRUE(same_bits(t.apply(tbmv<T>, x, s.incx, s.vector_offset),
                              spread(model(t, s.reproducible, s.incx, x), s.incx)));
      }
    });
  });
}

// Single-complex triangular bands.

namespace single_complex {

using T = ComplexF;

class ComplexTriangle : public ::testing::Test {};

/// Orders on both sides of the order from which the transposed cases run by the dot products of level 1.
const std::vector<std::pair<Int, Int>> complex_shapes = {{1, 0},   {7, 0},   {9, 1},    {20, 40},  {45, 33},
                                                         {70, 21}, {64, 17}, {499, 12}, {500, 12}, {503, 0}};

TEST_F(ComplexTriangle, ProductAndSolveAreExactOnIntegers) { expect_exact_triangles<T>(complex_shapes, 8); }

/// The dot product of level 1 that a column loop of ctbmv or ctbsv calls.
T level1_dot(bool conjugated, Index count, const T* column, const T* x, Int incx) {
  // The dots return their value through the first argument, and the length is narrowed from Index
  // to the integer type they take.
  T result;
  const Int n = static_cast<Int>(count);
  (conjugated ? ryn_blas_avx_xcdotc : ryn_blas_avx_xcdotu)(&result, &n, column, ptr(1), x, &incx);
  return result;
}

/// op(A) * x in the orders of ctbmv: the plain product column by column, the transposed one by its sums.
std::vector<T> model_ctbmv(const Triangle<T>& t, bool reproducible, Int incx, const std::vector<T>& input) {
  const Index n = t.n;
  const Index k = t.k;
  const bool upper = t.upper();
  const bool conjugated = t.o.trans == 'C';
  const auto op = [&](T a) { return conjugated ? conj(a) : a; };
  // The diagonal is conjugated together with the rest of the matrix, and is not read if it is a
  // unit one.
  const auto diagonal = [&](Index j, T value) { return t.o.unit_diagonal() ? value : op(t.entry(j, j)) * value; };
  std::vector<T> x = input;
  if (t.o.plain()) {
    for (Index step = 0; step < n; ++step) {
      const Index j = upper ? step : n - 1 - step;
      // The terms use the untouched input, although the routine works in place: no column before
      // this one has changed x(j).
      for (Index i = t.first(j); i < t.end(j); ++i) x[i] = x[i] + input[j] * t.entry(i, j);
      x[j] = diagonal(j, x[j]);
    }
    return x;
  }
  const auto product = [&](Index i, Index j) { return op(t.entry(i, j)) * input[i]; };
  if (upper && n >= 500) {
    // A copy with the real step and gaps, since the level 1 dots choose their order of summation
    // by the step they are given.
    const std::vector<T> stored = spread(input, incx);
    for (Index j = n - 1; j >= 0; --j) {
      const Index first = t.first(j);
      // A dot product with a negative step is given the lowest address of its range, and there the
      // last row, j - 1, lies lowest. With a positive step it is the first row.
      const Index lowest = incx > 0 ? place(first, n, incx) : place(j - 1, n, incx);
      // An empty column has no row to point at, so the start of the vector stands in for it; the
      // length is 0.
      const T* xs = j == first ? stored.data() : &stored[lowest];
      x[j] = level1_dot(conjugated, j - first, t.at(first, j), xs, incx) + diagonal(j, input[j]);
    }
    return x;
  }
  const auto peel = [&](const T* lead, Index count) { return reproducible ? 0 : peel_of(lead, count, 8); };
  const Stages fours = {Stage{8, {2, 1}}};
  const auto single = [&](Index j) {
    const Index count = t.end(j) - t.first(j);
    if (incx != 1) {
      // Rows are counted outward from the diagonal, upward for an upper band and downward for a
      // lower one.
      const auto row = [&](Index r) { return upper ? j - 1 - r : j + 1 + r; };
      // Two neighbouring products are joined before they reach a partial sum, so seven rows give
      // three terms, and the seventh product is added at the end.
      T s = staged_sum(diagonal(j, input[j]), count / 2, 0, {Stage{4, {1}}},
                       [&](Index p) { return product(row(2 * p), j) + product(row(2 * p + 1), j); });
      x[j] = count % 2 == 0 ? s : s + product(row(count - 1), j);
    } else {
      x[j] = staged_sum(diagonal(j, input[j]), count, peel(t.at(t.first(j), j), count), fours,
                        [&](Index r) { return product(t.first(j) + r, j); });
    }
  };
  const auto pair = [&](Index j, Index other) {
    const Index first0 = upper ? j - k : j + 1;
    const Index first1 = upper ? other - k : other + 1;
    // One peel from the second column's address serves both, and unlike in the real kernels both
    // sums have the same stages.
    const Index p = peel(t.at(first1, other), k);
    x[j] = staged_sum(diagonal(j, input[j]), k, p, fours, [&](Index r) { return product(first0 + r, j); });
    x[other] =
        staged_sum(diagonal(other, input[other]), k, p, fours, [&](Index r) { return product(first1 + r, other); });
  };
  in_product_order(n, k, upper, incx == 1, single, pair);
  return x;
}

TEST_F(ComplexTriangle, ProductKeepsItsOrders) { expect_product_orders<T>(complex_shapes, model_ctbmv); }

/// The solve of op(A) in the orders of ctbsv.
std::vector<T> model_ctbsv(const Triangle<T>& t, bool reproducible, Int incx, std::vector<T> x, const T* x_address) {
  const Index n = t.n;
  const Index k = t.k;
  const bool upper = t.upper();
  // With k = 0 only C conjugates the diagonal; an unknown letter such as x does so only when the
  // band has off-diagonal elements.
  const bool conjugated = t.o.trans != 'N' && t.o.trans != 'T' && (k > 0 || t.o.trans == 'C');
  const auto op = [&](T a) { return conjugated ? conj(a) : a; };
  const auto divided = [&](Index j, T value) {
    return t.o.unit_diagonal() ? value : quotient_by_divisions(value, op(t.entry(j, j)));
  };
  const auto product = [&](Index i, Index j) { return op(t.entry(i, j)) * x[i]; };
  // Without off-diagonals the solve is a division for each element, independent of the others.
  // From order 500 on the transposed case takes the level 1 branch instead, where each dot product
  // has length 0.
  if (k == 0 && (t.o.plain() || n < 500)) {
    if (incx != 0 || n < 8 || reproducible || t.o.unit_diagonal()) {
      for (Index j = 0; j < n; ++j) x[j] = divided(j, x[j]);
      return x;
    }
  }
  if (t.o.plain()) {
    for (Index step = 0; step < n; ++step) {
      const Index j = upper ? n - 1 - step : step;
      x[j] = divided(j, x[j]);
      for (Index i = t.first(j); i < t.end(j); ++i) x[i] = x[i] - x[j] * t.entry(i, j);
    }
    return x;
  }
  if (n >= 500) {
    // The dots read x with its real step, so the model keeps a strided copy beside the plain one.
    std::vector<T> stored = spread(x, incx);
    for (Index step = 0; step < n; ++step) {
      const Index j = upper ? step : n - 1 - step;
      const Index count = t.end(j) - t.first(j);
      const Index last = t.end(j) - 1;
      // The rows of the column end at last, and with a negative step that row has the lowest
      // address. An empty column gets the start of the vector, which is not read for a length of
      // 0.
      const T* xs = count == 0 ? stored.data() : &stored[incx > 0 ? place(t.first(j), n, incx) : place(last, n, incx)];
      x[j] = divided(j, x[j] - level1_dot(conjugated, count, t.at(t.first(j), j), xs, incx));
      // The copy must receive each unknown as soon as it is known, because the dot products of the
      // later columns read it from there.
      stored[place(j, n, incx)] = x[j];
    }
    return x;
  }
  const auto peel = [&](const T* lead, Index count) { return reproducible ? 0 : peel_of(lead, count, 8); };
  const Stages fours = {Stage{8, {2, 1}}};
  const auto minus = [&](Index first, Index j) {
    return [&, first, j](T sum, Index r, bool) { return sum - product(first + r, j); };
  };
  const auto single = [&](Index j) {
    const Index count = t.end(j) - t.first(j);
    T s;
    if (incx != 1 && !upper) {
      const Index last = t.end(j) - 1;
      // Going backward, the unconjugated sum has two partial sums with blocks of 8 and then of 2,
      // the conjugated one four partial sums with blocks of 8.
      const Stages stages = conjugated ? fours : Stages{Stage{8, {1}}, Stage{2, {1}}};
      s = staged(x[j], count, 0, stages, [&](T sum, Index r, bool) { return sum - product(last - r, j); });
    } else {
      const T* lead = incx == 1 ? x_address + t.first(j) : t.at(t.first(j), j);
      s = staged(x[j], count, peel(lead, count), fours, minus(t.first(j), j));
    }
    x[j] = divided(j, s);
  };
  const auto pair = [&](Index f, Index s) {
    T tf = x[f];
    T ts = x[s];
    // Same plan as the real pair: a lower band takes the row that only f has off first, an upper
    // one last, and the second unknown waits for the first.
    if (!upper && k > 0) tf = tf - product(f + k, f);
    const Index first = upper ? f - k + 1 : f + 1;
    const Index count = std::max<Index>(0, k - 1);
    const Index p = peel(t.at(first, s), count);
    tf = staged(tf, count, p, fours, minus(first, f));
    ts = staged(ts, count, p, fours, minus(first, s));
    if (upper && k > 0) tf = tf - product(f - k, f);
    x[f] = divided(f, tf);
    if (k > 0) ts = ts - product(f, s);
    x[s] = divided(s, ts);
  };
  in_solve_order(n, k, upper, incx == 1, single, pair);
  return x;
}

TEST_F(ComplexTriangle, SolveKeepsItsOrders) {
  Random random;
  for_each_setting<T>({{1, 1}, {3, 1}}, [&](Setting s) {
    for_each_option([&](Options o) {
      for (const auto& [n, k] : complex_shapes) {
        SCOPED_TRACE(describe(n, k));
        Triangle<T> t(random, o, n, k, s.matrix_offset, !exact);
        // Small elements beside the diagonal keep a long solve with a unit diagonal in range.
        for (Index j = 0; j < n; ++j) {
          for (Index i = t.first(j); i < t.end(j); ++i) *t.at(i, j) = RealOf<T>{0.125} * *t.at(i, j);
        }
        const auto b = random.uniform<T>(n);
        const Guarded<T> xs(spread(b, s.incx), s.vector_offset);
        EXPECT_TRUE(same_bits(t.apply(tbsv<T>, b, s.incx, s.vector_offset),
                              spread(model_ctbsv(t, s.reproducible, s.incx, b, xs.data()), s.incx)));
      }
    });
  });
}

TEST_F(ComplexTriangle, DiagonalSolveConjugatesForCAlone) {
  Random random;
  const Triangle<T> t(random, {'U', 'T', 'N'}, 20, 0, 0, !exact);
  const auto b = random.uniform<T>(20);
  std::vector<T> plain = b;
  // With k = 0 each unknown is one division, so the two references differ only in whether the
  // diagonal is conjugated.
  std::vector<T> conjugated = b;
  for (Index j = 0; j < 20; ++j) {
    plain[j] = quotient_by_divisions(b[j], t.entry(j, j));
    conjugated[j] = quotient_by_divisions(b[j], conj(t.entry(j, j)));
  }
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const char trans : {'N', 'T', 'x'})
      EXPECT_TRUE(same_bits(t.apply(tbsv<T>, b, 1, 0, {'U', trans, 'N'}), plain));
    for (const char trans : {'C', 'c'})
      EXPECT_TRUE(same_bits(t.apply(tbsv<T>, b, 1, 0, {'U', trans, 'N'}), conjugated));
  }
  // With one element of x, it is divided by all diagonal elements: in four chains on the ordinary path.
  std::array<T, 4> chains = {b[0], one<T>, one<T>, one<T>};
  for (Index j = 0; j < 16; ++j)
    chains[j / 4 % 2 == 0 ? j % 4 : j % 4] = quotient_by_divisions(chains[j % 4], t.entry(j, j));
  // The chains are multiplied crosswise, 1 with 3 and 0 with 2, then together; another grouping
  // could round differently. The last four of the 20 divisions follow one by one.
  T expected = (chains[1] * chains[3]) * (chains[0] * chains[2]);
  for (Index j = 16; j < 20; ++j) expected = quotient_by_divisions(expected, t.entry(j, j));
  standin::settings().reproducible = false;
  EXPECT_TRUE(same_bits(t.apply(tbsv<T>, {b[0]}, 0, 0, {'U', 'N', 'N'}), std::vector{expected}));
}

/// ctbsv's band solve asks the core for the mode, then compares trans with T and diag with N through it, and uplo
/// with U once it transposes a band; so does its reproducible path. The loops that ctbsv and ctbmv keep ask nothing,
/// nor does ctbmv's band kernel compare letters through the core.
TEST_F(ComplexTriangle, AsksTheCoreWhatItsPartsAsk) {
  struct Case {
    std::remove_const_t<decltype(tbsv<T>)> routine;
    Int n;
    Int k;
    Options o;
    standin::Queries asked;
  };
  // The last pair of each case counts mode queries and letter comparisons. {1, 3} is the mode plus
  // trans, diag and uplo; {1, 2} lacks uplo, which a plain solve or a diagonal band does not
  // compare. At order 500 the transposed solve asks nothing, while the plain one still does.
  const Case cases[] = {
      {tbsv<T>, 0, 3, {'U', 'T', 'N'}, {0, 0}},   {tbsv<T>, 20, 3, {'U', 'N', 'N'}, {1, 2}},
      {tbsv<T>, 20, 3, {'L', 't', 'U'}, {1, 3}},  {tbsv<T>, 20, 3, {'u', 'C', 'N'}, {1, 3}},
      {tbsv<T>, 20, 0, {'U', 'C', 'N'}, {1, 2}},  {tbsv<T>, 499, 3, {'L', 'T', 'N'}, {1, 3}},
      {tbsv<T>, 500, 3, {'L', 'T', 'N'}, {0, 0}}, {tbsv<T>, 500, 3, {'L', 'n', 'N'}, {1, 2}},
      {tbmv<T>, 20, 3, {'U', 'C', 'N'}, {1, 0}},  {tbmv<T>, 20, 3, {'L', 'N', 'N'}, {0, 0}},
      {tbmv<T>, 500, 3, {'U', 'T', 'N'}, {0, 0}}, {tbmv<T>, 499, 3, {'U', 'T', 'N'}, {1, 0}},
  };
  Random random;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const auto& c : cases) {
      SCOPED_TRACE(describe(c.n, c.k, c.o.uplo, c.o.trans, c.o.diag));
      const Int lda = c.k + 1;
      // At least one element is allocated, so that the case with n = 0 still passes valid
      // pointers.
      const auto a = random.uniform<T>(std::max<Index>(1, lda * c.n));
      auto x = random.uniform<T>(std::max<Int>(1, c.n));
      const Int incx = 1;
      standin::take_queries();
      c.routine(&c.o.uplo, &c.o.trans, &c.o.diag, &c.n, &c.k, a.data(), &lda, x.data(), &incx);
      EXPECT_EQ(standin::take_queries(), c.asked);
    }
  }
  standin::settings().reproducible = false;
}

}  // namespace single_complex

// Double-complex triangular solves.

namespace double_complex {

using T = ComplexD;

class DoubleComplexTriangle : public ::testing::Test {};

// Orders 127 and 128 surround the switch of the product and 399 and 400 that of the solve's
// queries; 900 is where the plain upper product changes over.
const std::vector<std::pair<Int, Int>> shapes = {{1, 0},    {9, 1},    {20, 40}, {45, 33}, {70, 21},
                                                 {127, 12}, {128, 12}, {399, 9}, {400, 9}, {900, 5}};

TEST_F(DoubleComplexTriangle, ProductAndSolveAreExactOnIntegers) { expect_exact_triangles<T>(shapes, 16); }

/// ztbsv compares diag with N through the core only where it solves a lower band without transposition below order
/// 400, on either path, which is also the only solve that asks for the mode.
TEST_F(DoubleComplexTriangle, SolveAsksTheCoreOnlyBelowItsOrder) {
  struct Case {
    Int n;
    Options o;
    standin::Queries asked;
  };
  const Case cases[] = {{20, {'L', 'N', 'N'}, {1, 1}},
                        {399, {'l', 'n', 'U'}, {1, 1}},
                        {400, {'L', 'N', 'N'}, {0, 0}},
                        {20, {'U', 'N', 'N'}, {0, 0}},
                        {20, {'L', 'T', 'N'}, {0, 0}}};
  Random random;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const auto& [n, o, asked] : cases) {
      SCOPED_TRACE(describe(reproducible, n, o.uplo, o.trans, o.diag));
      const Int k = 3;
      const Int lda = k + 1;
      const Int incx = 1;
      const auto a = random.uniform<T>(lda * n);
      auto x = random.uniform<T>(n);
      standin::take_queries();
      tbsv<T>(&o.uplo, &o.trans, &o.diag, &n, &k, a.data(), &lda, x.data(), &incx);
      EXPECT_EQ(standin::take_queries(), asked);
    }
  }
  standin::settings().reproducible = false;
}

/// The solve column by column, or, transposed, by the dot products of level 1, dividing in the 80-bit format.
std::vector<T> model_ztbsv(const Triangle<T>& t, Int incx, std::vector<T> x) {
  const Index n = t.n;
  const bool conjugated = t.o.trans != 'N' && t.o.trans != 'T';
  const auto divided = [&](Index j, T value) {
    return t.o.unit_diagonal() ? value : quotient_by_divisions(value, conjugated ? conj(t.entry(j, j)) : t.entry(j, j));
  };
  std::vector<T> stored = spread(x, incx);
  for (Index step = 0; step < n; ++step) {
    // True for an upper plain solve and for a lower transposed one, the two cases in which the
    // last unknown depends on no other.
    const bool backward = t.upper() == t.o.plain();
    const Index j = backward ? n - 1 - step : step;
    if (t.o.plain()) {
      x[j] = divided(j, x[j]);
      for (Index i = t.first(j); i < t.end(j); ++i) x[i] = x[i] - x[j] * t.entry(i, j);
      continue;
    }
    const Index count = t.end(j) - t.first(j);
    // The lowest address among the rows used, which is that of the last row when the step is
    // negative.
    const Index lowest = incx > 0 ? place(t.first(j), n, incx) : place(t.end(j) - 1, n, incx);
    T dot;
    const Int length = static_cast<Int>(count);
    (conjugated ? ryn_blas_avx_xzdotc : ryn_blas_avx_xzdotu)(&dot, &length, t.at(t.first(j), j), ptr(1),
                                                             count == 0 ? stored.data() : &stored[lowest], &incx);
    x[j] = divided(j, x[j] - dot);
    // Later dots read the solved value from the strided copy, so it is updated at once.
    stored[place(j, n, incx)] = x[j];
  }
  return x;
}

TEST_F(DoubleComplexTriangle, SolveKeepsItsOrders) {
  Random random;
  for_each_setting<T>({{1, 1}, {-2, 1}}, [&](Setting s) {
    for_each_option([&](Options o) {
      for (const auto& [n, k] : shapes) {
        SCOPED_TRACE(describe(n, k));
        Triangle<T> t(random, o, n, k, s.matrix_offset, !exact);
        for (Index j = 0; j < n; ++j) {
          for (Index i = t.first(j); i < t.end(j); ++i) *t.at(i, j) = 0.125 * *t.at(i, j);
        }
        const auto b = random.uniform<T>(n);
        // The model takes neither the mode nor an address, so every offset and both modes must
        // yield the same bits.
        EXPECT_TRUE(same_bits(t.apply(tbsv<T>, b, s.incx, s.vector_offset), spread(model_ztbsv(t, s.incx, b), s.incx)));
      }
    });
  });
}

/// op(A) * x in the orders of ztbmv: its band kernel below order 128 (900 for the upper product of A), and the
/// columns one by one with level 1 above.
std::vector<T> model_ztbmv(const Triangle<T>& t, bool reproducible, Int incx, const std::vector<T>& input) {
  const Index n = t.n;
  const Index k = t.k;
  const bool upper = t.upper();
  const bool conjugated = t.o.trans != 'N' && t.o.trans != 'T';
  // Order 500, for example, is small only for the plain upper product; the plain lower one and
  // both transposed ones have changed over by then.
  const bool small = n < 128 || (upper && t.o.plain() && n < 900);
  const auto op = [&](T a) { return conjugated ? conj(a) : a; };
  const auto diagonal = [&](Index j, T value) { return t.o.unit_diagonal() ? value : op(t.entry(j, j)) * value; };
  std::vector<T> x = input;
  const auto column = [&](Index j) {
    for (Index i = t.first(j); i < t.end(j); ++i) x[i] = x[i] + input[j] * t.entry(i, j);
    x[j] = diagonal(j, x[j]);
  };
  if (t.o.plain()) {
    // Pairs of columns occur only in the small lower product with step 1; in all other plain cases
    // each column is applied on its own.
    if (upper || !small || incx != 1) {
      for (Index step = 0; step < n; ++step) column(upper ? step : n - 1 - step);
      return x;
    }
    // The short columns come first, from the last one on, and then the complete ones by twos, with
    // column 0 left over if their number is odd.
    for (Index j = n - 1; j >= std::max<Index>(0, n - k); --j) column(j);
    Index j = n - k - 2;
    for (; j >= 0; j -= 2) {
      // Both diagonals are applied ahead of the additions, since the terms from other rows must
      // not be scaled.
      x[j] = diagonal(j, x[j]);
      x[j + 1] = diagonal(j + 1, x[j + 1]);
      for (Index i = j + 2; i <= j + k; ++i)
        x[i] = (x[i] + input[j] * t.entry(i, j)) + input[j + 1] * t.entry(i, j + 1);
      if (k > 0) {
        x[j + k + 1] = x[j + k + 1] + input[j + 1] * t.entry(j + k + 1, j + 1);
        x[j + 1] = x[j + 1] + input[j] * t.entry(j + 1, j);
      }
    }
    if (j == -1) column(0);
    return x;
  }
  const auto product = [&](Index i, Index j) { return op(t.entry(i, j)) * input[i]; };
  if (!small) {
    // The dots read the original vector, kept here with its real step, so the order in which this
    // loop visits the columns has no effect on the values.
    const std::vector<T> stored = spread(input, incx);
    for (Index j = 0; j < n; ++j) {
      const Index count = t.end(j) - t.first(j);
      const Index lowest = incx > 0 ? place(t.first(j), n, incx) : place(t.end(j) - 1, n, incx);
      T dot;
      const Int length = static_cast<Int>(count);
      (conjugated ? ryn_blas_avx_xzdotc : ryn_blas_avx_xzdotu)(&dot, &length, t.at(t.first(j), j), ptr(1),
                                                               count == 0 ? stored.data() : &stored[lowest], &incx);
      x[j] = diagonal(j, input[j]) + dot;
    }
    return x;
  }
  // The need differs by kernel: 8 terms for a single column, 4 for each column of a pair.
  const auto peel = [&](const T* lead, Index count, Index need) {
    return reproducible ? 0 : peel_of(lead, count, need);
  };
  const auto single = [&](Index j) {
    const Index count = t.end(j) - t.first(j);
    // Strided columns are summed outward from the diagonal with two rows to a term; an odd last
    // row is added at the end.
    if (incx != 1) {
      const auto row = [&](Index r) { return upper ? j - 1 - r : j + 1 + r; };
      T s = staged_sum(diagonal(j, input[j]), count / 2, 0, {Stage{4, {1}}},
                       [&](Index p) { return product(row(2 * p), j) + product(row(2 * p + 1), j); });
      x[j] = count % 2 == 0 ? s : s + product(row(count - 1), j);
      return;
    }
    Stages stages = {Stage{8, {1}}};
    // The conjugated kernel follows its blocks of 8 with blocks of 2, but only on the ordinary
    // path; elsewhere what remains after the blocks of 8 has no second stage.
    if (conjugated && !reproducible) stages.push_back(Stage{2, {1}});
    x[j] = staged_sum(diagonal(j, input[j]), count, peel(t.at(t.first(j), j), count, 8), stages,
                      [&](Index r) { return product(t.first(j) + r, j); });
  };
  const auto pair = [&](Index j, Index other) {
    const Index first0 = upper ? j - k : j + 1;
    const Index first1 = upper ? other - k : other + 1;
    // The address of the second column settles the peel for both sums, each of which then runs in
    // blocks of 4 over two partial sums.
    const Index p = peel(t.at(first1, other), k, 4);
    const Stages pairs = {Stage{4, {1}}};
    x[j] = staged_sum(diagonal(j, input[j]), k, p, pairs, [&](Index r) { return product(first0 + r, j); });
    x[other] =
        staged_sum(diagonal(other, input[other]), k, p, pairs, [&](Index r) { return product(first1 + r, other); });
  };
  in_product_order(n, k, upper, incx == 1, single, pair);
  return x;
}

TEST_F(DoubleComplexTriangle, ProductKeepsItsOrders) { expect_product_orders<T>(shapes, model_ztbmv); }

}  // namespace double_complex

}  // namespace
}  // namespace ryn::test
