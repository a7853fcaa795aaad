// Everything that most tests need.
//
// Each test starts with a freshly reset core that poisons new blocks, and fails if it leaves a block allocated or
// releases one wrongly. A test with "Concurrent" in its name runs under ThreadSanitizer too; it and one with "Huge" in
// its name are skipped on an emulated processor, which has neither sound threads nor much memory.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "standin/control.h"
#include "support/buffers.h"
#include "support/compare.h"
#include "support/random.h"
#include "support/reference.h"

namespace ryn::test {

using RealTypes = ::testing::Types<float, double>;
using ComplexTypes = ::testing::Types<ComplexF, ComplexD>;
using AllTypes = ::testing::Types<float, double, ComplexF, ComplexD>;

/// Whether the processor is emulated: some 25 times slower, with exact reciprocal estimates and no denormal flag.
bool emulated();

/// Excuses the current test from the check for leaks, when the library keeps blocks for good by design.
void allow_kept_blocks();

/// The address of a value, for arguments passed by address. It is valid to the end of the full expression.
template <class T>
const T* ptr(const T& value) {
  return &value;
}

/// Its arguments as one text, for SCOPED_TRACE.
template <class... Values>
std::string describe(const Values&... values) {
  std::ostringstream text;
  ((text << values << ' '), ...);
  return text.str();
}

/// Calls run() with its first allocation refused, then with its second, and so on, until a run asks for no more than
/// it is granted. No run may leave a block behind. Returns the number of runs that met a refusal.
template <class Run>
int refuse_each_allocation(Run run) {
  for (int granted = 0;; ++granted) {
    SCOPED_TRACE(describe("refusing allocation", granted));
    const auto blocks_before = standin::live_blocks();
    standin::refuse_allocations(granted);
    run();
    EXPECT_EQ(standin::live_blocks(), blocks_before);
    if (standin::stop_refusing() == 0) return granted;
  }
}

}  // namespace ryn::test
