// A transform repeated through the core touches no fresh page: its work memory comes back from the core's manager.
#include <complex>

#include "frame/core/dfti.h"
#include "support/page_faults.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

TEST(SteadyState, LargeComplexTransformsTouchNoFreshPage) {
  standin::settings().watch_memory = false;  // as an application meets the core
  for (const Int n : {65'536, 100'000}) {
    SCOPED_TRACE(n);
    std::vector<std::complex<double>> x(n, {0.5, -0.25});
    std::vector<std::complex<double>> y(n);
    DftiHandle handle = nullptr;
    ASSERT_EQ(DftiCreateDescriptor_d_md(&handle, dft::Domain::complex, 1, &n), 0);
    DftiSetValue(handle, DftiParameter::placement, dft::Placement::not_in_place);
    ASSERT_EQ(DftiCommitDescriptor(handle), 0);
    const double faults = page_faults_per_call([&] { DftiComputeForward(handle, x.data(), y.data()); });
    DftiFreeDescriptor(&handle);
    if (faults < 0) GTEST_SKIP() << "the system does not count page faults";
    EXPECT_LT(faults, 1);
  }
}

}  // namespace
}  // namespace ryn::test
