// The fresh pages a call touches once it has been made a few times: none, when the core reuses what it released.
#pragma once

#include "standin/control.h"

namespace ryn::test {

/// The minor page faults of one call, on average over `calls` made after three that warm up; -1 where the system does
/// not count them.
template <class Call>
double page_faults_per_call(Call call, int calls = 40) {
  for (int i = 0; i < 3; ++i) call();
  const std::int64_t before = standin::page_faults();
  for (int i = 0; i < calls; ++i) call();
  return before < 0 ? -1 : static_cast<double>(standin::page_faults() - before) / calls;
}

}  // namespace ryn::test
