// Backward transforms of any rank from a complex spectrum into real data. The dimensions after the second go first,
// into an intermediate array since the output is too small for them; then the planes go to the output.
#include "dft/drivers/planes.h"
#include "dft/drivers/spectrum.h"
#include "ryn/dft_drivers.h"

namespace ryn::dft {
namespace {

// Turns batches of complex spectra into real arrays, choosing for each layout how to keep output
// from overwriting unread input. The in-place entry either buffers the whole batch, buffers one
// member at a time, or falls through to the out-of-place path. Ranks of three and more pass
// through transform, which handles the later axes and hands the result to planes. The thread
// entries expose the same two stages separately: all shares of all later axes must be complete
// before any share of the planes starts, and both stages derive the intermediate layout from
// shared().
template <class R>
class FromSpectrum : SpectrumBatch {
  using C = Complex<R>;

 public:
  using SpectrumBatch::SpectrumBatch;

  Int out_of_place(C* input, R* output, Index count) const {
    if (shape_.rank > highest_rank) return status_unsupported;
    const Tensor<C> in = shape_.input(input);
    const Tensor<R> out = shape_.output(output);
    if (is_adjacent_batch(shape_)) {
      // When the transform is in place, the real result follows the strides and distance of the
      // input shape, not those of the output.
      const Tensor<R> to = is_in_place(shape_.head) ? shape_.input(is_single<R> ? output : as_reals(input)) : out;
      return transform_adjacent_batch<R>(in.lines(h_), to.lines(n_), count, real());
    }
    if (count <= 0) return status_ok;
    if (shape_.rank == 1) {
      // Lines with unit stride on both sides can be transformed directly; a stride on either side
      // calls for scratch.
      const bool needs_scratch = in.strides[0] != 1 || out.strides[0] != 1;
      return transform_lines_with_scratch<C>(needs_scratch, h_, in.lines(h_), out.lines(n_), count, real(),
                                             one_by_one_written);
    }

    // Allocated by the first member that needs it and reused by the later ones, so batches that
    // never need it pay nothing.
    WorkBlock<C> buffer;
    return for_each_member(count, in, out, [&](const Tensor<C>& from, const Tensor<R>& to) {
      if (shape_.rank == 2) return planes(lengths_, from, to);
      // Here the input doubles as the intermediate array and is overwritten. Otherwise the later
      // axes write to the dense buffer.
      if (is_in_place(shape_.head) && lines_coincide(to, from)) return transform(from, from, to);
      if (!buffer) buffer = work_block<C>(volume_of(lengths_));
      return buffer ? transform(from, dense_tensor(buffer.get(), lengths_), to) : status_no_memory;
    });
  }

  Int in_place(C* input, R* output, Index count) const {
    if (shape_.rank > highest_rank) return status_unsupported;
    if (count <= 0) return status_ok;
    const Tensor<C> in = shape_.input(input);
    const Tensor<R> out = shape_.output(output);
    // At distance 1 the members are interleaved, so writing one result could destroy others'
    // unread input. The whole batch is therefore copied first.
    if (in.distance == 1 || out.distance == 1) return staged(in, out, count);
    const InPlaceWay way = in_place_way({in, lengths_}, {out, shape_.lengths}, lines_coincide(out, in), count);
    if (way == InPlaceWay::staged) return staged(in, out, count);
    // One member at a time is used only up to rank 3; higher ranks given that way go to
    // out_of_place, as does the remaining way.
    return way == InPlaceWay::in_turn && shape_.rank <= 3 ? in_turn(in, out, count)
                                                          : out_of_place(input, output, count);
  }

  Int share_of_axis(const C* in, C* intermediate, Int count, Int axis, RecordRoutine routine,
                    const Descriptor* record) const {
    // The caller supplies the routine and record for this axis, where a whole transform finds them
    // through along().
    return transform_axis(shape_.share(lengths_, count, axis), axis, shape_.input(in), shared(intermediate),
                          block_width<R>, {routine, record, work_});
  }

  Int share_of_planes(const C* intermediate, R* out, Int count) const {
    // Each plane needs values from complete lines of every later axis, so no share may start
    // before those passes are done.
    return planes(shape_.share(lengths_, count), shared(intermediate), shape_.output(out));
  }

 private:
  /// The transform of a line of the first dimension, and that of the complex lines along `axis`.
  LineTransform real() const { return real_transform<R>(shape_.head, Direction::backward, work_); }
  LineTransform along(Int axis) const {
    return complex_transform<R>(*shape_.records[axis], Direction::backward, work_);
  }

  /// The intermediate array of the core's threads.
  template <class T>
  Tensor<T> shared(T* data) const {
    // Both thread stages must see the same layout. It is the input's if the transform is in place
    // and the lines coincide, and densely packed otherwise.
    const bool is_input = is_in_place(shape_.head) && lines_coincide(shape_.out_strides, shape_.in_strides);
    return is_input ? shape_.input(data) : dense_tensor(data, lengths_);
  }

  Int planes(const Extents& lengths, const Tensor<const C>& in, const Tensor<R>& out) const {
    return for_each_plane(lengths, in, out, [&](Plane<const C> from, Plane<R> to) {
      // One call covers the first two dimensions, going from complex to real on the way.
      return plane_from_spectrum(from, to, shape_.head, work_);
    });
  }

  /// One transform of rank 3 or more. The last dimension brings it into `intermediate`, which may be the input.
  Int transform(const Tensor<C>& in, const Tensor<C>& intermediate, const Tensor<R>& out) const {
    const Int last = shape_.rank - 1;
    // The last axis goes first because its pass also moves the data; the rest then work within the
    // intermediate array. For rank 5 the order is axis 4, then 2 and 3, then the planes. For rank
    // 3 the loop is empty.
    Int status = transform_axis(lengths_, last, in, intermediate, block_width<R>, along(last));
    for (Int axis = 2; axis < last && status == status_ok; ++axis) {
      status = transform_axis(lengths_, axis, intermediate, intermediate, block_width<R>, along(axis));
    }
    return status != status_ok ? status : planes(lengths_, intermediate, out);
  }

  // True when no axis after the second needs a transform. Rank 2 relies on lengths_[2] being 1,
  // since transform would otherwise take axis 1 for a later one.
  bool is_one_plane() const { return shape_.rank <= 3 && lengths_[2] == 1; }

  Int in_turn(const Tensor<C>& in, const Tensor<R>& out, Index count) const {
    if (shape_.rank == 1)
      return transform_buffered<C>(in.lines(h_), out.lines(n_), count, h_, one_by_one_written, real());
    // One member's volume is enough, because each member is finished before the next is read.
    const auto buffer = work_block<C>(volume_of(lengths_));
    if (!buffer) return status_no_memory;
    const Tensor<C> dense = dense_tensor(buffer.get(), lengths_);
    return for_each_member(count, in, out, [&](const Tensor<C>& from, const Tensor<R>& to) {
      // The axis passes in transform fill the buffer themselves. A single plane has no such pass,
      // so it has to be copied explicitly.
      if (!is_one_plane()) return transform(from, dense, to);
      copy_tensor(lengths_, from, dense);
      return planes(lengths_, dense, to);
    });
  }

  Int staged(const Tensor<C>& in, const Tensor<R>& out, Index count) const {
    const auto buffer = work_block<C>(volume_of(lengths_) * count);
    if (!buffer) return status_no_memory;
    const Tensor<C> copy = dense_tensor(buffer.get(), lengths_);
    // Every member is copied before the first result is written, so the output may overlap the
    // input in any way. The price is a buffer of count whole volumes.
    for (Index t = 0; t < count; ++t) copy_tensor(lengths_, in.member(t), copy.member(t));

    return for_each_member(count, copy, out, [&](const Tensor<C>& from, const Tensor<R>& to) {
      // The copy is disposable and serves as its own intermediate array, so no second buffer is
      // needed.
      if (shape_.rank > 1) return is_one_plane() ? planes(lengths_, from, to) : transform(from, from, to);
      return transform_and_scatter(from.data, to.lines(n_), real());
    });
  }
};

}  // namespace

RYN_SPECTRUM_ENTRY(ryn_dft_avx_xcsbackward, FromSpectrum<float>, ComplexF, float, in_place)
RYN_SPECTRUM_ENTRY(ryn_dft_avx_xzdbackward, FromSpectrum<double>, ComplexD, double, in_place)
RYN_SPECTRUM_ENTRY(ryn_dft_avx_xcsbackward_out, FromSpectrum<float>, ComplexF, float, out_of_place)
RYN_SPECTRUM_ENTRY(ryn_dft_avx_xzdbackward_out, FromSpectrum<double>, ComplexD, double, out_of_place)

RYN_API Int ryn_dft_avx_ccs1_nd_out_par(const ComplexF* in, ComplexF* intermediate, const Int* count, const Int* axis,
                                        RecordRoutine routine, const Descriptor* descriptor, const Descriptor* record,
                                        void* work) {
  return FromSpectrum<float>(*descriptor, work).share_of_axis(in, intermediate, *count, *axis, routine, record);
}

RYN_API Int ryn_dft_avx_zzd1_nd_out_par(const ComplexD* in, ComplexD* intermediate, const Int* count, const Int* axis,
                                        RecordRoutine routine, const Descriptor* descriptor, const Descriptor* record,
                                        void* work) {
  return FromSpectrum<double>(*descriptor, work).share_of_axis(in, intermediate, *count, *axis, routine, record);
}

RYN_API Int ryn_dft_avx_ccs2_nd_out_par(const ComplexF* intermediate, float* out, const Int* count,
                                        const Descriptor* descriptor, const Descriptor*, void* work) {
  // The unnamed record is ignored: the plane stage takes what it needs from the main descriptor.
  return FromSpectrum<float>(*descriptor, work).share_of_planes(intermediate, out, *count);
}

RYN_API Int ryn_dft_avx_zzd2_nd_out_par(const ComplexD* intermediate, double* out, const Int* count,
                                        const Descriptor* descriptor, const Descriptor*, void* work) {
  return FromSpectrum<double>(*descriptor, work).share_of_planes(intermediate, out, *count);
}

}  // namespace ryn::dft
