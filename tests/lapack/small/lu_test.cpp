// The LU factorisations, and the solves and inverses from their factors.
#include "frame/core/lapack.h"
#include "problem.h"
#include "support/quotients.h"

namespace ryn::test {
namespace {

// Checks the small LU routines for each element type in two ways: bit for bit against plain models
// that repeat the same operations in the same order, and numerically by multiplying back. Factors,
// CompleteFactors, getrfnp and invert wrap the routines, which overwrite their Argument in place;
// a const Argument still gives writable elements. Solves and inverses start from the output of
// Factors, so their tests also depend on the factorisation. Because rounding depends on order,
// regrouping a sum in a model can break the exact comparisons.
constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();

template <class T>
class Lu : public ::testing::Test {};
TYPED_TEST_SUITE(Lu, AllTypes);

// Factorises in the constructor, leaving L and U packed in a and 1-based row numbers in ipiv. The
// length of ipiv is taken from a, so a must be declared first.
template <class T>
struct Factors {
  explicit Factors(const Dense& matrix) : a(matrix), ipiv(std::min(a.m, a.n)) {
    RYN_SMALL(T, getrf_small)(&a.m, &a.n, a.data(), &a.ld, ipiv.data(), &info);
  }

  Argument<T> a;
  Guarded<Int> ipiv;
  Int info = -7;
};

// L has an implied unit diagonal and U takes the rest. For a 3 by 2 matrix this is a 3 by 2 L
// times a 2 by 2 U. The product equals the matrix with its rows already interchanged, so callers
// must apply the pivots to the original first.
Dense multiplied_back(const Dense& factors) {
  const Index steps = std::min(factors.rows, factors.columns);
  const auto lower = [&](Index i, Index j) { return i > j ? factors(i, j) : Wide(i == j); };
  return Dense::generate(factors.rows, steps, lower) * upper_part(factors, steps);
}

std::vector<std::pair<Int, Int>> shapes() {
  std::vector<std::pair<Int, Int>> all{{1, 3}, {3, 1}, {2, 3}, {3, 2}, {7, 8}, {70, 5}, {5, 21}};
  for (const Int n : orders) all.emplace_back(n, n);
  return all;
}

// Subtracts the outer product of column j and row j from the trailing block. The multipliers must
// already be in column j. Each element thus receives its subtractions in increasing order of j,
// one rounding at a time.
template <class T>
void eliminate(const Argument<T>& a, Index j) {
  for (Index k = j + 1; k < a.n; ++k) {
    for (Index i = j + 1; i < a.m; ++i) a(i, k) -= a(i, j) * a(j, k);
  }
}

TYPED_TEST(Lu, PartialPivotingKeepsItsOrderOfOperations) {
  using T = TypeParam;
  for (const auto& [m, n] : shapes()) {
    SCOPED_TRACE(describe(m, n));
    Dense matrix = random_matrix<T>(m, n, m + n);
    const Factors<T> factors(matrix);
    const Argument<T> model(matrix);
    for (Index j = 0; j < factors.ipiv.size(); ++j) {
      Index p = j;
      // The strict comparison keeps the first of equal candidates. A NaN below never wins, and a
      // NaN already at p is never displaced.
      for (Index i = j; i < m; ++i) p = abs1(model(i, j)) > abs1(model(p, j)) ? i : p;
      ASSERT_EQ(factors.ipiv[j], p + 1);
      swap_rows(matrix, j, p);
      // The whole row moves, including the multipliers to the left of column j, so that L stays in
      // step with the interchanges.
      for (Index k = 0; k < n; ++k) std::swap(model(j, k), model(p, k));
      // Real square matrices up to order 4 divide directly in their next to last column, for
      // example j = 1 when n = 3. Elsewhere the column is multiplied by the reciprocal of the
      // pivot, which can differ in the last bit.
      const bool divides = !is_complex<T> && m == n && n <= 4 && j == n - 2;
      for (Index i = j + 1; i < m; ++i) {
        model(i, j) =
            divides ? usual_quotient(model(i, j), model(j, j)) : model(i, j) * usual_quotient(one<T>, model(j, j));
      }
      eliminate(model, j);
    }
    EXPECT_EQ(factors.info, 0);
    EXPECT_TRUE(identical(factors.a, model));
    EXPECT_TRUE(nearly<T>(multiplied_back(factors.a.dense()), matrix));
  }
}

TYPED_TEST(Lu, TiesNansZerosAndTinyPivots) {
  using T = TypeParam;
  // The reciprocal of this number overflows, so multiplying by it could not give the multiplier -1
  // expected below.
  const Wide tiny = 3 * std::numeric_limits<RealOf<T>>::denorm_min();
  for (const Int n : {3, 6, 21}) {
    SCOPED_TRACE(n);
    const auto with_first_column = [n](Wide first, Wide second, Wide last) {
      Dense matrix = Dense::identity(n);
      std::tie(matrix(0, 0), matrix(1, 0), matrix(n - 1, 0)) = std::tuple(first, second, last);
      return Factors<T>(matrix);
    };
    EXPECT_EQ(with_first_column(2, -2, 2).ipiv[0], 1);
    EXPECT_EQ(with_first_column(1, -3, 3).ipiv[0], 2);
    EXPECT_EQ(with_first_column(1, nan, 3).ipiv[0], n);
    EXPECT_EQ(with_first_column(nan, 2, 3).ipiv[0], 1);
    // Complex candidates compare by |re| + |im|, so 3 + 3i counts as 6 and beats 5. A real type
    // keeps only the 3, and the first row stays.
    EXPECT_EQ(with_first_column(5, 0, {3, 3}).ipiv[0], is_complex<T> ? n : 1);
    EXPECT_NEAR(real_part(with_first_column(tiny, -tiny, 0).a(1, 0)), -1, epsilon<T>);

    Dense singular = Dense::identity(n);
    singular(1, 1) = singular(n - 1, n - 1) = 0;
    const Factors<T> factors(singular);
    // info names the first zero pivot, 1-based, and the later one in the last row does not replace
    // it. The elimination still runs to the end, so the last pivot index is set.
    EXPECT_EQ(factors.info, 2);
    EXPECT_EQ(factors.ipiv[n - 1], n);
    EXPECT_TRUE(same_values(factors.a.dense().values, singular.values));
  }
  EXPECT_EQ(Factors<T>(Dense{1, 1}).info, 1);
  EXPECT_EQ(Factors<T>(Dense{0, 3}).info, 0);
}

/// One row of a transposed solve.
template <class T>
T minus_row(T value, const std::vector<T>& t, Int n, char trans) {
  const T zero{};
  // Short single complex rows keep the even and odd terms in two separate sums. With four or six
  // terms both start from zero and value is added last; with five, value starts the even sum and
  // the last term is subtracted at the end.
  if (std::is_same_v<T, ComplexF> && n <= 7 && t.size() >= 4) {
    if (t.size() == 4) return value + ((zero - t[0] - t[2]) + (zero - t[1] - t[3]));
    if (t.size() == 5) return ((value - t[0] - t[2]) + (zero - t[1] - t[3])) - t[4];
    return value + ((zero - t[0] - t[2] - t[4]) + (zero - t[1] - t[3] - t[5]));
  }
  if (!is_complex<T>) return minus_in_sixteen_sums(value, t);
  if (trans == 'T') return is_single<T> ? minus_terms(value, t, 8, {2, 1}) : minus_terms(value, t, 8, {1});
  return is_single<T> ? minus_terms(value, t, 8, {4, 2, 1}) : minus_terms(value, t, 8, {2, 4, 1});
}

// Solves in place for one right side. Without transposition the interchanges come first, then L,
// then U. Transposed, the order reverses: U forwards with division, L backwards with its unit
// diagonal, then the interchanges from last to first. The letters are matched exactly, 'n' and 'c'
// in lower case, so 'N' would take the transposed path.
template <class T>
void model_solve(char trans, const Factors<T>& factors, T* x) {
  const Int n = factors.a.n;
  const auto a = [&](Index i, Index j) { return trans == 'c' ? conj(factors.a(i, j)) : factors.a(i, j); };
  if (trans == 'n') {
    for (Index i = 0; i < n; ++i) std::swap(x[i], x[factors.ipiv[i] - 1]);
    for (Index i = 0; i < n; ++i) {
      for (Index k = 0; k < i; ++k) x[i] -= a(i, k) * x[k];
    }
    for (Index i = n - 1; i >= 0; --i) {
      for (Index k = n - 1; k > i; --k) x[i] -= a(i, k) * x[k];
      x[i] = usual_quotient(x[i], a(i, i));
    }
    return;
  }
  // Collects the products in increasing k, from elements of x that this sweep has already solved;
  // minus_row then decides how they are grouped.
  const auto row = [&](Index i, Index begin, Index end) {
    std::vector<T> terms;
    for (Index k = begin; k < end; ++k) terms.push_back(a(k, i) * x[k]);
    return minus_row(x[i], terms, n, trans);
  };
  for (Index i = 0; i < n; ++i) x[i] = usual_quotient(row(i, 0, i), a(i, i));
  for (Index i = n - 1; i >= 0; --i) x[i] = row(i, i + 1, n);
  for (Index i = n - 1; i >= 0; --i) std::swap(x[i], x[factors.ipiv[i] - 1]);
}

/// Well conditioned, with its large elements `offset` rows below the diagonal, cyclically.
template <class T>
Dense dominant_matrix(Int n, Int offset) {
  Dense matrix = random_matrix<T>(n, n, n);
  // For n = 5 and an offset of 2, columns 0 to 4 get 7 added in rows 2, 3, 4, 0 and 1, which
  // forces row interchanges. An offset of 0 puts the large elements on the diagonal.
  for (Index j = 0; j < n; ++j) matrix((j + offset) % n, j) += n + 2;
  // The passage through Argument rounds the elements to T, so later residuals are measured against
  // the matrix that the routine really received.
  return Argument<T>(matrix).dense();
}

TYPED_TEST(Lu, SolvesKeepTheirOrderOfOperations) {
  using T = TypeParam;
  for (const Int n : orders) {
    const Dense matrix = dominant_matrix<T>(n, 2);
    const Dense sides = Wide(n) * random_matrix<T>(n, 3);
    const Factors<T> factors(matrix);
    for (const char trans : {'n', 'T', 'c'}) {
      SCOPED_TRACE(describe(n, trans));
      const Argument<T> b(sides);
      const Argument<T> model(sides);
      Int info = 7;
      RYN_SMALL(T, getrs_small)
      (&trans, &n, &b.n, factors.a.data(), &factors.a.ld, factors.ipiv.data(), b.data(), &b.ld, &info);
      for (Index j = 0; j < b.n; ++j) model_solve(trans, factors, &model(0, j));
      EXPECT_EQ(info, 0);
      EXPECT_TRUE(identical(b, model));
      EXPECT_TRUE(nearly<T>(matrix.op(trans) * b.dense(), sides));
    }
  }
}

TYPED_TEST(Lu, SolveReportsTheFirstIllegalArgument) {
  using T = TypeParam;
  // Each case ends with the position of the argument to be reported, and the earliest illegal one
  // wins: 'x' hides the order of -1. '\xCE' is 'N' with its top bit set and must not pass for it.
  // lda must be at least 1 even for order 0. The last two cases are legal but empty, so the null
  // arrays are not touched.
  const std::tuple<char, Int, Int, Int, Int, Int> cases[] = {
      {'x', -1, 1, 1, 1, 1}, {'\xCE', 1, 1, 1, 1, 1}, {'N', -1, -1, 1, 1, 2}, {'N', 1, -1, 0, 1, 3},
      {'N', 0, 1, 0, 0, 5},  {'t', 2, 1, 2, 1, 8},    {'N', 0, 1, 1, 1, 0},   {'C', 2, 0, 2, 2, 0}};
  for (const auto& [trans, n, nrhs, lda, ldb, position] : cases) {
    Int info = 7;
    RYN_SMALL(T, getrs_small)(&trans, &n, &nrhs, nullptr, &lda, nullptr, nullptr, &ldb, &info);
    EXPECT_EQ(info, -position);
    const std::string routine = position == 0 ? "" : by_type<T>("SGETRS", "DGETRS", "CGETRS", "ZGETRS");
    EXPECT_EQ(standin::take_argument_error(), (standin::ArgumentError{routine, position}));
  }
}

TYPED_TEST(Lu, TheCoreFactorisesAndSolves) {
  using T = TypeParam;
  // Worked through, the rows swap, the multiplier is 0.5 and the second pivot is 4 - 0.5 * 4 = 2.
  // The right side becomes (10, 4), giving 4 / 2 = 2 and (10 - 4 * 2) / 2 = 1. Every step is
  // exact, so the comparison can be too.
  const Argument<T> a(by_rows({{1, 4}, {2, 4}}));
  const Argument<T> b(by_rows({{9}, {10}}));
  Int ipiv[2];
  Int info = 7;
  by_type<T>(ryn_lapack_sgetrf, ryn_lapack_dgetrf, ryn_lapack_cgetrf, ryn_lapack_zgetrf)(&a.m, &a.n, a.data(), &a.ld,
                                                                                         ipiv, &info);
  const auto getrs = by_type<T>(ryn_lapack_sgetrs, ryn_lapack_dgetrs, ryn_lapack_cgetrs, ryn_lapack_zgetrs);
  getrs("N", &a.n, &b.n, a.data(), &a.ld, ipiv, b.data(), &b.ld, &info);
  EXPECT_TRUE(same_values(b.dense().values, by_rows({{1}, {2}}).values));
}

// info goes in as well as out, because the routine may leave the incoming value alone; the result
// shows whether it did.
template <class T>
Int getrfnp(const Argument<T>& a, Int info) {
  RYN_SMALL(T, getrfnp_small)(&a.m, &a.n, a.data(), &a.ld, &info);
  return info;
}

template <class T>
T smith(T x, T d) {
  if constexpr (is_complex<T>) {
    return divided_by_smith(x, d);
  } else {
    return x / d;
  }
}

TYPED_TEST(Lu, WithoutPivotingEveryMultiplierIsAQuotient) {
  using T = TypeParam;
  for (const auto& [m, n] : shapes()) {
    SCOPED_TRACE(describe(m, n));
    const Argument<T> a(random_matrix<T>(m, n));
    const Argument<T> model(a.dense());
    for (Index j = 0; j < std::min(m, n); ++j) {
      for (Index i = j + 1; i < m; ++i) model(i, j) = smith(model(i, j), model(j, j));
      eliminate(model, j);
    }
    if constexpr (is_complex<T>) {
      if (m == 2 && n == 2) {
        // For a complex 2 by 2 the corner subtracts the partial products one after the other
        // instead of forming l * u first, which rounds differently. a(1, 1) is still the original
        // element here, since the routine runs only afterwards.
        const auto [corner, l, u] = std::tuple(a(1, 1), model(1, 0), model(0, 1));
        model(1, 1) = {(corner.re - l.re * u.re) + l.im * u.im, (corner.im - l.re * u.im) - l.im * u.re};
      }
    }
    EXPECT_EQ(getrfnp(a, 7), m == 1 && n == 1 ? 0 : 7);
    EXPECT_TRUE(identical(a, model));
  }
}

TYPED_TEST(Lu, WithoutPivotingZeroPivotsAreRecordedAndPassed) {
  using T = TypeParam;
  for (const Int n : {2, 3, 6}) {
    Dense matrix = Dense::identity(n);
    matrix(1, 1) = 0;
    EXPECT_EQ(getrfnp(Argument<T>(matrix), 0), 2);
    // An info that is already nonzero survives a later zero pivot.
    EXPECT_EQ(getrfnp(Argument<T>(matrix), 9), 9);
    matrix(0, 0) = 0;
    matrix(0, 1) = matrix(1, 0) = 2;
    const Argument<T> a(matrix);
    // Up to order 5, a zero in the very first pivot overwrites even a nonzero info.
    EXPECT_EQ(getrfnp(a, 9), n <= 5 ? 1 : 9);
    // The column under a zero pivot stays undivided, so the multiplier is 2 and the element
    // becomes 0 - 2 * 2 = -4. At order 2 it stays 0.
    EXPECT_EQ(wide(a(1, 1)), Wide(n == 2 ? 0 : -4));
  }
}

template <class T>
struct CompleteFactors {
  explicit CompleteFactors(const Dense& matrix) : a(matrix), ipiv(a.n), jpiv(a.n) {
    RYN_SMALL(T, getc2)(&a.n, a.data(), &a.ld, ipiv.data(), jpiv.data(), &info);
  }

  Argument<T> a;
  Guarded<Int> ipiv;
  Guarded<Int> jpiv;
  Int info = -7;
};

TYPED_TEST(Lu, CompletePivotingMultipliesBack) {
  using T = TypeParam;
  for (const Int n : orders) {
    Dense matrix = random_matrix<T>(n, n);
    const CompleteFactors<T> factors(matrix);
    for (Index i = 0; i < n; ++i) {
      swap_rows(matrix, i, factors.ipiv[i] - 1);
      swap_columns(matrix, i, factors.jpiv[i] - 1);
      // Complete pivoting picks the largest element left, so no element to the right of a pivot in
      // its row may exceed it.
      for (Index j = i; j < n; ++j) EXPECT_LE(abs1(factors.a(i, j)), abs1(factors.a(i, i)));
    }
    EXPECT_EQ(factors.info, 0);
    EXPECT_TRUE(nearly<T>(multiplied_back(factors.a.dense()), matrix)) << n;
  }
}

TYPED_TEST(Lu, CompletePivotingOnTiesFloorsAndNans) {
  using T = TypeParam;
  // Pivots below a floor are replaced by it. The floor is epsilon times the largest element, but
  // not less than this value.
  const long double least = std::numeric_limits<RealOf<T>>::min() / epsilon<T>;
  struct Case {
    Dense matrix;
    std::vector<Int> ipiv, jpiv;
    Int info;
    Wide corner;
  };
  const Wide not_a_number{nan, is_complex<T> ? nan : 0};
  // Ties go to the last candidate, column by column: in {{1, 2}, {2, 1}} the 2 in the first row is
  // taken, and the corner becomes 2 - 0.5 * 1 = 1.5. With all fours the corner cancels to 0 and is
  // raised to 4 * epsilon, with info 2. In the zero matrix info names the last replaced pivot, 3.
  // NaNs win no comparison, so nothing moves and info stays 0.
  const Case cases[] = {{by_rows({{1, 2}, {2, 1}}), {1, 2}, {2, 2}, 0, 1.5},
                        {by_rows({{4, 4}, {4, 4}}), {2, 2}, {2, 2}, 2, 4 * epsilon<T>},
                        {Dense{3, 3}, {3, 3, 3}, {3, 3, 3}, 3, least},
                        {by_rows({{Wide(0.6 * least, 0.6 * least)}}), {1}, {1}, 1, least},
                        {by_rows({{nan, nan}, {nan, nan}}), {1, 2}, {1, 2}, 0, not_a_number},
                        {by_rows({{1, nan, nan}, {0, 0, 0}, {0, 0, 0}}), {1, 2, 3}, {1, 2, 3}, 0, not_a_number}};
  for (const Case& expected : cases) {
    const CompleteFactors<T> factors(expected.matrix);
    EXPECT_EQ(factors.ipiv.values(), expected.ipiv);
    EXPECT_EQ(factors.jpiv.values(), expected.jpiv);
    EXPECT_EQ(factors.info, expected.info);
    EXPECT_TRUE(same_values(std::vector{factors.a.dense().values.back()}, std::vector{expected.corner}));
  }
  Int info = 7;
  RYN_SMALL(T, getc2)(ptr(-2), nullptr, ptr(1), nullptr, nullptr, &info);
  EXPECT_EQ(info, 0);
}

// Inverts U in place column by column, then solves for the inverse of A times L = inverse of U
// from the last column back, and finally undoes the interchanges as column swaps in reverse. For U
// = {{2, 1}, {0, 1}} the first part gives {{0.5, -0.5}, {0, 1}}.
template <class T>
void model_inverse(const Argument<T>& a, const Int* ipiv) {
  for (Index j = 0; j < a.n; ++j) {
    a(j, j) = smith(one<T>, a(j, j));
    // i must increase, because the sum for row i reads elements of column j further down that
    // still belong to U.
    for (Index i = 0; i < j; ++i) {
      T sum = a(i, j) * a(i, i);
      for (Index k = i + 1; k < j; ++k) sum += a(k, j) * a(i, k);
      a(i, j) = sum * -a(j, j);
    }
  }
  for (Index j = a.n - 1; j >= 0; --j) {
    std::vector<T> l(a.n);
    // Moves the multipliers out and leaves zeros in their place, so that the column can collect
    // the result.
    for (Index k = j + 1; k < a.n; ++k) std::swap(l[k], a(k, j));
    for (Index i = 0; i < a.n; ++i) {
      for (Index k = j + 1; k < a.n; ++k) a(i, j) += -l[k] * a(i, k);
    }
  }
  // Starts at the next to last column, so the last pivot is not read. Null pivots skip the swaps
  // altogether.
  for (Index j = a.n - 2; j >= 0 && ipiv != nullptr; --j) std::swap_ranges(&a(0, j), &a(a.n, j), &a(0, ipiv[j] - 1));
}

/// getri, or getrinp if there are no pivots. Returns `info`, which starts as -7.
template <class T>
Int invert(Int n, const Argument<T>& a, const Int* ipiv, Int lwork = 0) {
  const Guarded<T> work(n > 6 ? n : 1);
  Int info = -7;
  if (ipiv != nullptr) {
    RYN_SMALL(T, getri_small)(&n, a.data(), &a.ld, ipiv, work.data(), &lwork, &info);
  } else {
    RYN_SMALL(T, getrinp_small)(&n, a.data(), &a.ld, work.data(), &lwork, &info);
  }
  // The size is reported in the first element on every path, including empty, singular and query
  // calls.
  EXPECT_EQ(wide(work[0]), Wide(std::max(1, n)));
  return info;
}

TYPED_TEST(Lu, InversesKeepTheirOrderOfOperations) {
  using T = TypeParam;
  for (const Int n : orders) {
    for (const bool pivoted : {false, true}) {
      SCOPED_TRACE(describe(n, pivoted));
      // Without pivots the large elements lie on the diagonal, so that the factorisation has no
      // interchanges for getrinp to miss.
      const Dense matrix = dominant_matrix<T>(n, pivoted ? 2 : 0);
      const Factors<T> factors(matrix);
      const Argument<T> model(factors.a.dense());
      const Int* const ipiv = pivoted ? factors.ipiv.data() : nullptr;
      // An index this far out shows that neither the routine nor the model uses the last pivot.
      factors.ipiv[n - 1] = -1000;
      model_inverse(model, ipiv);
      EXPECT_EQ(invert(n, factors.a, ipiv), 0);
      EXPECT_TRUE(identical(factors.a, model));
      EXPECT_TRUE(nearly<T>(matrix * factors.a.dense(), Dense::identity(n)));
    }
  }
}

TYPED_TEST(Lu, InversesOfNothingOfSingularFactorsAndOfZeros) {
  using T = TypeParam;
  const Int unmoved[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (const Int* ipiv : {unmoved, static_cast<const Int*>(nullptr)}) {
    Dense singular = random_matrix<T>(9, 9);
    singular(1, 1) = singular(3, 3) = -0.0;
    const Argument<T> a(singular);
    EXPECT_EQ(invert(5, a, ipiv), 2);
    EXPECT_EQ(invert(9, a, ipiv), 2);
    // A size query and an order of 0 both leave info at its starting -7, while a negative order
    // sets it to 0. The matrix must come through all five calls bit for bit, signs of zeros
    // included.
    EXPECT_EQ(invert(9, a, ipiv, -1), -7);
    EXPECT_EQ(invert(0, a, ipiv), -7);
    EXPECT_EQ(invert(-2, a, ipiv), 0);
    EXPECT_TRUE(identical(a, Argument<T>(singular)));

    const Argument<T> triangular(by_rows({{2, 1}, {0, 1}}));
    invert(2, triangular, ipiv);
    // The two routines differ in the sign of a zero: below the diagonal getrinp leaves -0 where
    // getri leaves +0.
    EXPECT_EQ(std::signbit(real_part(triangular(1, 0))), ipiv == nullptr);
    EXPECT_EQ(std::signbit(imag_part(triangular(1, 1))), ipiv == nullptr && is_complex<T>);
  }
}

}  // namespace
}  // namespace ryn::test
