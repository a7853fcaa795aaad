// The core's descriptor interface, through which other families run whole transforms. Each routine returns a status.
#pragma once

#include "frame/core/import.h"
#include "ryn/dft_descriptor.h"

namespace ryn {

using DftiHandle = dft::Descriptor*;

/// What `DftiSetValue` can set. The scales take a double, the others an integer or one of the descriptor's options.
enum class DftiParameter : Int {
  forward_scale = 4,
  backward_scale = 5,
  conjugate_even_storage = 10,
  placement = 11,
  packed_format = 21,
  user_threads = 26,
};

/// The packed format that goes with a spectrum stored as complex values.
inline constexpr Int dfti_complex_format = 57;

// Dense data; the lengths run from the outermost dimension to the innermost.
RYN_CORE Int DftiCreateDescriptor_d_md(DftiHandle* handle, dft::Domain domain, Int rank, const Int* lengths);
RYN_CORE Int DftiCreateDescriptor_s_md(DftiHandle* handle, dft::Domain domain, Int rank, const Int* lengths);

RYN_CORE Int DftiSetValue(DftiHandle handle, DftiParameter parameter, ...);
RYN_CORE Int DftiCommitDescriptor(DftiHandle handle);

// Unless the transform is in place, the output follows the input.
RYN_CORE Int DftiComputeForward(DftiHandle handle, void* data, ...);
RYN_CORE Int DftiComputeBackward(DftiHandle handle, void* data, ...);

RYN_CORE Int DftiFreeDescriptor(DftiHandle* handle);

/// Nonzero when `status` belongs to `error_class`; class 0 is success.
RYN_CORE Int DftiErrorClass(Int status, Int error_class);

}  // namespace ryn
