// The core's services to the convolution tasks: a parallel loop, and its own task routines.
#pragma once

#include <cstdint>

#include "frame/core/import.h"
#include "ryn/conv.h"

namespace ryn {

/// One part of a pass: thread `ithr` of `nthr`, with the record of the pass.
using ConvParallelBody = void (*)(std::uint32_t ithr, std::uint32_t nthr, void* context);

/// Calls body(ithr, nthr, context) for every ithr below nthr, a count of the core's choice, possibly at the same time,
/// and returns when all have returned. The result means nothing.
RYN_CORE Int ryn_conv_do_parallel(ConvParallelBody body, void* context);

// The core's task routines, with the arguments of this library's routines of the same names.
RYN_CORE Int ryn_conv_newtaskx(ConvTask** task, Int job, Int kept_argument, Int method, Int domain, Int precision,
                               Int rank, const Int* xshape, const Int* yshape, const Int* zshape, const void* x,
                               const Int* xstride);
RYN_CORE Int ryn_conv_newtask(ConvTask** task, Int job, Int kept_argument, Int method, Int domain, Int precision,
                              Int rank, const Int* xshape, const Int* yshape, const Int* zshape);
RYN_CORE Int ryn_conv_edittask(ConvTask* task, Int id, const Int* value);
RYN_CORE Int ryn_conv_copytask(ConvTask** copy, const ConvTask* source);
RYN_CORE Int ryn_conv_deletetask(ConvTask** task);
RYN_CORE Int ryn_conv_exec(ConvTask* task, const void* x, const Int* xstride, const void* y, const Int* ystride,
                           void* z, const Int* zstride);
RYN_CORE Int ryn_conv_execx(ConvTask* task, const void* y, const Int* ystride, void* z, const Int* zstride);

}  // namespace ryn
