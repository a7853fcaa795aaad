// The core's descriptor interface for callers that pass everything by address.
#include <cstdio>

#include "frame/core/dfti.h"
#include "frame/core/pde.h"

namespace ryn::pde {

// Turns calls that pass their arguments by address into calls of the DFTI functions that take
// scalars by value, and returns the status they give unchanged. The creators and the free routine
// pass on the pointer to the handle itself, while setting, committing and computing read the
// handle through it, so it must already have been created. The creators ignore their unnamed float
// or double argument, and pass `n` on as a pointer.
RYN_CORE Int ryn_dft_dfti_create_descriptor_s_1d(Handle* handle, const float*, const Int* domain, const Int* rank,
                                                 const Int* n) {
  return DftiCreateDescriptor_s_md(handle, dft::Domain{*domain}, *rank, n);
}

RYN_CORE Int ryn_dft_dfti_create_descriptor_d_1d(Handle* handle, const double*, const Int* domain, const Int* rank,
                                                 const Int* n) {
  return DftiCreateDescriptor_d_md(handle, dft::Domain{*domain}, *rank, n);
}

RYN_CORE Int ryn_dft_dfti_set_value_intval(Handle* handle, const Int* parameter, const Int* value) {
  return DftiSetValue(*handle, DftiParameter{*parameter}, *value);
}

RYN_CORE Int ryn_dft_dfti_commit_descriptor_external(Handle* handle) { return DftiCommitDescriptor(*handle); }
RYN_CORE Int ryn_dft_dfti_free_descriptor_external(Handle* handle) { return DftiFreeDescriptor(handle); }

RYN_CORE Int ryn_dft_dfti_compute_forward_s(Handle* handle, float* x) { return DftiComputeForward(*handle, x); }
RYN_CORE Int ryn_dft_dfti_compute_forward_d(Handle* handle, double* x) { return DftiComputeForward(*handle, x); }
RYN_CORE Int ryn_dft_dfti_compute_backward_s(Handle* handle, float* x) { return DftiComputeBackward(*handle, x); }
RYN_CORE Int ryn_dft_dfti_compute_backward_d(Handle* handle, double* x) { return DftiComputeBackward(*handle, x); }

// At most `room` bytes are written, the closing null included, and a longer text is cut. A status
// of 7 gives "status=7", which needs a room of 9.
RYN_CORE void ryn_dft_dfti_error_message_external(char* text, Int room, const Int* status) {
  std::snprintf(text, room, "status=%d", *status);
}

}  // namespace ryn::pde
