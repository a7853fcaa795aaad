// symv, its per-thread kernel, and hemv: exact results, and the orders of their sums.
#include "models.h"

namespace ryn::test {
namespace {

// The complex entries are the Hermitian routines, so the tests below conjugate the mirrored
// elements and take the diagonal as real.
template <class T>
constexpr auto symv = by_type<T>(ryn_blas_avx_xssymv, ryn_blas_avx_xdsymv, ryn_blas_avx_chemv, ryn_blas_avx_zhemv);
template <class T>
constexpr auto symv_kernel = by_precision<T>(ryn_blas_avx_xssymv_kernel, ryn_blas_avx_xdsymv_kernel);

/// One triangle of a square matrix, with poison in the other and in the imaginary parts of the diagonal.
template <class T>
std::vector<T> triangle_only(char uplo, Index n, std::vector<T> a) {
  for (Index j = 0; j < n; ++j) {
    for (Index i = 0; i < n; ++i) {
      if (!in_triangle(uplo, i, j)) a[i + j * n] = poison<T>();
    }
    // The diagonal of a Hermitian matrix is real by definition, so a routine that reads these
    // imaginary parts spoils its result.
    if constexpr (is_complex<T>) a[j + j * n].im = poison<RealOf<T>>();
  }
  return a;
}

/// y += alpha * A * x over a range of columns, term by term.
template <class T>
struct Model {
  char uplo;
  Index n;
  T alpha;
  std::vector<T> a;
  std::vector<T> x;
  std::vector<T> y;
  bool unit = true;
  // Chooses the column orders of the upper triangle. The kernel test sets it for float as well.
  bool as_double = std::is_same_v<T, double>;

  // Takes blocks of four columns from `first` on and then single ones. Each stored element off the
  // diagonal serves twice: add_term applies it at its own place, and dot applies its mirror image.
  // The dots of a block reach y after all its column terms.
  void add(Index first, Index end) {
    for (Index j = first, width = 0; j < end; j += width) {
      width = j + 4 <= end ? 4 : 1;
      for (Index i = 0; i < n; ++i) {
        // add_term drops the columns outside the triangle, so an order may name all four for every
        // row. Row 0 of an upper block with "1230" takes columns 1, 2, 3 and its diagonal last.
        for (const char digit : std::string(width == 1 ? "0" : order(i - j))) add_term(i, j + (digit - '0'));
      }
      for (Index k = j; k < j + width; ++k) y[k] += alpha * dot(k, j, width);
    }
  }

  /// The columns of a block in the order in which a row, counted from the block's first, takes them.
  const char* order(Index row) const {
    const bool outside = row < 0 || row > 3;
    if (!unit) return outside && !is_complex<T> ? "3210" : "0123";
    if (uplo == 'L') return "0123";
    if (as_double) return outside ? "2301" : "2310";
    return row == 0 ? "1230" : "0123";
  }

  void add_term(Index i, Index j) {
    if (in_triangle(uplo, i, j))
      y[i] += i == j ? real_part(a[i + j * n]) * (alpha * x[j]) : a[i + j * n] * (alpha * x[j]);
  }

  // Leaves out the diagonal, which add_term has covered. The rows inside the block come first and
  // their sum starts the one over the rows beyond it: for an upper block at 4, column 6 takes rows
  // 4 and 5, then 0 to 3.
  T dot(Index k, Index block, Index width) const {
    const auto sum = [&](T start, Index from, Index to, const Stages& stages) {
      return staged_sum(start, to - from, 0, stages, [&](Index i) { return conj(a[from + i + k * n]) * x[from + i]; });
    };
    if (uplo == 'U') return sum(sum(T{}, block, k, {}), 0, block, stages(width));
    return sum(sum(T{}, k + 1, block + width, {}), block + width, n, stages(width));
  }

  Stages stages(Index width) const {
    if (width == 4) return unit || is_complex<T> ? Stages{stage<T>(lanes<T>)} : Stages{};
    if (unit) return {is_complex<T> ? stage<T>(2 * lanes<T>) : stage<T>(16, 2)};
    return is_complex<T> ? Stages{} : Stages{{2, {1}}};
  }
};

template <class T>
Model<T> random_model(Random& random, char uplo, Index n) {
  // The braces fill the members in order of declaration and also fix the order of the random
  // draws; unit and as_double keep their defaults.
  return {uplo,
          n,
          random.uniform<T>(),
          triangle_only(uplo, n, random.uniform<T>(n * n)),
          random.uniform<T>(n),
          random.uniform<T>(n)};
}

template <class T>
class Symmetric : public ::testing::Test {};
TYPED_TEST_SUITE(Symmetric, AllTypes);

TYPED_TEST(Symmetric, ProductIsExactOnIntegers) {
  using T = TypeParam;
  Random random;
  for (const Int n : {0, 1, 4, 23}) {
    const Dense half = small_matrix<T>(random, n, n);
    // Adding the conjugate transpose makes the matrix Hermitian, or symmetric for real types, and
    // keeps its elements integers.
    const Dense dense = half + half.op('C');
    const auto x = random.small<T>(n);
    const auto y = random.small<T>(n);
    const T beta = rounded<T>(Wide{-3, 2});
    for (const T alpha : {T{}, rounded<T>(Wide{2, -1})}) {
      for (const auto& [uplo, inc] : {std::pair{'U', 1}, {'L', 1}, {'U', -2}, {'L', 2}}) {
        const Guarded<T> a =
            is_zero(alpha) ? Guarded<T>(n * n) : Guarded<T>(triangle_only(uplo, n, dense.stored<T>(n)));
        const Guarded<T> ys(spread(y, inc));
        symv<T>(&uplo, &n, &alpha, a.data(), &n, spread(x, inc).data(), &inc, &beta, ys.data(), &inc);
        EXPECT_TRUE(same_values(ys, spread(exact_product(alpha, dense, x, beta, y), inc))) << describe(n, uplo, inc);
      }
    }
  }
}

TYPED_TEST(Symmetric, ProductKeepsItsOrders) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {1, -2}}, [&](Setting s) {
    for (const char uplo : {'U', 'L'}) {
      for (const Int n : {7, 39}) {
        Model<T> model = random_model<T>(random, uplo, n);
        // Only y is strided in these settings, so x can be passed as it stands; the stride of y
        // alone switches the model to the other orders.
        model.unit = s.unit();
        const Guarded<T> a(model.a, s.matrix_offset);
        const Guarded<T> y(spread(model.y, s.incy), s.vector_offset);
        symv<T>(&uplo, &n, &model.alpha, a.data(), &n, model.x.data(), &s.incx, &one<T>, y.data(), &s.incy);
        model.add(0, n);
        EXPECT_TRUE(same_values(y, spread(model.y, s.incy))) << describe(uplo, n);
      }
    }
  });
}

template <class T>
class SymmetricRange : public ::testing::Test {};
TYPED_TEST_SUITE(SymmetricRange, RealTypes);

TYPED_TEST(SymmetricRange, ClearsAndAddsOnlyTheRowsItTouches) {
  using T = TypeParam;
  Random random;
  const Int n = 53;
  for (const char uplo : {'U', 'L'}) {
    // The columns run from first to last, counted from 1 with both ends included, so 9 to 8 is an
    // empty range that adds nothing and still clears.
    for (const auto& [first, last, clear] : {std::array{1, 53, 1}, {20, 30, 1}, {20, 30, 2}, {9, 8, 1}}) {
      Model<T> model = random_model<T>(random, uplo, n);
      model.as_double = true;
      const Guarded<T> y(model.y);
      symv_kernel<T>(&uplo, &n, &first, &last, &model.alpha, model.a.data(), &n, model.x.data(), &clear, y.data());
      for (Int i = 1; i <= n; ++i) {
        // Upper columns up to `last` reach no row below it, and lower columns from `first` on
        // reach none above it. The rows beyond have to keep their old values.
        if (clear == 1 && (uplo == 'U' ? i <= last : i >= first)) model.y[i - 1] = 0;
      }
      // Converts to a range from 0 with an open end: 20 to 30 becomes [19, 30), which is blocks at
      // 19 and 23 and single columns 27, 28 and 29.
      model.add(first - 1, last);
      EXPECT_TRUE(same_bits(y, model.y)) << describe(uplo, first, last, clear);
    }
  }
}

}  // namespace
}  // namespace ryn::test
