// Execution of a task: the defaults that it leaves open, and the choice of one kernel entry.
//
// Nothing of the problem is tested here; the entry called tests it all. The defaults live only for the call.
#include <array>
#include <cstdint>

#include "conv/entries.h"
#include "conv/task.h"
#include "conv/validate.h"

namespace ryn::conv {
namespace {

using Entries = std::array<Int, conv_highest_rank>;

/// The precision pairs: the data's element, and the arithmetic.
enum class Pair { d, sd, s, z, cz, c };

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

Pair pair_of(const ConvTask& task) {
  const bool complex = task.domain == conv_domain_complex;
  if (task.data_precision != conv_precision_single) return complex ? Pair::z : Pair::d;
  if (task.internal_precision == conv_precision_single) return complex ? Pair::c : Pair::s;
  return complex ? Pair::cz : Pair::sd;
}

template <class Entry>
struct Entries4 {
  Entry fft_correlate;
  Entry fft_convolve;
  Entry direct_correlate;
  Entry direct_convolve;

  Entry pick(bool direct, Job job) const {
    if (direct) return job == Job::correlate ? direct_correlate : direct_convolve;
    return job == Job::correlate ? fft_correlate : fft_convolve;
  }
};

template <class T>
using Entry1d = Int (*)(RYN_CONV_1D_PARAMETERS(T));

template <class T>
using EntryNd = Int (*)(RYN_CONV_ND_PARAMETERS(T));

template <class T>
Int run(Entry1d<T> entry, const ConvTask& task, const Operands& o) {
  return entry(static_cast<const T*>(o.x), o.xstride[0], static_cast<const T*>(o.y), o.ystride[0], static_cast<T*>(o.z),
               o.zstride[0], task.xshape[0], task.yshape[0], o.start[0], task.zshape[0], o.decimation[0]);
}

template <class T>
Int run(EntryNd<T> entry, const ConvTask& task, const Operands& o) {
  return entry(task.rank, static_cast<const T*>(o.x), task.xshape, o.xstride, static_cast<const T*>(o.y), task.yshape,
               o.ystride, static_cast<T*>(o.z), task.zshape, o.zstride, o.start, o.decimation);
}

/// The direct single-precision entries without decimation serve the tasks that have none.
Int run_direct_single_1d(const ConvTask& task, Job job, const Operands& o) {
  if (task.decimation != nullptr) {
    return run<float>(
        job == Job::correlate ? conv_direct_1d_correlate<float, float> : conv_direct_1d_convolve<float, float>, task,
        o);
  }
  const auto entry =
      job == Job::correlate ? conv_direct_1d_correlate_nodecimation_s : conv_direct_1d_convolve_nodecimation_s;
  return entry(static_cast<const float*>(o.x), o.xstride[0], static_cast<const float*>(o.y), o.ystride[0],
               static_cast<float*>(o.z), o.zstride[0], task.xshape[0], task.yshape[0], o.start[0], task.zshape[0]);
}

Int dispatch_1d(const ConvTask& task, Pair pair, bool direct, Job job, const Operands& o) {
  switch (pair) {
    case Pair::d:
      if (task.internal_precision == conv_precision_single) return conv_status_bad_precision_mix;
      return run(
          Entries4<Entry1d<double>>{conv_fft_1d_correlate_d, conv_fft_1d_convolve_d,
                                    conv_direct_1d_correlate<double, double>, conv_direct_1d_convolve<double, double>}
              .pick(direct, job),
          task, o);
    case Pair::sd:
      return run(
          Entries4<Entry1d<float>>{conv_fft_1d_correlate_sd, conv_fft_1d_convolve_sd,
                                   conv_direct_1d_correlate<float, double>, conv_direct_1d_convolve<float, double>}
              .pick(direct, job),
          task, o);
    case Pair::s:
      if (direct) return run_direct_single_1d(task, job, o);
      return run<float>(job == Job::correlate ? conv_fft_1d_correlate_s : conv_fft_1d_convolve_s, task, o);
    case Pair::z:
      if (task.internal_precision == conv_precision_single) return conv_status_bad_precision_mix;
      return run(Entries4<Entry1d<ComplexD>>{conv_fft_1d_correlate_z, conv_fft_1d_convolve_z,
                                             conv_direct_1d_correlate<ComplexD, ComplexD>,
                                             conv_direct_1d_convolve<ComplexD, ComplexD>}
                     .pick(direct, job),
                 task, o);
    case Pair::cz:
      return run(Entries4<Entry1d<ComplexF>>{conv_fft_1d_correlate_cz, conv_fft_1d_convolve_cz,
                                             conv_direct_1d_correlate<ComplexF, ComplexD>,
                                             conv_direct_1d_convolve<ComplexF, ComplexD>}
                     .pick(direct, job),
                 task, o);
    case Pair::c: break;
  }
  return run(Entries4<Entry1d<ComplexF>>{conv_fft_1d_correlate_c, conv_fft_1d_convolve_c,
                                         conv_direct_1d_correlate<ComplexF, ComplexF>,
                                         conv_direct_1d_convolve<ComplexF, ComplexF>}
                 .pick(direct, job),
             task, o);
}

Int dispatch_nd(const ConvTask& task, Pair pair, bool direct, Job job, const Operands& o) {
  switch (pair) {
    case Pair::d:
      return run(
          Entries4<EntryNd<double>>{conv_fft_nd_correlate_d, conv_fft_nd_convolve_d,
                                    conv_direct_nd_correlate<double, double>, conv_direct_nd_convolve<double, double>}
              .pick(direct, job),
          task, o);
    case Pair::sd:
      return run(
          Entries4<EntryNd<float>>{conv_fft_nd_correlate_sd, conv_fft_nd_convolve_sd,
                                   conv_direct_nd_correlate<float, double>, conv_direct_nd_convolve<float, double>}
              .pick(direct, job),
          task, o);
    case Pair::s:
      return run(Entries4<EntryNd<float>>{conv_fft_nd_correlate_s, conv_fft_nd_convolve_s,
                                          conv_direct_nd_correlate<float, float>, conv_direct_nd_convolve<float, float>}
                     .pick(direct, job),
                 task, o);
    case Pair::z:
      return run(Entries4<EntryNd<ComplexD>>{conv_fft_nd_correlate_z, conv_fft_nd_convolve_z,
                                             conv_direct_nd_correlate<ComplexD, ComplexD>,
                                             conv_direct_nd_convolve<ComplexD, ComplexD>}
                     .pick(direct, job),
                 task, o);
    case Pair::cz:
      return run(Entries4<EntryNd<ComplexF>>{conv_fft_nd_correlate_cz, conv_fft_nd_convolve_cz,
                                             conv_direct_nd_correlate<ComplexF, ComplexD>,
                                             conv_direct_nd_convolve<ComplexF, ComplexD>}
                     .pick(direct, job),
                 task, o);
    case Pair::c: break;
  }
  return run(Entries4<EntryNd<ComplexF>>{conv_fft_nd_correlate_c, conv_fft_nd_convolve_c,
                                         conv_direct_nd_correlate<ComplexF, ComplexF>,
                                         conv_direct_nd_convolve<ComplexF, ComplexF>}
                 .pick(direct, job),
             task, o);
}

/// Fills the defaults and calls the entry. Double data computed in single is refused in one dimension only.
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
  return task.rank == 1 ? dispatch_1d(task, pair_of(task), direct, job, o)
                        : dispatch_nd(task, pair_of(task), direct, job, o);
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
