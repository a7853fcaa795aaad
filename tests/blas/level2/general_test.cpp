// gemv and the two-product routines: exact results, the stage for beta, and the orders of their sums.
#include "models.h"

namespace ryn::test {
namespace {

template <class T>
constexpr auto gemv = by_type<T>(ryn_blas_avx_xsgemv, ryn_blas_avx_xdgemv, ryn_blas_avx_xcgemv, ryn_blas_avx_xzgemv);
// The real types take the routine ending in u and the complex types the one ending in c, so the
// second product is checked against the conjugate transpose, which for real types is the plain
// transpose.
template <class T>
constexpr auto gem2v = by_type<T>(ryn_blas_avx_sgem2vu, ryn_blas_avx_dgem2vu, ryn_blas_avx_cgem2vc,
                                  ryn_blas_avx_zgem2vc);

using Shape = std::pair<Int, Int>;

template <class T>
class General : public ::testing::Test {};
TYPED_TEST_SUITE(General, AllTypes);

// Small whole numbers keep each sum exact in any order, so one expected result serves all
// settings, whatever path the routine takes.
TYPED_TEST(General, GemvIsExactOnIntegers) {
  using T = TypeParam;
  Random random;
  for (const auto& [m, n] : {Shape{1, 3}, Shape{6, 1}, Shape{45, 15}}) {
    const Dense dense = small_matrix<T>(random, m, n);
    for (const char trans : {'n', 't', 'X'}) {
      // A letter other than the known ones is expected to act as 'C', so 'X' is compared with the
      // conjugate transpose.
      const Dense op = dense.op(trans == 'X' ? 'C' : trans);
      const auto x = random.small<T>(op.columns);
      const auto y = random.small<T>(op.rows);
      const T alpha = rounded<T>(Wide{2, -1});
      const T beta = rounded<T>(Wide{-3, 2});
      const auto expected = exact_product(alpha, op, x, beta, y);
      for_each_setting<T>({{1, 1}, {-2, 1}, {1, -1}, {3, 2}}, [&](Setting s) {
        // The leading dimension is m + n whichever way op is turned, so it matches the value
        // passed below and leaves a gap after each column.
        const Guarded<T> a(dense.stored<T>(op.rows + op.columns), s.matrix_offset);
        const Guarded<T> xs(spread(x, s.incx), s.vector_offset);
        const Guarded<T> ys(spread(y, s.incy), s.vector_offset);
        gemv<T>(&trans, &m, &n, &alpha, a.data(), ptr(m + n), xs.data(), &s.incx, &beta, ys.data(), &s.incy);
        EXPECT_TRUE(same_values(ys, spread(expected, s.incy))) << describe(trans, m, n);
      });
    }
  }
}

TYPED_TEST(General, BetaStage) {
  using T = TypeParam;
  // Alpha is zero and both a and x are null, so the call may only scale y and must not read either
  // operand.
  const auto scaled = [](std::vector<T> y, Int m, Int n, T beta, Int incy) {
    const Guarded<T> ys(y);
    gemv<T>("N", &m, &n, ptr(T{}), nullptr, &m, nullptr, ptr(1), &beta, ys.data(), &incy);
    return ys.values();
  };
  const std::vector<T> poisoned(5, poison<T>());
  // With no columns the call must return before beta is applied: even a zero beta leaves the
  // poison in place.
  EXPECT_TRUE(same_bits(scaled(poisoned, 5, 0, T{}, 1), poisoned));
  EXPECT_TRUE(same_bits(scaled(poisoned, 5, 2, one<T>, 1), poisoned));
  // Negative zero counts as zero: y is overwritten with positive zeros, since multiplying would
  // keep the poison.
  EXPECT_TRUE(same_bits(scaled(poisoned, 5, 2, -T{}, 1), std::vector<T>(5)));
  // Three elements at a step of 2 span exactly the five stored, so elements 0, 2 and 4 are cleared
  // and the ones between must keep their bits.
  EXPECT_TRUE(same_bits(scaled(poisoned, 3, 2, T{}, -2), spread(std::vector<T>(3), 2)));

  // With an increment of 0, 39 factors are 32 in lanes, 4 more in lanes for double, and the rest in turn.
  Random random;
  for (int trial = 0; trial < 8; ++trial) {
    const T start = random.uniform<T>();
    const T beta = one<T> + RealOf<T>(0.25) * random.uniform<T>();
    // Factor k goes to lane k % lanes, with the start value in lane 0, and then the upper half is
    // folded onto the lower until one lane is left. With four lanes, 32 factors put eight in each;
    // lanes 2 and 3 fold onto 0 and 1, then 1 onto 0.
    const auto in_lanes = [&](T value, Index factors) {
      std::vector<T> partial(lanes<T>, one<T>);
      partial[0] = value;
      for (Index k = 0; k < factors; ++k) partial[k % lanes<T>] *= beta;
      for (Index half = lanes<T> / 2; half > 0; half /= 2) {
        for (Index k = 0; k < half; ++k) partial[k] *= partial[k + half];
      }
      return partial[0];
    };
    constexpr Index second = std::is_same_v<T, double> ? 4 : 0;
    // For types other than double the outer call has no factors and multiplies only by ones, so 7
    // factors remain for the loop below; double has 3 left.
    T expected = in_lanes(in_lanes(start, 32), second);
    for (Index k = 32 + second; k < 39; ++k) expected *= beta;
    EXPECT_TRUE(same_bits(scaled({start}, 39, 1, beta, 0), std::vector{expected}));
  }
}

/// The operands of one call on random data.
template <class T>
struct Call {
  // The product runs inside the constructor, so afterwards `ys` holds the result while `x` and `y`
  // still hold the inputs without gaps. With an increment of 0, `y` is a single element.
  Call(Random& random, Setting setting, char letter, Shape shape)
      : s(setting),
        trans(letter),
        m(shape.first),
        n(shape.second),
        ld(m + 2),
        alpha(random.uniform<T>()),
        a(random_matrix<T>(random, m, n, ld, [](Index, Index) { return true; }), s.matrix_offset),
        x(random.uniform<T>(trans == 'N' ? n : m)),
        y(random.uniform<T>(s.incy == 0    ? 1
                            : trans == 'N' ? m
                                           : n)),
        xs(spread(x, s.incx), s.vector_offset),
        ys(spread(y, s.incy), s.vector_offset) {
    gemv<T>(&trans, &m, &n, &alpha, a.data(), &ld, xs.data(), &s.incx, &one<T>, ys.data(), &s.incy);
  }

  const T* at(Index i, Index j) const { return &a[i + j * ld]; }
  // Reproducible settings must not depend on where the data lies, so they have no peeled rows.
  Index peel(const T* lead, Index count, Index step) const { return s.reproducible ? 0 : peel_of(lead, count, step); }

  /// `sum` plus the terms of row i in the columns [first, last), for the plain product.
  T chain(T sum, Index i, Index first, Index last) const {
    // Alpha is multiplied into x[j] before the matrix element; another grouping would round
    // differently and break the exact comparisons.
    for (Index j = first; j < last; ++j) sum += (alpha * x[j]) * *at(i, j);
    return sum;
  }

  // Members are initialised in this order: the matrix needs the setting and sizes above it, and
  // the guarded vectors need `x` and `y`.
  Setting s;
  char trans;
  Int m;
  Int n;
  Int ld;
  T alpha;
  Guarded<T> a;
  std::vector<T> x;
  // Tests update this in place as the expected result, starting from the values the call was
  // given.
  std::vector<T> y;
  Guarded<T> xs;
  Guarded<T> ys;
};

TYPED_TEST(General, PlainProductGoesByColumnsExceptInPeeledRows) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {2, 1}, {1, -2}}, [&](Setting s) {
    for (const Int m : {2, 5, 41}) {
      Call<T> call(random, s, 'N', {m, 19});
      // Only these types and increments treat peeled rows apart; in the rest every row adds its
      // columns strictly in turn.
      const bool halves = by_type<T>(false, s.incy == 1, s.unit(), s.unit());
      // The remainder turns a peel that covers all m rows into 0, so that case goes by columns as
      // well.
      const Index peel = halves ? call.peel(call.ys.data(), m, lanes<T>) % m : 0;
      constexpr Index half = is_complex<T> ? 2 : 4;
      for (Index i = 0; i < m; ++i) {
        Index j = 0;
        // A peeled row adds the first half of each block to y and sums the second half from zero
        // before joining the two. For double, columns 0 to 3 extend y, 4 to 7 form their own sum,
        // and 8 to 15 repeat this; columns 16 to 18 then follow singly.
        for (; i < peel && j < 16; j += 2 * half) {
          call.y[i] = call.chain(call.y[i], i, j, j + half) + call.chain(T{}, i, j + half, j + 2 * half);
        }
        call.y[i] = call.chain(call.y[i], i, j, call.n);
      }
      EXPECT_TRUE(same_values(call.ys, spread(call.y, s.incy))) << m;
    }
  });
}

TYPED_TEST(General, PlainProductIntoOneElement) {
  using T = TypeParam;
  const Stage sixteen = stage<T>(16, 16 / lanes<T>);
  const Stage narrow = stage<T>(lanes<T>);
  const Stages of_block = is_complex<T> ? Stages{stage<T>(8)} : Stages{stage<T>(16, 2), narrow};
  const Stages of_column =
      by_type<T>(Stages{sixteen}, Stages{sixteen, narrow}, Stages{stage<T>(8, 2)}, Stages{stage<T>(4, 2)});
  constexpr Index block = is_complex<T> ? 2 : 4;
  Random random;
  for_each_setting<T>({{-1, 0}}, [&](Setting s) {
    for (const Int m : {3, 13, 17, 47}) {
      const Call<T> call(random, s, 'N', {m, 7});
      T sum = call.y[0];
      for (Index j = 0, end = 0; j < call.n; j = end) {
        // Whole blocks come first, then single columns. With 7 columns, real types take 0 to 3
        // together and then 4, 5 and 6 alone; complex types take three pairs and then column 6.
        end = j + block <= call.n ? j + block : j + 1;
        const Stages& stages = end - j > 1 ? of_block : of_column;
        // The peel is measured on the last column of the block, and the sum is carried from one
        // block to the next because all rows land in the same element.
        sum = staged(sum, m, call.peel(call.at(0, end - 1), m, stages[0].block), stages,
                     [&](T so_far, Index i, bool in_lane) {
                       // In a lane, the row's terms are added to the running sum one by one;
                       // elsewhere they are summed from zero first and the running sum is added
                       // last.
                       return in_lane ? call.chain(so_far, i, j, end) : call.chain(T{}, i, j, end) + so_far;
                     });
      }
      EXPECT_TRUE(same_bits(call.ys, std::vector{sum})) << m;
    }
  });
}

/// How a column of a transposed product is summed: the stages, and the column that is aligned, or -1 for x.
struct DotPlan {
  Stages stages;
  Index lead;
};

template <class T>
DotPlan real_plan(Setting s, Index n, Index j) {
  // Whole groups of four share the alignment of their last column: with 11 columns, column 5 has
  // lead 7, and columns 8 to 10 fall through to the rules below.
  if (j < n / 4 * 4) return {{stage<T>(lanes<T>)}, j | 3};
  const bool paired = s.incy == 1 && j < n / 2 * 2 && (s.reproducible || !is_single<T>);
  // In a pair the even column is summed in two vectors and the odd one in one, so the two columns
  // of a pair can round differently.
  const Index vectors = paired ? 2 - j % 2 : 16 / lanes<T>;
  DotPlan plan{{stage<T>(16, vectors)}, s.incx == 1 ? -1 : paired ? j | 1 : j};
  if (!s.reproducible && !is_single<T>) plan.stages.push_back(stage<T>(4));
  return plan;
}

template <class T>
DotPlan complex_plan(Setting s, char trans, Index n, Index j) {
  // Without groups of four, the pairs start at column 0. With 11 columns, grouping gives 0 to 7 by
  // fours and 8 and 9 as a pair; otherwise 0 to 9 are all pairs. Column 10 is alone either way.
  const bool by_fours = s.unit() && (is_single<T> || trans == 'T');
  if (by_fours && j < n / 4 * 4) return {{stage<T>(lanes<T>)}, j | 3};
  if (j < n / 2 * 2) return {{stage<T>(2 * lanes<T>)}, by_fours ? -1 : j | 1};
  DotPlan plan{{stage<T>(8)}, s.unit() ? -1 : j};
  // This extra stage of two rows applies to double complex only, and its condition differs between
  // reproducible and other settings.
  const bool two_row_step = s.reproducible ? trans == 'C' && !s.unit() : !by_fours;
  if (!is_single<T> && two_row_step) plan.stages.push_back(stage<T>(2));
  return plan;
}

TYPED_TEST(General, TransposedProductSumsEachColumnByItsBlock) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {-2, 1}, {1, 2}, {1, 0}}, [&](Setting s) {
    for (const char trans : {'T', 'C'}) {
      for (const Int m : {1, 6, 10, 18, 48, 71}) {
        Call<T> call(random, s, trans, {m, 11});
        for (Index j = 0; j < call.n; ++j) {
          const auto [stages, lead] = is_complex<T> ? complex_plan<T>(s, trans, call.n, j) : real_plan<T>(s, call.n, j);
          // Row 0 is kept out of the stages, so the peel is measured from row 1, in x as well as
          // in the matrix.
          const Index peel = call.peel(lead < 0 ? call.xs.data() + 1 : call.at(1, lead), m - 1, stages[0].block);
          // Indices are shifted by one: term(-1) is row 0 and starts the sum, and the other m - 1
          // rows go through the stages. With m = 1 only that first term remains.
          const auto term = [&](Index i) { return conj_for(trans, *call.at(i + 1, j)) * call.x[i + 1]; };
          // Alpha is applied once to the finished column sum. With an increment of 0, the columns
          // add into the single element in order.
          call.y[s.incy == 0 ? 0 : j] += call.alpha * staged_sum(term(-1), m - 1, peel, stages, term);
        }
        EXPECT_TRUE(same_values(call.ys, spread(call.y, s.incy))) << describe(trans, m);
      }
    }
  });
}

TYPED_TEST(General, TwoProductsAreExactOnIntegers) {
  using T = TypeParam;
  Random random;
  for (const auto& [m, n] : {Shape{21, 7}, Shape{3, 203}}) {
    const Dense dense = small_matrix<T>(random, m, n);
    const auto x1 = random.small<T>(n);
    const auto x2 = random.small<T>(m);
    const T alpha = rounded<T>(Wide{2, -1});
    for (const T beta : {T{}, rounded<T>(Wide{-3, 2})}) {
      // The inputs double as starting values: x2 has the length of the first result and x1 that of
      // the second.
      const auto expected1 = exact_product(alpha, dense, x1, beta, x2);
      const auto expected2 = exact_product(alpha, dense.op('C'), x2, beta, x1);
      for (const Int inc : {1, -2}) {
        // For a zero beta the outputs start as poison, which shows that they are overwritten and
        // not scaled.
        const auto start = [&](const std::vector<T>& y) {
          return is_zero(beta) ? std::vector(y.size(), poison<T>()) : y;
        };
        const Guarded<T> y1(spread(start(x2), inc));
        const Guarded<T> y2(spread(start(x1), -inc));
        // The two outputs run in opposite directions, so a mix-up of their increments would show.
        gem2v<T>(&m, &n, &alpha, dense.stored<T>(m + 1).data(), ptr(m + 1), spread(x1, inc).data(), &inc,
                 spread(x2, inc).data(), &inc, &beta, y1.data(), &inc, y2.data(), ptr(-inc));
        EXPECT_TRUE(same_values(y1, spread(expected1, inc))) << describe(n, inc);
        EXPECT_TRUE(same_values(y2, spread(expected2, -inc))) << describe(n, inc);
      }
    }
  }
}

TYPED_TEST(General, TwoProductsInOnePassSumAlikeAtAllIncrements) {
  using T = TypeParam;
  Random random;
  const Int m = is_complex<T> ? 15 : 47;
  // The count is odd, so the last column has no partner. Double complex needs 803 because its
  // behaviour changes at 800 columns, as the last test shows.
  const Int n = by_type<T>(7, 7, 7, 803);
  const auto a = random.uniform<T>(m * n);
  const auto x1 = random.uniform<T>(n);
  const auto x2 = random.uniform<T>(m);
  // The unpaired last column is summed in wider steps than the paired ones.
  const auto stages_of = [&](Index j) {
    return Stages{j < n - 1 ? stage<T>(lanes<T>) : is_complex<T> ? stage<T>(2 * lanes<T>) : stage<T>(16, 2)};
  };
  std::vector<T> rows(m);
  std::vector<T> dots(n);
  T total{};
  for (Index j = 0; j < n; ++j) {
    for (Index i = 0; i < m; ++i) rows[i] += x1[j] * a[i + j * m];
    dots[j] = staged_sum(T{}, m, 0, stages_of(j), [&](Index i) { return conj(a[i + j * m]) * x2[i]; });
    // The single-element total takes two columns at a time, so it advances only at even j and
    // reads column j + 1 itself; past the last column the partner's term is zero.
    if (j % 2 != 0) continue;
    total = staged(total, m, 0, stages_of(j), [&](T sum, Index i, bool in_lane) {
      const T left = x1[j] * a[i + j * m];
      const T right = j + 1 < n ? x1[j + 1] * a[i + (j + 1) * m] : T{};
      // In a lane, left and right join the sum in turn; elsewhere they are added to each other
      // first.
      return in_lane ? (sum + left) + right : (left + right) + sum;
    });
  }
  // Increments 1 and 3 must give the same row sums, while 0 collects everything in one element.
  // The second result must not change with the increment of the first.
  for (const Int inc : {1, 3, 0}) {
    const auto expected = inc == 0 ? std::vector{total} : spread(rows, inc);
    const Guarded<T> y1(std::ssize(expected));
    const Guarded<T> y2(n);
    gem2v<T>(&m, &n, &one<T>, a.data(), &m, x1.data(), ptr(1), x2.data(), ptr(1), ptr(T{}), y1.data(), &inc, y2.data(),
             ptr(1));
    EXPECT_TRUE(same_values(y1, expected)) << inc;
    EXPECT_TRUE(same_values(y2, dots)) << inc;
  }
}

TYPED_TEST(General, TwoProductsSkipZeroFactorsOnlyAtTheirLevel1Widths) {
  using T = TypeParam;
  for (const Int n : {200, 201, 799, 800, 999, 1000}) {
    // A poisoned matrix times a zero vector gives NaN unless the zero factor is skipped, so `y1`
    // reveals whether the column was read.
    const std::vector<T> a(n, poison<T>());
    const std::vector<T> zeros(n);
    std::vector<T> y2(n);
    T y1{};
    const Int unit = 1;
    gem2v<T>(&unit, &n, &one<T>, a.data(), &unit, zeros.data(), &unit, zeros.data(), &unit, &one<T>, &y1, &unit,
             y2.data(), &unit);
    // Real types skip at all these widths, single complex multiplies from 201 to 999, and double
    // complex multiplies below 800; the chosen widths sit on both sides of each limit.
    EXPECT_EQ(!is_nan(y1), by_type<T>(false, false, n >= 201 && n <= 999, n < 800)) << n;
  }
}

}  // namespace
}  // namespace ryn::test
