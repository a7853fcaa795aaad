// spmv and hpmv: exact results, the orders of the real sums on both paths, and what is not read.
#include "packed.h"

namespace ryn::test {
namespace {

// The complex slots are the Hermitian products, so the tests over all types must use a
// conjugate-symmetric matrix with a real diagonal.
template <class T>
constexpr auto spmv = by_type<T>(ryn_blas_avx_sspmv, ryn_blas_avx_dspmv, ryn_blas_avx_chpmv, ryn_blas_avx_zhpmv);

template <class T>
class PackedProduct : public ::testing::Test {};
TYPED_TEST_SUITE(PackedProduct, AllTypes);

// Small integers make each sum exact in any order, so the results can be compared by value with
// exact_product without modelling how the routine groups its terms.
TYPED_TEST(PackedProduct, IsExactOnIntegers) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {1, -2}, {-1, 1}, {3, 2}}, [&](Setting s) {
    for (const Int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 23, 44}) {
      const Dense half = small_matrix<T>(random, n, n);
      // Adding the conjugate transpose makes the matrix Hermitian, or symmetric in real data: a
      // diagonal element 1 + 2i becomes 2. Both triangles then describe the same matrix, and one
      // dense product checks either uplo.
      const Dense dense = half + half.op('C');
      const auto x = random.small<T>(n);
      const T alpha = rounded<T>(Wide{2, -1});
      for (const char uplo : {'U', 'l'}) {
        for (const T beta : {T{}, rounded<T>(Wide{-3, 2}), one<T>}) {
          auto ap = packed<T>(uplo, dense);
          poison_imaginary_diagonal(uplo, n, ap);
          // With beta = 0 the routine must overwrite y without reading it, so y starts as poison.
          // The expected result starts from zeros instead, because exact_product does multiply
          // beta by y.
          const auto y = is_zero(beta) ? std::vector<T>(n, poison<T>()) : random.small<T>(n);
          const Guarded<T> a(ap, s.matrix_offset);
          const Guarded<T> ys(spread(y, s.incy), s.vector_offset);
          spmv<T>(&uplo, &n, &alpha, a.data(), spread(x, s.incx).data(), &s.incx, &beta, ys.data(), &s.incy);
          const auto expected = exact_product(alpha, dense, x, beta, is_zero(beta) ? std::vector<T>(n) : y);
          EXPECT_TRUE(same_values(ys, spread(expected, s.incy))) << describe(n, uplo, wide(beta));
        }
      }
    }
  });
}

// Null pointers for A and x show that alpha = 0 leaves only the scaling of y by beta.
TYPED_TEST(PackedProduct, ReadsNothingWithoutAlpha) {
  using T = TypeParam;
  const Int n = 9;
  const auto y = Random().small<T>(n);
  for (const Int inc : {1, -2, 0}) {
    for (const T beta : {one<T>, rounded<T>(Wide{2, 1}), T{}}) {
      const Guarded<T> ys(spread(y, inc == 0 ? 1 : inc));
      spmv<T>("U", &n, ptr(T{}), nullptr, nullptr, ptr(1), &beta, ys.data(), &inc);
      auto expected = spread(y, inc == 0 ? 1 : inc);
      if (inc == 0) {
        // With an increment of 0 all n scalings land on the one element, so it ends as y * beta^n:
        // for a real beta of 2 and n = 9 that is 512 * y. A zero beta stores zero.
        Wide product = wide(expected[0]);
        for (Index k = 0; k < n; ++k) product *= wide(beta);
        expected[0] = is_zero(beta) ? T{} : rounded<T>(product);
      } else {
        for (Index i = 0; i < n; ++i) expected[place(i, n, inc)] = rounded<T>(wide(beta) * wide(y[i]));
      }
      EXPECT_TRUE(same_values(ys, expected)) << describe(inc, wide(beta));
    }
  }
  // An order of 0 must return before any operand after n is looked at; only uplo and n are valid
  // pointers here.
  spmv<T>("U", ptr(0), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

/// sspmv and dspmv ask the core for the mode once a call has work; chpmv and zhpmv have one path and never ask.
TYPED_TEST(PackedProduct, AsksForTheModeOnlyInReal) {
  using T = TypeParam;
  Random random;
  const Int inc = 1;
  const auto ap = random.uniform<T>(10);
  const auto x = random.uniform<T>(4);
  auto y = random.uniform<T>(4);
  // Queries counted before this point are taken away, so the next check covers only the two calls
  // that follow.
  standin::take_queries();
  // Neither call has work: the first has order 0, the second has alpha = 0 with beta = 1, which
  // leaves y as it is.
  for (const Int n : {0, 4}) spmv<T>("L", &n, ptr(T{}), ap.data(), x.data(), &inc, ptr(one<T>), y.data(), &inc);
  EXPECT_EQ(standin::take_queries().mode, 0);
  const Int n = 4;
  spmv<T>("U", &n, ptr(one<T>), ap.data(), x.data(), &inc, ptr(T{}), y.data(), &inc);
  EXPECT_EQ(standin::take_queries().mode, is_complex<T> ? 0 : 1);
}

// A zero in x must not let the routine skip a column, since 0 times infinity has to reach y as
// NaN.
TYPED_TEST(PackedProduct, SkipsNoZeroOfX) {
  using T = TypeParam;
  const Int n = 6;
  for (const Int inc : {1, 2}) {
    for (const char uplo : {'U', 'L'}) {
      std::vector<T> ap(n * (n + 1) / 2, one<T>);
      // The infinity is off the diagonal in column 3, at A(1, 3) or A(4, 3). Its product with x[3]
      // = 0 goes to row 1 or row 4, the element checked below. In ap it lies at place 7 for the
      // upper triangle and 16 for the lower one.
      ap[packed_place(uplo, n, uplo == 'U' ? 1 : 4, 3)] = infinite<T>;
      auto x = std::vector<T>(n, one<T>);
      x[3] = T{};
      const Guarded<T> y(spread(std::vector<T>(n), inc));
      spmv<T>(&uplo, &n, &one<T>, ap.data(), spread(x, inc).data(), &inc, &one<T>, y.data(), &inc);
      EXPECT_TRUE(is_nan(y[place(uplo == 'U' ? 1 : 4, n, inc)])) << describe(uplo, inc);
    }
  }
}

// Order 1 has no elements off the diagonal, so the dot product is empty and the infinite alpha
// shows whether the routine still adds alpha times that zero sum. Without the term a real y is
// just infinite.
TYPED_TEST(PackedProduct, AddsAlphaTimesAnEmptySumWhereStated) {
  using T = TypeParam;
  const Int n = 1;
  for (const Int inc : {1, 2}) {
    for (const char uplo : {'U', 'L'}) {
      T y{};
      spmv<T>(&uplo, &n, &infinite<T>, &one<T>, &one<T>, &inc, &one<T>, &y, &inc);
      // alpha * 0 is NaN; only the lower triangle with unit steps adds no such term, and only in real data.
      const bool finite_term = uplo == 'L' && inc == 1 && !is_complex<T>;
      EXPECT_EQ(is_nan(y), !finite_term) << describe(uplo, inc);
    }
  }
}

/// The real product with unit steps, term by term: pairs of columns whose vector steps start where y is aligned, or
/// at the first row in the reproducible mode, and a lone last column in blocks of 16.
template <class T>
struct RealModel {
  // The elements of one 32-byte vector: 8 in single precision, 4 in double.
  static constexpr Index w = lanes<T>;

  char uplo;
  Index n;
  T alpha;
  std::vector<T> ap;
  std::vector<T> x;
  std::vector<T> y;

  // Only the stored triangle has places in ap, so the other one reads as zero here. The model
  // therefore names each element by its stored side and gets the mirrored half of the product from
  // its dot products.
  T a(Index i, Index j) const { return in_triangle(uplo, i, j) ? ap[packed_place(uplo, n, i, j)] : T{}; }

  /// The rows [begin, begin + count) of a pair or lone column: how many are peeled, and which go in vectors.
  struct Rows {
    Index begin;
    Index count;
    Index peel;
    Index vector_end;
  };

  // The peel follows the address of y, not of A. In double precision, with the first row 8 bytes
  // past a 32-byte boundary, 10 rows and a step of 4, the peel is 3 and vector_end is 3 + 7 / 4 *
  // 4 = 7, leaving 3 rows. With 6 rows no step fits after the peel, so all 6 are peeled.
  Rows rows(bool reproducible, const T* address, Index begin, Index count, Index step) const {
    const Index peel = reproducible ? 0 : peel_of(address + begin, count, step);
    return {begin, count, peel, peel + (count - peel) / w * w};
  }

  // The index k counts within the run, since the stages and the peel do too; r.begin turns it into
  // a row. A nonzero start carries the one term of a pair that lies outside the shared rows.
  T sum(const Rows& r, const Stages& stages, Index j, T start) const {
    return staged_sum(start, r.count, r.peel, stages, [&](Index k) { return a(r.begin + k, j) * x[r.begin + k]; });
  }

  // Updates the model's own y in place. The address is that of the routine's y and serves only to
  // find the peel; nothing is read through it.
  void run(bool strided, bool reproducible, const T* address) {
    if (strided) return run_strided(reproducible);
    const Stages one_vector{stage<T>(w)};
    Index j = 0;
    for (; j + 1 < n; j += 2) {
      const T t = alpha * x[j];
      const T u = alpha * x[j + 1];
      // Columns j and j + 1 share the rows 0 to j - 1. Row j of the second column is left over, so
      // its terms are written out apart from the loop and the sums.
      if (uplo == 'U') {
        const Rows r = rows(reproducible, address, 0, j, w);
        for (Index i = 0; i < j; ++i) {
          const bool vector = i >= r.peel && i < r.vector_end;
          // The grouping depends on the row: a vector step adds y between the two products, while
          // peeled and tail rows add the products first. The two can round differently, and the
          // test compares bits.
          y[i] = vector ? (t * a(i, j) + y[i]) + u * a(i, j + 1) : (t * a(i, j) + u * a(i, j + 1)) + y[i];
        }
        const T s0 = sum(r, one_vector, j, T{});
        // The leftover A(j, j + 1) starts this sum, so it is the first term to be rounded in, not
        // the last.
        const T s1 = sum(r, one_vector, j + 1, x[j] * a(j, j + 1));
        y[j] = ((t * a(j, j) + y[j]) + u * a(j, j + 1)) + alpha * s0;
        y[j + 1] = (u * a(j + 1, j + 1) + y[j + 1]) + alpha * s1;
      } else {
        // The two diagonal elements and A(j + 1, j) are handled before the shared rows, which
        // start at j + 2: for n = 6 and j = 0 these are the rows 2 to 5.
        y[j + 1] = (u * a(j + 1, j + 1) + t * a(j + 1, j)) + y[j + 1];
        y[j] = t * a(j, j) + y[j];
        const Rows r = rows(reproducible, address, j + 2, n - j - 2, w);
        for (Index k = 0; k < r.count; ++k) {
          const Index i = j + 2 + k;
          const bool vector = k >= r.peel && k < r.vector_end;
          y[i] = vector ? (u * a(i, j + 1) + y[i]) + t * a(i, j) : (u * a(i, j + 1) + t * a(i, j)) + y[i];
        }
        y[j + 1] = y[j + 1] + alpha * sum(r, one_vector, j + 1, T{});
        // x[j + 1] * A(j + 1, j) lies above the shared rows and so starts the sum of column j.
        y[j] = y[j] + alpha * sum(r, one_vector, j, x[j + 1] * a(j + 1, j));
      }
    }
    // Only an odd order leaves a column: for n = 9 the pairs start at 0, 2, 4 and 6, and column 8
    // remains.
    if (j != n - 1) return;
    const T t = alpha * x[j];
    // The last column of a lower triangle is its diagonal element alone, so no dot product is
    // formed and no alpha * 0 is added.
    if (uplo == 'L') {
      y[j] = t * a(j, j) + y[j];
      return;
    }
    for (Index i = 0; i < j; ++i) y[i] = t * a(i, j) + y[i];
    // The step is 16 here, so in the ordinary mode a column with fewer than 16 rows after its peel
    // is summed one row at a time. The updates above have one product per row and need no such
    // split.
    Rows r = rows(reproducible, address, 0, j, 16);
    Stages stages{stage<T>(16, 2), stage<T>(w)};
    // In single precision the reproducible path has no stage of one vector after the blocks of 16.
    // For n = 57 the column has 56 rows: 48 go in blocks and the last 8 are added singly.
    if (reproducible && is_single<T>) stages.pop_back();
    y[j] = (t * a(j, j) + y[j]) + alpha * sum(r, stages, j, T{});
  }

  /// The even and odd sums of the ordinary path start with their first terms, those of the reproducible one at zero.
  T even_odd(Index begin, Index count, Index j, bool from_zero) const {
    if (count == 0) return T{};
    // A lone term is added to zero on both paths, so a product of -0 becomes +0 whatever from_zero
    // says.
    if (count == 1) return T{} + a(begin, j) * x[begin];
    T even = from_zero ? T{} + a(begin, j) * x[begin] : a(begin, j) * x[begin];
    T odd = from_zero ? T{} + a(begin + 1, j) * x[begin + 1] : a(begin + 1, j) * x[begin + 1];
    Index k = 2;
    for (; k + 1 < count; k += 2) {
      even = even + a(begin + k, j) * x[begin + k];
      odd = odd + a(begin + k + 1, j) * x[begin + k + 1];
    }
    const T s = even + odd;
    // An odd last row is added after the two sums are joined: of 5 rows, 0 and 2 are even, 1 and 3
    // are odd, and row 4 comes last.
    return k < count ? s + a(begin + k, j) * x[begin + k] : s;
  }

  // Goes column by column with neither peel nor vector stages, so alignment plays no part in this
  // order.
  void run_strided(bool reproducible) {
    for (Index j = 0; j < n; ++j) {
      const T t = alpha * x[j];
      if (uplo == 'U') {
        for (Index i = 0; i < j; ++i) y[i] = t * a(i, j) + y[i];
        y[j] = (t * a(j, j) + y[j]) + alpha * even_odd(0, j, j, reproducible);
      } else {
        y[j] = t * a(j, j) + y[j];
        for (Index i = j + 1; i < n; ++i) y[i] = t * a(i, j) + y[i];
        y[j] = y[j] + alpha * even_odd(j + 1, n - j - 1, j, reproducible);
      }
    }
  }
};

template <class T>
class RealPackedProduct : public ::testing::Test {};
TYPED_TEST_SUITE(RealPackedProduct, RealTypes);

// Random operands make rounding visible, so equal bits mean the same grouping. beta is 1, which
// leaves the scaling of y out of the model.
TYPED_TEST(RealPackedProduct, KeepsItsOrders) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {1, 2}, {-1, -1}}, [&](Setting s) {
    for (const char uplo : {'U', 'L'}) {
      for (const Int n : {1, 6, 9, 19, 40, 57}) {
        RealModel<T> model{uplo,
                           n,
                           random.uniform<T>(),
                           random.uniform<T>(n * (n + 1) / 2),
                           random.uniform<T>(n),
                           random.uniform<T>(n)};
        const Guarded<T> a(model.ap, s.matrix_offset);
        const Guarded<T> y(spread(model.y, s.incy), s.vector_offset);
        spmv<T>(&uplo, &n, &model.alpha, a.data(), spread(model.x, s.incx).data(), &s.incx, &one<T>, y.data(), &s.incy);
        // setting.unit() needs both increments to be 1, so (-1, -1) is modelled as strided
        // although its elements are adjacent.
        model.run(!s.unit(), s.reproducible, y.data());
        EXPECT_TRUE(same_bits(y, spread(model.y, s.incy))) << describe(uplo, n);
      }
    }
  });
}

/// With steps other than 1, a column of negative zeros sums to -0 on the ordinary path, whose sums start with their
/// first terms, and to +0 on the reproducible one, whose sums start at zero; y(j) = -0 keeps the difference.
TYPED_TEST(RealPackedProduct, StartsTheStridedSumsAtZeroOnlyWhenReproducible) {
  using T = TypeParam;
  // Three is the least order that works: the column checked needs two elements off the diagonal,
  // because a single term is added to zero in both modes.
  const Int n = 3;
  const Int inc = 2;
  const std::vector<T> x = spread(std::vector<T>(n, one<T>), inc);
  for (const char uplo : {'U', 'L'}) {
    for (const bool reproducible : {false, true}) {
      standin::settings().reproducible = reproducible;
      const std::vector<T> ap(n * (n + 1) / 2, -T{});
      auto y = spread(std::vector<T>(n, -T{}), inc);
      spmv<T>(&uplo, &n, &one<T>, ap.data(), x.data(), &inc, &one<T>, y.data(), &inc);
      // The last column of the upper triangle and the first of the lower one each have both of
      // their off-diagonal elements stored.
      const Index j = uplo == 'U' ? n - 1 : 0;
      EXPECT_EQ(std::signbit(y[place(j, n, inc)]), !reproducible) << describe(uplo, reproducible);
    }
  }
  // The setting is shared by the tests, so the ordinary mode is put back for those that follow.
  standin::settings().reproducible = false;
}

/// The Hermitian product term by term, in the groupings of each precision and kind of step.
template <class T>
struct HermitianModel {
  char uplo;
  Index n;
  T alpha;
  std::vector<T> ap;
  std::vector<T> x;
  std::vector<T> y;
  bool unit;

  // There is no check of the triangle here: callers must name stored elements only.
  T a(Index i, Index j) const { return ap[packed_place(uplo, n, i, j)]; }
  // Taking only the real part keeps the imaginary part of the diagonal out of the result.
  RealOf<T> d(Index j) const { return a(j, j).re; }
  // The mirrored element A(j, i) is the conjugate of the stored A(i, j), so this is the term that
  // row i adds to y[j].
  T q(Index i, Index j) const { return conj(a(i, j)) * x[i]; }

  /// The dot product of column j over `count` rows from `first` on, from `start`.
  T dot(Index j, Index first, Index count, T start, const Stages& stages) const {
    return staged_sum(start, count, 0, stages, [&](Index k) { return q(first + k, j); });
  }

  void run() {
    // Double precision with a lower triangle and strided vectors goes by pairs of columns; the
    // other cases go by blocks of four, then single columns. For n = 7 that is one block and the
    // columns 4, 5 and 6.
    if (!is_single<T> && uplo == 'L' && !unit) return lower_pairs();
    const Index n4 = n / 4 * 4;
    for (Index c = 0; c < n4; c += 4) {
      const auto t = std::array{alpha * x[c], alpha * x[c + 1], alpha * x[c + 2], alpha * x[c + 3]};
      uplo == 'U' ? upper_block(c, t) : lower_block(c, t);
    }
    for (Index j = n4; j < n; ++j) single(j);
  }

  // Takes the rows above the block first, then the dot products over those same rows, then the 4
  // by 4 triangle on the diagonal. A, Q and dt take places relative to column c.
  void upper_block(Index c, const std::array<T, 4>& t) {
    const auto A = [&](int r, int k) { return a(c + r, c + k); };
    const auto Q = [&](int r, int k) { return q(c + r, c + k); };
    const auto dt = [&](int k) { return d(c + k) * t[k]; };
    for (Index i = 0; i < c; ++i) {
      const auto P = [&](int k) { return t[k] * a(i, c + k); };
      // Unit steps add the four products into y one after another; other steps sum the products
      // first and add y once. Double precision does the same but begins with the second column.
      if (is_single<T>) {
        y[i] = unit ? (((y[i] + P(0)) + P(1)) + P(2)) + P(3) : y[i] + (((P(0) + P(1)) + P(2)) + P(3));
      } else {
        y[i] = unit ? (((y[i] + P(1)) + P(0)) + P(2)) + P(3) : (((P(1) + P(0)) + P(2)) + P(3)) + y[i];
      }
    }
    const Stages stages = unit ? Stages{stage<T>(lanes<T>)} : Stages{};
    std::array<T, 4> s;
    // For the first block c is 0 and these sums are zero, yet alpha times them is still added
    // below, which matters when alpha is infinite.
    for (int k = 0; k < 4; ++k) s[k] = dot(c + k, 0, c, T{}, stages);
    T& y0 = y[c];
    T& y1 = y[c + 1];
    T& y2 = y[c + 2];
    T& y3 = y[c + 3];
    if (is_single<T>) {
      y0 = unit ? ((((y0 + t[1] * A(0, 1)) + t[2] * A(0, 2)) + t[3] * A(0, 3)) + dt(0)) + alpha * s[0]
                : ((((y0 + dt(0)) + alpha * s[0]) + t[1] * A(0, 1)) + t[2] * A(0, 2)) + t[3] * A(0, 3);
      y1 = (((y1 + dt(1)) + t[2] * A(1, 2)) + t[3] * A(1, 3)) + alpha * (s[1] + Q(0, 1));
      y2 = ((y2 + dt(2)) + t[3] * A(2, 3)) + alpha * (unit ? (Q(1, 2) + Q(0, 2)) + s[2] : (s[2] + Q(1, 2)) + Q(0, 2));
      y3 = (y3 + dt(3)) +
           alpha * (unit ? ((Q(1, 3) + Q(2, 3)) + Q(0, 3)) + s[3] : ((Q(1, 3) + Q(2, 3)) + s[3]) + Q(0, 3));
    } else {
      y0 = unit ? ((((A(0, 1) * t[1] + y0) + A(0, 2) * t[2]) + A(0, 3) * t[3]) + alpha * s[0]) + dt(0)
                : ((((alpha * s[0] + y0) + dt(0)) + A(0, 1) * t[1]) + A(0, 2) * t[2]) + A(0, 3) * t[3];
      y1 = (((dt(1) + y1) + A(1, 2) * t[2]) + A(1, 3) * t[3]) + alpha * (Q(0, 1) + s[1]);
      y2 = ((dt(2) + y2) + A(2, 3) * t[3]) + alpha * (unit ? (Q(1, 2) + Q(0, 2)) + s[2] : (Q(1, 2) + s[2]) + Q(0, 2));
      y3 = (dt(3) + y3) +
           alpha * (unit ? ((Q(1, 3) + Q(2, 3)) + Q(0, 3)) + s[3] : ((Q(1, 3) + Q(2, 3)) + s[3]) + Q(0, 3));
    }
  }

  // Works from the diagonal block downwards: its own triangle, the rows below it, then the dot
  // products over those rows. In double precision this runs with unit steps only.
  void lower_block(Index c, const std::array<T, 4>& t) {
    const auto A = [&](int r, int k) { return a(c + r, c + k); };
    const auto Q = [&](int r, int k) { return q(c + r, c + k); };
    const auto dt = [&](int k) { return d(c + k) * t[k]; };
    T& y0 = y[c];
    T& y1 = y[c + 1];
    T& y2 = y[c + 2];
    T& y3 = y[c + 3];
    if (is_single<T>) {
      y0 = y0 + dt(0);
      y1 = unit ? (t[0] * A(1, 0) + dt(1)) + y1 : (y1 + t[0] * A(1, 0)) + dt(1);
      y2 = unit ? ((t[0] * A(2, 0) + t[1] * A(2, 1)) + dt(2)) + y2 : ((y2 + t[0] * A(2, 0)) + t[1] * A(2, 1)) + dt(2);
      y3 = unit ? (((t[0] * A(3, 0) + t[1] * A(3, 1)) + t[2] * A(3, 2)) + dt(3)) + y3
                : (((y3 + t[0] * A(3, 0)) + t[1] * A(3, 1)) + t[2] * A(3, 2)) + dt(3);
    } else {
      y0 = dt(0) + y0;
      y1 = (dt(1) + A(1, 0) * t[0]) + y1;
      y2 = ((A(2, 1) * t[1] + A(2, 0) * t[0]) + dt(2)) + y2;
      y3 = (((A(3, 1) * t[1] + A(3, 0) * t[0]) + A(3, 2) * t[2]) + dt(3)) + y3;
    }
    const Index m = n - c - 4;
    // With unit steps, 9 rows below the block in single precision give 8 in vectors and 1 after
    // them; the grouping below changes at that row.
    const Index in_vectors = unit ? m / lanes<T> * lanes<T> : 0;
    for (Index k = 0; k < m; ++k) {
      const Index i = c + 4 + k;
      const auto P = [&](int l) { return t[l] * a(i, c + l); };
      if (is_single<T>) {
        y[i] =
            unit && k >= in_vectors ? y[i] + (((P(0) + P(1)) + P(2)) + P(3)) : (((y[i] + P(0)) + P(1)) + P(2)) + P(3);
      } else {
        y[i] = k < in_vectors ? (((y[i] + P(1)) + P(0)) + P(2)) + P(3) : (((P(1) + P(0)) + P(2)) + P(3)) + y[i];
      }
    }
    // The elements below the diagonal inside the block start the dot products, which then run on
    // through the rows below. The fourth column has none and starts at zero.
    const std::array seeds = {(Q(1, 0) + Q(2, 0)) + Q(3, 0), Q(2, 1) + Q(3, 1), Q(3, 2), T{}};
    const Stages stages = unit ? Stages{stage<T>(lanes<T>)} : Stages{};
    for (int k = 0; k < 4; ++k) y[c + k] = y[c + k] + alpha * dot(c + k, c + 4, m, seeds[k], stages);
  }

  // A lower column adds its diagonal term before the rows below are updated, an upper one only at
  // the end, together with the dot product.
  void single(Index j) {
    const T t = alpha * x[j];
    const bool upper = uplo == 'U';
    if (!upper) y[j] = is_single<T> ? y[j] + d(j) * t : d(j) * t + y[j];
    const Index first = upper ? 0 : j + 1;
    const Index count = upper ? j : n - j - 1;
    for (Index i = first; i < first + count; ++i) y[i] = is_single<T> ? y[i] + t * a(i, j) : a(i, j) * t + y[i];
    Stages stages;
    // Two vectors of accumulators: 8 elements a step in single precision, 4 in double. Strided
    // columns keep no stages and add row by row.
    if (unit) stages = {is_single<T> ? stage<T>(8, 2) : stage<T>(4, 2)};
    const T s = dot(j, first, count, T{}, stages);
    if (!upper) {
      y[j] = y[j] + alpha * s;
    } else {
      y[j] = is_single<T> ? (y[j] + d(j) * t) + alpha * s : (alpha * s + y[j]) + d(j) * t;
    }
  }

  // Both dot products grow in the same loop that updates y, with A(j + 1, j) starting the first of
  // them because it lies above the shared rows.
  void lower_pairs() {
    Index j = 0;
    for (; j + 1 < n; j += 2) {
      const T t0 = alpha * x[j];
      const T t1 = alpha * x[j + 1];
      T s0 = q(j + 1, j);
      T s1{};
      y[j] = d(j) * t0 + y[j];
      y[j + 1] = (d(j + 1) * t1 + a(j + 1, j) * t0) + y[j + 1];
      for (Index i = j + 2; i < n; ++i) {
        s1 = s1 + q(i, j + 1);
        s0 = s0 + q(i, j);
        y[i] = (a(i, j + 1) * t1 + a(i, j) * t0) + y[i];
      }
      y[j + 1] = y[j + 1] + alpha * s1;
      y[j] = y[j] + alpha * s0;
    }
    // For an odd order the last column is its diagonal element alone, and no dot product is added.
    if (j == n - 1) y[j] = d(j) * (alpha * x[j]) + y[j];
  }
};

template <class T>
class HermitianPackedProduct : public ::testing::Test {};
TYPED_TEST_SUITE(HermitianPackedProduct, ComplexTypes);

TYPED_TEST(HermitianPackedProduct, KeepsItsOrders) {
  using T = TypeParam;
  Random random;
  for (const auto& [incx, incy] : {std::pair{1, 1}, {1, 2}, {-1, -1}}) {
    // The model takes no address, so one expected result must hold at all three offsets.
    for (const std::size_t offset : {0, 8, 16}) {
      for (const char uplo : {'U', 'L'}) {
        for (const Int n : {1, 3, 5, 6, 7, 8, 13, 19, 26}) {
          HermitianModel<T> model{uplo,
                                  n,
                                  random.uniform<T>(),
                                  random.uniform<T>(n * (n + 1) / 2),
                                  random.uniform<T>(n),
                                  random.uniform<T>(n),
                                  incx == 1 && incy == 1};
          const Guarded<T> a(model.ap, offset);
          const Guarded<T> y(spread(model.y, incy), offset);
          spmv<T>(&uplo, &n, &model.alpha, a.data(), spread(model.x, incx).data(), &incx, &one<T>, y.data(), &incy);
          model.run();
          EXPECT_TRUE(same_bits(y, spread(model.y, incy))) << describe(incx, incy, offset, uplo, n);
        }
      }
    }
  }
}

}  // namespace
}  // namespace ryn::test
