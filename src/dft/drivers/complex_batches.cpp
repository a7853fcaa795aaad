// Complex transforms of any rank: whole batches, and one thread's share of a higher rank.
#include "dft/core/legacy.h"
#include "dft/drivers/planes.h"
#include "dft/drivers/shape.h"
#include "ryn/dft_drivers.h"

namespace ryn::dft {
namespace {

/// Transforms along `axis` in place. Leading dimensions that continue each other count as one, so that each column
/// pass gets as many lines as it can.
template <class C>
Int transform_outer_axis(Extents lengths, Int axis, const Tensor<C>& data, LineTransform transform) {
  // A transform of length 1 changes nothing.
  if (lengths[axis] == 1) return status_ok;
  // With lengths 4, 5, 6, strides 1, 4, 20 and axis 2, dimension 1 continues dimension 0 because 4
  // = 1 * 4, so the lengths become 20, 1, 6. The loop ends at the first gap and never reaches
  // `axis`. The product is formed in 64 bits, so it cannot wrap round and match by accident.
  // `lengths` is a copy, so the caller's stay whole.
  for (Int k = 1; k < axis && data.strides[k] == std::int64_t{data.strides[0]} * lengths[0]; ++k) {
    lengths[0] *= std::exchange(lengths[k], 1);
  }
  return transform_axis(lengths, axis, data, data, block_width_for<C>(data.strides[0]), transform);
}

// Covers the first two axes only; the higher ones are left to `transform_outer_axis`, which works
// on the result of this step.
template <class C>
Int transform_planes(const Extents& lengths, const Tensor<const C>& in, const Tensor<C>& out, Placement placement,
                     LineTransform first, LineTransform second) {
  return for_each_plane(lengths, in, out, [&](Plane<const C> from, Plane<C> to) {
    return transform_plane(from, to, placement, first, second);
  });
}

// One computation of `count` transforms, built and run once by an exported entry point. `run`
// chooses a path by storage, rank, distances and strides, and no path changes the members. For an
// in-place run the caller passes the same pointer as input and output.
template <class R>
class ComplexBatch {
  using C = Complex<R>;

 public:
  ComplexBatch(const Descriptor& descriptor, Direction direction, Placement placement, Index count, void* work)
      : shape_(descriptor), direction_(direction), placement_(placement), count_(count), work_(work) {}

  Int run(void* in, void* out) const {
    const Index alignment = scratch_alignment();
    if (is_split(shape_.head)) {
      // Split storage is handled for one dimension only.
      if (shape_.rank != 1) return status_unsupported;
      return run_split(*static_cast<SplitPair<R>*>(in), *static_cast<SplitPair<R>*>(out), alignment);
    }
    // Must come before any path that indexes by rank. A rank below 1, by contrast, counts as
    // nothing to do.
    if (shape_.rank > highest_rank) return status_unsupported;
    if (shape_.rank < 1) return status_ok;
    return run_interleaved(shape_.input(static_cast<C*>(in)), output(static_cast<C*>(out)));
  }

 private:
  bool in_place() const { return placement_ == Placement::in_place; }
  // Ties the record of one axis to the direction and work buffer of this batch. `axis` must be
  // below the rank.
  LineTransform along(Int axis) const { return complex_transform<R>(*shape_.records[axis], direction_, work_); }

  template <class T>
  Tensor<T> output(T* data) const {
    // In place, the input strides and distance describe the result too, and the output ones are
    // not used.
    return in_place() ? shape_.input(data) : shape_.output(data);
  }

  Int run_split(SplitPair<R> in, SplitPair<R> out, Index alignment) const {
    const Index n = shape_.lengths[0];
    // Both parts share one set of strides and one distance, counted in reals.
    const std::array from = {shape_.input(in.re).lines(n), shape_.input(in.im).lines(n)};
    const std::array to = {output(out.re).lines(n), output(out.im).lines(n)};
    const bool strided = !to[0].contiguous();
    const Index unit = alignment / sizeof(R);
    // Only a strided result needs scratch. A contiguous one serves as the buffer itself, even
    // where the input is strided.
    const WorkBlock<R> scratch = strided ? work_block<R>(CheckedSize(n) * 2 + unit) : nullptr;
    if (strided && !scratch) return status_no_memory;

    return for_each_block(count_, one_by_one, [&](Index t, Index) {
      SplitPair<R> source{from[0].line(t), from[1].line(t)};
      SplitPair<R> result{to[0].line(t), to[1].line(t)};
      // In place, the routine gets one pointer twice, since `source` and `result` are different
      // objects even where their addresses agree.
      if (!strided && from[0].contiguous()) return along(0)(in_place() ? &result : &source, &result);
      // The imaginary part starts on an aligned boundary behind the real one. With a unit of 8 and
      // n = 10 it starts at 8 + 8 = 16 and ends at 26, within the 28 elements allocated. The start
      // is never above n + unit, so the two parts always fit.
      if (strided) result = {scratch.get(), scratch.get() + round_down(n, unit) + unit};
      const std::array parts = {Matrix(result.re, 0), Matrix(result.im, 0)};
      for (const int k : {0, 1}) gather(from[k], t, 1, parts[k]);
      const Int status = along(0)(&result);
      // A size of 0 leaves nothing to write back when the line was transformed where it belongs.
      for (const int k : {0, 1}) scatter(parts[k], to[k], t, strided ? 1 : 0);
      return status;
    });
  }

  Int run_interleaved(const Tensor<C>& in, const Tensor<C>& out) const {
    const Index n = shape_.lengths[0];
    // At distance 1 the batch itself supplies neighbouring lines for column passes, which saves a
    // walk over its members one by one.
    if (in.distance == 1 && out.distance == 1 && shape_.rank <= 2 && n != 1) return run_adjacent(in, out);
    if (shape_.rank > 1) {
      return for_each_member(count_, in, out,
                             [&](const Tensor<C>& from, const Tensor<C>& to) { return run_one(from, to); });
    }
    if (!in_place()) return run_lines_out_of_place(in.lines(n), out.lines(n));
    // Lines of adjacent elements are transformed where they lie, and an empty batch asks for no
    // scratch either.
    const bool needs_scratch = in.strides[0] != 1 && count_ > 0;
    return transform_lines_with_scratch<C>(needs_scratch, n, in.lines(n), in.lines(n), count_, along(0),
                                           one_by_one_written);
  }

  /// The members of the batch lie side by side, and so are the lines of the column passes.
  Int run_adjacent(const Tensor<C>& in, const Tensor<C>& out) const {
    for (Int axis = 0; axis < shape_.rank; ++axis) {
      // The first axis carries the data from input to output; the second must then read the
      // output, in place.
      const Tensor<C>& from = axis == 0 ? in : out;
      const Index n = shape_.lengths[axis];
      // For rank 1 this is index 1, beyond the rank, so the loop below depends on a length of 1
      // being there.
      const Int other = 1 - axis;
      for (Index i = 0; i < shape_.lengths[other]; ++i) {
        // Each pass takes one line from every member. For lengths 8 and 4, axis 0 makes 4 passes
        // over lines of 8, and axis 1 makes 8 passes over lines of 4.
        const Lines<C> source{from.data + i * from.strides[other], n, from.strides[axis], 1};
        const Lines<C> target{out.data + i * out.strides[other], n, out.strides[axis], 1};
        if (const Int status = dft_column_pass(source, target, count_, block_width<C>, along(axis))) return status;
      }
    }
    return status_ok;
  }

  /// Short lines move four at a time. A contiguous side serves as the buffer where it may.
  Int run_lines_out_of_place(Lines<C> in, Lines<C> out) const {
    const LineTransform transform = along(0);
    if (in.contiguous() && out.contiguous())
      return transform_lines(in, out, count_, static_cast<C*>(nullptr), transform);
    const Blocking groups{in.length < 1024 ? 4 : 1, Tail::singly, OnFailure::finish_and_drop};
    // Groups are gathered straight into their final place and transformed there, so no buffer is
    // needed.
    if (out.contiguous()) {
      return for_each_block(count_, groups, [&](Index first, Index size) {
        const Matrix group(out.line(first), out.distance);
        gather(in, first, size, group);
        return transform.on_all(group, size);
      });
    }
    // This path uses the caller's input as its buffer and overwrites it, so it requires the option
    // that permits this.
    if (in.contiguous() && (shape_.head.option_bits & option_destroy_input) != 0) {
      return for_each_block(count_, groups, [&](Index first, Index size) {
        const Matrix group(in.line(first), in.distance);
        const Int status = transform.on_all(group, size);
        // The output of a group is written only if its transform succeeded.
        if (status == status_ok) scatter(group, out, first, size);
        return status;
      });
    }
    // The buffer length is rounded up to whole units of 64 bytes: at 16 bytes an element the unit
    // is 4, so a line of 10 counts as 12.
    return transform_buffered<C>(in, out, count_, round_up(in.length, 64 / sizeof(C)), groups, transform);
  }

  Int run_one(const Tensor<C>& in, const Tensor<C>& out) const {
    // The planes must come first, because they alone read `in`. The higher axes then work in place
    // on `out`, and the first failure ends the loop.
    Int status = transform_planes<C>(shape_.lengths, in, out, placement_, along(0), along(1));
    for (Int axis = 2; axis < shape_.rank && status == status_ok; ++axis) {
      status = transform_outer_axis(shape_.lengths, axis, out, along(axis));
    }
    return status;
  }

  Shape shape_;
  Direction direction_;
  Placement placement_;
  Index count_;
  // Passed on to the routines as it is; the batch neither allocates nor frees it.
  void* work_;
};

// One share of the first two axes, limited by `count`. No offset is added here, so `in` and `out`
// must already point at the start of the share. The routines come from the caller, but are paired
// with the descriptor's first two records.
template <class C>
Int share_of_planes(const C* in, C* out, Placement placement, Int count, RecordRoutine routine1, RecordRoutine routine2,
                    const Descriptor& descriptor, void* work) {
  const Shape shape(descriptor);
  const Tensor<C> to = placement == Placement::in_place ? shape.input(out) : shape.output(out);
  return transform_planes(shape.share(shape.lengths, count), shape.input(in), to, placement,
                          {routine1, shape.records[0], work}, {routine2, shape.records[1], work});
}

// One share of a single higher axis. It works in place even for an out-of-place transform, whose
// data has reached the output array by then; `placement` only selects the strides that describe
// that array.
template <class C>
Int share_of_axis(C* data, Placement placement, Int count, Int axis, const Shape& shape, LineTransform transform) {
  const Tensor<C> array = placement == Placement::in_place ? shape.input(data) : shape.output(data);
  return transform_outer_axis(shape.share(shape.lengths, count, axis), axis, array, transform);
}

using enum Direction;
using enum Placement;

}  // namespace

// The number of transforms is taken from `howmany` and not from the descriptor, here and in the
// seven entry points that follow.
RYN_API Int ryn_dft_avx_xcforward(const Descriptor* descriptor, void* data, Int howmany, void* work) {
  return ComplexBatch<float>(*descriptor, forward, in_place, howmany, work).run(data, data);
}

RYN_API Int ryn_dft_avx_xzforward(const Descriptor* descriptor, void* data, Int howmany, void* work) {
  return ComplexBatch<double>(*descriptor, forward, in_place, howmany, work).run(data, data);
}

RYN_API Int ryn_dft_avx_xcbackward(const Descriptor* descriptor, void* data, Int howmany, void* work) {
  return ComplexBatch<float>(*descriptor, backward, in_place, howmany, work).run(data, data);
}

RYN_API Int ryn_dft_avx_xzbackward(const Descriptor* descriptor, void* data, Int howmany, void* work) {
  return ComplexBatch<double>(*descriptor, backward, in_place, howmany, work).run(data, data);
}

RYN_API Int ryn_dft_avx_xcforward_out(const Descriptor* descriptor, void* in, void* out, Int howmany, void* work) {
  return ComplexBatch<float>(*descriptor, forward, not_in_place, howmany, work).run(in, out);
}

RYN_API Int ryn_dft_avx_xzforward_out(const Descriptor* descriptor, void* in, void* out, Int howmany, void* work) {
  return ComplexBatch<double>(*descriptor, forward, not_in_place, howmany, work).run(in, out);
}

RYN_API Int ryn_dft_avx_xcbackward_out(const Descriptor* descriptor, void* in, void* out, Int howmany, void* work) {
  return ComplexBatch<float>(*descriptor, backward, not_in_place, howmany, work).run(in, out);
}

RYN_API Int ryn_dft_avx_xzbackward_out(const Descriptor* descriptor, void* in, void* out, Int howmany, void* work) {
  return ComplexBatch<double>(*descriptor, backward, not_in_place, howmany, work).run(in, out);
}

RYN_API Int ryn_dft_avx_c2_nd_par(ComplexF* data, const Int* count, RecordRoutine routine1, RecordRoutine routine2,
                                  const Descriptor* descriptor, void* work) {
  return share_of_planes(data, data, in_place, *count, routine1, routine2, *descriptor, work);
}

RYN_API Int ryn_dft_avx_z2_nd_par(ComplexD* data, const Int* count, RecordRoutine routine1, RecordRoutine routine2,
                                  const Descriptor* descriptor, void* work) {
  return share_of_planes(data, data, in_place, *count, routine1, routine2, *descriptor, work);
}

RYN_API Int ryn_dft_avx_c2_nd_out_par(const ComplexF* in, ComplexF* out, const Int* count, RecordRoutine routine1,
                                      RecordRoutine routine2, const Descriptor* descriptor, void* work) {
  return share_of_planes(in, out, not_in_place, *count, routine1, routine2, *descriptor, work);
}

RYN_API Int ryn_dft_avx_z2_nd_out_par(const ComplexD* in, ComplexD* out, const Int* count, RecordRoutine routine1,
                                      RecordRoutine routine2, const Descriptor* descriptor, void* work) {
  return share_of_planes(in, out, not_in_place, *count, routine1, routine2, *descriptor, work);
}

// `axis` counts from 0, and `record` must be the one that belongs to that axis, since it is not
// looked up in the descriptor.
RYN_API Int ryn_dft_avx_c1_nd_par(ComplexF* data, const Int* count, const Int* axis, const Descriptor* descriptor,
                                  RecordRoutine routine, const Descriptor* record, void* work) {
  return share_of_axis(data, in_place, *count, *axis, Shape(*descriptor), {routine, record, work});
}

RYN_API Int ryn_dft_avx_z1_nd_par(ComplexD* data, const Int* count, const Int* axis, const Descriptor* descriptor,
                                  RecordRoutine routine, const Descriptor* record, void* work) {
  return share_of_axis(data, in_place, *count, *axis, Shape(*descriptor), {routine, record, work});
}

// `data` is the output array here, so the output strides apply; otherwise this matches
// `ryn_dft_avx_c1_nd_par`.
RYN_API Int ryn_dft_avx_c1_nd_out_par(ComplexF* data, const Int* count, const Int* axis, const Descriptor* descriptor,
                                      RecordRoutine routine, const Descriptor* record, void* work) {
  return share_of_axis(data, not_in_place, *count, *axis, Shape(*descriptor), {routine, record, work});
}

RYN_API Int ryn_dft_avx_z1_nd_out_par(ComplexD* data, const Int* count, const Int* axis, const Descriptor* descriptor,
                                      RecordRoutine routine, const Descriptor* record, void* work) {
  return share_of_axis(data, not_in_place, *count, *axis, Shape(*descriptor), {routine, record, work});
}

}  // namespace ryn::dft
