#include "support/compact.h"

namespace ryn::test {
namespace {

template <class T>
constexpr auto trsm = by_type<T>(ryn_blas_avx_xstrsm_compact, ryn_blas_avx_xdtrsm_compact, ryn_blas_avx_xctrsm_compact,
                                 ryn_blas_avx_xztrsm_compact);

template <class T>
class CompactTrsm : public ::testing::Test {};
TYPED_TEST_SUITE(CompactTrsm, AllTypes);

TYPED_TEST(CompactTrsm, SolvesEveryCaseReadingOnlyItsTriangle) {
  using T = TypeParam;
  constexpr Int m = 3, n = 7;
  Random random;
  for (Int options = 0; options < 48; ++options) {
    const Int layout = 101 + options % 2, side = 141 + options / 2 % 2, uplo = 121 + options / 4 % 2;
    const Int diag = 131 + options / 8 % 2, op = 111 + options / 16, format = random.integer(180, 183);
    SCOPED_TRACE(describe(layout, side, uplo, diag, op, format));
    const Int order = side == code::left ? m : n;
    const auto stored = [&](Int i, Int j) {
      return i == j ? diag == code::non_unit : (i > j) == (uplo == code::lower);
    };
    const CompactBatch<T> a(layout, format, order, order, 2), b(layout, format, m, n, 2), x(layout, format, m, n, 2);
    a.fill([&](Int, Int i, Int j) {
      return stored(i, j) ? random.uniform<T>() + from_real<T>(i == j ? 3 : 0) : poison<T>();
    });
    b.fill([&](Int, Int, Int) { return random.uniform<T>(); });
    x.fill([&](Int p, Int i, Int j) { return b.at(p, i, j); });
    const T alpha = random.uniform<T>();

    trsm<T>(layout, side, uplo, op, diag, m, n, alpha, a.data(), a.ld, x.data(), x.ld, format, x.count);
    EXPECT_TRUE(x.gaps_untouched());
    for (const Int p : {0, x.count - 1}) {
      const Dense t = Dense::generate(order, order, [&](Int i, Int j) {
                        return stored(i, j) ? wide(a.at(p, i, j)) : Wide(i == j);
                      }).op(op_letter(op));
      const Dense product = side == code::left ? t * x.matrix(p) : x.matrix(p) * t;
      EXPECT_TRUE(close(product.values, (wide(alpha) * b.matrix(p)).values, 32 * epsilon<T>));
    }
  }
}

TYPED_TEST(CompactTrsm, AZeroAlphaClearsAndAnUnknownOptionOnlyScales) {
  using T = TypeParam;
  const CompactBatch<T> b(102, 182, 2, 2, 1);
  trsm<T>(102, 141, 121, 111, 131, 2, 2, -T{}, nullptr, 2, b.data(), b.ld, 182, b.count);
  EXPECT_TRUE(same_bits(std::vector{b.at(1, 1, 1)}, std::vector{T{}}));
  b.fill([](Int, Int, Int) { return one<T>; });
  trsm<T>(102, 141, 121, 114, 131, 2, 2, from_real<T>(2), nullptr, 2, b.data(), b.ld, 182, b.count);
  trsm<T>(102, 141, 121, 111, 133, 2, 2, from_real<T>(3), nullptr, 2, b.data(), b.ld, 182, b.count);
  EXPECT_EQ(b.at(1, 1, 0), from_real<T>(6));
}

TEST(CompactTrsmOrder, TheLeftSideDividesAndTheRightSideGathersUpwards) {
  const auto a = Random(1).uniform<double>(9 * 20);
  const auto b = Random(2).uniform<double>(3 * 20);
  auto left = b;
  auto right = b;
  trsm<double>(102, code::left, code::lower, code::transpose, 131, 3, 1, 1, a.data(), 3, left.data(), 3, 0, 20);
  trsm<double>(102, code::right, code::lower, code::no_transpose, 131, 1, 3, 1, a.data(), 3, right.data(), 1, 0, 20);
  for (int p = 0; p < 20; ++p) {
    const double *l = &a[9 * p], *x = &left[3 * p], *y = &right[3 * p];
    EXPECT_EQ(x[0], (b[3 * p] - l[2] * x[2] - l[1] * x[1]) / l[0]);
    EXPECT_EQ(y[0], (b[3 * p] - l[1] * y[1] - l[2] * y[2]) * (1 / l[0]));
  }
}

TEST(CompactTrsmOrder, WideSingleFormatsUseTheEstimateWhichIsNanAtZero) {
  for (const Int format : {181, 182, 183}) {
    const CompactBatch<float> a(102, format, 1, 1, 1), b(102, format, 1, 1, 1);
    a.fill([](Int, Int, Int) { return 0.0F; });
    b.fill([](Int, Int, Int) { return 1.0F; });
    trsm<float>(102, 141, 121, 111, 131, 1, 1, 1, a.data(), a.ld, b.data(), b.ld, format, b.count);
    EXPECT_EQ(std::isnan(b.at(0, 0, 0)), format != 181);
  }
}

}  // namespace
}  // namespace ryn::test
