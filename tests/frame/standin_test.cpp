// The stand-in's own services, on which the other tests rely.
#include <barrier>

#include "common/sizes.h"
#include "frame/core/level1.h"
#include "frame/core/libm.h"
#include "ryn/module.h"
#include "standin/team.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

TEST(Standin, ReachesTheLibrary) {
  EXPECT_EQ(dll_cpu_version(), 6);
  const double x[] = {3, -4};
  EXPECT_EQ(ryn_blas_dnrm2(ptr(2), x, ptr(1)), 5);
  // The result counts from one and goes by magnitude: -4 is the second element.
  EXPECT_EQ(ryn_blas_idamax(ptr(2), x, ptr(1)), 2);
}

TEST(Standin, BlocksAreAlignedPoisonedAndCounted) {
  const auto before = standin::live_blocks();
  auto* block = static_cast<double*>(ryn_serv_allocate(8, 4096));
  EXPECT_EQ(misalignment(block, 4096), 0U);
  EXPECT_TRUE(std::isnan(*block));
  EXPECT_EQ(standin::live_blocks(), before + 1);
  EXPECT_EQ(standin::take_requests(), (std::vector<standin::Request>{{8, 4096}}));

  // The block came from ryn_serv_allocate, so this release is the wrong one. It must be counted
  // and leave the block alone, since the matching release follows below.
  ryn_serv_free(block);
  EXPECT_EQ(standin::wrong_releases(), 1);
  standin::reset();
  ryn_serv_deallocate(block);
}

TEST(Standin, EachAllocationIsRefusedInTurn) {
  std::vector<std::string> warnings;
  // The body runs three times: with the first request refused, with the second refused, and with
  // none refused. The last run ends the series and gives the empty warning, so two refusals go
  // with three entries.
  const int refusals = refuse_each_allocation([&] {
    for (const char* routine : {"FIRST", "SECOND"}) {
      void* block = ryn_serv_calloc(2, 8, 64);
      ryn_serv_check_ptr_and_warn(block, routine);
      ryn_serv_free(block);
    }
    warnings.push_back(standin::take_warning());
  });
  EXPECT_EQ(refusals, 2);
  EXPECT_EQ(warnings, (std::vector<std::string>{"FIRST", "SECOND", ""}));
}

TEST(Standin, SincospiIsRightInEveryQuadrant) {
  for (int k = -20; k < 20; ++k) {
    ComplexD turn;
    // The argument is in half turns, so k / 8 equals k sixteenths of a full turn. For k = 4 the
    // sine is 1 and the cosine 0.
    ryn_serv_libm_sincospi(k / 8.0, &turn.im, &turn.re);
    EXPECT_LE(std::abs(wide(turn) - root_of_unity(k, 16)), epsilon<double>) << k;
  }
}

TEST(Standin, TeamsAreConcurrentAndLocksExclusive) {
  constexpr Int size = 4;
  std::barrier all_started(size);
  Int lock = 0;
  Int count = 0;
  standin::run_team(size, [&](Int) {
    // Nobody passes until four members have arrived, so a team run one after another would hang
    // here.
    all_started.arrive_and_wait();
    for (int i = 0; i < 1000; ++i) {
      ryn_serv_lock(&lock);
      // The counter is deliberately not atomic: without exclusion by the lock, increments could be
      // lost and the total fall below 4000.
      ++count;
      ryn_serv_unlock(&lock);
    }
  });
  EXPECT_EQ(count, 1000 * size);
}

}  // namespace
}  // namespace ryn::test
