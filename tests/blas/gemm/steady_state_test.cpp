// A product repeated through the core touches no fresh page: its packed panels come back from the core's manager.
#include "frame/core/gemm.h"
#include "support/page_faults.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

TEST(SteadyState, LargeProductsTouchNoFreshPage) {
  standin::settings().watch_memory = false;  // as an application meets the core
  const Int n = 512;
  const std::vector<double> a(n * n, 0.5);
  const std::vector<double> b(n * n, 0.25);
  std::vector<double> c(n * n);
  const double one = 1;
  const double zero = 0;
  const double faults = page_faults_per_call(
      [&] { ryn_blas_dgemm("N", "N", &n, &n, &n, &one, a.data(), &n, b.data(), &n, &zero, c.data(), &n, 1, 1); });
  if (faults < 0) GTEST_SKIP() << "the system does not count page faults";
  EXPECT_LT(faults, 1);
}

}  // namespace
}  // namespace ryn::test
