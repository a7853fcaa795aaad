// The Hermitian band product: exact results on integers against the dense matrix, what it reads and asks of the
// core, and scalar models of the orders that decide the last bits.
#include "blas/level2/band/bands.h"

namespace ryn::test {
namespace {

template <class T>
class HermitianBand : public ::testing::Test {};
TYPED_TEST_SUITE(HermitianBand, ComplexTypes);

// An uplo of 0 means the band's own letter; another value passes that letter with the storage
// unchanged, which lets a test have a lower band read as upper.
template <class T>
std::vector<T> apply_hbmv(const Band<T>& band, T alpha, const std::vector<T>& x, Int incx, T beta,
                          const std::vector<T>& y, Int incy, std::size_t offset = 0, char uplo = 0) {
  const Guarded<T> xs(spread(x, incx), offset);
  const Guarded<T> ys(spread(y, incy), offset);
  const char letter = uplo == 0 ? band.uplo : uplo;
  hbmv<T>(&letter, &band.n, &band.k, &alpha, band.a.data(), &band.ld, xs.data(), &incx, &beta, ys.data(), &incy);
  return ys.values();
}

/// A Hermitian band whose diagonal has NaN for its imaginary parts, which must not be read.
template <class T>
Band<T> hermitian(Random& random, char uplo, Int n, Int k, std::size_t offset, bool integer) {
  Band<T> band(random, uplo, n, k, offset, integer);
  // This has to follow the constructor, which writes whole complex numbers to the diagonal.
  for (Index j = 0; j < n; ++j) band.at(j, j)->im = poison<RealOf<T>>();
  return band;
}

TYPED_TEST(HermitianBand, ProductIsExactOnIntegers) {
  using T = TypeParam;
  Random random;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const auto& [n, k] : band_shapes) {
      for (const char uplo : {'U', 'L'}) {
        for (const auto& [incx, incy] : {std::pair{1, 1}, {1, 2}, {-2, -1}}) {
          SCOPED_TRACE(describe(reproducible, n, k, uplo, incx, incy));
          const Band<T> band = hermitian<T>(random, uplo, n, k, sizeof(T), exact);
          const Dense a = Dense::generate(n, n, [&](Index i, Index j) {
            // Only the real part is taken, as the imaginary one would bring NaN into the expected
            // result. Elsewhere the unstored triangle is the conjugate of the stored one: for an
            // upper band, (3, 2) comes from (2, 3).
            if (i == j) return Wide{band.at(i, i)->re};
            return band.stored(i, j) ? wide(*band.at(i, j)) : band.stored(j, i) ? std::conj(wide(*band.at(j, i))) : 0;
          });
          const auto x = random.small<T>(n);
          const auto y = random.small<T>(n);
          const T alpha = random.small<T>();
          for (const T beta : {T{}, random.small<T>()}) {
            const auto got =
                apply_hbmv(band, alpha, x, incx, beta, is_zero(beta) ? std::vector(n, poison<T>()) : y, incy);
            EXPECT_TRUE(same_values(got, spread(exact_product(alpha, a, x, beta, y), incy)));
          }
        }
      }
    }
  }
}

TYPED_TEST(HermitianBand, ReturnsEarlyAndReadsOnlyUAsUpper) {
  using T = TypeParam;
  Random random;
  const Band<T> band = hermitian<T>(random, 'L', 30, 5, 0, exact);
  const auto x = random.small<T>(30);
  const auto y = random.small<T>(30);
  const auto lower = apply_hbmv(band, one<T>, x, 1, one<T>, y, 1);
  EXPECT_TRUE(same_bits(apply_hbmv(band, one<T>, x, 1, one<T>, y, 1, 0, 'x'), lower));
  // Read as upper, column 29 takes storage rows 0 to 5, of which the lower band filled only row 0.
  // The rest is poison, so the result cannot match.
  EXPECT_FALSE(same_values(apply_hbmv(band, one<T>, x, 1, one<T>, y, 1, 0, 'u'), lower));
  // From here on any use of the matrix would show in y, so both calls with alpha zero must leave
  // it alone.
  std::fill(band.a.begin(), band.a.end(), poison<T>());
  EXPECT_TRUE(same_bits(apply_hbmv(band, T{}, std::vector(30, poison<T>()), 1, one<T>, y, 1), y));
  EXPECT_TRUE(same_values(apply_hbmv(band, T{}, x, 1, T{}, y, 1), std::vector<T>(30)));
}

/// hbmv asks for the mode once it has work, and compares uplo with U through the core only when alpha is not zero.
TYPED_TEST(HermitianBand, AsksTheCoreForTheModeAndTheTriangle) {
  using T = TypeParam;
  Random random;
  const Band<T> band = hermitian<T>(random, 'U', 30, 5, 0, exact);
  const auto x = random.small<T>(30);
  const auto y = random.small<T>(30);
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    // Empties the counts first, so that each check below sees the queries of one call only.
    standin::take_queries();
    apply_hbmv(band, T{}, x, 1, one<T>, y, 1);
    EXPECT_EQ(standin::take_queries(), standin::Queries{});
    // Beta zero is work enough to ask for the mode, but with alpha zero the triangle does not
    // matter.
    apply_hbmv(band, T{}, x, 1, T{}, y, 1);
    EXPECT_EQ(standin::take_queries(), (standin::Queries{1, 0}));
    apply_hbmv(band, one<T>, x, -1, one<T>, y, 2);
    EXPECT_EQ(standin::take_queries(), (standin::Queries{1, 1}));
  }
  // The last pass of the loop left the shared setting at true.
  standin::settings().reproducible = false;
}

/// y := alpha * A * x + y, summed as either path does.
template <class T>
std::vector<T> model_hbmv(const Band<T>& band, Setting s, T alpha, const std::vector<T>& x, std::vector<T> y,
                          const T* y_address) {
  constexpr bool single = is_single<T>;
  for (Index j = 0; j < band.n; ++j) {
    const T t = alpha * x[j];
    const RealOf<T> diagonal = band.at(j, j)->re;
    const Index first = band.first(j);
    const Index count = band.end(j) - first;
    // Each stored element serves twice: here it carries t into the rows of its own triangle, and
    // in term its conjugate gathers x for row j. The range leaves out j itself, so y[j] waits for
    // the last line of the loop.
    for (Index i = first; i < band.end(j); ++i) y[i] = y[i] + t * *band.at(i, j);
    const auto term = [&](Index r) { return conj(*band.at(first + r, j)) * x[first + r]; };
    T d;
    if (!s.unit()) {
      // With other steps there are no stages and no peel.
      d = staged_sum(T{}, count, 0, {}, term);
    } else if (single) {
      // The peel is counted from the address of y, not of x or the matrix, and the reproducible
      // mode has none.
      d = staged_sum(T{}, count, s.reproducible ? 0 : peel_of(y_address + first, count, 8), {Stage{8, {2, 1}}}, term);
    } else if (!s.reproducible) {
      d = staged_sum(T{}, count, peel_of(y_address + first, count, 4), {Stage{4, {1}}}, term);
    } else {
      // The even part forms a single stage and an odd last term is added apart: a count of 5 gives
      // terms 0 to 3, then term 4. A count of 0 or 1 leaves the even part empty, and 2 is used so
      // that the stage never has width 0. Adding to T{} matters for the bits, since it turns a
      // term of -0 into +0.
      const Index even = count / 2 * 2;
      d = staged_sum(T{}, even, 0, {Stage{even == 0 ? 2 : even, {1}}}, term) + (count == even ? T{} : T{} + term(even));
    }
    // The diagonal goes in before the gathered sum, and alpha multiplies that sum only once it is
    // complete. Another grouping could round differently and fail the comparison of bits.
    y[j] = (y[j] + diagonal * t) + alpha * d;
  }
  return y;
}

TYPED_TEST(HermitianBand, ProductKeepsItsOrders) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {2, 1}}, [&](Setting s) {
    for (const auto& [n, k] : band_shapes) {
      for (const char uplo : {'U', 'L'}) {
        SCOPED_TRACE(describe(n, k, uplo));
        const Band<T> band = hermitian<T>(random, uplo, n, k, s.matrix_offset, !exact);
        const T alpha = random.uniform<T>();
        const auto x = random.uniform<T>(n);
        const auto y = random.uniform<T>(n);
        // Never passed to the routine: it gives the model an address with the same offset as the
        // copy of y made in apply_hbmv, so that both peel alike.
        const Guarded<T> ys(spread(y, s.incy), s.vector_offset);
        EXPECT_TRUE(same_bits(apply_hbmv(band, alpha, x, s.incx, one<T>, y, s.incy, s.vector_offset),
                              spread(model_hbmv(band, s, alpha, x, y, ys.data()), s.incy)));
      }
    }
  });
}

}  // namespace
}  // namespace ryn::test
