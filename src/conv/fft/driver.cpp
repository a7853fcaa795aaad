// The entries of the FFT method in two to seven dimensions. Each tests its arguments, has the transform block form the
// whole linear result in a work area, and copies the window into z, box by box on the core's threads.
#include <array>
#include <cstdint>

#include "common/scalar.h"
#include "common/scratch.h"
#include "conv/entries.h"
#include "conv/fft/block.h"
#include "conv/fft/passes.h"
#include "conv/validate.h"

namespace ryn::conv {
namespace {

constexpr Int work_alignment = 128;

/// Copies the window of the work area into z: the z element of indices l holds the work value at
/// origin + l * decimation along each dimension.
template <class Z, class W>
void conv_fft_nd_writeback(Int rank, const W* work, const Index* workstride, Z* z, const Int* zshape,
                           const Int* zstride, const Index* origin, const Int* decimation) {
  BoxCopy<Z, W> c{};
  for (Int d = 0; d < rank; ++d) {
    c.count[d] = zshape[d];
    const Index step = zstride[d];
    c.to[d] = {step < 0 ? (zshape[d] - Index{1}) * -step : 0, step};
    c.from[d] = {origin[d] * workstride[d], decimation[d] * workstride[d]};
  }
  copy_box(c, rank, z, work);
}

/// T is the element of x, y and z, R the real type of the computation.
template <class T, class R>
Int conv_fft_nd_driver(Job job, RYN_CONV_ND_PARAMETERS(T)) {
  if (const Int status =
          check_nd_arguments(job, 1, rank, x, xshape, y, yshape, z, zshape, zstride, start, decimation)) {
    return status;
  }
  using W = WorkOf<T, R>;
  std::array<Int, 7> linear{};
  std::array<Index, 7> workstride{};
  std::array<Index, 7> origin{};
  CheckedSize elements = 1;
  for (Int d = 0; d < rank; ++d) {
    const std::int64_t length = std::int64_t{xshape[d]} + yshape[d] - 1;
    // A result longer than the interface's integers cannot be addressed by a 32-bit process either.
    if (length > INT32_MAX) return conv_status_no_work_memory;
    linear[d] = static_cast<Int>(length);
    workstride[d] = d == 0 ? 1 : workstride[d - 1] * linear[d - 1];
    origin[d] = job == Job::correlate ? Index{start[d]} + xshape[d] - 1 : start[d];
    elements = elements * CheckedSize(length);
    if (bytes_of<W>(elements).overflowed()) return conv_status_no_work_memory;
  }
  const MallocScratch<W> work(elements, work_alignment);
  if (!work) return conv_status_no_work_memory;
  const Int status = conv_fft_nd_block<T, R>(rank, x, xshape, xstride, y, yshape, ystride, work.data(),
                                             workstride.data(), linear.data(), job == Job::correlate);
  if (status == conv_status_ok) {
    conv_fft_nd_writeback(rank, work.data(), workstride.data(), z, zshape, zstride, origin.data(), decimation);
  }
  return status;
}

}  // namespace

template <class T, class S>
Int conv_fft_nd_correlate(RYN_CONV_ND_PARAMETERS(T)) {
  return conv_fft_nd_driver<T, RealOf<S>>(Job::correlate, rank, x, xshape, xstride, y, yshape, ystride, z, zshape,
                                          zstride, start, decimation);
}

template <class T, class S>
Int conv_fft_nd_convolve(RYN_CONV_ND_PARAMETERS(T)) {
  return conv_fft_nd_driver<T, RealOf<S>>(Job::convolve, rank, x, xshape, xstride, y, yshape, ystride, z, zshape,
                                          zstride, start, decimation);
}

#define RYN_CONV_FFT_ND(T, S)                                          \
  template Int conv_fft_nd_correlate<T, S>(RYN_CONV_ND_PARAMETERS(T)); \
  template Int conv_fft_nd_convolve<T, S>(RYN_CONV_ND_PARAMETERS(T));
RYN_CONV_FOR_EACH_PAIR(RYN_CONV_FFT_ND)
#undef RYN_CONV_FFT_ND

}  // namespace ryn::conv
