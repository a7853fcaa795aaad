// The stages of odd factors: what a first stage does with a level of no blocks.
#include <bit>
#include <cmath>

#include "qpo/dft/owned.h"
#include "qpo/dft/stages.h"
#include "support/fourier.h"

namespace ryn::qpo {
namespace {

using namespace test;

template <class R>
using Values = std::vector<Complex<R>>;

template <class R>
class OddStage : public ::testing::Test {};
TYPED_TEST_SUITE(OddStage, RealTypes);

// A first stage whose level has no blocks reads and writes nothing.
TYPED_TEST(OddStage, FirstStageOfNoBlocksWritesNothing) {
  using R = TypeParam;
  using T = Complex<R>;
  const OwnedDft<R> dft(Kind::interleaved, 45);
  ASSERT_TRUE(dft.context->mixed_radix);
  const Guarded<T> signal(Random().uniform<T>(45)), leaves(45), untouched(45);
  for (const Int count : {0, -1}) {
    MixedRadixPlan<R> plan = dft.context->plan;
    plan.factors[plan.last_level].block_count = count;
    plan.index_list = nullptr;
    first_stage(plan, Interleaved<const T>{signal.data()}, leaves.data());
    EXPECT_TRUE(same_bits(leaves, untouched)) << count;
  }
}

}  // namespace
}  // namespace ryn::qpo
