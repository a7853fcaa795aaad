// The record routines of the radix-2 path, at the orders that the commit leaves to other methods too.
#include "dft/radix2/transform.h"

#include "tables.h"

namespace ryn::test {
namespace {

using namespace dft;

TEST(Radix2Routines, EveryOrder) {
  for (int order = 0; order <= 16; ++order) {
    const auto record = record_of_order(order);
    record->commit_forward_scale_f = 0.5;
    record->commit_backward_scale_f = 2.0F / static_cast<float>(1 << order);
    const auto x = Random().uniform<ComplexF>(1 << order);
    auto expected = spectrum_of(widened(x));
    for (Wide& bin : expected) bin /= 2;

    const Guarded<ComplexF> y(x, 8);
    ASSERT_EQ(dft_radix2_forward_c(y.data(), nullptr, record.get(), nullptr), status_ok);
    EXPECT_TRUE(close(y, expected, 8 * epsilon<float>)) << order;
    ASSERT_EQ(dft_radix2_backward_c(y.data(), nullptr, record.get(), nullptr), status_ok);
    EXPECT_TRUE(close(y, x, 16 * epsilon<float>)) << order;
  }
}

TEST(Radix2Routines, RefusedBufferLeavesTheData) {
  const auto record = record_of_order(9);
  const auto x = Random().uniform<ComplexF>(512);
  auto y = x;
  standin::refuse_all_allocations();
  EXPECT_EQ(dft_radix2_forward_c(y.data(), nullptr, record.get(), nullptr), status_no_memory);
  EXPECT_EQ(y, x);
}

}  // namespace
}  // namespace ryn::test
