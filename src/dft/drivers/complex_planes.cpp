// Complex two-dimensional transforms: whole, and one thread's share of either pass.
#include "dft/drivers/planes.h"
#include "ryn/dft_drivers.h"

namespace ryn::dft {

// Runs a complex two-dimensional transform as two passes: lines along the first dimension go from
// input to output, then lines along the second are transformed within the output. The full drivers
// reach transform_plane with both line transforms. The thread entries run first_pass or
// second_pass on a given number of lines, so every share of the first pass must be finished before
// a second-pass share reads the array. Strides decide whether lines are transformed where they lie
// or travel through a buffer.
template <class C>
Int transform_plane(ConstPlane<C> in, Plane<C> out, Placement placement, LineTransform first, LineTransform second) {
  const Index n1 = first.length();
  const Index n2 = second.length();
  const bool strided = in.stride1 != 1 || out.stride1 != 1;
  // One scratch line serves both passes, hence the larger length: for 6 by 10 it holds ten
  // elements. With unit first strides nothing is allocated, and a null pointer is then no error.
  const WorkBlock<C> scratch = strided ? work_block<C>(std::max(n1, n2)) : nullptr;
  if (strided && !scratch) return status_no_memory;
  const Matrix line(scratch.get(), 0);

  const Int status = strided ? transform_blocks(in.along_first(n1), out.along_first(n1), n2, line, one_by_one, first)
                             : transform_lines(in.along_first(n1), out.along_first(n1), n2, line.data, first);
  // A second dimension of length one needs no pass, so the first pass has already left the final
  // result.
  if (status != status_ok || n2 <= 1) return status;

  // From here on the input is not read again; the second pass has the output as both source and
  // destination.
  const Lines<C> columns = out.along_second(n2);
  // Double-precision strided data in place goes one line at a time through the scratch line. Other
  // cases use dft_column_pass, whose block width depends on the output stride.
  if (!is_single<C> && placement == Placement::in_place && strided) {
    return transform_blocks(columns, columns, n1, line, one_by_one, second);
  }
  return dft_column_pass(columns, columns, n1, block_width_for<C>(out.stride1), second);
}

template <class C>
Int dft_2d_out_of_place(const void* in, void* out, const Int* in_stride1, const Int* in_stride2, const Int* out_stride1,
                        const Int* out_stride2, RecordRoutine routine1, RecordRoutine routine2,
                        const Descriptor* descriptor, void* work) {
  // Both transforms share one work block, which works because the second pass starts only after
  // the first has ended.
  return transform_plane<C>({static_cast<const C*>(in), *in_stride1, *in_stride2},
                            {static_cast<C*>(out), *out_stride1, *out_stride2}, Placement::not_in_place,
                            {routine1, descriptor, work}, {routine2, descriptor->next_dimension, work});
}

template Int transform_plane(ConstPlane<ComplexF>, Plane<ComplexF>, Placement, LineTransform, LineTransform);
template Int transform_plane(ConstPlane<ComplexD>, Plane<ComplexD>, Placement, LineTransform, LineTransform);
// Instantiating through the driver's function type makes the compiler reject a signature that
// differs from OutOfPlaceDriver2d.
template std::remove_pointer_t<OutOfPlaceDriver2d> dft_2d_out_of_place<ComplexF>;
template std::remove_pointer_t<OutOfPlaceDriver2d> dft_2d_out_of_place<ComplexD>;

namespace {

template <class C>
Int plane_in_place(Plane<C> data, RecordRoutine routine1, RecordRoutine routine2, const Descriptor* record,
                   void* work) {
  return transform_plane(data, data, Placement::in_place, {routine1, record, work},
                         {routine2, record->next_dimension, work});
}

template <class C>
Int first_pass(ConstPlane<C> in, Plane<C> out, Index count, LineTransform transform) {
  const Index n = transform.length();
  // A thread with an empty share succeeds without touching the data.
  if (count <= 0) return status_ok;
  if (in.stride1 == 1 && out.stride1 == 1) {
    return transform_lines(in.along_first(n), out.along_first(n), count, static_cast<C*>(nullptr), transform);
  }
  return transform_buffered<C>(in.along_first(n), out.along_first(n), count, n, one_by_one, transform);
}

/// In single precision, strided lines move up to eight at a time, each to the start of a cache line.
template <class C>
Int first_pass_in_place(Plane<C> data, Index count, LineTransform transform) {
  // Double precision, unit stride and an empty share need no blocking and take the general path.
  if (!is_single<C> || data.stride1 == 1 || count <= 0) return first_pass(data, data, count, transform);
  const Lines<C> lines = data.along_first(transform.length());
  // A share smaller than eight narrows the block to its own size. A count of 19 gives two full
  // blocks and three leftover lines, which fall under Tail::singly.
  const Blocking blocking{std::min<Index>(count, 8), Tail::singly};
  // Eight 8-byte elements fill 64 bytes, so lines of length 13 are placed 16 elements apart.
  return transform_buffered<C>(lines, lines, count, round_up(lines.length, 8), blocking, transform);
}

template <class C>
Int second_pass(Plane<C> data, Index count, LineTransform transform) {
  const Lines<C> lines = data.along_second(transform.length());
  if (count <= 0) return status_ok;
  // Only lines that start in adjacent elements are worked on in blocks; at any other distance the
  // width is one.
  return dft_column_pass(lines, lines, count, lines.distance == 1 ? block_width<C> : 1, transform);
}

}  // namespace

RYN_API Int ryn_dft_avx_xcdft2d(void* data, const Int* stride1, const Int* stride2, RecordRoutine routine1,
                                RecordRoutine routine2, const Descriptor* descriptor, void* work) {
  return plane_in_place<ComplexF>({static_cast<ComplexF*>(data), *stride1, *stride2}, routine1, routine2, descriptor,
                                  work);
}

RYN_API Int ryn_dft_avx_xzdft2d(void* data, const Int* stride1, const Int* stride2, RecordRoutine routine1,
                                RecordRoutine routine2, const Descriptor* descriptor, void* work) {
  return plane_in_place<ComplexD>({static_cast<ComplexD*>(data), *stride1, *stride2}, routine1, routine2, descriptor,
                                  work);
}

// These entries return nothing, so the outcome reaches the caller only through status. The record
// is used as it is here, while the second-pass macro of the same name takes its next_dimension.
#define RYN_ENTRY(name, C)                                                                         \
  RYN_API void name(RYN_SHARE_PASS_PARAMETERS(C)) {                                                \
    *status = first_pass_in_place<C>({data, *stride1, *stride2}, *count, {routine, record, work}); \
  }
RYN_ENTRY(ryn_dft_avx_c2_c_dft, ComplexF)
RYN_ENTRY(ryn_dft_avx_z2_c_dft, ComplexD)
#undef RYN_ENTRY

RYN_SHARE_PASS_OUT_ENTRY(ryn_dft_avx_c2_c_out_dft, ComplexF, ComplexF, first_pass<ComplexF>)
RYN_SHARE_PASS_OUT_ENTRY(ryn_dft_avx_z2_c_out_dft, ComplexD, ComplexD, first_pass<ComplexD>)

#define RYN_ENTRY(name, C)                                                                                 \
  RYN_API void name(RYN_SHARE_PASS_PARAMETERS(C)) {                                                        \
    *status = second_pass<C>({data, *stride1, *stride2}, *count, {routine, record->next_dimension, work}); \
  }
RYN_ENTRY(ryn_dft_avx_c2_r_dft, ComplexF)
RYN_ENTRY(ryn_dft_avx_z2_r_dft, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn::dft
