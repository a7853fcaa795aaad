// The record routines of the radix-2 path, at the orders that the commit leaves to other methods too.
#include "dft/radix2/transform.h"

#include "dft/radix2/table.h"
#include "tables.h"

namespace ryn::test {
namespace {

using namespace dft;

TEST(Radix2Routines, EveryOrder) {
  for (int order = 0; order <= 16; ++order) {
    const auto record = record_of_order(order);
    // The two scales multiply to 1 / n, which a forward and a backward transform together need to
    // give x back: at order 3 that is 0.5 * 0.25 = 1 / 8.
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

/// Both forms of the small transforms, each way, with the permutation the in-place form leaves to its caller.
TEST(Radix2Routines, SmallTransformsInPlaceAndBuffered) {
  using namespace radix2;
  using enum Direction;
  for (int order = 1; order <= 13; ++order) {
    const Index n = 1 << order;
    const auto record = record_of_order(order);
    const void* const table = twiddle_base(record->r2_table_c);
    const auto x = Random().uniform<ComplexF>(n);
    auto expected = spectrum_of(widened(x));
    for (Wide& bin : expected) bin /= 2;
    const Guarded<ComplexF> in_place(x, 8);
    const Guarded<ComplexF> buffered(x, 8);
    const Guarded<ComplexF> buffer(n);

    dft_fft_small_scaled(forward, in_place.data(), order, table, 0.5F);
    dft_fft_small_scaled_buf(forward, buffered.data(), order, table, buffer.data(), 0.5F);
    // Order 12 is the largest that these two transform; at 13 they must return with the data
    // untouched.
    if (order == 13) {
      EXPECT_EQ(in_place.values(), x);
      EXPECT_EQ(buffered.values(), x);
      continue;
    }
    // In place, the forward transform leaves its bins in bit-reversed order, while the buffered
    // form already delivers them in natural order.
    permute(in_place.data(), order);
    EXPECT_TRUE(close(in_place, expected, 8 * epsilon<float>)) << order;
    EXPECT_TRUE(close(buffered, expected, 8 * epsilon<float>)) << order;

    const float inverse = 2.0F / static_cast<float>(n);
    // Bit reversal is its own inverse, so a second pass restores the order that the backward
    // in-place transform expects. It has to wait until the comparison above is done.
    permute(in_place.data(), order);
    dft_fft_small_scaled(backward, in_place.data(), order, table, inverse);
    dft_fft_small_scaled_buf(backward, buffered.data(), order, table, buffer.data(), inverse);
    EXPECT_TRUE(close(in_place, x, 16 * epsilon<float>)) << order;
    EXPECT_TRUE(close(buffered, x, 16 * epsilon<float>)) << order;
  }
}

// The record comes first, because building its table needs an allocation too. After the refusal
// the transform must report the lack of memory before it changes any point, so that y still equals
// x.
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
