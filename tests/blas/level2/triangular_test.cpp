// trmv, its slices, and trsv: exact results across blocks, and the orders of the sums within a diagonal block.
#include "models.h"
#include "support/quotients.h"

namespace ryn::test {
namespace {

// Checks in-place triangular products and solves against models written element by element. A
// Triangle holds the matrix, with poison in what the chosen variant must leave alone, and its
// apply runs a routine on a guarded copy of the vector. On small integers there is no rounding, so
// times is the expected product and the solve must lead back from it to x. On uniform random data
// the rounding depends on the order of the additions, so model_product and SolveModel must add in
// the routines' own order for the results to agree. The last tests use signed zeros and huge
// values to show what ordinary data would hide.
template <class T>
constexpr auto trmv = by_type<T>(ryn_blas_avx_xstrmv, ryn_blas_avx_xdtrmv, ryn_blas_avx_xctrmv, ryn_blas_avx_xztrmv);
template <class T>
constexpr auto trmv_slice = by_type<T>(ryn_blas_avx_xstrmv_in_thread, ryn_blas_avx_xdtrmv_in_thread,
                                       ryn_blas_avx_xctrmv_in_thread, ryn_blas_avx_xztrmv_in_thread);
template <class T>
constexpr auto trsv = by_type<T>(ryn_blas_avx_xstrsv, ryn_blas_avx_xdtrsv, ryn_blas_avx_xctrsv, ryn_blas_avx_xztrsv);

struct Variant {
  char uplo;
  char trans;
  char diag;

  /// Whether op(A) is upper triangular.
  bool upper() const { return (uplo == 'U') == (trans == 'N'); }
  // Takes the indices of the stored matrix, not those of op(A). With diag 'U' the diagonal counts
  // as unread, so it is poisoned too.
  bool reads(Index i, Index j) const { return i == j ? diag == 'N' : in_triangle(uplo, i, j); }
};

template <class Body>
void for_each_variant(Body body) {
  for (const char uplo : {'U', 'L'}) {
    for (const char trans : {'N', 'T', 'C'}) {
      for (const char diag : {'N', 'U'}) {
        SCOPED_TRACE(describe(uplo, trans, diag));
        body(Variant{uplo, trans, diag});
      }
    }
  }
}

/// A triangular matrix between guards, with poison wherever it must not be read.
template <class T>
struct Triangle {
  // The initializer of a uses v, n and ld, so these must stay declared before it. The leading
  // dimension is one more than the order, which keeps it positive at order 0 and leaves a row
  // between the columns.
  Triangle(Random& random, Variant variant, Int order, std::size_t offset)
      : v(variant),
        n(order),
        ld(order + 1),
        a(random_matrix<T>(random, n, n, ld, [&](Index i, Index j) { return v.reads(i, j); }), offset) {}

  /// Small integers, and a diagonal by which their multiples divide exactly.
  void make_exact(Random& random) {
    // Only elements that may be read are replaced, so the poison elsewhere survives.
    for (Index j = 0; j < n; ++j) {
      for (Index i = 0; i < n; ++i) {
        if (v.reads(i, j)) *at(i, j) = i == j ? rounded<T>(Wide{2, -1}) : random.small<T>();
      }
    }
  }

  T* at(Index i, Index j) const { return &a[i + j * ld]; }
  // For a transposed form the indices swap before the stored element is fetched. Callers must stay
  // within the triangle of op(A), or they get poison.
  T op(Index i, Index j) const { return v.trans == 'N' ? *at(i, j) : conj_for(v.trans, *at(j, i)); }
  // With a unit diagonal x comes back as it is and the stored element, which is poison, is not
  // fetched.
  T diagonal_term(Index i, T x) const { return v.diag == 'U' ? x : op(i, i) * x; }

  // The routine overwrites its vector, so it gets a fresh copy laid out with the increment. The
  // result keeps that layout and has to be compared with spread(expected, increment), not with the
  // plain vector.
  template <class Routine>
  std::vector<T> apply(Routine routine, const std::vector<T>& x, Int increment, std::size_t offset = 0) const {
    const Guarded<T> xs(spread(x, increment), offset);
    routine(&v.uplo, &v.trans, &v.diag, &n, a.data(), &ld, xs.data(), &increment);
    return xs.values();
  }

  /// op(A) * x, for exact data.
  std::vector<T> times(const std::vector<T>& x) const {
    std::vector<T> product(n);
    for (Index i = 0; i < n; ++i) {
      product[i] = diagonal_term(i, x[i]);
      // Row i of op(A) has its other terms right of the diagonal if upper, left of it if lower. At
      // n = 3 and i = 1 that is j = 2 or j = 0. The order of the additions is of no account with
      // exact data.
      for (Index j = v.upper() ? i + 1 : 0; j < (v.upper() ? n : i); ++j) product[i] += op(i, j) * x[j];
    }
    return product;
  }

  Variant v;
  Int n;
  Int ld;
  Guarded<T> a;
};

template <class T>
class Triangular : public ::testing::Test {};
TYPED_TEST_SUITE(Triangular, AllTypes);

TYPED_TEST(Triangular, ProductAndSolveAreExactOnIntegers) {
  using T = TypeParam;
  Random random;
  for_each_variant([&](Variant v) {
    for (const Int n : {0, 1, 3, 64, 135}) {
      Triangle<T> t(random, v, n, 0);
      t.make_exact(random);
      const auto x = random.small<T>(n);
      const auto product = t.times(x);
      for (const Int inc : {1, -1, 2}) {
        EXPECT_TRUE(same_values(t.apply(trmv<T>, x, inc), spread(product, inc))) << describe(n, inc);
        // The solve starts from the modelled product, not from what trmv returned, so an error in
        // one routine can't cancel an error in the other.
        EXPECT_TRUE(same_values(t.apply(trsv<T>, product, inc), spread(x, inc))) << describe(n, inc);
      }
    }
  });
}

TYPED_TEST(Triangular, SlicesMakeUpTheProduct) {
  using T = TypeParam;
  Random random;
  for_each_variant([&](Variant v) {
    Triangle<T> t(random, v, 90, 0);
    t.make_exact(random);
    const auto x = random.small<T>(t.n);
    const auto product = t.times(x);
    // The ranges cover 0 to 90 without overlap, and the empty one, 7 to 7, must write nothing.
    for (const auto& [first, end, inc] : {std::array{0, 7, 1}, {7, 7, 1}, {7, 80, 1}, {7, 80, -2}, {80, 90, 3}}) {
      const Guarded<T> slice(spread(std::vector(x.begin() + first, x.begin() + end), inc));
      // An upper row needs x from its own index on, a lower row x up to its own index. For the
      // slice 7 to 80 of 90, upper gives from = 7 and 83 inputs, lower gives from = 0 and 80
      // inputs.
      const Int from = v.upper() ? first : 0;
      const Int inputs = v.upper() ? t.n - first : end;
      // The panel begins at op(A)(first, from). Transposed, that element is stored at (from,
      // first): for a lower op(A) and first = 7 it is (7, 0) with 'N' and (0, 7) otherwise.
      const T* const panel = v.trans == 'N' ? t.at(first, from) : t.at(from, first);
      // The inputs come from the whole x with increment 1. Only the slice, which holds just end -
      // first elements, uses inc.
      trmv_slice<T>(&v.uplo, &v.trans, &v.diag, &inputs, panel, &t.ld, slice.data(), &inc, ptr(end - first), &x[from]);
      EXPECT_TRUE(same_values(slice, spread(std::vector(product.begin() + first, product.begin() + end), inc)))
          << describe(first, end, inc);
    }
  });
}

/// Element i of a product within one block. `edge` counts from the shortest column, where the lone columns are.
template <class T>
T model_product(const Triangle<T>& t, Setting s, const std::vector<T>& x, Index i) {
  const bool upper = t.v.uplo == 'U';
  // The n % 4 shortest columns stand alone and the others go in fours. At n = 31 the edges 0 to 2
  // are alone and groups start at 3, 7, 11 and so on, so edge 9 has place 2 in its group. Real
  // types with a stride have no groups.
  const Index edge = upper ? i : t.n - 1 - i;
  const bool grouped = edge >= t.n % 4 && (is_complex<T> || s.incx == 1);
  const Index place_in_group = grouped ? (edge - t.n % 4) % 4 : 0;
  const auto term = [&](Index j) { return t.op(i, j) * x[j]; };
  const auto away = [&](Index distance) { return term(t.v.upper() ? i + distance : i - distance); };
  T sum = t.diagonal_term(i, x[i]);
  if (t.v.trans == 'N') {
    // At place 0 the other three columns of the group are summed before the diagonal term joins
    // them, so the loop below resumes at distance 4. A group is always whole, so distances 1 to 3
    // exist.
    const bool diagonal_last =
        is_complex<T> && grouped && place_in_group == 0 && (upper ? t.v.diag == 'U' : t.v.diag == 'N' || s.incx != 1);
    if (diagonal_last) sum = ((away(1) + away(2)) + away(3)) + sum;
    for (Index distance = diagonal_last ? 4 : 1; distance < t.n - edge; ++distance) sum += away(distance);
    return sum;
  }
  // A transposed sum first takes the neighbours within its own group, nearest first, and then the
  // rectangle beyond the group in stages. At n = 31 in the upper triangle, i = 9 adds terms 8 and
  // 7, then the count = 7 terms 0 to 6.
  for (Index distance = 1; distance <= place_in_group; ++distance) sum += away(distance);
  const Index count = edge - place_in_group;
  const Index first = upper ? 0 : t.n - count;
  const Stage vectors = grouped ? stage<T>(lanes<T>) : stage<T>(16, 16 / lanes<T>);
  // The peel is taken from the group's shortest column, not from the column of element i, so the
  // columns of one group share it.
  const T* const lead = t.at(first, upper ? count : first - 1);
  const Index peel = s.reproducible || std::is_same_v<T, double> ? 0 : peel_of(lead, count, vectors.block);
  return staged_sum(sum, count, peel, {vectors}, [&](Index k) { return term(first + k); });
}

TYPED_TEST(Triangular, ProductKeepsItsOrders) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {-2, 1}}, [&](Setting s) {
    for_each_variant([&](Variant v) {
      // Order 31 is seven groups of four and three lone columns, so both kinds occur in one
      // matrix.
      const Triangle<T> t(random, v, 31, s.matrix_offset);
      const auto x = random.uniform<T>(t.n);
      std::vector<T> expected(t.n);
      for (Index i = 0; i < t.n; ++i) expected[i] = model_product(t, s, x, i);
      EXPECT_TRUE(same_values(t.apply(trmv<T>, x, s.incx, s.vector_offset), spread(expected, s.incx)));
    });
  });
}

/// A solve within one block, unknown by unknown. Steps count the unknowns in the order of solution.
template <class T>
struct SolveModel {
  static constexpr bool double_complex = std::is_same_v<T, ComplexD>;

  const Triangle<T>& t;
  bool strided;
  std::vector<T> x;

  // x starts as the right-hand side and is overwritten one unknown at a time. Each step relies on
  // the earlier ones being solved already.
  std::vector<T> solved() {
    for (Index step = 0; step < t.n; ++step) {
      const T rest = t.v.trans == 'N' ? by_columns(step) : by_dots(step);
      x[at(step)] = t.v.diag == 'U' ? rest : divided(rest, t.op(at(step), at(step)));
    }
    return x;
  }

  // An upper system is solved from its last unknown: at n = 31, step 0 is index 30.
  Index at(Index step) const { return t.v.upper() ? t.n - 1 - step : step; }
  // Valid only for earlier < step, because before its own step x still holds the right-hand side
  // there.
  T term(Index step, Index earlier) const { return -(t.op(at(step), at(earlier)) * x[at(earlier)]); }

  T by_columns(Index step) const {
    // Groups of four count from step 0 here, so it is the end of the solve that may have an
    // incomplete group. At n = 31 the group from 28 is incomplete, and first_last is false for it.
    const Index own_group = step / 4 * 4;
    const bool first_last = double_complex && strided && t.v.diag == 'N' && own_group + 4 <= t.n;
    T rest = x[at(step)];
    // k ^ 3 reverses each group of four, so 4, 5, 6, 7 become 7, 6, 5, 4. It stays below
    // own_group, which is a multiple of 4.
    for (Index k = 0; k < own_group; ++k) rest += term(step, double_complex && t.v.upper() ? k ^ 3 : k);
    for (Index k = own_group + first_last; k < step; ++k) rest += term(step, k);
    // The first step of a group has no term from its own group. Without the test on step it would
    // subtract itself.
    return first_last && step > own_group ? rest + term(step, own_group) : rest;
  }

  // The first `before` terms are summed in stages and the rest one by one. With increment 1 the
  // unknowns go in pairs, so step 9 has 8 and then 1. For double complex they go in fours after n
  // % 4 lone ones: at n = 31, step 9 has 7 and then 2.
  T by_dots(Index step) const {
    const Index lone = t.n % 4;
    Index before = strided ? step : step / 2 * 2;
    if (double_complex) before = step < lone ? step : step - (step - lone) % 4;
    // An upper solve runs down the indices, so turning k round makes the staged terms run up them.
    const bool against_solution = t.v.upper() && !strided;
    T rest = staged_sum(x[at(step)], before, 0, stages(step),
                        [&](Index k) { return term(step, against_solution ? before - 1 - k : k); });
    for (Index k = before; k < step; ++k) rest += term(step, k);
    return rest;
  }

  Stages stages(Index step) const {
    const bool strided_backward = strided && t.v.upper();
    if (double_complex) return step < t.n % 4 ? Stages{} : Stages{stage<T>(2)};
    if (is_complex<T>) return strided_backward && t.v.trans == 'T' ? Stages{{8, {1}}, {2, {1}}} : Stages{stage<T>(8)};
    if (strided_backward && !is_single<T>) return {{8, {2, 4, 1}}};
    // With an odd order the last unknown has no partner and takes the strided form: at n = 31 that
    // is step 30.
    if (strided || step >= t.n / 2 * 2) return {stage<T>(16, 16 / lanes<T>)};
    const Stage sixteen = stage<T>(16, 2 - step % 2);
    return is_single<T> ? Stages{sixteen} : Stages{sixteen, stage<T>(4)};
  }
};

TYPED_TEST(Triangular, SolveKeepsItsOrders) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {-2, 1}}, [&](Setting s) {
    for_each_variant([&](Variant v) {
      const Triangle<T> t(random, v, 31, s.matrix_offset);
      const auto x = random.uniform<T>(t.n);
      // The model counts any increment other than 1 as strided, so -2 takes that path.
      const auto expected = SolveModel<T>{t, s.incx != 1, x}.solved();
      EXPECT_TRUE(same_values(t.apply(trsv<T>, x, s.incx, s.vector_offset), spread(expected, s.incx)));
    });
  });
}

/// Element k of x after a double complex call of order 3 on a triangle whose stored elements all equal `element`.
template <class Routine>
ComplexD after_order_3(Routine routine, Variant v, Int increment, ComplexD element, const std::vector<ComplexD>& x,
                       Index k) {
  // Equal elements everywhere make the outcome independent of which triangle is read. Only the
  // order of the additions can change it.
  const std::vector<ComplexD> a(9, element);
  std::vector<ComplexD> xs = spread(x, increment);
  routine(&v.uplo, &v.trans, &v.diag, ptr(3), a.data(), ptr(3), xs.data(), &increment);
  return xs[place(k, 3, increment)];
}

/// Every term below has the real part +0 or -0, and a sum starts at -0. Two terms taken as a pair of lanes give
/// (-0 + t) + (+0 + t) = +0, where one after the other they give -0.
TEST(DoubleComplexTriangular, SomeStridedPairsOfTermsGoAsLanes) {
  struct Case {
    bool reproducible;
    bool solve;
    char uplo;
    char trans;
    Int increment;
    bool as_lanes;
  };
  const ComplexD one_zero{1, 0};
  for (const auto& c : std::vector<Case>{{true, false, 'U', 'C', 2, true},
                                         {true, false, 'U', 'C', -1, true},
                                         {true, false, 'U', 'C', 1, false},
                                         {false, false, 'U', 'C', 2, false},
                                         {false, true, 'U', 'C', 2, true},
                                         {false, true, 'U', 'C', -1, true},
                                         {false, true, 'U', 'C', 1, false},
                                         {false, true, 'U', 'T', 2, false},
                                         {true, true, 'L', 'T', 2, true},
                                         {false, true, 'L', 'C', -2, true},
                                         {false, true, 'L', 'T', 1, false}}) {
    SCOPED_TRACE(describe(c.reproducible, c.solve, c.uplo, c.trans, c.increment));
    standin::settings().reproducible = c.reproducible;
    ComplexD result;
    if (c.solve) {
      // A unit diagonal, and products of +0 with unknowns of 1. The unknown solved last starts at -0.
      const Index last = c.uplo == 'U' ? 2 : 0;
      std::vector<ComplexD> b(3, one_zero);
      b[last] = {-0.0, 0};
      result = after_order_3(ryn_blas_avx_xztrsv, {c.uplo, c.trans, 'U'}, c.increment, {0, 0}, b, last);
    } else {
      // conj(-0 - 0i) * 1 = -0 + 0i for every term, the diagonal included. The last column has two more.
      result = after_order_3(ryn_blas_avx_xztrmv, {c.uplo, c.trans, 'N'}, c.increment, {-0.0, -0.0},
                             std::vector<ComplexD>(3, one_zero), 2);
    }
    // The sign bit is needed because +0 and -0 compare equal.
    EXPECT_EQ(std::signbit(result.re), !c.as_lanes);
    EXPECT_EQ(result.im, 0);
  }
}

TYPED_TEST(Triangular, SolveDividesByADiagonalWhoseSquareOverflows) {
  using T = TypeParam;
  // The diagonal is (3 + 4i) * 2^100 in single precision, whose squared modulus 25 * 2^200 is
  // beyond the largest float. In double precision 25 * 2^1400 is likewise too large. The quotient
  // itself is just 2.
  const T diagonal = rounded<T>(Wide{3, 4} * static_cast<long double>(by_precision<T>(0x1p100, 0x1p700)));
  T x = diagonal + diagonal;
  trsv<T>("u", "t", "n", ptr(1), &diagonal, ptr(1), &x, ptr(1));
  EXPECT_EQ(x, from_real<T>(2));
}

}  // namespace
}  // namespace ryn::test
