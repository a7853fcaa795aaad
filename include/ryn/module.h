// What the core asks of a kernel library before it uses it.
#pragma once

#include "ryn/types.h"

namespace ryn {

/// Returns the class of processor that this library serves: 6, AVX.
RYN_API Int dll_cpu_version();

}  // namespace ryn
