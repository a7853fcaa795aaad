// The core's services to the signal-processing layer.
#pragma once

#include "frame/core/import.h"

namespace ryn {

/// A block that starts on a multiple of 64 bytes, or null.
RYN_CORE void* ryn_dft_qpoMalloc(Int bytes);
RYN_CORE void ryn_dft_qpoFree(void* block);

/// Stores the size of the largest cache and returns 0, if that size is known.
RYN_CORE Int ryn_dft_qpoGetMaxCacheSizeB(Int* bytes);

}  // namespace ryn
