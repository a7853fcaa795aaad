/*
 * Checks the compact matrix product, which works on batches of small matrices stored in
 * interleaved groups. One test uses small integers, where the result must be exact, and compares
 * the whole storage with products computed in wider arithmetic. The other uses rounded values and
 * a single element of C, and rebuilds the sum in the order ordered_sum gives for the format, so a
 * changed order of additions shows up as a different last bit. In both, the expected values are
 * worked out before the call, because the product overwrites c.
 */
#include "support/compact.h"
#include "support/staged_sum.h"

namespace ryn::test {
namespace {

template <class T>
constexpr auto gemm = by_type<T>(ryn_blas_avx_xsgemm_compact, ryn_blas_avx_xdgemm_compact, ryn_blas_avx_xcgemm_compact,
                                 ryn_blas_avx_xzgemm_compact);

template <class T>
class CompactGemm : public ::testing::Test {};
TYPED_TEST_SUITE(CompactGemm, AllTypes);

TYPED_TEST(CompactGemm, IsExactOnIntegersAndLeavesALastPartGroupAlone) {
  using T = TypeParam;
  constexpr Int m = 2, n = 7;
  Random random;
  const auto small = [&](Int, Int, Int) { return random.small<T>(); };
  for (const Int format : {0, 181, 182, 183}) {
    for (Int ops = 0; ops < 9; ++ops) {
      const Int layout = random.integer(101, 102);
      // The nine values of ops cover each pair of the three operations: ops = 5 gives transa 113
      // and transb 112.
      const Int transa = 111 + ops % 3;
      const Int transb = 111 + ops / 3;
      const Int k = std::array{0, 3, 19}[random.integer(0, 2)];
      const T alpha = random.small<T>();
      const T beta = std::array{T{}, one<T>, random.small<T>()}[random.integer(0, 2)];
      SCOPED_TRACE(describe(format, layout, transa, transb, k, beta));
      const CompactBatch<T> a(layout, format, transa == 111 ? m : k, transa == 111 ? k : m, 3);
      const CompactBatch<T> b(layout, format, transb == 111 ? k : n, transb == 111 ? n : k, 3);
      const CompactBatch<T> c(layout, format, m, n, 3);
      const CompactBatch<T> expected(layout, format, m, n, 3);
      a.fill(small);
      b.fill(small);
      // With a zero beta, c keeps its initial contents and the expected product leaves them out,
      // so reading them would show.
      if (!is_zero(beta)) c.fill(small);
      std::vector<Dense> products;
      for (Int p = 0; p < 2 * c.width; ++p) {
        products.push_back(wide(alpha) * (a.matrix(p).op(op_letter(transa)) * b.matrix(p).op(op_letter(transb))));
        if (!is_zero(beta)) products[p] = products[p] + wide(beta) * c.matrix(p);
      }
      expected.fill(
          [&](Int p, Int i, Int j) { return p < 2 * c.width ? rounded<T>(products[p](i, j)) : c.at(p, i, j); });

      // One matrix short of three full groups makes the last group partial. The expected batch
      // therefore keeps the old c from matrix 2 * width on.
      gemm<T>(layout, transa, transb, m, n, k, alpha, a.data(), a.ld, b.data(), b.ld, beta, c.data(), c.ld, format,
              c.count - 1);
      EXPECT_TRUE(same_values(c.reals(), expected.reals()));
    }
  }
}

/// c plus `terms` in the order that a pack width fixes.
template <class T>
T ordered_sum(T c, const std::vector<T>& terms, bool wide_format) {
  using Distances = std::vector<std::size_t>;
  const Distances tree = by_type<T>(Distances{8, 4, 2, 1}, Distances{2, 4, 1}, Distances{4, 2, 1}, Distances{2, 1});
  const bool apart = is_complex<T> && !wide_format;
  // Stages apply to real types in the wide formats and to complex types in 181; the other two
  // cases add term by term. Four distances give float a stage of 1 << 4 = 16 terms.
  const Stages stages = is_complex<T> == wide_format ? Stages{} : Stages{{Index{1} << tree.size(), tree}};
  const T sum = staged_sum(terms, stages, apart ? T{} : c);
  // Complex sums in 181 start from zero and meet c last, which rounds differently from starting at
  // c.
  return apart ? c + sum : sum;
}

TYPED_TEST(CompactGemm, SumsInTheOrderOfItsFormat) {
  using T = TypeParam;
  Random random;
  const auto uniform = [&](Int, Int, Int) { return random.uniform<T>(); };
  const T alpha = random.uniform<T>();
  for (const Int format : {181, 182, 183}) {
    for (const Int k : {3, 7, 8, 16, 35}) {
      // Stored by rows, so alpha meets the element of B first.
      const CompactBatch<T> a(101, format, 1, k, 1), b(101, format, k, 1, 1), c(101, format, 1, 1, 1);
      a.fill(uniform);
      b.fill(uniform);
      c.fill(uniform);
      std::vector<T> expected;
      for (Int p = 0; p < c.count; ++p) {
        std::vector<T> terms;
        for (Int q = 0; q < k; ++q) {
          // The brackets matter: complex terms multiply b by a first, while real terms multiply
          // alpha by b first.
          terms.push_back(is_complex<T> ? alpha * (b.at(p, q, 0) * a.at(p, 0, q))
                                        : alpha * b.at(p, q, 0) * a.at(p, 0, q));
        }
        expected.push_back(ordered_sum(c.at(p, 0, 0), terms, format != 181));
      }
      gemm<T>(101, 111, 111, 1, 1, k, alpha, a.data(), a.ld, b.data(), b.ld, one<T>, c.data(), c.ld, format, c.count);
      for (Int p = 0; p < c.count; ++p) EXPECT_EQ(c.at(p, 0, 0), expected[p]) << describe(format, k);
    }
  }
}

}  // namespace
}  // namespace ryn::test
