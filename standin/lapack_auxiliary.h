// What tests can tell the stand-in's LAPACK helpers. The real core has nothing of the kind.
#pragma once

#include "standin/control.h"

namespace ryn::standin {

/// Makes every later call of the three-pole solver (?laed6) report failure, until the next `reset`.
RYN_STANDIN_API void fail_three_pole_solver();

/// How many times the three-pole solver was called since the last `reset`.
RYN_STANDIN_API Int three_pole_solver_calls();

}  // namespace ryn::standin
