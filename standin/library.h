// How the core reaches the kernel library: it loads it from its own folder and looks its routines up by name.
#pragma once

#include "standin/control.h"

namespace ryn::standin {

/// Returns the address of an export. Ends the process with a message if the library or the routine is missing.
RYN_STANDIN_API void* find_export(const char* name);

}  // namespace ryn::standin

/// The export `name`, with the type it is declared with in include/ryn/; looked up on first use.
#define RYN_LIBRARY(name)                                                                              \
  ([] {                                                                                                \
    static const auto routine = reinterpret_cast<decltype(&name)>(::ryn::standin::find_export(#name)); \
    return routine;                                                                                    \
  }())
