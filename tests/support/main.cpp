// The entry of every test program: gives each test a fresh core, and checks what it leaves behind.
#include <cstdlib>

#include "common/float_environment.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

// Holds for the current test only, since each start clears it; a test has to ask again.
bool blocks_may_stay = false;

class CoreKeeper : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override {
    standin::reset();
    standin::settings().watch_memory = true;
    // Counted after the reset, so that blocks already live are not blamed on this test.
    blocks_before_ = standin::live_blocks();
    blocks_may_stay = false;

    const std::string name = describe(test.test_suite_name(), test.name());
    if (emulated() && (name.find("Concurrent") != name.npos || name.find("Huge") != name.npos)) {
      GTEST_SKIP() << name << "needs a real processor";
    }
  }

  // GoogleTest calls appended listeners first at the end of a test, so these failures are recorded
  // before the default printer reports its result.
  void OnTestEnd(const ::testing::TestInfo&) override {
    EXPECT_EQ(standin::wrong_releases(), 0) << "blocks went back to the wrong allocator";
    EXPECT_TRUE(blocks_may_stay || standin::live_blocks() <= blocks_before_) << "blocks were left allocated";
  }

  // An upper limit and not an exact count: a test may also free older blocks.
  std::int64_t blocks_before_ = 0;
};

}  // namespace

bool emulated() { return std::getenv("RYN_EMULATED") != nullptr; }

void allow_kept_blocks() { blocks_may_stay = true; }

}  // namespace ryn::test

int main(int argc, char** argv) {
  // Has to stay in scope until the tests have run.
  const ryn::FullExtendedPrecision for_the_references;
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ryn::test::CoreKeeper);
  return RUN_ALL_TESTS();
}
