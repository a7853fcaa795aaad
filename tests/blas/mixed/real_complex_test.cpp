// The products of a real matrix with a complex matrix or vector.
#include "blas/gemm/problem.h"
#include "common/sizes.h"
#include "ryn/mixed.h"

namespace ryn::test {
namespace {

using Requests = std::vector<standin::Request>;

template <class T>
class RealByComplex : public ::testing::Test {
 protected:
  using R = RealOf<T>;

  /// A product whose A has only real parts.
  struct Mixed : Problem<T> {
    Mixed(const char* letters, GemmExtents size, T beta_value, Data data = Data::exact)
        : Problem<T>(letters, size, beta_value, data), real_a(this->a.values.size()) {
      // One statement fills both matrices: the real part goes to real_a and, with a zero imaginary
      // part, back into the complex A. The expected result is thus computed from the same numbers
      // that the routine reads.
      for (Index i = 0; i < real_a.size(); ++i) this->a.values[i] = {real_a[i] = this->a.values[i].re, 0};
    }

    void multiply() {
      this->run([&](auto transa, auto transb, auto rows, auto columns, auto depth, auto factor, auto, auto... rest) {
        const auto routine = by_precision<T>(ryn_blas_avx_xscgemm, ryn_blas_avx_xdzgemm);
        // The pointer to the complex A is dropped and real_a takes its place. The leading
        // dimension in rest still fits, because it counts elements and not bytes.
        routine(transa, transb, rows, columns, depth, factor, real_a.data(), rest...);
      });
    }

    Guarded<R> real_a;
  };
};
TYPED_TEST_SUITE(RealByComplex, ComplexTypes);

TYPED_TEST(RealByComplex, GemmAgreesWithTheComplexProduct) {
  using T = TypeParam;
  standin::settings().watch_memory = false;
  for (const char* letters : all_letters) {
    for (GemmExtents size : {GemmExtents{1, 1, 1}, {5, 2, 0}, {15, 7, 31}, {7, 9, 15}, {9, 8, 131}}) {
      for (T beta : betas<T>()) {
        typename TestFixture::Mixed problem(letters, size, beta);
        problem.multiply();
        EXPECT_TRUE(problem.solved());
      }
    }
  }
  // One extent is long at a time and the other two are 8, which reaches large sizes with few
  // multiplications.
  for (GemmExtents size : {GemmExtents{1003, 8, 8}, {8, 5001, 8}}) {
    typename TestFixture::Mixed problem("TC", size, one<T>);
    problem.multiply();
    EXPECT_TRUE(problem.solved());
  }
}

TYPED_TEST(RealByComplex, GemmWithoutMemoryAddsTheTermsInOrder) {
  using T = TypeParam;
  standin::refuse_all_allocations();
  for (const char* letters : {"NN", "NT", "TC"}) {
    // Rounding data makes the result depend on the order of the additions, which exact data would
    // hide.
    typename TestFixture::Mixed problem(letters, {11, 8, 15}, number<T>(0.3, 0.7), Data::rounding);
    problem.multiply();
    EXPECT_TRUE(problem.solved());
    EXPECT_EQ(standin::take_warning(), by_precision<T>("CSCGEMM", "ZDZGEMM"));
  }
}

TYPED_TEST(RealByComplex, TheWorkBlockHasAFixedLayout) {
  using T = TypeParam;
  void* block;
  std::array<RealOf<T>*, 4> panels;
  by_precision<T>(ryn_blas_avx_scgemm_getbufs, ryn_blas_avx_dzgemm_getbufs)(
      nullptr, nullptr, nullptr, &block, &panels[0], &panels[1], &panels[2], &panels[3]);
  EXPECT_EQ(standin::take_requests(), (Requests{{by_precision<T>(45136384U, 50256384U), 128}}));
  // The block is asked for with an alignment of just 128, so the first panel moves up to the next
  // multiple of 4096. The distances checked below are multiples of 4096 too, as 20000768 = 4883 *
  // 4096, so the other panels are equally aligned.
  EXPECT_EQ(panels[0], align_up(block, 4096));
  // A pointer difference counts elements, so it is turned into bytes; the first two distances are
  // then the same in both precisions.
  const auto distance = [&](int k) { return (panels[k + 1] - panels[k]) * Index{sizeof(RealOf<T>)}; };
  EXPECT_EQ(distance(0), 20000768);
  EXPECT_EQ(distance(1), 20000768);
  EXPECT_EQ(distance(2), by_precision<T>(2560000, 5120000));
  const auto freebufs = by_precision<T>(ryn_blas_avx_scgemm_freebufs, ryn_blas_avx_dzgemm_freebufs);
  // The block itself is freed and not panels[0], which may lie beyond its start.
  freebufs(block);
  freebufs(nullptr);
}

TYPED_TEST(RealByComplex, ScalingLeavesTheGapsOfC) {
  using T = TypeParam;
  // A depth of zero leaves the product empty, so the result to expect is just beta * C.
  Problem<T> problem("NN", {5, 3, 0}, number<T>(2, 1));
  by_precision<T>(ryn_blas_avx_scgemm_mscale, ryn_blas_avx_dzgemm_mscale)(&problem.m, &problem.n, &problem.beta,
                                                                          problem.c.values.data(), &problem.c.ld);
  EXPECT_TRUE(problem.solved());
}

TYPED_TEST(RealByComplex, GemvAgreesWithTheComplexProductWhateverIsRefused) {
  using T = TypeParam;
  const auto gemv = by_precision<T>(ryn_blas_avx_scgemv, ryn_blas_avx_dzgemv);
  Random random;
  const T alpha = {2, -1};
  for (char trans : {'n', 'C'}) {
    for (auto [outputs, terms] : {std::pair{3, 15}, {15, 3}, {23, 31}}) {
      for (auto [incx, incy] : {std::pair{1, 1}, {-2, 1}, {3, -2}}) {
        for (T beta : betas<T>()) {
          SCOPED_TRACE(describe(trans, outputs, terms, incx, incy, beta));
          const TestMatrix<RealOf<T>> a(trans, outputs, terms, random, Data::exact);
          const auto x = random.small<T>(terms);
          const auto old_y = is_zero(beta) ? std::vector(outputs, poison<T>()) : random.small<T>(outputs);
          std::vector<T> expected(outputs);
          for (Index i = 0; i < outputs; ++i) {
            if (!is_zero(beta)) expected[i] = beta * old_y[i];
            for (Index j = 0; j < terms; ++j) expected[i] += a(i, j) * (alpha * x[j]);
          }

          const auto [m, n] = a.transposed ? std::pair(terms, outputs) : std::pair(outputs, terms);
          const int requests = refuse_each_allocation([&] {
            // Each repetition needs a fresh y, because the call before it has overwritten its own.
            // The spread x passed below is a temporary that lives until the call returns.
            const Guarded<T> y(spread(old_y, incy));
            gemv(&trans, &m, &n, &alpha, a.values.data(), &a.ld, spread(x, incx).data(), &incx, &beta, y.data(), &incy);
            EXPECT_TRUE(same_values(y, spread(expected, incy)));
          });
          // Sizes 3 by 15 and 15 by 3 have an extent below 4 and ask for nothing, so nothing can
          // be refused and no warning appears; 23 by 31 makes two requests.
          EXPECT_EQ(requests, std::min(m, n) < 4 ? 0 : 2);
          EXPECT_EQ(standin::take_warning(), requests == 0 ? "" : by_precision<T>("SCGEMV", "DZGEMV"));
        }
      }
    }
  }
}

}  // namespace
}  // namespace ryn::test
