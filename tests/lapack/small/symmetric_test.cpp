// The Cholesky and the symmetric indefinite factorisations.
#include "problem.h"

namespace ryn::test {
namespace {

/// The lower triangle of `a`, or for 'u' its conjugate transpose, with NaN in the other triangle.
template <class T>
Argument<T> triangle_of(const Dense& a, char uplo) {
  // With the conjugate transpose, stored(j, i) for 'u' is the conjugate of stored(i, j) for the
  // lower triangle, so both describe the same Hermitian matrix.
  Argument<T> stored(uplo == 'u' ? a.op('C') : a);
  for (Index j = 0; j < a.rows; ++j) {
    for (Index i = 0; i < j; ++i) (uplo == 'u' ? stored(j, i) : stored(i, j)) = poison<T>();
  }
  return stored;
}

template <class T>
Dense positive_definite(Int n) {
  const Dense root = random_matrix<T>(n, n, n);
  // The added identity keeps the eigenvalues at 1 or more, up to rounding, so no pivot fails.
  return root * root.op('C') + Dense::identity(n);
}

template <class T>
class Cholesky : public ::testing::Test {};
TYPED_TEST_SUITE(Cholesky, AllTypes);

/// value - conj(w) * x for complex data, grouped as the path does.
template <class T>
T minus_term(T value, T w, T x, Int n, char uplo) {
  // Here the product is formed whole and subtracted once. The other cases subtract its two halves
  // in turn, which rounds differently, and order 5 is where the imaginary part changes which half
  // goes first.
  if (n > 5 && uplo == 'u') return value - T{w.re * x.re + w.im * x.im, w.re * x.im - w.im * x.re};
  const auto re = (value.re - w.re * x.re) - w.im * x.im;
  return {re, n <= 5 ? (value.im + w.im * x.re) - w.re * x.im : (value.im - w.re * x.im) + w.im * x.re};
}

template <class T>
void model_cholesky(const Argument<T>& a, char uplo) {
  // Index (i, j) means the lower factor; for 'u' it lands on the mirrored element, so one set of
  // loops serves both triangles.
  const auto f = [&](Index i, Index j) -> T& { return uplo == 'u' ? a(j, i) : a(i, j); };
  const auto updated = [&](Index i, Index j) {
    T value = f(i, j);
    if constexpr (is_complex<T>) {
      // Diagonal elements take the grouping of the upper path whichever triangle is stored.
      for (Index k = 0; k < j; ++k) value = minus_term(value, f(j, k), f(i, k), a.n, i == j ? 'u' : uplo);
      return value;
    } else {
      std::vector<T> terms;
      for (Index k = 0; k < j; ++k) terms.push_back(f(j, k) * f(i, k));
      // Lanes matter only from column 16 on. Column 33, for example, has 32 terms in the sixteen
      // sums and one subtracted afterwards.
      return i == j || uplo == 'u' ? minus_in_sixteen_sums(value, terms) : minus_terms(value, terms, 1, {});
    }
  };
  // Column j reads the finished columns before it, so the columns must be done in ascending order.
  for (Index j = 0; j < a.n; ++j) {
    const auto root = std::sqrt(real_part(updated(j, j)));
    f(j, j) = from_real<T>(root);
    // Real orders up to 5 divide in the last column that has an element below its diagonal, for
    // example j = 3 of n = 5. Elsewhere the reciprocal is rounded first and then multiplied, which
    // can differ in the last bit.
    const bool divides = !is_complex<T> && a.n <= 5 && j == a.n - 2;
    for (Index i = j + 1; i < a.n; ++i) f(i, j) = divides ? updated(i, j) / root : updated(i, j) * (1 / root);
  }
}

/// Runs the self-contained routine or the one on the core's BLAS. Returns `info`, which starts as 77.
template <class T>
Int cholesky(const Argument<T>& a, char uplo, bool on_core) {
  const auto by_name = uplo == 'u' ? RYN_SMALL(T, potrf_u_small) : RYN_SMALL(T, potrf_l_small);
  // The routines on the core write info only on failure, so 77 means success there, whereas the
  // self-contained one must set 0.
  Int info = 77;
  (on_core ? by_name : RYN_SMALL(T, potrf_small))(on_core ? nullptr : &uplo, &a.n, a.data(), &a.ld, &info);
  return info;
}

TYPED_TEST(Cholesky, KeepsItsOrderOfOperationsAndItsTriangle) {
  using T = TypeParam;
  // Beside the usual orders, those at which the upper loop changes how it keeps the finished rows.
  std::vector<Int> cholesky_orders(std::begin(orders), std::end(orders));
  cholesky_orders.insert(cholesky_orders.end(), {16, 24, 32, 33});
  for (const Int n : cholesky_orders) {
    const Dense matrix = positive_definite<T>(n);
    // Any letter but 'u' means the lower triangle, in these helpers as in the routine.
    for (const char uplo : {'u', 'X'}) {
      for (const bool on_core : {false, true}) {
        SCOPED_TRACE(describe(n, uplo, on_core));
        // The imaginary 7 on the diagonal must be ignored: the product is compared with the matrix
        // without it.
        const Argument<T> a = triangle_of<T>(matrix + Wide(0, 7) * Dense::identity(n), uplo);
        EXPECT_EQ(cholesky(a, uplo, on_core), on_core ? 77 : 0);
        const Dense u = upper_part(uplo == 'u' ? a.dense() : a.dense().op('C'), n);
        EXPECT_TRUE(nearly<T>(u.op('C') * u, matrix));
        // On the core the order of operations is not modelled, so its own factor is the expected
        // value. That leaves the check that the other triangle and the spare row are untouched.
        const Argument<T> model = triangle_of<T>(on_core ? u.op('C') : matrix, uplo);
        if (!on_core) model_cholesky(model, uplo);
        EXPECT_TRUE(same_values(a.elements, model.elements));
      }
    }
  }
}

TYPED_TEST(Cholesky, StopsAtThePivotThatIsNotPositive) {
  using T = TypeParam;
  for (const Int n : {3, 7}) {
    for (const Wide pivot : {Wide(0), Wide(-3), Wide(NAN)}) {
      // The first column becomes 4 / 2 = 2, so the second pivot is 4 + pivot - 2 * 2 = pivot and
      // info is 2. The expected matrix keeps that pivot without a root, and the columns after it
      // still hold 4.
      Dense matrix = Dense::generate(n, n, [](Index, Index) { return 4; });
      matrix(1, 1) += pivot;
      Dense expected = Dense::generate(n, n, [](Index, Index j) { return j == 0 ? 2 : 4; });
      expected(1, 1) = pivot;
      for (const auto& [uplo, on_core] : {std::pair{'u', false}, {'L', false}, {'u', true}, {'L', true}}) {
        const Argument<T> a = triangle_of<T>(matrix, uplo);
        EXPECT_EQ(cholesky(a, uplo, on_core), 2);
        EXPECT_TRUE(same_values(a.elements, triangle_of<T>(expected, uplo).elements));
      }
    }
    Dense infinite = Dense::identity(n);
    infinite(1, 0) = INFINITY;
    const Argument<T> a = triangle_of<T>(infinite, 'L');
    EXPECT_EQ(cholesky(a, 'L', false), 2);
    // The pivot is 1 - inf * inf. Complex orders above 5 also keep the imaginary part of that
    // update, where inf * 0 gives NaN.
    EXPECT_EQ(std::isnan(imag_part(a(1, 1))), is_complex<T> && n > 5);
  }
  EXPECT_EQ(cholesky(Argument<T>(Dense{}), 'u', false), 0);
  EXPECT_EQ(cholesky(Argument<T>(Dense{}), 'u', true), 77);
}

template <class R>
class Indefinite : public ::testing::Test {};
TYPED_TEST_SUITE(Indefinite, RealTypes);

template <class R>
struct Ldl {
  // uplo is declared before a, so it is already set when triangle_of reads it; swapping the
  // members would break this.
  Ldl(const Dense& matrix, char triangle) : uplo(triangle), a(triangle_of<R>(matrix, uplo)), ipiv(a.n) {
    const auto upper = by_precision<R>(ryn_lapack_ps_avx_ssytrf_u_small, ryn_lapack_ps_avx_dsytrf_u_small);
    const auto lower = by_precision<R>(ryn_lapack_ps_avx_ssytrf_l_small, ryn_lapack_ps_avx_dsytrf_l_small);
    (uplo == 'u' ? upper : lower)(&uplo, &a.n, a.data(), &a.ld, ipiv.data(), &info);
  }

  /// P(1) L(1) P(2) L(2) ... D and their transposes, multiplied out.
  Dense product() const {
    // The upper form is factored from the last column to the first, so the walk runs backwards and
    // "below" means towards index 0.
    const Index step = uplo == 'u' ? -1 : 1;
    const auto inside = [&](Index k) { return 0 <= k && k < a.n; };
    Dense l = Dense::identity(a.n);
    Dense d{a.n, a.n};
    for (Index k = uplo == 'u' ? a.n - 1 : 0; inside(k);) {
      // A negative entry marks a block of order 2 covering k and last, and the interchange then
      // concerns last, not k. Entries count from 1.
      const Index last = ipiv[k] < 0 ? k + step : k;
      // Swapping columns multiplies by P from the right, and it has to come before the multipliers
      // of the same step.
      swap_columns(l, last, std::abs(ipiv[k]) - 1);
      for (Index j = k; j != last + step; j += step) {
        d(j, j) = a(j, j);
        // For a block of order 2, a(last, j) holds an element of D, so the multipliers start only
        // beyond last.
        d(last, j) = d(j, last) = a(last, j);
        for (Index i = last + step; inside(i); i += step) {
          for (Index r = 0; r < a.n; ++r) l(r, j) += l(r, i) * wide(a(i, j));
        }
      }
      k = last + step;
    }
    return l * d * l.op('T');
  }

  char uplo;
  Argument<R> a;
  Guarded<Int> ipiv;
  Int info = -7;
};

TYPED_TEST(Indefinite, FactorsMultiplyBack) {
  using R = TypeParam;
  for (const Int n : orders) {
    Dense matrix = random_matrix<R>(n, n) + random_matrix<R>(n, n).op('T');
    // A zero diagonal forces interchanges or blocks of order 2. Order 1 is left out, as its only
    // pivot would be zero. The plain pass must come first because the matrix is changed in place.
    for (const bool hollow : {false, n > 1}) {
      for (Index i = 0; i < n && hollow; ++i) matrix(i, i) = 0;
      for (const char uplo : {'u', 'l'}) {
        const Ldl<R> factors(matrix, uplo);
        EXPECT_EQ(factors.info, 0);
        EXPECT_TRUE(nearly<R>(factors.product(), matrix)) << describe(n, hollow, uplo);
        EXPECT_TRUE(n == 1 || is_nan(uplo == 'u' ? factors.a(1, 0) : factors.a(0, 1)));
      }
    }
  }
}

TYPED_TEST(Indefinite, ChoosesItsPivots) {
  // A diagonal element is accepted at once from (1 + sqrt(17)) / 8, about 0.6404, times the
  // largest element of its column, hence 0.641 against 0.640. In {{1, 2}, {2, 4}} the lower form
  // finds 1 < 1.28, swaps in the 4 and meets 1 - 2 * 2 / 4 = 0 at step 2; the upper form starts at
  // the 4 and meets that zero at 1. For several zero pivots info names the first one met, so 'u'
  // gives 3.
  const std::tuple<Dense, char, std::vector<Int>, Int> cases[] = {
      {by_rows({{0, 1}, {1, 0}}), 'l', {-2, -2}, 0},
      {by_rows({{0, 1}, {1, 0}}), 'u', {-1, -1}, 0},
      {by_rows({{1, 2}, {2, 4}}), 'l', {2, 2}, 2},
      {by_rows({{1, 2}, {2, 4}}), 'u', {1, 2}, 1},
      {by_rows({{0.641, 1}, {1, 0}}), 'l', {1, 2}, 0},
      {by_rows({{0.640, 1}, {1, 0}}), 'l', {-2, -2}, 0},
      {by_rows({{0.5, 1, 0}, {1, 0, 4}, {0, 4, 0}}), 'l', {1, -3, -3}, 0},
      {Dense{3, 3}, 'l', {1, 2, 3}, 1},
      {Dense{3, 3}, 'u', {1, 2, 3}, 3},
      {by_rows({{NAN}}), 'u', {1}, 1},
      {Dense{}, 'u', {}, 0}};
  for (const auto& [matrix, uplo, ipiv, info] : cases) {
    const Ldl<TypeParam> factors(matrix, uplo);
    EXPECT_EQ(factors.ipiv.values(), ipiv);
    EXPECT_EQ(factors.info, info);
  }
}

}  // namespace
}  // namespace ryn::test
