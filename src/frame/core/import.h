// The mark of a routine of the core library.
#pragma once

#include "ryn/types.h"

/// Opens the declaration of a core routine, at the start of a line in a header of this folder. The build collects
/// these declarations into the library's imports, which are bound on first use.
#if defined(_WIN32) && defined(RYN_BUILDING_CORE)
#define RYN_CORE extern "C" __declspec(dllexport)
#else
#define RYN_CORE RYN_API
#endif
