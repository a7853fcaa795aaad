// The record routines of the radix-2 path, which choose their kernels by the order.
#include "dft/radix2/transform.h"

#include "dft/radix2/built_in.h"
#include "dft/radix2/groups.h"
#include "dft/radix2/table.h"

namespace ryn::dft {
namespace {

using namespace radix2;
using enum Direction;

// Orders 7 to 12, that is 128 to 4096 points, go through a work buffer; the other orders run in
// place with a separate permutation.
constexpr int lowest_buffered_order = 7;

/// tau(k) * x for k < 4, or its conjugate times x. `c` is cos(pi / 4).
template <Direction D>
ComplexF times_tau(int k, ComplexF x, float c) {
  // Forward, c * (x + turn(x)) multiplies by (1 - i) / sqrt(2) = exp(-pi i / 4), which is tau(2).
  // An odd k adds a quarter turn, so k = 3 gets exp(-3 pi i / 4).
  if (k >= 2) x = c * (x + turn<D>(x));
  return k % 2 == 0 ? x : turn<D>(x);
}

// Forward, even[k] and odd[k] hold the four-point results in bit-reversed order, so x[2k] and x[2k
// + 1] become frequencies rev(k) and rev(k) + 4. For k = 1 these are 2 and 6, and the twiddle
// exp(-2 pi i * 2 / 8) = -i is tau(1).
void eight_points(Direction direction, ComplexF* x, float c, float scale) {
  Four<ComplexF> even;
  Four<ComplexF> odd;
  if (direction == forward) {
    even = butterfly_from_natural<forward, ComplexF>({x[0], x[2], x[4], x[6]});
    odd = butterfly_from_natural<forward, ComplexF>({x[1], x[3], x[5], x[7]});
    for (int k = 0; k < 4; ++k) {
      const ComplexF turned = times_tau<forward>(k, odd[k], c);
      x[2 * k] = scale * (even[k] + turned);
      x[2 * k + 1] = scale * (even[k] - turned);
    }
    return;
  }
  // Backward runs the same steps in reverse: pairs first, then conjugate twiddles, then four-point
  // butterflies. All of x is read into even and odd before any of it is overwritten, and the scale
  // is applied only here.
  for (int k = 0; k < 4; ++k) {
    even[k] = scale * (x[2 * k] + x[2 * k + 1]);
    odd[k] = times_tau<backward>(k, scale * (x[2 * k] - x[2 * k + 1]), c);
  }
  even = butterfly_to_natural<backward>(even);
  odd = butterfly_to_natural<backward>(odd);
  for (int k = 0; k < 4; ++k) {
    x[2 * k] = even[k];
    x[2 * k + 1] = odd[k];
  }
}

/// Forward from natural to bit-reversed order, backward the other way.
void transform_unordered(Direction direction, ComplexF* x, int order, const void* table, float scale) {
  if (order < lowest_staged_order) return dft_fft_small_scaled(direction, x, order, table, scale);
  (order < lowest_indexed_order ? transform_staged : transform_indexed)(direction, x, order, table, scale);
}

Int transform(Direction direction, const void* points, const Descriptor& record) {
  auto* const data = static_cast<ComplexF*>(const_cast<void*>(points));
  const float scale = commit_scale<float>(record, direction);
  const int order = record.length_order;
  // A single point is its own transform, so only the scale applies and no table is read.
  if (record.first_length == 1) data[0] *= scale;
  if (record.first_length <= 1) return status_ok;

  const void* const table = twiddle_base(record.r2_table_c);
  if (order >= lowest_buffered_order && order < lowest_staged_order) {
    // Obtained before the data are touched, so a failed allocation leaves the input as it was.
    const auto buffer = work_block<ComplexF>(record.first_length);
    if (!buffer) return status_no_memory;
    dft_fft_small_scaled_buf(direction, data, order, table, buffer.get(), scale);
    return status_ok;
  }
  // The kernels below take bit-reversed input backward and leave bit-reversed output forward,
  // hence a permutation before the one and after the other. The buffered path returns earlier
  // because its order is natural at both ends.
  if (direction == backward) permute(data, order);
  transform_unordered(direction, data, order, table, scale);
  if (direction == forward) permute(data, order);
  return status_ok;
}

}  // namespace

void radix2::dft_fft_small_scaled(Direction direction, ComplexF* x, int order, const void* table, float scale) {
  if (order == 1) {
    // Kept aside because the difference still needs the old x[0]. Two points have no direction.
    const ComplexF sum = x[0] + x[1];
    x[1] = scale * (x[0] - x[1]);
    x[0] = scale * sum;
  } else if (order == 2) {
    const auto points = Interleaved::load_four(x);
    const auto y =
        direction == forward ? butterfly_from_natural<forward>(points) : butterfly_to_natural<backward>(points);
    for (int k = 0; k < 4; ++k) x[k] = scale * y[k];
  } else if (order == 3) {
    eight_points(direction, x, static_cast<const float*>(table)[place_of_root_half], scale);
  } else if (order >= PositionTwiddles<float>::lowest_order && order < lowest_staged_order) {
    transform_in_cache(direction, x, order, scale);
  }
}

void radix2::dft_fft_small_scaled_buf(Direction direction, ComplexF* data, int order, const void* table,
                                      ComplexF* buffer, float scale) {
  if (order >= PositionTwiddles<float>::lowest_order) {
    if (order < lowest_staged_order) transform_in_cache_buffered(direction, data, order, buffer, scale);
    return;
  }
  // Too few points to fill the groups of the buffer.
  if (order < 1) return;
  // Orders 1 to 3 work in place and leave the buffer unused.
  if (direction == backward) permute(data, order);
  dft_fft_small_scaled(direction, data, order, table, scale);
  if (direction == forward) permute(data, order);
}

Int dft_radix2_forward_c(const void* data, void*, const Descriptor* record, void* /*work*/) {
  return transform(forward, data, *record);
}

Int dft_radix2_backward_c(const void* data, void*, const Descriptor* record, void* /*work*/) {
  return transform(backward, data, *record);
}

}  // namespace ryn::dft
