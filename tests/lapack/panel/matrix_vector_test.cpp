// The symmetric and Hermitian matrix-vector panel kernels.
#include "panels.h"

namespace ryn::test {
namespace {

// Runs the matrix-vector panel kernels over orders, widths, triangles and array placements, and
// compares y with two kinds of reference. One is the dense product, summed in wide precision; the
// other is a model that repeats the kernel's additions in their order and must match bit for bit.
// Call owns the arrays, and both references start from y as it stands before the kernel runs, so
// they have to be computed ahead of run(), which overwrites y. The loop variant under test is
// chosen by the shared setting standin::settings().reproducible and by where the arrays lie.
template <class T>
class PanelProduct : public ::testing::Test {};
TYPED_TEST_SUITE(PanelProduct, AllTypes);

template <class T>
constexpr auto kernel = by_type<T>(ryn_lapack_ps_avx_ssymv_nb, ryn_lapack_ps_avx_dsymv_nb, ryn_lapack_ps_avx_chemv_nb,
                                   ryn_lapack_ps_avx_zhemv_nb);

/// A call's arrays, placed as asked, with NaN in every element of A outside the panel and in the imaginary parts of
/// its diagonal.
template <class T>
struct Call {
  Call(char triangle, Int order, Int width, const Placement& p, Random& random, bool exact)
      : uplo(triangle),
        n(order),
        nb(width),
        lda(static_cast<Int>(p.template ld<T>(order))),
        a(lda * n, p.matrix),
        x(n, p.operand),
        y(n, p.result) {
    // Exact data suit the tests that demand equality with the wide result; uniform data make the
    // order of roundings visible to the tests that compare bits.
    const auto value = [&] { return exact ? random.small<T>() : random.uniform<T>(); };
    for (Index j = 0; j < n; ++j) {
      for (Index i = 0; i < n; ++i) {
        // Skipped elements keep their NaN, so a kernel that reads outside the panel spoils y.
        if (!in_panel(upper(), n, nb, i, j)) continue;
        a[i + j * lda] = value();
        if constexpr (is_complex<T>) {
          // Only the real part of a diagonal element may enter the result, and a kernel that used
          // the imaginary part would turn y into NaN.
          if (i == j) a[i + j * lda].im = poison<RealOf<T>>();
        }
      }
    }
    for (Index i = 0; i < n; ++i) {
      x[i] = value();
      y[i] = value();
    }
  }

  // Any character other than U and u means the lower triangle, so 'x' and ' ' fill the panel on
  // that side.
  bool upper() const { return uplo == 'U' || uplo == 'u'; }

  /// alpha S x + beta y in wide precision; beta = 0 clears y first.
  std::vector<Wide> expected(T alpha, T beta) const {
    std::vector<Wide> result(n);
    // With beta = 0 the old y must not be multiplied, because it may hold NaN and 0 times NaN is
    // NaN.
    for (Index i = 0; i < n; ++i) result[i] = is_zero(beta) ? Wide{} : wide(beta) * wide(y[i]);
    for (Index j = 0; j < n; ++j) {
      for (Index i = 0; i < n; ++i) {
        if (!in_panel(upper(), n, nb, i, j)) continue;
        const Wide element = i == j ? Wide(wide(a[i + j * lda]).real()) : wide(a[i + j * lda]);
        // A stored element off the diagonal serves twice, as itself and as its mirror image. With
        // n = 5, nb = 2 and the lower triangle, element (3, 1) adds a x[1] to y[3] and conj(a)
        // x[3] to y[1]. A diagonal element is its own mirror and must count once.
        result[i] += wide(alpha) * element * wide(x[j]);
        if (i != j) result[j] += wide(alpha) * std::conj(element) * wide(x[i]);
      }
    }
    return result;
  }

  // Although const, this changes the elements of y. Scalars go by pointer, and the null argument
  // would fault if the kernel read it.
  void run(T alpha, T beta) const {
    kernel<T>(&uplo, &n, &nb, &alpha, a.data(), &lda, x.data(), nullptr, &beta, y.data());
  }

  // Members are initialised in the order of declaration: lda needs the order, and a is sized by
  // lda and n, so these must stay ahead of the arrays.
  char uplo;
  Int n;
  Int nb;
  Int lda;
  Guarded<T> a;
  Guarded<T> x;
  Guarded<T> y;
};

TYPED_TEST(PanelProduct, ExactDataGiveTheDenseProductOnEveryPath) {
  using T = TypeParam;
  Random random(3);
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const Placement& placement : placements<T>()) {
      for (const Int n : panel_orders) {
        for (const Int nb : panel_widths(n)) {
          for (const char uplo : {'U', 'L'}) {
            SCOPED_TRACE(describe("reproducible", reproducible, placement, "n", n, "nb", nb, uplo));
            const Call<T> call(uplo, n, nb, placement, random, true);
            const T alpha = random.small<T>();
            // Orders divisible by 3, here 3, 9 and 12, take the beta = 0 path.
            const T beta = n % 3 == 0 ? T{} : random.small<T>();
            // Poison in y shows whether the kernel really clears it or merely multiplies it by
            // zero.
            if (is_zero(beta)) std::fill(call.y.begin(), call.y.end(), poison<T>());
            const auto expected = call.expected(alpha, beta);
            call.run(alpha, beta);
            ASSERT_TRUE(same_values(call.y.values(), expected));
          }
        }
      }
    }
  }
}

TYPED_TEST(PanelProduct, OnlyCapitalOrSmallUSelectsTheUpperTriangle) {
  using T = TypeParam;
  Random random(5);
  // A kernel that took 'x' or ' ' for the upper triangle would read columns 6 to 8, which are
  // still NaN above the diagonal, and fail the comparison.
  for (const char uplo : {'u', 'l', 'x', ' '}) {
    const Call<T> call(uplo, 9, 3, {}, random, true);
    const auto expected = call.expected(one<T>, one<T>);
    call.run(one<T>, one<T>);
    EXPECT_TRUE(same_values(call.y.values(), expected)) << uplo;
  }
}

TYPED_TEST(PanelProduct, BetaScalesFirstAndEmptyCallsTouchNothing) {
  using T = TypeParam;
  Random random(7);
  const Call<T> call('U', 5, 2, {}, random, true);
  const std::vector<T> before = call.y.values();
  for (const auto& [n, nb] : {std::pair{0, 1}, {-1, 1}, {5, 0}, {5, -2}}) {
    // With beta = 0, a kernel that scaled y before it checked nb would clear all five elements in
    // the calls with n = 5, so the sizes have to be tested first.
    const T beta{};
    kernel<T>("U", &n, &nb, &one<T>, call.a.data(), &call.lda, call.x.data(), nullptr, &beta, call.y.data());
  }
  EXPECT_TRUE(same_bits(call.y.values(), before));
  // A NaN beta reaches every element.
  const T nan = value_of<T>(std::numeric_limits<double>::quiet_NaN());
  call.run(one<T>, nan);
  for (const T element : call.y.values()) EXPECT_TRUE(is_nan(element));
}

TYPED_TEST(PanelProduct, AlphaZeroIsNoShortcut) {
  using T = TypeParam;
  const T infinity = value_of<T>(std::numeric_limits<double>::infinity());
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    Random random(9);
    const Call<T> call('L', 6, 2, {}, random, true);
    // Column 4 lies outside the two panel columns, so x[4] enters only dot sums. An infinity in
    // x[0] or x[1] would instead make t = alpha x[j] NaN and spread down the whole column.
    call.x[4] = infinity;
    call.run(T{}, one<T>);
    // The dot sums of both panel columns meet the infinity, and alpha 0 times them is NaN; no other row does.
    for (Index i = 0; i < 6; ++i) EXPECT_EQ(is_nan(call.y[i]), i < 2) << i;
  }
}

/// The reproducible path as its contract tells it: a column at a time, blocks of rows counted from the first row of
/// the range into one or two vectors of lanes, which are folded by halves.
template <class T>
std::vector<T> reproducible_model(const Call<T>& call, T alpha, const std::vector<T>& start) {
  // A vector of 32 bytes holds 8 floats, 4 doubles, 4 single complex or 2 double complex elements.
  constexpr Index lanes = 32 / sizeof(T);
  constexpr Index block = is_complex<T> ? 2 * lanes : 16;
  std::vector<T> y = start;
  const auto element = [&](Index i, Index j) { return call.a[i + j * call.lda]; };
  const auto sweep = [&](Index j, T t, Index begin, Index end) {
    std::vector<T> p(lanes), q(lanes);
    Index i = begin;
    T s{};
    if (end - i >= block) {
      for (; end - i >= block; i += block) {
        for (Index r = 0; r < block; ++r) {
          const T term = call.x[i + r] * conj(element(i + r, j));
          // Real data alternate between two accumulators by vector: for double, rows 0-3 and 8-11
          // of a block go to p, rows 4-7 and 12-15 to q. Complex data use p alone and leave q at
          // zero.
          auto& accumulator = !is_complex<T> && r / lanes % 2 == 1 ? q : p;
          accumulator[r % lanes] = accumulator[r % lanes] + term;
          y[i + r] = y[i + r] + t * element(i + r, j);
        }
      }
      for (Index l = 0; l < lanes; ++l) p[l] = p[l] + q[l];
      std::vector<std::size_t> halves;
      // The distances halve down to 1: 4, 2, 1 for eight lanes.
      for (std::size_t d = lanes / 2; d >= 1; d /= 2) halves.push_back(d);
      s = tree_sum(p, halves);
    }
    // The remaining rows join the folded sum one by one. For real data with n = 35 and j = 0 in
    // the lower triangle, rows 1 to 32 make two blocks and rows 33 and 34 end up here.
    for (; i < end; ++i) {
      y[i] = y[i] + t * element(i, j);
      s = s + call.x[i] * conj(element(i, j));
    }
    return s;
  };
  for (Index c = 0; c < call.nb; ++c) {
    // The upper panel is walked from the last column back. The order shows in the bits, since each
    // column's sweep changes y elements that later columns add to.
    const Index j = call.upper() ? call.n - 1 - c : c;
    const T t = alpha * call.x[j];
    const RealOf<T> d = real_part(element(j, j));
    if (call.upper()) {
      const T s = sweep(j, t, 0, j);
      // The upper triangle adds the diagonal term after the dot sum, the lower one before it; the
      // sum is the same but rounds differently.
      y[j] = d * t + (alpha * s + y[j]);
    } else {
      y[j] = y[j] + d * t;
      const T s = sweep(j, t, j + 1, call.n);
      y[j] = y[j] + alpha * s;
    }
  }
  return y;
}

TYPED_TEST(PanelProduct, ReproduciblePathKeepsItsOrderWhereverTheArraysLie) {
  using T = TypeParam;
  standin::settings().reproducible = true;
  for (const char uplo : {'U', 'L'}) {
    // For real data in the first column, n = 16 leaves 15 rows beside the diagonal and so no
    // block, while n = 17 leaves exactly one block of 16.
    for (const Int n : {1, 16, 17, 35, 40}) {
      for (const Int nb : {1, 4, 5, n}) {
        if (nb > n) continue;
        for (const Placement& placement : placements<T>()) {
          SCOPED_TRACE(describe(uplo, "n", n, "nb", nb, placement));
          // The seed does not depend on the placement, so each placement gets the same numbers and
          // must give the same bits.
          Random random(n + nb);
          const Call<T> call(uplo, n, nb, placement, random, false);
          const T alpha = random.uniform<T>();
          const auto expected = reproducible_model(call, alpha, call.y.values());
          call.run(alpha, one<T>);
          ASSERT_TRUE(same_bits(call.y.values(), expected));
        }
      }
    }
  }
}

TYPED_TEST(PanelProduct, FastPathAgreesWithTheDenseProduct) {
  using T = TypeParam;
  for (const Placement& placement : placements<T>()) {
    for (const char uplo : {'U', 'L'}) {
      // Width 3 uses single columns only, 4 is one pass of four columns, 9 is two passes and a
      // single column, and 40 is ten passes.
      for (const Int nb : {3, 4, 9, 40}) {
        SCOPED_TRACE(describe(placement, uplo, nb));
        Random random(nb);
        const Call<T> call(uplo, 40, nb, placement, random, false);
        const T alpha = random.uniform<T>();
        const auto expected = call.expected(alpha, one<T>);
        call.run(alpha, one<T>);
        EXPECT_TRUE(close(call.y.values(), expected, 64 * epsilon<T>));
      }
    }
  }
}

/// The fast path as its contract tells it, for the aligned variant of class k or, with k = -1, the general one.
template <class T>
struct FastModel {
  static constexpr Index lanes = 32 / sizeof(T);
  static constexpr Index block = is_complex<T> ? 2 * lanes : 16;
  // Single complex data have no stage of one vector in the column sweep: after the blocks of 8, up
  // to 7 rows are done singly.
  static constexpr bool one_vector_stage = !is_complex<T> || !is_single<T>;

  const Call<T>& call;
  T alpha;
  int k;
  // A copy of y before the call; the model updates it, while a and x are read from the call
  // itself, which must outlive the model.
  std::vector<T> y;

  T a(Index i, Index j) const { return call.a[i + j * call.lda]; }
  T x(Index i) const { return call.x[i]; }
  static T dot(T element, T xi) { return xi * conj(element); }
  bool aligned() const { return k >= 0; }

  static T fold(std::vector<T> v) {
    std::vector<std::size_t> halves;
    for (std::size_t d = v.size() / 2; d >= 1; d /= 2) halves.push_back(d);
    return tree_sum(v, halves);
  }

  /// Returns the dot sum and whether it was formed.
  std::pair<T, bool> sweep(Index j, T t, Index begin, Index end, Index peel) {
    T s{};
    bool formed = false;
    Index i = begin;
    for (; i < begin + std::min(peel, end - begin); ++i) {
      y[i] = y[i] + t * a(i, j);
      // The first term starts the sum instead of being added to +0, which would turn a -0 into +0.
      s = formed ? s + dot(a(i, j), x(i)) : dot(a(i, j), x(i));
      formed = true;
    }
    if (end - i >= block) {
      std::vector<T> p(lanes), q(lanes);
      // The sum of the peeled rows travels in lane 0, so the fold takes it in at a fixed place.
      p[0] = s;
      for (; end - i >= block; i += block) {
        for (Index r = 0; r < block; ++r) {
          auto& acc = !is_complex<T> && r / lanes % 2 == 1 ? q : p;
          acc[r % lanes] = acc[r % lanes] + dot(a(i + r, j), x(i + r));
          y[i + r] = y[i + r] + t * a(i + r, j);
        }
      }
      for (Index l = 0; l < lanes; ++l) p[l] = p[l] + q[l];
      s = fold(p);
      formed = true;
    }
    // Aligned variants take the rest by whole vectors, with fresh accumulators that carry s in
    // lane 0 again. For double, n = 24, j = 0 and k = 1 in the lower triangle, rows 1-16 are a
    // block, 17-20 a vector, and 21-23 are done singly.
    if (aligned() && one_vector_stage && end - i >= lanes) {
      std::vector<T> p(lanes);
      p[0] = s;
      for (; end - i >= lanes; i += lanes) {
        for (Index r = 0; r < lanes; ++r) {
          p[r] = p[r] + dot(a(i + r, j), x(i + r));
          y[i + r] = y[i + r] + t * a(i + r, j);
        }
      }
      s = fold(p);
      formed = true;
    }
    for (; i < end; ++i) {
      y[i] = y[i] + t * a(i, j);
      s = s + dot(a(i, j), x(i));
      formed = true;
    }
    return {s, formed};
  }

  void single_column(Index j) {
    const T t = alpha * x(j);
    const RealOf<T> d = real_part(a(j, j));
    const Index e = period<T>;
    if (call.upper()) {
      const auto [s, formed] = sweep(j, t, 0, j, aligned() ? k : 0);
      // Without rows above the diagonal, s is still +0. The general variant and class 0 add alpha
      // s all the same, which can turn a -0 into +0; the other classes leave it out.
      y[j] = formed || k <= 0 ? d * t + (alpha * s + y[j]) : d * t + y[j];
    } else {
      y[j] = y[j] + d * t;
      // Rows start at j + 1 here, so the peel depends on j. The remainder can be negative, hence
      // the added e: for double with k = 0 and j = 0, -1 becomes 1, row 1 is peeled and the
      // vectors start at row 2.
      const auto [s, formed] = sweep(j, t, j + 1, call.n, aligned() ? ((k - j - 1) % e + e) % e : 0);
      if (formed || !aligned()) y[j] = y[j] + alpha * s;
    }
  }

  /// The element (m, l) of the diagonal block from j0 times t.
  T block_term(Index j0, int m, int l, T t) const {
    if (m == l) return real_part(a(j0 + m, j0 + m)) * t;
    const bool upper = call.upper();
    const Index row = j0 + (upper ? std::min(m, l) : std::max(m, l));
    const Index column = j0 + (upper ? std::max(m, l) : std::min(m, l));
    // The side of the block that is not stored is read from its mirror and conjugated: in the
    // upper triangle, (2, 0) comes from element (j0, j0 + 2).
    const bool mirrored = upper ? l < m : l > m;
    return (mirrored ? conj(a(row, column)) : a(row, column)) * t;
  }

  void pass(Index j0) {
    std::array<T, 4> t;
    for (int m = 0; m < 4; ++m) t[m] = alpha * x(j0 + m);
    const bool upper = call.upper();
    // The lower triangle finishes its diagonal block before the rows below it; the upper one does
    // so after the rows above, once the dot sums are known.
    if (!upper) {
      std::array<T, 4> v;
      for (int m = 0; m < 4; ++m) {
        v[m] = y[j0 + m] + block_term(j0, m, 0, t[0]);
        for (int l = 1; l < 4; ++l) v[m] = v[m] + block_term(j0, m, l, t[l]);
      }
      for (int m = 0; m < 4; ++m) y[j0 + m] = v[m];
    }
    const Index begin = upper ? 0 : j0 + 4;
    const Index end = upper ? j0 : call.n;
    std::array<T, 4> s{};
    bool formed = false;
    const auto chain = [&](Index i) {
      T value = y[i];
      for (int m = 0; m < 4; ++m) value = value + t[m] * a(i, j0 + m);
      return value;
    };
    Index i = begin;
    // The peel is k for both triangles. In the lower one the rows begin at j0 + 4, a multiple of
    // 4, which has the alignment of row 0 because the period is 4, 2 or 1.
    for (; i < begin + std::min<Index>(aligned() ? k : 0, end - begin); ++i) {
      // The first peeled row of the upper triangle sums the four products first and adds y last;
      // other rows start from y.
      if (upper && i == begin) {
        y[i] = (((t[0] * a(i, j0) + t[1] * a(i, j0 + 1)) + t[2] * a(i, j0 + 2)) + t[3] * a(i, j0 + 3)) + y[i];
      } else {
        y[i] = chain(i);
      }
      for (int m = 0; m < 4; ++m) s[m] = formed ? s[m] + dot(a(i, j0 + m), x(i)) : dot(a(i, j0 + m), x(i));
      formed = true;
    }
    // Unlike a single column, a pass advances by one vector at a time for every type and variant,
    // with one accumulator per column.
    if (end - i >= lanes) {
      std::array<std::vector<T>, 4> acc;
      for (int m = 0; m < 4; ++m) acc[m] = std::vector<T>(lanes), acc[m][0] = s[m];
      for (; end - i >= lanes; i += lanes) {
        for (Index r = 0; r < lanes; ++r) {
          for (int m = 0; m < 4; ++m) acc[m][r] = acc[m][r] + dot(a(i + r, j0 + m), x(i + r));
          y[i + r] = chain(i + r);
        }
      }
      for (int m = 0; m < 4; ++m) s[m] = fold(acc[m]);
      formed = true;
    }
    for (; i < end; ++i) {
      y[i] = chain(i);
      for (int m = 0; m < 4; ++m) s[m] = s[m] + dot(a(i, j0 + m), x(i));
      formed = true;
    }
    const bool zero_row_term = formed || k <= 0;
    if (upper) {
      // Class 0 adds the products of column 0 of the diagonal block last; the other variants go
      // from left to right.
      const std::array<int, 4> order = k == 0 ? std::array{1, 2, 3, 0} : std::array{0, 1, 2, 3};
      std::array<T, 4> v;
      for (int m = 0; m < 4; ++m) {
        v[m] = zero_row_term ? alpha * s[m] + y[j0 + m] : y[j0 + m];
        for (const int l : order) v[m] = v[m] + block_term(j0, m, l, t[l]);
      }
      for (int m = 0; m < 4; ++m) y[j0 + m] = v[m];
    } else if (zero_row_term) {
      // Class 0 adds alpha s here even when no rows lie below, which the lower single column does
      // not do.
      for (int m = 0; m < 4; ++m) y[j0 + m] = y[j0 + m] + alpha * s[m];
    }
  }

  std::vector<T> run() {
    const Index n = call.n, nb = call.nb, q = nb / 4;
    // Passes of four come first, then the leftover columns. With n = 11 and nb = 6 the upper
    // triangle runs pass(7) for columns 7 to 10, then columns 6 and 5.
    for (Index g = 0; g < q; ++g) pass(call.upper() ? n - 4 * (g + 1) : 4 * g);
    for (Index c = 4 * q; c < nb; ++c) single_column(call.upper() ? n - 1 - c : c);
    return y;
  }
};

TYPED_TEST(PanelProduct, FastPathTakesTheOrderOfItsVariant) {
  using T = TypeParam;
  for (const Placement& placement : placements<T>()) {
    for (const char uplo : {'U', 'L'}) {
      for (const Int n : {1, 4, 5, 11, 17, 24, 37}) {
        for (const Int nb : {1, 3, 4, 6, 9, n}) {
          if (nb > n) continue;
          SCOPED_TRACE(describe(placement, uplo, "n", n, "nb", nb));
          Random random(n * 7 + nb);
          const Call<T> call(uplo, n, nb, placement, random, false);
          const T alpha = random.uniform<T>();
          // The placement decides the variant: for double, three offsets of 8 give class 1, and
          // unequal classes give -1, the general variant. The model does not scale y, so the
          // kernel is called with beta = 1.
          FastModel<T> model{call, alpha, placement.template common_class<T>(), call.y.values()};
          const auto expected = model.run();
          call.run(alpha, one<T>);
          ASSERT_TRUE(same_bits(call.y.values(), expected));
        }
      }
    }
  }
}

/// Whether alpha 0 joins the diagonal element of a column or pass that has no rows beside its diagonal block.
struct ZeroRowCase {
  char uplo;
  Int n;
  Int nb;
  bool reproducible;
  int variant;  ///< -1 general, else the aligned class
  bool added;
};

TYPED_TEST(PanelProduct, ZeroRowTermsFollowTheirTable) {
  using T = TypeParam;
  if constexpr (!is_complex<T>) {
    const int k = 1;  // a class other than 0
    // Each y(j) is -0 + (terms that are all -0): only alpha 0 = +0 can turn it into +0.
    const ZeroRowCase cases[] = {
        {'U', 1, 1, true, -1, true},  {'U', 1, 1, false, -1, true}, {'U', 1, 1, false, 0, true},
        {'U', 1, 1, false, k, false}, {'L', 1, 1, true, -1, true},  {'L', 1, 1, false, -1, true},
        {'L', 1, 1, false, 0, false}, {'L', 1, 1, false, k, false}, {'U', 4, 4, false, -1, true},
        {'U', 4, 4, false, 0, true},  {'U', 4, 4, false, k, false}, {'L', 4, 4, false, -1, true},
        {'L', 4, 4, false, 0, true},  {'L', 4, 4, false, k, false},
    };
    for (const ZeroRowCase& c : cases) {
      SCOPED_TRACE(describe(c.uplo, c.n, c.reproducible, c.variant));
      standin::settings().reproducible = c.reproducible;
      const std::size_t offset = offset_of_class<T>(std::max(c.variant, 0));
      // Moving only the operand to class 1 breaks the shared class and forces the general variant.
      const Placement placement =
          c.variant < 0 ? Placement{0, offset_of_class<T>(1), 0} : Placement{offset, offset, offset};
      Random random(1);
      Call<T> call(c.uplo, c.n, c.nb, placement, random, true);
      for (Index j = 0; j < c.n; ++j) {
        for (Index i = 0; i < c.n; ++i) call.a[i + j * call.lda] = 0;
        // With alpha = 1, t is -1 and each product 0 times -1 is -0, so y stays -0 until a dot sum
        // of +0 is added: -0 + 0 = +0.
        call.x[j] = -1;
        call.y[j] = -0.0;
      }
      call.run(1, 1);
      for (const T element : call.y.values()) EXPECT_EQ(std::signbit(element), !c.added);
    }
  }
}

}  // namespace
}  // namespace ryn::test
