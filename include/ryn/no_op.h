// Entries that the core must find, but that have no work here. They return at once, whatever arguments they are given.
#pragma once

#include "ryn/types.h"

namespace ryn {

#define RYN_NO_OP(name) RYN_API void name();
#include "ryn/no_op.def"
#undef RYN_NO_OP

}  // namespace ryn
