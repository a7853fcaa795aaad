// The status codes of the convolution entries, and the tests of their arguments in the fixed order that decides which
// failure is reported. Every bound is compared in 64-bit integers, so no window passes by wrapping.
#pragma once

#include <cstdint>

#include "ryn/types.h"

namespace ryn {

inline constexpr Int conv_status_ok = 0;
inline constexpr Int conv_status_no_work_memory = -2001;
inline constexpr Int conv_status_bad_rank = -2301;
inline constexpr Int conv_status_bad_start = -2302;
inline constexpr Int conv_status_bad_decimation = -2303;
inline constexpr Int conv_status_bad_xshape = -2311;
inline constexpr Int conv_status_bad_yshape = -2312;
inline constexpr Int conv_status_bad_zshape = -2313;
inline constexpr Int conv_status_bad_zstride = -2323;
inline constexpr Int conv_status_null_x = -2331;
inline constexpr Int conv_status_null_y = -2332;
inline constexpr Int conv_status_null_z = -2333;

/// The largest rank of a task; every per-dimension array has this many entries.
inline constexpr Int conv_max_rank = 7;

enum class ConvJob { correlate, convolve };

/// The tests of one dimension that follow its shapes: start, then decimation and the last index of the window. The
/// full result runs over 1 - nx .. ny - 1 for a correlation and 0 .. nx + ny - 2 for a convolution.
inline Int conv_check_window(ConvJob job, Int nx, Int ny, Int nz, Int start, Int decimation, bool has_decimation) {
  const std::int64_t low = job == ConvJob::correlate ? 1 - std::int64_t{nx} : 0;
  const std::int64_t high = job == ConvJob::correlate ? std::int64_t{ny} - 1 : std::int64_t{nx} + ny - 2;
  if (start < low || start > high) return conv_status_bad_start;
  if (has_decimation && decimation < 1) return conv_status_bad_decimation;
  const std::int64_t step = has_decimation ? decimation : 1;
  if (start + (std::int64_t{nz} - 1) * step > high) return conv_status_bad_decimation;
  return conv_status_ok;
}

/// The tests of the entries of one dimension, pointers and shapes interleaved.
inline Int conv_check_1d(ConvJob job, const void* x, Int xshape, const void* y, Int yshape, const void* z, Int zshape,
                         Int zstride, Int start, Int decimation, bool has_decimation) {
  if (x == nullptr) return conv_status_null_x;
  if (xshape < 1) return conv_status_bad_xshape;
  if (y == nullptr) return conv_status_null_y;
  if (yshape < 1) return conv_status_bad_yshape;
  if (z == nullptr) return conv_status_null_z;
  if (zshape < 1) return conv_status_bad_zshape;
  if (zstride == 0) return conv_status_bad_zstride;
  return conv_check_window(job, xshape, yshape, zshape, start, decimation, has_decimation);
}

/// The tests of the entries of ranks 2 to 7: the rank, the pointers, then each dimension completely in turn.
inline Int conv_check_nd(ConvJob job, Int rank, const void* x, const Int* xshape, const void* y, const Int* yshape,
                         const void* z, const Int* zshape, const Int* zstride, const Int* start,
                         const Int* decimation) {
  if (rank < 2 || rank > conv_max_rank) return conv_status_bad_rank;
  if (x == nullptr) return conv_status_null_x;
  if (y == nullptr) return conv_status_null_y;
  if (z == nullptr) return conv_status_null_z;
  for (Int d = 0; d < rank; ++d) {
    if (xshape[d] < 1) return conv_status_bad_xshape;
    if (yshape[d] < 1) return conv_status_bad_yshape;
    if (zshape[d] < 1) return conv_status_bad_zshape;
    if (zstride[d] == 0) return conv_status_bad_zstride;
    const Int status = conv_check_window(job, xshape[d], yshape[d], zshape[d], start[d], decimation[d], true);
    if (status != conv_status_ok) return status;
  }
  return conv_status_ok;
}

}  // namespace ryn
