// The option letters of the auxiliary kernels, which they test through the core.
#pragma once

#include "frame/core/services.h"

namespace ryn::lapack::auxiliary {

/// Whether `text` begins with `letter`, in either case, as the core's lsame says.
inline bool is_option(const char* text, const char* letter) { return ryn_serv_lsame(text, letter, 1, 1) != 0; }

}  // namespace ryn::lapack::auxiliary
