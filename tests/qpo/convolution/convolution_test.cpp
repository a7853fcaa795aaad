// The three methods of the linear convolution, at the lengths where one gives way to another.
#include "qpo/convolution/convolution.h"

#include "support/testing.h"

namespace ryn::qpo {
namespace {

using namespace test;

template <class R>
class ConvolutionTest : public ::testing::Test {};
TYPED_TEST_SUITE(ConvolutionTest, RealTypes);

TYPED_TEST(ConvolutionTest, MatchesTheSums) {
  using R = TypeParam;
  struct Case {
    Int samples, taps;
    Int fft_length;  ///< 0 for the direct method.
  };
  // 449 samples by 64 taps give 512 results with a transform of only 256, so the signal has to go
  // in blocks, while 257 by 256 gives as many results with a transform of 512.
  const Case cases[] = {{1, 1, 0},        {45, 1, 0},       {7, 3, 0},        {19, 19, 0},      {4200, 63, 0},
                        {256, 256, 0},    {448, 64, 0},     {449, 64, 256},   {516, 64, 256},   {257, 256, 512},
                        {300, 300, 1024}, {599, 200, 1024}, {600, 200, 1024}, {2000, 200, 1024}};
  for (const auto& [samples, taps, fft_length] : cases) {
    SCOPED_TRACE(describe(samples, taps));
    const Guarded<R> x(Random(1).small<R>(samples), sizeof(R));
    const Guarded<R> y(Random(2).small<R>(taps));
    std::vector<R> expected(samples + taps - 1);
    for (Int i = 0; i < samples; ++i) {
      for (Int j = 0; j < taps; ++j) expected[i + j] += x[i] * y[j];
    }
    const Guarded<R> result(expected.size(), sizeof(R));
    ASSERT_EQ(qpo_conv_linear(x.data(), samples, y.data(), taps, result.data()), qpo_status_ok);
    // The tolerance of 0 holds the direct method to the exact sums.
    EXPECT_TRUE(close(result, expected, fft_length == 0 ? 0 : 4 * epsilon<R>));
    const auto requests = standin::take_requests();
    // Only the last request is measured. For doubles and a transform of 256 it is 3 * 256 * 8 + 64
    // = 6208 bytes, and the direct method must make no request.
    EXPECT_EQ(requests.empty() ? 0 : requests.back().bytes, fft_length == 0 ? 0 : 3 * fft_length * sizeof(R) + 64);

    const Guarded<R> exchanged(expected.size());
    qpo_conv_linear(y.data(), taps, x.data(), samples, exchanged.data());
    // Exchanging the arguments must not change a bit, but at equal lengths nothing is demanded.
    EXPECT_TRUE(samples == taps || same_bits(exchanged, result));
    standin::take_requests();
  }
}

TYPED_TEST(ConvolutionTest, FailsWithoutWriting) {
  using R = TypeParam;
  const auto x = Random().small<R>(3000);
  std::vector<R> result(4000, 7);
  // The null result takes precedence over the length of 0.
  EXPECT_EQ(qpo_conv_linear<R>(x.data(), 0, x.data(), 1, nullptr), qpo_status_null_pointer);
  EXPECT_EQ(qpo_conv_linear(x.data(), 1, x.data(), 0, result.data()), qpo_status_bad_size);
  // The length of the result would not fit in Int. The refusal has to come before the data is
  // read, as x has only 3000 elements.
  EXPECT_EQ(qpo_conv_linear(x.data(), INT32_MAX, x.data(), INT32_MAX, result.data()), qpo_status_bad_order);
  for (const Int samples : {1000, 3000}) {
    const int refusals = refuse_each_allocation([&] {
      std::ranges::fill(result, 7);
      const Status status = qpo_conv_linear(x.data(), samples, x.data(), 400, result.data());
      // If all 4000 sevens are still there, the call must have reported missing memory, and
      // otherwise success.
      EXPECT_EQ(status, std::ranges::count(result, 7) == 4000 ? qpo_status_no_memory : qpo_status_ok);
    });
    EXPECT_EQ(refusals, 3);
  }
}

}  // namespace
}  // namespace ryn::qpo
