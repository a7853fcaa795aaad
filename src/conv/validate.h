// The argument tests that every kernel entry makes before it allocates or writes anything, in their fixed order.
//
// An entry of one dimension interleaves the tests of pointers and shapes; an entry of several dimensions tests its
// rank and pointers first, and then each dimension completely before the next. The window tests use exact integers,
// so that no start, decimation or extent can wrap into range.
#pragma once

#include <cstdint>

#include "ryn/conv.h"

namespace ryn::conv {

/// What an entry computes. A convolution's full result runs from 0 to nx + ny - 2, a correlation's from 1 - nx to
/// ny - 1.
enum class Job { convolve, correlate };

/// The full result's index range along one dimension, both ends included.
struct FullRange {
  std::int64_t first;
  std::int64_t last;
};

constexpr FullRange full_range(Job job, Int xshape, Int yshape) {
  const std::int64_t nx = xshape;
  const std::int64_t ny = yshape;
  return job == Job::correlate ? FullRange{1 - nx, ny - 1} : FullRange{0, nx + ny - 2};
}

/// Whether the window of zshape points from `start`, `decimation` apart, lies in the full result along one dimension:
/// -2302 for the start, -2303 for the decimation or the last point. The shapes are at least 1.
constexpr Int check_window(Job job, Int xshape, Int yshape, Int zshape, Int start, Int decimation) {
  const FullRange range = full_range(job, xshape, yshape);
  if (start < range.first || start > range.last) return conv_status_bad_start;
  if (decimation < 1) return conv_status_bad_decimation;
  const std::int64_t last = start + std::int64_t{zshape - 1} * decimation;
  return last > range.last ? conv_status_bad_decimation : conv_status_ok;
}

/// The tests of an entry of one dimension. An entry without decimation passes 1.
constexpr Int check_1d_arguments(Job job, const void* x, Int xshape, const void* y, Int yshape, const void* z,
                                 Int zshape, Int zstride, Int start, Int decimation) {
  if (x == nullptr) return conv_status_null_x;
  if (xshape < 1) return conv_status_bad_xshape;
  if (y == nullptr) return conv_status_null_y;
  if (yshape < 1) return conv_status_bad_yshape;
  if (z == nullptr) return conv_status_null_z;
  if (zshape < 1) return conv_status_bad_zshape;
  if (zstride == 0) return conv_status_bad_zstride;
  return check_window(job, xshape, yshape, zshape, start, decimation);
}

/// The tests of an entry of several dimensions, which takes ranks from `lowest_rank` to 7. The arrays hold `rank`
/// entries each.
constexpr Int check_nd_arguments(Job job, Int lowest_rank, Int rank, const void* x, const Int* xshape, const void* y,
                                 const Int* yshape, const void* z, const Int* zshape, const Int* zstride,
                                 const Int* start, const Int* decimation) {
  if (rank < lowest_rank || rank > conv_highest_rank) return conv_status_bad_rank;
  if (x == nullptr) return conv_status_null_x;
  if (y == nullptr) return conv_status_null_y;
  if (z == nullptr) return conv_status_null_z;
  for (Int d = 0; d < rank; ++d) {
    if (xshape[d] < 1) return conv_status_bad_xshape;
    if (yshape[d] < 1) return conv_status_bad_yshape;
    if (zshape[d] < 1) return conv_status_bad_zshape;
    if (zstride[d] == 0) return conv_status_bad_zstride;
    if (const Int status = check_window(job, xshape[d], yshape[d], zshape[d], start[d], decimation[d])) return status;
  }
  return conv_status_ok;
}

}  // namespace ryn::conv
