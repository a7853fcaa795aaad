// The routines that scale, pack and split matrices, bit for bit and with nothing else written.
#include "blas/gemm/problem.h"
#include "ryn/gemm_split.h"

namespace ryn::test {
namespace {

/// The matrix of element(i, j), poisoned below each column.
template <class T, class Element>
std::vector<T> matrix_of(Index rows, Index columns, Index ld, Element element) {
  // The places between rows and ld stay poisoned. Since results are compared over the whole
  // storage, a stray write into a gap shows up.
  std::vector<T> values(ld * columns, poison<T>());
  for (Index j = 0; j < columns; ++j) {
    for (Index i = 0; i < rows; ++i) values[i + j * ld] = element(i, j);
  }
  return values;
}

template <class T>
struct GemmCopies : ::testing::Test {};
TYPED_TEST_SUITE(GemmCopies, AllTypes);

TYPED_TEST(GemmCopies, Scale) {
  using T = TypeParam;
  for (const T beta : {number<T>(-0.0), number<T>(0.3, 0.7), number<T>(NAN)}) {
    // With k = 0 the product is empty, so scaling c by beta is the complete answer.
    Problem<T> p("NN", {47, 5, 0}, beta, Data::rounding);
    RYN_TYPED(, gemm_mscale)(&p.m, &p.n, &beta, p.c.values.data(), &p.c.ld);
    EXPECT_TRUE(p.solved());
  }
}

TYPED_TEST(GemmCopies, Panels) {
  using T = TypeParam;
  const auto routines = descriptor_with<T>().routines;
  for (const int slot : {0, 1, 2}) {
    for (const Int k : {0, 4, 13, 23}) {
      const char letters[] = {"NTC"[slot], "NTC"[slot]};
      const Problem<T> p(letters, {23, 11, k}, T{}, Data::rounding);
      const Int stride = 200;
      const auto expected = [&](Index count, Index width, auto element) {
        return matrix_of<T>(width * ((k + 3) / 4 * 4), (count + width - 1) / width, stride, [&](Index at, Index panel) {
          const Index line = panel * width + at % width;
          return line < count && at / width < k ? element(line, at / width) : T{};
        });
      };
      // Alpha goes into the panels of A alone, which is why copy_b can be given a null alpha.
      const auto a = expected(p.m, unroll<T>.m, [&](Index i, Index l) { return p.alpha * p.a(i, l); });
      const auto b = expected(p.n, unroll<T>.n, [&](Index j, Index l) { return p.b(l, j); });
      const Guarded<T> packed_a(std::ssize(a), sizeof(T));
      const Guarded<T> packed_b(std::ssize(b), sizeof(T));
      routines.copy_a[slot](&p.m, &k, p.a.values.data(), &p.a.ld, packed_a.data(), &stride, &p.alpha);
      routines.copy_b[slot](&k, &p.n, p.b.values.data(), &p.b.ld, packed_b.data(), &stride, nullptr);
      EXPECT_TRUE(same_bits(packed_a, a)) << describe(slot, k);
      EXPECT_TRUE(same_bits(packed_b, b)) << describe(slot, k);
    }
  }
}

TEST(GemmCopies, OfAMultiplyByAnAlphaOfOne) {
  const ComplexD x = {INFINITY, 1};
  ComplexD panel[8];
  // Multiplying by 1 + 0i makes the imaginary part infinity * 0 + 1, which is NaN. A copy that
  // skipped the multiplication would give 1.
  ryn_blas_avx_zgemm_copyan(ptr(1), ptr(1), &x, ptr(1), panel, ptr(8), &one<ComplexD>);
  EXPECT_TRUE(std::isnan(panel[0].im));
}

template <class T>
struct RealGemmCopies : ::testing::Test {};
TYPED_TEST_SUITE(RealGemmCopies, RealTypes);

TYPED_TEST(RealGemmCopies, PreparedOperandsArePlainMatrices) {
  using T = TypeParam;
  constexpr auto pack = by_precision<T>(ryn_blas_avx_xsgemm_pack, ryn_blas_avx_xdgemm_pack);
  for (const char* letters : {"nN", "Tc"}) {
    const Problem<T> p(letters, {31, 23, 15}, T{}, Data::rounding);
    for (const bool is_a : {true, false}) {
      const TestMatrix<T>& x = is_a ? p.a : p.b;
      const Int ld = 33;
      // The result is an ordinary matrix by columns with the operation already applied. Unlike the
      // panels above, B is scaled by alpha as well. An ld of 33 leaves a gap under each column,
      // which must stay untouched.
      const auto expected =
          matrix_of<T>(is_a ? p.m : p.k, is_a ? p.k : p.n, ld, [&](Index i, Index j) { return p.alpha * x(i, j); });
      const Guarded<T> packed(std::ssize(expected));
      pack(is_a ? "a" : "B", &x.letter, &p.m, &p.n, &p.k, &p.alpha, x.values.data(), &x.ld, packed.data(), &ld);
      EXPECT_TRUE(same_bits(packed, expected));
    }
  }
}

TYPED_TEST(RealGemmCopies, SplitForThreeProducts) {
  using R = TypeParam;
  const auto copies = by_precision<R>(
      std::array{ryn_blas_avx_cgemm3m_copyan, ryn_blas_avx_cgemm3m_copyat, ryn_blas_avx_cgemm3m_copyac,
                 ryn_blas_avx_cgemm3m_copybn, ryn_blas_avx_cgemm3m_copybt, ryn_blas_avx_cgemm3m_copybc},
      std::array{ryn_blas_avx_zgemm3m_copyan, ryn_blas_avx_zgemm3m_copyat, ryn_blas_avx_zgemm3m_copyac,
                 ryn_blas_avx_zgemm3m_copybn, ryn_blas_avx_zgemm3m_copybt, ryn_blas_avx_zgemm3m_copybc});
  Random random;
  // Routines 0 to 2 copy A and 3 to 5 copy B, each for the letters N, T and C. All six must
  // produce the same plain layout.
  for (int which = 0; which < 6; ++which) {
    const TestMatrix<Complex<R>> x("NTC"[which % 3], 25, 8, random, Data::rounding);
    const Guarded<R> re(23 * 3);
    const Guarded<R> im(23 * 3);
    const Guarded<R> sum(23 * 3);
    // The offsets 2 and 5 apply after the operation. As 2 + 23 = 25 and 5 + 3 = 8, the block ends
    // exactly at the far corner.
    copies[which](23, 3, x.values.data(), x.ld, 2, 5, re.data(), im.data(), sum.data());
    EXPECT_TRUE(same_bits(re, matrix_of<R>(23, 3, 23, [&](Index i, Index j) { return x(i + 2, j + 5).re; })));
    EXPECT_TRUE(same_bits(im, matrix_of<R>(23, 3, 23, [&](Index i, Index j) { return x(i + 2, j + 5).im; })));
    // The sum is formed from the copied parts with a single rounding, so equality can be exact.
    for (Index i = 0; i < sum.size(); ++i) EXPECT_EQ(sum[i], re[i] + im[i]);
  }
}

TYPED_TEST(RealGemmCopies, SplitAndJoin) {
  using R = TypeParam;
  constexpr auto split = by_precision<R>(ryn_blas_avx_scgemm_copyc_fwd, ryn_blas_avx_dzgemm_copyc_fwd);
  constexpr auto join = by_precision<R>(ryn_blas_avx_scgemm_copyc_bwd, ryn_blas_avx_dzgemm_copyc_bwd);
  Random random;
  const TestMatrix<Complex<R>> c('N', 23, 3, random, Data::rounding);
  const Guarded<R> re(26 * 3);
  const Guarded<R> im(26 * 3);
  split(ptr(23), ptr(3), c.values.data(), &c.ld, re.data(), im.data(), ptr(26));
  EXPECT_TRUE(same_bits(re, matrix_of<R>(23, 3, 26, [&](Index i, Index j) { return c(i, j).re; })));
  // Joining must restore the complex matrix in every bit, which also checks im, not compared by
  // itself above.
  const Guarded<Complex<R>> joined(c.values.size());
  join(ptr(23), ptr(3), joined.data(), &c.ld, re.data(), im.data(), ptr(26));
  EXPECT_TRUE(same_bits(joined, c.values));
}

TEST(GemmCopies, SplitOfBSkipsAnAlphaOfOne) {
  Random random;
  for (const char letter : {'n', 't', 'R'}) {
    // An alpha of 1 - 0i must count as one although its zero is negative.
    for (const ComplexD alpha : {ComplexD{1, -0.0}, {0.3, 0.7}}) {
      const TestMatrix<ComplexD> b(letter, 7, 3, random, Data::rounding);
      // Multiplying this element by 1 - 0i would turn its imaginary part into NaN, so a copy that
      // failed to skip alpha is noticed.
      b.values[0].re = INFINITY;
      const Guarded<double> re(9 * 3);
      const Guarded<double> im(9 * 3);
      ryn_blas_avx_dzgemm_copyb(&letter, ptr(7), ptr(3), b.values.data(), &b.ld, re.data(), im.data(), ptr(9), &alpha);
      const auto scaled = [&](Index i, Index j) { return is_one(alpha) ? b(i, j) : alpha * b(i, j); };
      EXPECT_TRUE(same_bits(re, matrix_of<double>(7, 3, 9, [&](Index i, Index j) { return scaled(i, j).re; })));
      EXPECT_TRUE(same_bits(im, matrix_of<double>(7, 3, 9, [&](Index i, Index j) { return scaled(i, j).im; })));
    }
  }
}

}  // namespace
}  // namespace ryn::test
