// The matrix norms: against wide references, against scalar models of the column sums of the real routines, and at
// the options, sizes and non-finite values that decide their paths.
#include <cmath>
#include <limits>

#include "ryn/lapack_auxiliary.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

// Checks the matrix norm kernels against two kinds of expected value. Norms summed in long double
// by norms_of must agree within a relative rounding bound, while scalar models that repeat a
// kernel's order of additions and roundings must agree exactly. Variable templates choose the
// kernel for an element type, and the option letter, sizes and leading dimension go to it by
// pointer. Matrices are stored by columns. Several tests also compare the work array, because the
// row sums left there depend on the same order of additions as the result.
template <class T>
constexpr auto lange = by_type<T>(ryn_lapack_ps_avx_xslange, ryn_lapack_ps_avx_xdlange, ryn_lapack_ps_avx_xclange,
                                  ryn_lapack_ps_avx_xzlange);
template <class T>
constexpr auto lansy = by_type<T>(ryn_lapack_ps_avx_xslansy, ryn_lapack_ps_avx_xdlansy, ryn_lapack_ps_avx_xclansy,
                                  ryn_lapack_ps_avx_xzlansy);
// The null entries stand for the real types, where a Hermitian matrix is simply a symmetric one.
// Callers must reach this only under is_complex<T>.
template <class T>
constexpr auto lanhe = by_type<T>(nullptr, nullptr, ryn_lapack_ps_avx_xclanhe, ryn_lapack_ps_avx_xzlanhe);

/// The four norms of a dense matrix, in wide precision: largest modulus, one, infinity and Frobenius.
std::array<long double, 4> norms_of(const Dense& a) {
  std::array<long double, 4> result{};
  std::vector<long double> rows(a.rows, 0);
  long double squares = 0;
  for (Index j = 0; j < a.columns; ++j) {
    long double column = 0;
    for (Index i = 0; i < a.rows; ++i) {
      const long double modulus = std::abs(a(i, j));
      // std::max keeps its first argument when the second is NaN, so a NaN modulus would vanish
      // from the first three norms here. The matrix passed in must therefore hold no NaN, which is
      // why the symmetric test mirrors its triangle before calling.
      result[0] = std::max(result[0], modulus);
      column += modulus;
      // Row sums grow across the column loop, so the infinity norm can be taken only after the
      // last column.
      rows[i] += modulus;
      squares += modulus * modulus;
    }
    result[1] = std::max(result[1], column);
  }
  for (const long double row : rows) result[2] = std::max(result[2], row);
  result[3] = std::sqrt(squares);
  return result;
}

// The order matches the array that norms_of returns, so one index k selects both the option and
// its expected value.
constexpr const char* letters[4] = {"M", "O", "I", "F"};

template <class T>
class Norms : public ::testing::Test {};
TYPED_TEST_SUITE(Norms, AllTypes);

TYPED_TEST(Norms, GeneralMatchTheWideNorms) {
  using T = TypeParam;
  Random random;
  // The row counts fall on both sides of the block of 32: 45 rows are one block, three groups of 4
  // and one single entry, and 70 rows are two blocks, one group and two singles.
  for (const auto& [m, n] : {std::pair<Int, Int>{1, 1}, {5, 3}, {31, 2}, {32, 3}, {45, 4}, {70, 5}, {3, 40}}) {
    // Three extra rows in each stored column separate the leading dimension from m, so stepping by
    // m instead of lda would read the wrong elements.
    const Int lda = m + 3;
    const Dense a = Dense::generate(m, n, [&](Index, Index) { return wide(random.uniform<T>()); });
    const Guarded<T> stored(a.template stored<T>(lda));
    const auto expected = norms_of(a);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(describe(letters[k], m, n));
      // The infinity norm needs one running sum per row, hence length m and not n.
      const Guarded<RealOf<T>> work(m);
      const long double norm = lange<T>(letters[k], &m, &n, stored.data(), &lda, work.data());
      // The bound is relative to the expected norm and grows with the dimensions: for 70 by 5 it
      // is 4 * 75 = 300 epsilon.
      EXPECT_NEAR(norm, expected[k], 4 * (m + n) * epsilon<T> * expected[k]);
    }
  }
}

/// The Hermitian matrix of a stored triangle, or the symmetric one.
template <class T>
Dense mirrored(const Dense& a, char uplo, bool hermitian) {
  return Dense::generate(a.rows, a.columns, [&](Index i, Index j) {
    const bool stored = uplo == 'U' ? i <= j : i >= j;
    // The diagonal is handled before anything else, because its stored imaginary part is NaN in
    // the Hermitian case and must not enter the reference norms.
    if (i == j && hermitian) return Wide(a(i, i).real());
    // An entry outside the stored triangle is taken from its mirror position, so the NaN placed
    // there by the caller is never read. For 'U', entry (2, 0) comes from a(0, 2).
    const Wide value = stored ? a(i, j) : a(j, i);
    return hermitian && !stored ? std::conj(value) : value;
  });
}

TYPED_TEST(Norms, SymmetricMatchTheWideNorms) {
  using T = TypeParam;
  Random random;
  for (const Int n : {1, 2, 5, 16, 17, 24, 33, 40}) {
    for (const char uplo : {'U', 'L'}) {
      for (const bool hermitian : {false, true}) {
        // The real types have no lanhe entry, so they run only the symmetric pass.
        if (hermitian && !is_complex<T>) continue;
        const Int lda = n + 1;
        // NaN where the triangle is not, and in the imaginary parts of the diagonal of a Hermitian matrix.
        const Dense a = Dense::generate(n, n, [&](Index i, Index j) {
          const bool stored = uplo == 'U' ? i <= j : i >= j;
          const Wide value = wide(random.uniform<T>());
          // A kernel that strays into the other triangle picks up a NaN, and a NaN norm fails the
          // comparison below.
          if (!stored) return Wide(NAN, NAN);
          return hermitian && i == j ? Wide(value.real(), NAN) : value;
        });
        const Guarded<T> stored(a.template stored<T>(lda));
        const auto expected = norms_of(mirrored<T>(a, uplo, hermitian));
        for (int k = 0; k < 4; ++k) {
          if (k == 2) continue;  // the same routine as the one norm
          SCOPED_TRACE(describe(letters[k], uplo, n, hermitian));
          const Guarded<RealOf<T>> work(n);
          long double norm;
          // The compile-time branch keeps the real instantiations away from lanhe, whose entries
          // for them are null.
          if constexpr (is_complex<T>) {
            norm = hermitian ? lanhe<T>(letters[k], &uplo, &n, stored.data(), &lda, work.data())
                             : lansy<T>(letters[k], &uplo, &n, stored.data(), &lda, work.data());
          } else {
            norm = lansy<T>(letters[k], &uplo, &n, stored.data(), &lda, work.data());
          }
          EXPECT_NEAR(norm, expected[k], 4 * n * epsilon<T> * expected[k]);
        }
      }
    }
  }
}

/// The column sum of the real lange: eight 4-lane sums over blocks of 32, folded, groups of 4 by lanes, the lanes as
/// (0 + 2) + (1 + 3), and the rest summed apart from 0.
template <class R>
R model_general_column(const std::vector<R>& x) {
  const Index m = std::ssize(x);
  // For m = 77 this gives 64, which leaves three groups of 4 and one single entry.
  const Index blocks = m / 32 * 32;
  std::vector<R> v(4, 0);
  if (blocks > 0) {
    std::vector<R> p(32, 0);
    // Entry i goes to sum i % 32, that is lane l of vector q with 4 * q + l = i % 32. Entry 37
    // lands in p[5], vector 1, lane 1.
    for (Index i = 0; i < blocks; ++i) p[i % 32] += std::abs(x[i]);
    for (int l = 0; l < 4; ++l) {
      const auto at = [&](int q) { return p[4 * q + l]; };
      // Floating-point addition is not associative, so these parentheses are part of the expected
      // result. Adding the eight sums from left to right could change the last bits.
      v[l] = ((at(0) + at(1)) + (at(2) + at(3))) + ((at(4) + at(5)) + (at(6) + at(7)));
    }
  }
  Index i = blocks;
  for (; i + 4 <= m; i += 4) {
    // The groups continue on the folded lanes instead of starting new sums, so with no full block
    // they start from zeros.
    for (int l = 0; l < 4; ++l) v[l] += std::abs(x[i + l]);
  }
  // The tail has a sum of its own that joins the lanes only in the return statement. Adding its
  // entries straight to the lane total would round differently. A column shorter than 4 consists
  // of this sum alone.
  R t = 0;
  for (; i < m; ++i) t += std::abs(x[i]);
  return ((v[0] + v[2]) + (v[1] + v[3])) + t;
}

/// The column sum of the real lansy from s0: blocks of 16 in two sums, then groups of 8 (float) or of 4 (double)
/// onto the fold, then one by one.
template <class R>
R model_symmetric_column(R s0, const std::vector<R>& x) {
  const Index length = std::ssize(x);
  constexpr int lanes = is_single<R> ? 8 : 4;
  const auto fold = [](std::vector<R> v) {
    // Each pass adds the upper half onto the lower. Four lanes become (0 + 2) + (1 + 3), and eight
    // become ((0 + 4) + (2 + 6)) + ((1 + 5) + (3 + 7)).
    for (std::size_t half = v.size() / 2; half > 0; half /= 2) {
      for (std::size_t l = 0; l < half; ++l) v[l] = v[l] + v[l + half];
    }
    return v[0];
  };
  R h = s0;
  Index i = 0;
  if (length >= 16) {
    std::vector<R> p(2 * lanes, 0);
    // The start value sits in lane 0, so it is added before that lane's entries and not after the
    // fold.
    p[0] = s0;
    for (; i + 16 <= length; i += 16) {
      // With 8 lanes each of the 16 entries has its own sum. With 4 lanes there are only 8 sums,
      // so entries t and t + 8 of a block go to the same one, in that order.
      for (int t = 0; t < 16; ++t) p[t % (2 * lanes)] += std::abs(x[i + t]);
    }
    std::vector<R> v(lanes);
    for (int l = 0; l < lanes; ++l) v[l] = p[l] + p[lanes + l];
    h = fold(v);
  }
  // The total so far returns to lane 0 of a fresh vector. For length 31, float takes one block,
  // one group of 8 and 7 singles, and double takes one block, three groups of 4 and 3 singles.
  if (length - i >= lanes) {
    std::vector<R> w(lanes, 0);
    w[0] = h;
    for (; i + lanes <= length; i += lanes) {
      for (int l = 0; l < lanes; ++l) w[l] += std::abs(x[i + l]);
    }
    h = fold(w);
  }
  // Unlike the general column, the tail is added directly to the running total and has no separate
  // sum.
  for (; i < length; ++i) h += std::abs(x[i]);
  return h;
}

template <class R>
class RealNorms : public ::testing::Test {};
TYPED_TEST_SUITE(RealNorms, RealTypes);

TYPED_TEST(RealNorms, OneNormsSumColumnsInTheirOrders) {
  using R = TypeParam;
  Random random;
  for (const Int n : {1, 3, 4, 5, 8, 15, 16, 17, 24, 31, 32, 33, 36, 64, 77}) {
    SCOPED_TRACE(describe("n", n));
    const Int lda = n;
    const std::vector<R> a = random.uniform<R>(n * n);
    const Guarded<R> work(n);
    R expected = 0;
    for (Index j = 0; j < n; ++j) {
      expected = std::max(expected, model_general_column(std::vector<R>(&a[j * n], &a[j * n] + n)));
    }
    // Equality is exact here, since the model repeats the rounding of each step. The temporary
    // copy lives until the end of the full expression, so its pointer stays valid during the call.
    EXPECT_EQ(lange<R>("O", &n, &n, Guarded<R>(a).data(), &lda, work.data()), expected);
    // Lower triangle: each column from work(j) + |a(j, j)| over the rows below the diagonal.
    std::vector<R> rows(n, 0);
    R lower = 0;
    for (Index j = 0; j < n; ++j) {
      std::vector<R> below(&a[j + 1 + j * n], &a[(j + 1) * n]);
      // By symmetry rows[j] already holds the part of row j left of the diagonal. For n = 3 and j
      // = 1 the sum is |a(1, 0)| + |a(1, 1)|, then |a(2, 1)| from the column.
      lower = std::max(lower, model_symmetric_column(rows[j] + std::abs(a[j + j * n]), below));
      // Only rows below the diagonal are updated, so rows[j] is final once column j is reached. At
      // the end it holds the sum left of the diagonal, not the full row sum, and work must match
      // that.
      for (Index i = j + 1; i < n; ++i) rows[i] += std::abs(a[i + j * n]);
    }
    EXPECT_EQ(lansy<R>("1", "L", &n, Guarded<R>(a).data(), &lda, work.data()), lower);
    EXPECT_TRUE(same_bits(work.values(), rows));
    // Upper triangle: work(i) is the full row sum, the scan takes the largest.
    std::vector<R> upper_rows(n, 0);
    for (Index j = 0; j < n; ++j) {
      std::vector<R> above(&a[j * n], &a[j + j * n]);
      for (Index i = 0; i < j; ++i) upper_rows[i] += std::abs(a[i + j * n]);
      // This is an assignment because no earlier column has touched row j. Later columns add their
      // entries of row j to it, so the maximum can be taken only after the last column.
      upper_rows[j] = model_symmetric_column(R(0), above) + std::abs(a[j + j * n]);
    }
    EXPECT_EQ(lansy<R>("I", "u", &n, Guarded<R>(a).data(), &lda, work.data()),
              *std::max_element(upper_rows.begin(), upper_rows.end()));
    EXPECT_TRUE(same_bits(work.values(), upper_rows));
  }
}

TEST(ComplexNorms, ShortColumnsOfSingleComplexSumLeftToRightInDouble) {
  Random random;
  const Int m = 5;
  const Int n = 1;
  const std::vector<ComplexF> a = random.uniform<ComplexF>(m);
  float expected = 0;
  for (const ComplexF x : a) {
    // The modulus stays unrounded in double and the running sum is rounded to float after each
    // addition. Five rows are fewer than a group of 8, so no lane order is involved.
    expected = float(double(expected) + std::sqrt(double(x.re) * x.re + double(x.im) * x.im));
  }
  EXPECT_EQ(ryn_lapack_ps_avx_xclange("o", &m, &n, a.data(), &m, nullptr), expected);
}

/// The moduli of the complex routines: in double for single complex data, in the 80-bit format for double complex.
template <class T>
auto wide_modulus(T x) {
  using W = std::conditional_t<is_single<T>, double, long double>;
  // Squaring without scaling is enough because the wider type has the exponent range: the square
  // of the largest float is near 1e77, and 1e300 squared still fits the 80-bit format.
  return std::sqrt(W(x.re) * W(x.re) + W(x.im) * W(x.im));
}

/// The one-norm column sum of the complex lange, from its description: rounded moduli in the blocks, unrounded ones
/// in the tail.
template <class T>
auto model_complex_general_column(const T* x, Index m) {
  using R = RealOf<T>;
  const Index blocks = m / 32 * 32;
  const auto rounded = [&](Index i) { return R(wide_modulus(x[i])); };
  if constexpr (is_single<T>) {
    std::vector<float> p(32, 0), v(8, 0);
    for (Index i = 0; i < blocks; ++i) p[i % 32] += rounded(i);
    // Single complex uses four vectors of 8 lanes where double complex uses eight of 4, so the 32
    // sums are folded in a different pattern.
    for (int l = 0; l < 8; ++l) v[l] = (p[l] + p[8 + l]) + (p[16 + l] + p[24 + l]);
    Index i = blocks;
    for (; i + 8 <= m; i += 8) {
      for (int l = 0; l < 8; ++l) v[l] += rounded(i + l);
    }
    const float h = ((v[0] + v[4]) + (v[2] + v[6])) + ((v[1] + v[5]) + (v[3] + v[7]));
    float t = 0;
    for (; i < m; ++i) t = float(double(t) + wide_modulus(x[i]));
    // The block sum and the tail are added in double and rounded once to float.
    return float(double(h) + double(t));
  } else {
    std::vector<double> p(32, 0), v(4, 0);
    for (Index i = 0; i < blocks; ++i) p[i % 32] += rounded(i);
    for (int l = 0; l < 4; ++l) {
      const auto at = [&](int q) { return p[4 * q + l]; };
      v[l] = ((at(0) + at(1)) + (at(2) + at(3))) + ((at(4) + at(5)) + (at(6) + at(7)));
    }
    double h = (v[0] + v[2]) + (v[1] + v[3]);
    Index i = blocks;
    if (m - i >= 4) {
      // The folded block total re-enters in lane 0 of a new vector, unlike the single complex
      // branch, which keeps adding to its folded lanes. For m = 41 two groups of 4 pass through
      // here and one entry is left for the tail.
      std::vector<double> w = {h, 0, 0, 0};
      for (; i + 4 <= m; i += 4) {
        for (int l = 0; l < 4; ++l) w[l] += rounded(i + l);
      }
      h = (w[0] + w[2]) + (w[1] + w[3]);
    }
    long double sum = h;
    for (; i < m; ++i) sum = sum + wide_modulus(x[i]);
    // The result stays in long double, so the caller compares columns before rounding to double.
    return sum;
  }
}

/// The column sum of the complex lansy from s0 over L rounded terms, with unrounded terms in the double complex tail.
template <class T>
auto model_complex_symmetric_column(std::conditional_t<is_single<T>, float, long double> s0, const T* x, Index length) {
  if constexpr (is_single<T>) {
    std::vector<float> terms;
    for (Index i = 0; i < length; ++i) terms.push_back(float(wide_modulus(x[i])));
    // Once the moduli are rounded to float, the order of additions is that of the real float
    // column, so that model is reused.
    return model_symmetric_column(s0, terms);
  } else {
    Index i = 0;
    long double h = s0;
    if (length >= 4) {
      // The start value is rounded to double only when there is at least one group of 4. A shorter
      // column keeps it in long double up to the end.
      std::vector<double> p = {double(s0), 0, 0, 0};
      for (; i + 4 <= length; i += 4) {
        for (int l = 0; l < 4; ++l) p[l] += double(wide_modulus(x[i + l]));
      }
      h = (p[0] + p[2]) + (p[1] + p[3]);
    }
    for (; i < length; ++i) h = h + wide_modulus(x[i]);
    return h;
  }
}

template <class T>
class ComplexOrders : public ::testing::Test {};
TYPED_TEST_SUITE(ComplexOrders, ComplexTypes);

TYPED_TEST(ComplexOrders, ColumnAndRowSumsRoundWhereTheyAreDescribed) {
  using T = TypeParam;
  using R = RealOf<T>;
  Random random;
  for (const Int n : {1, 3, 4, 5, 7, 8, 9, 13, 16, 17, 24, 31, 32, 33, 36, 41, 45, 64, 77}) {
    SCOPED_TRACE(describe("n", n));
    const std::vector<T> a = random.uniform<T>(n * n);
    const Guarded<R> work(n);
    // lange, one norm: the largest column sum.
    decltype(model_complex_general_column(a.data(), n)) largest = 0;
    for (Index j = 0; j < n; ++j) largest = std::max(largest, model_complex_general_column(&a[j * n], n));
    // The maximum is taken in the model's own type and rounded to R afterwards. For double complex
    // this means the unrounded column sums are compared.
    EXPECT_EQ(lange<T>("O", &n, &n, a.data(), &n, work.data()), double(R(largest)));
    // lange, infinity norm: single complex rows in groups of four add rounded moduli, the last rows unrounded ones.
    std::vector<R> rows(n, 0);
    for (Index j = 0; j < n; ++j) {
      for (Index i = 0; i < n; ++i) {
        const auto modulus = wide_modulus(a[i + j * n]);
        // For n = 7 in single complex, rows 0 to 3 add rounded moduli and rows 4 to 6 unrounded
        // ones. Double complex has no grouped rows here.
        const bool grouped = is_single<T> && i < n / 4 * 4;
        rows[i] = grouped ? R(rows[i] + R(modulus)) : R(rows[i] + modulus);
      }
    }
    EXPECT_EQ(lange<T>("I", &n, &n, a.data(), &n, work.data()), *std::max_element(rows.begin(), rows.end()));
    EXPECT_TRUE(same_bits(work.values(), rows));
    // lansy and lanhe, lower triangle: each column from work(j) plus its diagonal term.
    for (const bool hermitian : {false, true}) {
      SCOPED_TRACE(describe("hermitian", hermitian));
      std::vector<R> lower_rows(n, 0);
      decltype(model_complex_symmetric_column<T>(0, a.data(), 0)) lower = 0;
      for (Index j = 0; j < n; ++j) {
        const T diagonal = a[j + j * n];
        // The Hermitian term uses the real part alone. Both forms share the wide type, so any
        // rounding is left to the line that forms the start value.
        const auto term = hermitian ? decltype(wide_modulus(diagonal))(std::abs(diagonal.re)) : wide_modulus(diagonal);
        using Start = decltype(model_complex_symmetric_column<T>(0, a.data(), 0));
        // Single complex rounds the start value to float, while double complex carries it on in
        // long double.
        const Start s0 = is_single<T> ? Start(R(term + lower_rows[j])) : Start(term + lower_rows[j]);
        lower = std::max(lower, model_complex_symmetric_column<T>(s0, &a[j + 1 + j * n], n - j - 1));
        for (Index i = j + 1; i < n; ++i) {
          const auto modulus = wide_modulus(a[i + j * n]);
          // Groups are counted from the first row below the diagonal. For n = 8 and j = 1 there
          // are six such rows: rows 2 to 5 are grouped, rows 6 and 7 are not.
          const bool grouped = (i - j - 1) < (n - j - 1) / 4 * 4;
          lower_rows[i] = is_single<T> || grouped ? R(lower_rows[i] + R(modulus)) : R(lower_rows[i] + modulus);
        }
      }
      const double norm = hermitian ? lanhe<T>("1", "L", &n, a.data(), &n, work.data())
                                    : lansy<T>("1", "L", &n, a.data(), &n, work.data());
      EXPECT_EQ(norm, double(R(lower)));
      EXPECT_TRUE(same_bits(work.values(), lower_rows));
      // Upper triangle: work(j) is the column sum above the diagonal plus the unrounded diagonal term, rounded once.
      std::vector<R> upper_rows(n, 0);
      for (Index j = 0; j < n; ++j) {
        const T diagonal = a[j + j * n];
        const auto term = hermitian ? decltype(wide_modulus(diagonal))(std::abs(diagonal.re)) : wide_modulus(diagonal);
        for (Index i = 0; i < j; ++i) {
          const auto modulus = wide_modulus(a[i + j * n]);
          // Above the diagonal the groups start at row 0, so for j = 6 rows 0 to 3 are grouped and
          // rows 4 and 5 are not.
          const bool grouped = i < j / 4 * 4;
          upper_rows[i] = is_single<T> || grouped ? R(upper_rows[i] + R(modulus)) : R(upper_rows[i] + modulus);
        }
        upper_rows[j] = R(model_complex_symmetric_column<T>(0, &a[j * n], j) + term);
      }
      const double upper = hermitian ? lanhe<T>("O", "U", &n, a.data(), &n, work.data())
                                     : lansy<T>("O", "U", &n, a.data(), &n, work.data());
      EXPECT_EQ(upper, *std::max_element(upper_rows.begin(), upper_rows.end()));
      EXPECT_TRUE(same_bits(work.values(), upper_rows));
    }
  }
}

TYPED_TEST(Norms, ModuliAreExactOrWideEnough) {
  using T = TypeParam;
  using R = RealOf<T>;
  const Int one_entry = 1;
  // With a single entry all the norms equal its modulus, so one expected value serves every
  // option.
  for (const char* option : {"M", "O", "I", "F", "E"}) {
    SCOPED_TRACE(option);
    T entry;
    if constexpr (is_complex<T>) {
      entry = {3, 4};
    } else {
      entry = -5;
    }
    R work[1];
    EXPECT_EQ(lange<T>(option, &one_entry, &one_entry, &entry, &one_entry, work), 5);
    EXPECT_EQ(lansy<T>(option, "U", &one_entry, &entry, &one_entry, work), 5);
    if constexpr (std::is_same_v<T, ComplexD>) {
      const ComplexD large = {1e300, 1e300};
      // The square of 1e300 overflows double, so a modulus formed in double without scaling would
      // be infinite. The expected value is computed in long double and rounded once.
      const double expected = std::sqrt(2.0L) * 1e300L;
      EXPECT_EQ(lange<T>(option, &one_entry, &one_entry, &large, &one_entry, work), expected);
      EXPECT_EQ(lansy<T>(option, "L", &one_entry, &large, &one_entry, work), expected);
    }
  }
}

TYPED_TEST(Norms, NaNAndInfinityReachTheResult) {
  using T = TypeParam;
  using R = RealOf<T>;
  const R infinity = std::numeric_limits<R>::infinity();
  const R nan = std::numeric_limits<R>::quiet_NaN();
  // Three rows stay below the group of 4, while 40 rows pass through a full block of 32.
  for (const Int m : {3, 40}) {
    const Int n = 3;
    std::vector<T> a(m * n + 1, one<T>);  // one more for the matrix that starts at a[1]
    std::vector<R> work(m);
    // This is entry (1, 1). Being on the diagonal, it belongs to the lower triangle that lansy
    // reads as well as to the general matrix.
    a[m + 1] = from_real<T>(infinity);
    for (const char* option : {"M", "O", "I"}) {
      EXPECT_EQ(lange<T>(option, &m, &n, a.data(), &m, work.data()), infinity) << option;
      EXPECT_EQ(lansy<T>(option, "L", &n, a.data(), &m, work.data()), infinity) << option;
    }
    EXPECT_EQ(lange<T>("F", &m, &n, a.data(), &m, work.data()), infinity);
    a[2 * m + 2] = from_real<T>(infinity);  // two columns of infinite norm: (inf / inf)^2
    EXPECT_TRUE(std::isnan(lange<T>("F", &m, &n, a.data(), &m, work.data())));
    if constexpr (is_complex<T>) {
      // The standard hypot returns infinity for an infinite and a NaN part. The root of the sum of
      // squares gives NaN, and that is the result expected here.
      a[1] = {infinity, nan};
    } else {
      a[1] = nan;
    }
    for (const char* option : {"M", "O", "I", "F"}) {
      EXPECT_TRUE(std::isnan(lange<T>(option, &m, &n, a.data(), &m, work.data()))) << option;
    }
    for (const char* option : {"M", "O", "F"}) {
      EXPECT_TRUE(std::isnan(lansy<T>(option, "L", &n, a.data(), &m, work.data()))) << option;
      // Starting one element later makes a[1] the first diagonal entry, so the upper triangle
      // contains the NaN too. In the unshifted matrix it is entry (1, 0), below the diagonal.
      EXPECT_TRUE(std::isnan(lansy<T>(option, "U", &n, a.data() + 1, &m, work.data()))) << option;
    }
  }
}

TYPED_TEST(Norms, UnknownOptionsAndEmptySizesGiveZero) {
  using T = TypeParam;
  const std::vector<T> a(16, one<T>);
  const Int four = 4;
  const Int zero = 0;
  const Int negative = -2;
  for (const char* option : {"X", " ", "2"}) {
    EXPECT_EQ(lange<T>(option, &four, &four, a.data(), &four, nullptr), 0);
    // The null triangle letter shows that an unknown option must return before uplo is read.
    EXPECT_EQ(lansy<T>(option, nullptr, &four, a.data(), &four, nullptr), 0);
  }
  for (const char* option : {"m", "o", "1", "i", "f", "e", "X"}) {
    // Null matrix and work pointers mean that an empty size has to be recognised before any
    // element is touched.
    EXPECT_EQ(lange<T>(option, &zero, &four, nullptr, &four, nullptr), 0);
    EXPECT_EQ(lange<T>(option, &four, &zero, nullptr, &four, nullptr), 0);
    EXPECT_EQ(lansy<T>(option, "U", &zero, nullptr, &four, nullptr), 0);
    EXPECT_EQ(lange<T>(option, &negative, &four, a.data(), &four, nullptr), 0);
    EXPECT_EQ(lansy<T>(option, "L", &negative, a.data(), &four, nullptr), 0);
    EXPECT_EQ(lansy<T>(option, "U", &negative, a.data(), &four, nullptr), 0);
  }
  // m > 0 > n: the infinity norm clears its row sums.
  std::vector<RealOf<T>> work(4, 7);
  EXPECT_EQ(lange<T>("I", &four, &negative, a.data(), &four, work.data()), 0);
  EXPECT_EQ(work, std::vector<RealOf<T>>(4, 0));
}

TEST(HermitianNorms, TakeTheRealPartOfTheDiagonal) {
  const Int n = 2;
  // Lower triangle: a(1, 1) = (-0, 9), a(2, 1) = (0, 0), a(2, 2) = (-3, 9); the upper entry is never read.
  const std::vector<ComplexD> a = {{-0.0, 9}, {0, 0}, {NAN, NAN}, {-3, 9}};
  double work[2];
  for (const char* option : {"M", "O", "F"}) {
    EXPECT_EQ(ryn_lapack_ps_avx_xzlanhe(option, "L", &n, a.data(), &n, work), 3) << option;
  }
  // Here the real part of a diagonal entry is NaN, and taking the real part must not lose it in
  // the Frobenius norm.
  const std::vector<ComplexF> single = {{NAN, 9}, {0, 0}, {NAN, NAN}, {-3, 9}};
  float single_work[2];
  EXPECT_TRUE(std::isnan(ryn_lapack_ps_avx_xclanhe("F", "L", &n, single.data(), &n, single_work)));
}

}  // namespace
}  // namespace ryn::test
