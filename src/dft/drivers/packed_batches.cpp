// Batches of real transforms of rank 1 or 2 whose spectra are packed.
#include "dft/core/legacy.h"
#include "dft/drivers/planes.h"
#include "dft/drivers/shape.h"
#include "ryn/dft_drivers.h"

namespace ryn::dft {
namespace {

using enum Direction;
using enum Placement;

/// Lines that lie side by side, transposed a block at a time.
template <class R>
Int dft_real_1d_batch(Lines<R> in, Lines<R> out, Index count, LineTransform transform) {
  constexpr Index spare = 128;
  const Index distance = transform.length() + 2;
  const auto buffer = work_block<R>(CheckedSize(std::clamp<Index>(count, 0, block_width<R>)) * distance + spare);
  if (!buffer) return status_no_memory;
  const Blocking blocking{block_width<R>, Tail::whole, is_single<R> ? OnFailure::write_if_alone : OnFailure::drop};
  return transform_blocks(in, out, count, Matrix(buffer.get(), distance), blocking, transform);
}

template <class R>
Int transform_packed_lines(const Descriptor& d, Direction direction, Placement placement, const Tensor<R>& in,
                           const Tensor<R>& out, Index count, void* work) {
  const bool adjacent = in.distance == 1 && out.distance == 1 && d.first_length != 1;
  // Some routes in place move the longer, packed length both ways.
  const bool both_packed = placement == in_place && (adjacent || is_single<R>);
  const Lines<R> from = in.lines(direction == backward || both_packed ? packed_length(d) : d.first_length);
  const Lines<R> to = out.lines(direction == forward || both_packed ? packed_length(d) : d.first_length);
  const LineTransform transform = real_transform<R>(d, direction, work);
  if (adjacent) return dft_real_1d_batch(from, to, count, transform);

  // A packed line may not fit into its real output.
  const bool needs_scratch = count > 0 && (!to.contiguous() || (direction == backward && !from.contiguous()));
  const Index padding = needs_scratch && !is_single<R> && direction == forward ? scratch_alignment() : 0;
  return transform_lines_with_scratch<R>(needs_scratch, packed_room(d) + padding, from, to, count, transform,
                                         one_by_one_written);
}

template <class R>
Int transform_packed(const Descriptor& d, Direction direction, Placement placement, R* input, R* output, Index count,
                     void* work) {
  const Shape shape(d);
  const Tensor<R> in = shape.input(input);
  const Tensor<R> out = placement == in_place ? in : shape.output(output);
  if (shape.rank == 1) return transform_packed_lines(d, direction, placement, in, out, count, work);
  const auto transform_plane = direction == forward ? plane_to_packed<R> : plane_from_packed<R>;
  return for_each_member(count, in, out, [&](const Tensor<R>& from, const Tensor<R>& to) {
    return shape.rank == 2 ? transform_plane(from.plane_at(from.data), to.plane_at(to.data), d, work)
                           : status_unsupported;
  });
}

}  // namespace

RYN_API Int ryn_dft_avx_xsforward(const Descriptor* descriptor, float* data, Int howmany, void* work) {
  return transform_packed(*descriptor, forward, in_place, data, data, howmany, work);
}

RYN_API Int ryn_dft_avx_xdforward(const Descriptor* descriptor, double* data, Int howmany, void* work) {
  return transform_packed(*descriptor, forward, in_place, data, data, howmany, work);
}

RYN_API Int ryn_dft_avx_xsbackward(const Descriptor* descriptor, float* data, Int howmany, void* work) {
  return transform_packed(*descriptor, backward, in_place, data, data, howmany, work);
}

RYN_API Int ryn_dft_avx_xdbackward(const Descriptor* descriptor, double* data, Int howmany, void* work) {
  return transform_packed(*descriptor, backward, in_place, data, data, howmany, work);
}

RYN_API Int ryn_dft_avx_xsforward_out(const Descriptor* descriptor, float* in, float* out, Int howmany, void* work) {
  return transform_packed(*descriptor, forward, not_in_place, in, out, howmany, work);
}

RYN_API Int ryn_dft_avx_xdforward_out(const Descriptor* descriptor, double* in, double* out, Int howmany, void* work) {
  return transform_packed(*descriptor, forward, not_in_place, in, out, howmany, work);
}

RYN_API Int ryn_dft_avx_xsbackward_out(const Descriptor* descriptor, float* in, float* out, Int howmany, void* work) {
  return transform_packed(*descriptor, backward, not_in_place, in, out, howmany, work);
}

RYN_API Int ryn_dft_avx_xdbackward_out(const Descriptor* descriptor, double* in, double* out, Int howmany, void* work) {
  return transform_packed(*descriptor, backward, not_in_place, in, out, howmany, work);
}

}  // namespace ryn::dft
