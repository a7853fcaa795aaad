// The compute routines that a legacy commit installs in the descriptor, for each placement and family.
#pragma once

#include "dft/core/legacy.h"

namespace ryn::dft {

template <class R>
ByDirection<ComputeRoutine> complex_compute_routines(Placement placement, Family family);

template <class R>
ByDirection<ComputeRoutine> real_compute_routines(Placement placement);

}  // namespace ryn::dft
