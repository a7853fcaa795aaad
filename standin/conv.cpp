// The core's services to the convolution tasks. Its task routines are this library's own.
#include "frame/core/conv.h"

#include "standin/library.h"
#include "standin/team.h"

namespace ryn {

RYN_CORE Int ryn_conv_do_parallel(ConvParallelBody body, void* context) {
  // Read once, so that the size of the team and the count told to each member agree.
  const Int threads = standin::settings().threads;
  // Each call gets its member number, the common thread count and the caller's context pointer
  // unchanged.
  standin::run_team(threads, [&](Int member) { body(member, threads, context); });
  // The result is zero whatever the bodies did; they can report a failure only through the
  // context.
  return 0;
}

// Passes everything on in the same order and returns the library's status. x and its strides are
// given here, at creation, which is why ryn_conv_execx takes only y and z.
RYN_CORE Int ryn_conv_newtaskx(ConvTask** task, Int job, Int kept_argument, Int method, Int domain, Int precision,
                               Int rank, const Int* xshape, const Int* yshape, const Int* zshape, const void* x,
                               const Int* xstride) {
  return RYN_LIBRARY(ryn_conv_avx_newtaskx)(task, job, kept_argument, method, domain, precision, rank, xshape, yshape,
                                            zshape, x, xstride);
}

// Without x at creation: a task made here gets it with each ryn_conv_exec call.
RYN_CORE Int ryn_conv_newtask(ConvTask** task, Int job, Int kept_argument, Int method, Int domain, Int precision,
                              Int rank, const Int* xshape, const Int* yshape, const Int* zshape) {
  return RYN_LIBRARY(ryn_conv_avx_newtask)(task, job, kept_argument, method, domain, precision, rank, xshape, yshape,
                                           zshape);
}

RYN_CORE Int ryn_conv_edittask(ConvTask* task, Int id, const Int* value) {
  return RYN_LIBRARY(ryn_conv_avx_edittask)(task, id, value);
}

RYN_CORE Int ryn_conv_copytask(ConvTask** copy, const ConvTask* source) {
  return RYN_LIBRARY(ryn_conv_avx_copytask)(copy, source);
}

// Takes the address of the task pointer, unlike the edit and exec calls, which take the task
// itself.
RYN_CORE Int ryn_conv_deletetask(ConvTask** task) { return RYN_LIBRARY(ryn_conv_avx_deletetask)(task); }

RYN_CORE Int ryn_conv_exec(ConvTask* task, const void* x, const Int* xstride, const void* y, const Int* ystride,
                           void* z, const Int* zstride) {
  return RYN_LIBRARY(ryn_conv_avx_exec)(task, x, xstride, y, ystride, z, zstride);
}

RYN_CORE Int ryn_conv_execx(ConvTask* task, const void* y, const Int* ystride, void* z, const Int* zstride) {
  return RYN_LIBRARY(ryn_conv_avx_execx)(task, y, ystride, z, zstride);
}

}  // namespace ryn
