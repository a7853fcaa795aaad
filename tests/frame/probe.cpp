// A module that does nothing but call the core.
#include "frame/core/libm.h"

#ifdef _WIN32
#define PROBE_API extern "C" __declspec(dllexport)
#else
#define PROBE_API RYN_API
#endif

/// Both kinds of argument register pass through the first call.
PROBE_API double probe_sinpi(double x) {
  double sine = 0;
  double cosine = 0;
  ryn::ryn_serv_libm_sincospi(x, &sine, &cosine);
  return sine;
}
