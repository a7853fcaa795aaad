/*
 * Exercises scratch buffers under refused allocations, across a move and at sizes that overflow.
 */
#include "common/scratch.h"

#include "support/testing.h"

namespace ryn::test {
namespace {

TEST(Scratch, GoesBackToItsOwnAllocator) {
  const int refusals = refuse_each_allocation([] {
    Scratch<double> first(3, 128);
    const MallocScratch<ComplexD> second(2, 64);
    const Scratch<double> moved = std::move(first);
  });
  EXPECT_EQ(refusals, 2);
  EXPECT_EQ(standin::take_requests().back(), (standin::Request{32, 64}));
}

TEST(Scratch, ASizeThatWouldWrapIsNeverRequested) {
  const CheckedSize large = std::int64_t{1} << 31;
  // 2^62 + 1 doubles need 2^65 + 8 bytes, which would wrap to 8 in 64 bits.
  EXPECT_FALSE(Scratch<double>(large * large + 1, 64));
  EXPECT_FALSE(Scratch<char>(CheckedSize(-1) + 2, 64));
  EXPECT_TRUE(standin::take_requests().empty());
}

}  // namespace
}  // namespace ryn::test
