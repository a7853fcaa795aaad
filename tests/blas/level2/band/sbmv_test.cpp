// The symmetric band product: exact results on integers against the dense matrix, what it reads of each triangle, and
// scalar models of the orders that decide the last bits.
#include "blas/level2/band/bands.h"

namespace ryn::test {
namespace {

TYPED_TEST_SUITE(RealBand, RealTypes);

// The result is y as it lies in storage, steps included, so expected values have to go through
// spread before they are compared. A uplo of 0 stands for the band's own letter; another one makes
// the routine read the same storage under that letter.
template <class T>
std::vector<T> apply_sbmv(const Band<T>& band, T alpha, const std::vector<T>& x, Int incx, T beta,
                          const std::vector<T>& y, Int incy, std::size_t offset = 0, char uplo = 0) {
  const Guarded<T> xs(spread(x, incx), offset);
  const Guarded<T> ys(spread(y, incy), offset);
  const char letter = uplo == 0 ? band.uplo : uplo;
  sbmv<T>(&letter, &band.n, &band.k, &alpha, band.a.data(), &band.ld, xs.data(), &incx, &beta, ys.data(), &incy);
  return ys.values();
}

// On small integers no operation rounds, so the order of the additions cannot show and one dense
// product serves both paths and all steps.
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
            // With beta = 0 the old y is poison, so the comparison also checks that y is
            // overwritten and not scaled.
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
  const auto lower = apply_sbmv(band, T{1}, x, 1, T{1}, y, 1);
  // The band is stored as a lower one. Both l and x must give the bits of L, while u reads the
  // same storage as an upper band and has to give something else.
  for (const char letter : {'l', 'x', 'u'}) {
    const auto got = apply_sbmv(band, T{1}, x, 1, T{1}, y, 1, 0, letter);
    if (letter == 'u') {
      EXPECT_FALSE(same_values(got, lower));
    } else {
      EXPECT_TRUE(same_bits(got, lower)) << letter;
    }
  }
  std::fill(band.a.begin(), band.a.end(), poison<T>());
  // A and x are poison here: with alpha = 0 and beta = 1 neither may reach the result, and y has
  // to come back bit for bit.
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
  // The rows taken ahead of the blocks depend on where y lies in memory, so the caller passes the
  // address of a y placed like the routine's own. The reproducible path peels nothing, which makes
  // its bits independent of that address.
  const auto peel = [&](Index first, Index count, Index need) {
    return reproducible ? 0 : peel_of(y_address + first, count, need);
  };
  // A lone column over [first, end): every row takes its term, and the dot product is returned.
  const auto lone = [&](Index j, Index first, Index end, T t, bool short_stage) {
    const Index count = std::max<Index>(0, end - first);
    return staged(T{}, count, peel(first, count, 16), blocks<T>(2, short_stage && !reproducible),
                  [&](T sum, Index r, bool) {
                    const Index i = first + r;
                    y[i] = t * a(i, j) + y[i];
                    return sum + a(i, j) * x[i];
                  });
  };
  // A pair over [first, end): both dot products, in one accumulator each.
  const auto pair = [&](Index j, Index first, Index end, T t0, T t1, T d0, T d1) {
    // With k = 0 the two columns share no rows and end - first is -1, so the count has to be held
    // at 0.
    const Index count = std::max<Index>(0, end - first);
    const Index p = peel(first, count, lanes<T>);
    const Stages vector = {stage<T>(lanes<T>)};
    // The term of column j is added to y before that of column j + 1, and each addition rounds;
    // swapping them would change the last bits. The loop can run apart from the dot products
    // because those read x, which stays unchanged.
    for (Index r = 0; r < count; ++r) y[first + r] = (t0 * a(first + r, j) + y[first + r]) + t1 * a(first + r, j + 1);
    d0 = staged_sum(d0, count, p, vector, [&](Index r) { return a(first + r, j) * x[first + r]; });
    d1 = staged_sum(d1, count, p, vector, [&](Index r) { return a(first + r, j + 1) * x[first + r]; });
    return std::pair{d0, d1};
  };
  if (band.upper()) {
    const Index leading = std::min(n, k);
    for (Index j = 0; j < n;) {
      // A pair never joins a short leading column to a full one. For n = 8 and k = 3 the columns
      // run as 0 and 1, 2 alone, 3 and 4, 5 and 6, 7 alone.
      const Index range_end = j < leading ? leading : n;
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
        // Both leading columns start at row 0. The element a(j, j + 1) between them is used twice:
        // it opens the dot product for y[j] here and reaches y[j + 1] through t0 below.
        const auto [d0, d1] = pair(j, 0, j, t0, t1, x[j + 1] * a(j, j + 1), T{});
        y[j] = (t0 * a(j, j) + y[j]) + alpha * d0;
        y[j + 1] = ((t0 * a(j, j + 1) + y[j + 1]) + t1 * a(j + 1, j + 1)) + alpha * d1;
      } else {
        T d0{};
        T d1{};
        if (k >= 1) {
          // Row j - k belongs to column j alone, as column j + 1 starts one row lower. It is
          // handled first, so that the pair runs over the k - 1 shared rows.
          y[j - k] = t0 * a(j - k, j) + y[j - k];
          d0 = a(j - k, j) * x[j - k] + x[j + 1] * a(j, j + 1);
          // Here x[j] * a(j, j + 1) enters y[j + 1] inside the dot product and is scaled by alpha
          // with it, whereas the leading pairs use t0 for it. The two round differently.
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
  for (; j + 2 <= n - k; j += 2) {
    const T t0 = alpha * x[j];
    const T t1 = alpha * x[j + 1];
    y[j] = t0 * a(j, j) + y[j];
    y[j + 1] = t1 * a(j + 1, j + 1) + y[j + 1];
    T d0{};
    T d1{};
    if (k >= 1) {
      // Row b is the last one of column j + 1 and lies below column j. The loop bound j + 2 <= n -
      // k keeps it at n - 1 or less.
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
    // For float the shortened columns at the end go without the short stage. With n = 8 and k = 3
    // column 4, the odd full one, still has it, and columns 5 to 7 do not.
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
    if (!band.upper()) y[j] = t * diagonal + y[j];
    T even{};
    T odd{};
    const Index count = band.end(j) - band.first(j);
    const auto row = [&](Index r, T& sum) {
      const Index i = band.first(j) + r;
      y[i] = t * *band.at(i, j) + y[i];
      sum += *band.at(i, j) * x[i];
    };
    // For 5 rows, 0 and 2 go into even, 1 and 3 into odd, and row 4 is added after the two sums
    // are joined.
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
        // Only the address of this copy is used. It lies at the same offset as the one apply_sbmv
        // makes, so that the model peels as many rows as the routine does.
        const Guarded<T> ys(spread(y, s.incy), s.vector_offset);
        const auto expected =
            s.unit() ? model_sbmv(band, s.reproducible, T{3}, x, y, ys.data()) : model_strided_sbmv(band, T{3}, x, y);
        EXPECT_TRUE(
            same_bits(apply_sbmv(band, T{3}, x, s.incx, T{1}, y, s.incy, s.vector_offset), spread(expected, s.incy)));
      }
    }
  });
}

}  // namespace
}  // namespace ryn::test
