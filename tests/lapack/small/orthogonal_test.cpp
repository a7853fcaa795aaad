// The QR factorisation and the singular value decomposition.
#include "problem.h"

namespace ryn::test {
namespace {

// Runs the small QR and singular value routines on guarded copies of dense matrices and checks the
// factors by multiplying them back in wide arithmetic. The constructors of QrFactors and
// Decomposition make the call and expect info to be 0, so a test builds one and then reads its
// members. Beyond the products, the tests pin signs, the order of sums and the order of tied
// values, which a change in the routines can alter while the factors still multiply back.
template <class T>
class Qr : public ::testing::Test {};
TYPED_TEST_SUITE(Qr, AllTypes);

template <class T>
struct QrFactors {
  // info starts as 7, so a routine that never writes it fails the check. work keeps one element
  // even for n = 0, so work[0] can always be read.
  explicit QrFactors(const Dense& matrix, Int lwork = 0) : a(matrix), tau(std::min(a.m, a.n)), work(std::max(1, a.n)) {
    Int info = 7;
    RYN_SMALL(T, geqrf_small)(&a.m, &a.n, a.data(), &a.ld, tau.data(), work.data(), &lwork, &info);
    EXPECT_EQ(info, 0);
  }

  /// Q times x.
  Dense applied_to(Dense x) const {
    // Q is H(0) H(1) ... with H(j) = I - tau[j] v v^H, so the last reflector meets x first.
    for (Index j = tau.size() - 1; j >= 0; --j) {
      // The one at row j is implied: the stored a(j, j) belongs to R and must not be read as part
      // of v.
      const Dense v = Dense::generate(a.m, 1, [&](Index i, Index) { return i > j ? wide(a(i, j)) : Wide(i == j); });
      x = x + (-wide(tau[j]) * v) * (v.op('C') * x);
    }
    return x;
  }

  Argument<T> a;
  Guarded<T> tau;
  Guarded<T> work;
};

TYPED_TEST(Qr, FactorsMultiplyBackOverTheWholeRange) {
  using T = TypeParam;
  using Limits = std::numeric_limits<RealOf<T>>;
  const std::pair<Int, Int> shapes[] = {{1, 1}, {2, 2},   {3, 3},  {4, 4},  {5, 5},
                                        {6, 6}, {19, 19}, {37, 3}, {3, 12}, {1, 2}};
  for (const auto& [m, n] : shapes) {
    // At the two outer sizes the squares of typical elements leave the range of the type, so a
    // norm summed from plain squares would become zero or infinity.
    for (const Wide size : {Wide(1), Wide(Limits::min() * 1024), Wide(Limits::max() / 1024)}) {
      SCOPED_TRACE(describe(m, n, size));
      const Dense matrix = size * random_matrix<T>(m, n);
      const QrFactors<T> qr(matrix);
      const Dense q = qr.applied_to(Dense::identity(m));
      EXPECT_TRUE(nearly<T>(q * upper_part(qr.a.dense(), m), matrix));
      EXPECT_TRUE(nearly<T>(q.op('C') * q, Dense::identity(m)));
      // The diagonal of R comes out real for complex data too.
      for (Index j = 0; j < qr.tau.size(); ++j) EXPECT_EQ(imag_part(qr.a(j, j)), 0);
      EXPECT_EQ(wide(qr.work[0]), Wide(n));
    }
  }
}

TYPED_TEST(Qr, FixedOrdersGiveTheBitsOfTheGeneralPath) {
  using T = TypeParam;
  // Both matrices start from the same seed and fill column by column, so the test relies on their
  // first n columns being equal. Their ld is n + 1 in both, which lets whole columns be compared,
  // poisoned row included.
  for (Int n = 1; n <= 5; ++n) {
    const QrFactors<T> square(random_matrix<T>(n, n));
    const QrFactors<T> extended(random_matrix<T>(n, n + 9));
    EXPECT_TRUE(same_bits(square.a.elements, std::vector(&extended.a(0, 0), &extended.a(0, n))));
    EXPECT_TRUE(same_bits(square.tau, extended.tau));
  }
}

TYPED_TEST(Qr, SignsIdentitiesAndQueries) {
  using T = TypeParam;
  // Column (3, 4) has norm 5, so R starts with -5, tau = (-5 - 3) / -5 = 1.6 and v = (1, 4 / 8).
  // For column (0, -5), w = 0.5 * -5 = -2.5, which gives 0 + 4 = 4 and -5 + 4 * 0.5 = -3. The last
  // row has nothing below it, so its tau is 0.
  const QrFactors<T> simple(by_rows({{3, 0}, {4, -5}}));
  EXPECT_TRUE(nearly<T>(simple.a.dense(), by_rows({{-5, 4}, {0.5, -3}})));
  EXPECT_TRUE(same_values(simple.tau, rounded<T>(std::vector<Wide>{1.6L, 0})));
  // A negative zero counts as positive here: copying its sign bit would give 2.
  EXPECT_EQ(wide(QrFactors<T>(by_rows({{-0.0}, {2}})).a(0, 0)), Wide(-2));
  // The zero below the first diagonal element still multiplies the infinity, which makes a(0, 1)
  // NaN; an update that skipped zeros would leave it finite.
  EXPECT_TRUE(is_nan(QrFactors<T>(by_rows({{1, 1}, {0, INFINITY}})).a(0, 1)));

  const QrFactors<T> query(random_matrix<T>(3, 7), -1);
  EXPECT_TRUE(identical(query.a, Argument<T>(random_matrix<T>(3, 7))));
  EXPECT_EQ(wide(query.work[0]), Wide(7));
  EXPECT_EQ(wide(QrFactors<T>(Dense{0, 3}).work[0]), Wide(3));
  EXPECT_TRUE(is_nan(QrFactors<T>(Dense{}).work[0]));
}

template <class R>
class RealQr : public ::testing::Test {};
TYPED_TEST_SUITE(RealQr, RealTypes);

TYPED_TEST(RealQr, OnlyLongDoubleColumnsAreSummedInLanes) {
  using R = TypeParam;
  // Sixteen lanes take whole blocks only: 15 terms are summed one by one, 16 fill one block, and
  // 37 leave 5 after two blocks.
  for (const Int m : {15, 16, 37}) {
    const Argument<R> a(random_matrix<R>(m, 12));
    // Later reflectors do not touch row 0, so that row shows the effect of the first one alone.
    const QrFactors<R> qr(a.dense());
    for (Index j = 1; j < a.n; ++j) {
      // The terms are negated because the helpers subtract them. The first one belongs to the
      // implied one of v, so the lanes count from row 0.
      std::vector<R> terms{-a(0, j)};
      for (Index i = 1; i < m; ++i) terms.push_back(-(a(i, j) * qr.a(i, 0)));
      const R w = is_single<R> ? minus_terms(R{}, terms, 1, {}) : minus_in_sixteen_sums(R{}, terms);
      EXPECT_EQ(qr.a(0, j), a(0, j) - qr.tau[0] * w);
    }
  }
}

template <class T>
class Svd : public ::testing::Test {};
TYPED_TEST_SUITE(Svd, AllTypes);

template <class T>
struct Decomposition {
  /// U and VT come in as twice the identity, and as null pointers for the job N.
  Decomposition(const Dense& matrix, char jobu, char jobvt)
      : a(matrix), u(Wide(2) * Dense::identity(a.m)), vt(Wide(2) * Dense::identity(a.n)), s(std::min(a.m, a.n)) {
    Int info = 7;
    // Between the last leading dimension and info, the real routines take two arguments and the
    // complex ones three. They are passed as null, so the calls rely on their not being read.
    const auto call = [&](auto... unread) {
      RYN_SMALL(T, gesvd_square_small)
      (&jobu, &jobvt, &a.m, &a.n, a.data(), &a.ld, s.data(), &a.m, jobu == 'N' ? nullptr : u.data(), &u.ld, &a.n,
       jobvt == 'N' ? nullptr : vt.data(), &vt.ld, unread..., &info);
    };
    if constexpr (is_complex<T>) {
      call(nullptr, nullptr, nullptr);
    } else {
      call(nullptr, nullptr);
    }
    EXPECT_EQ(info, 0);
  }

  Dense product() const {
    const auto diagonal = [&](Index i, Index j) { return i == j ? wide(s[i]) : 0; };
    return u.dense() * Dense::generate(a.m, a.n, diagonal) * vt.dense();
  }

  Argument<T> a;
  Argument<T> u;
  Argument<T> vt;
  Guarded<RealOf<T>> s;
};

TYPED_TEST(Svd, FactorsAreUnitarySortedAndMultiplyBack) {
  using T = TypeParam;
  // A zero column, a zero matrix and a product of rank 2 give singular values that are zero or
  // nearly so.
  std::vector<Dense> matrices{by_rows({{0, Wide(1, 2)}, {0, Wide(3, -1)}}), Dense{3, 3},
                              random_matrix<T>(5, 2) * random_matrix<T>(2, 5)};
  for (const Int n : {1, 2, 3, 4, 5, 6, 11}) matrices.push_back(random_matrix<T>(n, n, n));
  for (const Dense& matrix : matrices) {
    SCOPED_TRACE(matrix.rows);
    const Decomposition<T> svd(matrix, 'Y', 'Y');
    // The comparison is with the matrix as T stores it, since the first case has imaginary parts
    // that real types cannot hold.
    EXPECT_TRUE(nearly<T>(svd.product(), Argument<T>(matrix).dense()));
    for (const Dense& q : {svd.u.dense(), svd.vt.dense()})
      EXPECT_TRUE(nearly<T>(q.op('C') * q, Dense::identity(q.rows)));
    EXPECT_TRUE(std::is_sorted(svd.s.begin(), svd.s.end(), std::greater{}));
    EXPECT_GE(svd.s[svd.s.size() - 1], 0);

    EXPECT_TRUE(same_bits(Decomposition<T>(matrix, 'N', 'N').s, svd.s));
    EXPECT_TRUE(same_values(Decomposition<T>(matrix, 'y', 'N').u.dense().values, (Wide(2) * svd.u.dense()).values));
    EXPECT_TRUE(same_values(Decomposition<T>(matrix, 'N', 'n').vt.dense().values, (Wide(2) * svd.vt.dense()).values));
  }
}

TYPED_TEST(Svd, SignsGoIntoUAndTiesKeepTheirOrder) {
  using T = TypeParam;
  const Wide phase = is_complex<T> ? Wide(0, 1) : 1;
  // The values sort to 5, 5, 2. The -5 comes first because it stood first, and its sign goes into
  // column 0 of U, leaving the rows of VT as plain unit vectors.
  const Decomposition<T> diagonal(by_rows({{2.0L * phase, 0, 0}, {0, -5, 0}, {0, 0, 5}}), 'Y', 'Y');
  EXPECT_TRUE(same_values(diagonal.u.dense().values, by_rows({{0, 0, phase}, {-1, 0, 0}, {0, 1, 0}}).values));
  EXPECT_TRUE(same_values(diagonal.vt.dense().values, by_rows({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}).values));
}

TEST(RealSvd, OrderTwoIsOneStep) {
  const Decomposition<double> svd(by_rows({{1, 2}, {3, 4}}), 'Y', 'Y');
  // Values are listed by columns. U is a rotation, so the negative determinant, 4 - 6 = -2, shows
  // up in VT.
  EXPECT_TRUE(close(svd.u.dense().values, std::vector{0.4045535848, 0.9145142957, -0.9145142957, 0.4045535848}, 1e-9));
  EXPECT_TRUE(close(svd.vt.dense().values, std::vector{0.5760484368, 0.8174155605, 0.8174155605, -0.5760484368}, 1e-9));
}

TYPED_TEST(Svd, OtherShapesDecomposeTheirLeadingBlock) {
  using T = TypeParam;
  for (const auto& [m, n] : {std::pair{3, 5}, {4, 2}, {0, 2}}) {
    const Dense matrix = random_matrix<T>(m, n);
    const Decomposition<T> svd(matrix, 'Y', 'Y');
    // For 3 by 5 only the first three columns count, and the product is expected to be zero in the
    // other two.
    const auto leading = [&](Index i, Index j) { return std::max(i, j) < svd.s.size() ? matrix(i, j) : 0; };
    EXPECT_TRUE(nearly<T>(svd.product(), Dense::generate(m, n, leading)));
    EXPECT_TRUE(nearly<T>(svd.vt.dense() * svd.vt.dense().op('C'), Dense::identity(n)));
    // The corner lies outside the leading block and must keep its value; with m = 0 there is no
    // corner to read.
    EXPECT_TRUE(m == 0 || wide(svd.a(m - 1, n - 1)) == matrix(m - 1, n - 1));
  }
}

}  // namespace
}  // namespace ryn::test
