// Execution of a task: the defaults that it leaves open, and the choice of one kernel entry.
//
// Nothing of the problem is tested here; the entry called tests it all. The defaults live only for the call.
#include <array>
#include <cstdint>
#include <type_traits>

#include "conv/entries.h"
#include "conv/task.h"
#include "conv/validate.h"

namespace ryn::conv {
namespace {

using Entries = std::array<Int, conv_highest_rank>;

/// What the entry receives besides the task's shapes.
struct Operands {
  const void* x;
  const Int* xstride;
  const void* y;
  const Int* ystride;
  void* z;
  const Int* zstride;
  const Int* start;
  const Int* decimation;
};

/// Dense strides for `shape`, dimension 0 fastest. The products wrap as 32-bit integers.
const Int* dense_strides(const ConvTask& task, const Int* shape, Entries& room) {
  std::uint32_t stride = 1;
  for (Int d = 0; d < stored_entries(task.rank); ++d) {
    room[d] = static_cast<Int>(stride);
    stride *= static_cast<std::uint32_t>(shape[d]);
  }
  return room.data();
}

/// A correlation job of 2 starts at the first lag by default, any other job at 0.
const Int* default_start(const ConvTask& task, Entries& room) {
  room.fill(0);
  if (task.job == conv_job_correlation) {
    for (Int d = 0; d < stored_entries(task.rank); ++d) room[d] = static_cast<Int>(1U - std::uint32_t(task.xshape[d]));
  }
  return room.data();
}

template <class T>
Int run(Int (*entry)(RYN_CONV_1D_PARAMETERS(T)), const ConvTask& task, const Operands& o) {
  return entry(static_cast<const T*>(o.x), o.xstride[0], static_cast<const T*>(o.y), o.ystride[0], static_cast<T*>(o.z),
               o.zstride[0], task.xshape[0], task.yshape[0], o.start[0], task.zshape[0], o.decimation[0]);
}

template <class T>
Int run(Int (*entry)(RYN_CONV_ND_PARAMETERS(T)), const ConvTask& task, const Operands& o) {
  return entry(task.rank, static_cast<const T*>(o.x), task.xshape, o.xstride, static_cast<const T*>(o.y), task.yshape,
               o.ystride, static_cast<T*>(o.z), task.zshape, o.zstride, o.start, o.decimation);
}

/// The direct single-precision real entries without decimation serve the tasks that have none.
Int run_nodecimation_s(const ConvTask& task, Job job, const Operands& o) {
  const auto entry =
      job == Job::correlate ? conv_direct_1d_correlate_nodecimation_s : conv_direct_1d_convolve_nodecimation_s;
  return entry(static_cast<const float*>(o.x), o.xstride[0], static_cast<const float*>(o.y), o.ystride[0],
               static_cast<float*>(o.z), o.zstride[0], task.xshape[0], task.yshape[0], o.start[0], task.zshape[0]);
}

/// Calls the entry of the precision pair <T, S> that the path, the method and the job choose.
template <class T, class S>
Int dispatch(const ConvTask& task, bool direct, Job job, const Operands& o) {
  const bool correlate = job == Job::correlate;
  if (task.rank != 1) {
    if (direct) return run<T>(correlate ? conv_direct_nd_correlate<T, S> : conv_direct_nd_convolve<T, S>, task, o);
    return run<T>(correlate ? conv_fft_nd_correlate<T, S> : conv_fft_nd_convolve<T, S>, task, o);
  }
  if constexpr (std::is_same_v<T, float> && std::is_same_v<S, float>) {
    if (direct && task.decimation == nullptr) return run_nodecimation_s(task, job, o);
  }
  if (direct) return run<T>(correlate ? conv_direct_1d_correlate<T, S> : conv_direct_1d_convolve<T, S>, task, o);
  return run<T>(correlate ? conv_fft_1d_correlate<T, S> : conv_fft_1d_convolve<T, S>, task, o);
}

/// Chooses the precision pair. Double data computed in single is refused in one dimension only; in more the internal
/// precision of double data is not consulted.
Int dispatch(const ConvTask& task, bool direct, Job job, const Operands& o) {
  const bool complex = task.domain == conv_domain_complex;
  if (task.data_precision != conv_precision_single) {
    if (task.rank == 1 && task.internal_precision == conv_precision_single) return conv_status_bad_precision_mix;
    return complex ? dispatch<ComplexD, ComplexD>(task, direct, job, o)
                   : dispatch<double, double>(task, direct, job, o);
  }
  if (task.internal_precision == conv_precision_single) {
    return complex ? dispatch<ComplexF, ComplexF>(task, direct, job, o) : dispatch<float, float>(task, direct, job, o);
  }
  return complex ? dispatch<ComplexF, ComplexD>(task, direct, job, o) : dispatch<float, double>(task, direct, job, o);
}

/// Fills the defaults and calls the entry.
Int execute(const ConvTask& task, const void* x, const Int* xstride, const void* y, const Int* ystride, void* z,
            const Int* zstride) {
  Entries x_room;
  Entries y_room;
  Entries z_room;
  Entries start_room;
  Entries ones;
  ones.fill(1);
  const Operands o = {
      x,
      xstride != nullptr ? xstride : dense_strides(task, task.xshape, x_room),
      y,
      ystride != nullptr ? ystride : dense_strides(task, task.yshape, y_room),
      z,
      zstride != nullptr ? zstride : dense_strides(task, task.zshape, z_room),
      task.start != nullptr ? task.start : default_start(task, start_room),
      task.decimation != nullptr ? task.decimation : ones.data(),
  };
  const bool direct = task.method == conv_method_direct;
  const Job job = task.job == conv_job_convolution ? Job::convolve : Job::correlate;
  return dispatch(task, direct, job, o);
}

}  // namespace
}  // namespace ryn::conv

namespace ryn {

using namespace conv;

RYN_API Int ryn_conv_avx_exec(ConvTask* task, const void* x, const Int* xstride, const void* y, const Int* ystride,
                              void* z, const Int* zstride) {
  if (task == nullptr) return conv_status_null_pointer;
  if (const Int status = conv_task_mark_executed(*task)) return status;
  const Int status = execute(*task, x, xstride, y, ystride, z, zstride);
  conv_task_set_status(*task, status);
  return status;
}

RYN_API Int ryn_conv_avx_execx(ConvTask* task, const void* y, const Int* ystride, void* z, const Int* zstride) {
  if (task == nullptr) return conv_status_null_pointer;
  return ryn_conv_avx_exec(task, task->x, task->xstride, y, ystride, z, zstride);
}

}  // namespace ryn
