// Forward transforms of real data of any rank into a complex spectrum: the planes first, then each further dimension.
#include "dft/drivers/planes.h"
#include "dft/drivers/spectrum.h"
#include "ryn/dft_drivers.h"

namespace ryn::dft {
namespace {

// Turns each real line of the first dimension into its h = n / 2 + 1 complex values, then runs
// complex transforms along the axes from 2 up inside the output; axis 1 belongs to the plane pass.
// Placement decides how data gets there: straight to the output, through a buffer reused for each
// member, or from a copy of the whole input. The two share functions run one thread's part of the
// same phases. An axis share reads what the plane shares wrote across all planes, so these must
// have finished before it starts.
template <class R>
class ToSpectrum : SpectrumBatch {
  using C = Complex<R>;

 public:
  using SpectrumBatch::SpectrumBatch;

  Int out_of_place(R* input, C* output, Index count) const {
    // Shape records no more than highest_rank dimensions, so a higher rank must be refused before
    // its truncated geometry is used.
    if (shape_.rank > highest_rank) return status_unsupported;
    const Tensor<R> in = shape_.input(input);
    const Tensor<C> out = shape_.output(output);
    if (is_adjacent_batch(shape_)) {
      // With an in-place descriptor the spectra go to the input's address with the input's stride,
      // now counted in complex values; neither the output pointer nor its stride is used.
      const Tensor<C> to = is_in_place(shape_.head) ? shape_.input(as_complex(input)) : out;
      return transform_adjacent_batch<R>(in.lines(n_), to.lines(h_), count, real());
    }
    if (shape_.rank == 1) {
      // Scratch for one spectrum is requested when the output line is not contiguous, or when a
      // strided input shares its storage with the output. An empty batch requests none.
      const bool needs_scratch = out.strides[0] != 1 || (in.strides[0] != 1 && is_in_place(shape_.head));
      return transform_lines_with_scratch<C>(needs_scratch && count > 0, h_, in.lines(n_), out.lines(h_), count, real(),
                                             one_by_one_written);
    }
    return for_each_member(count, in, out, [&](const Tensor<R>& from, const Tensor<C>& to) {
      return transform(from, to, block_width<R>);
    });
  }

  Int in_place(R* input, C* output, Index count) const {
    if (shape_.rank > highest_rank) return status_unsupported;
    // An empty batch has to leave here, before staged multiplies the count into a buffer size.
    if (count <= 0) return status_ok;
    const Tensor<R> in = shape_.input(input);
    const Tensor<C> out = shape_.output(output);
    // Members one element apart are interlaced with their neighbours, so they go through a full
    // copy without consulting the footprints, even when there is one member.
    if (shape_.rank == 1 && (in.distance == 1 || out.distance == 1)) return staged(in, out, count);
    // Take n = 8 in double precision, rank 1, unit strides and one shared address, so that a
    // spectrum fills 80 bytes. Members 10 reals and 5 complex values apart both step 80 bytes and
    // are transformed as they lie. Inputs 12 reals apart step 96 bytes, so each spectrum ends
    // before the next input and the members go in turn. Inputs 8 reals apart step only 64 bytes,
    // so the spectra overtake them and the batch is staged.
    const InPlaceWay way = in_place_way({in, shape_.lengths}, {out, lengths_}, lines_coincide(in, out), count);
    if (way == InPlaceWay::as_it_lies) return out_of_place(input, output, count);
    // The buffered way has just one step before the last dimension, either lines or planes, so
    // ranks above 3 are staged instead.
    return way == InPlaceWay::in_turn && shape_.rank <= 3 ? in_turn(in, out, count) : staged(in, out, count);
  }

  Int share_of_planes(const R* in, C* out, Int count) const {
    // The count replaces the outermost length: of 8 x 6 x 10 reals, a share of 5 covers five
    // planes of 8 x 6, starting at the addresses given.
    return planes(shape_.share(shape_.lengths, count), shape_.input(in), shape_.output(out));
  }

  Int share_of_axis(C* data, Int count, Int axis, RecordRoutine routine, const Descriptor* record) const {
    const Tensor<C> out = shape_.output(data);
    if (shape_.lengths[axis] == 1) return status_ok;
    // For a spectrum of 5 x 6 x 10 and axis 2, the outermost other dimension is 1, so a count of 3
    // gives 5 x 3 x 10: three column passes, each over 5 lines of length 10.
    return transform_axis(shape_.share(lengths_, count, axis), axis, out, out, block_width_for<C>(out.strides[0]),
                          {routine, record, work_});
  }

 private:
  /// The transform of a line of the first dimension, and that of the complex lines along `axis`.
  LineTransform real() const { return real_transform<R>(shape_.head, Direction::forward, work_); }
  LineTransform along(Int axis) const { return complex_transform<R>(*shape_.records[axis], Direction::forward, work_); }

  Int planes(const Extents& lengths, const Tensor<const R>& in, const Tensor<C>& out) const {
    return for_each_plane(lengths, in, out, [&](Plane<const R> from, Plane<C> to) {
      return plane_to_spectrum(from, to, shape_.head, work_);
    });
  }

  /// One transform of rank 2 or more.
  Int transform(const Tensor<const R>& in, const Tensor<C>& out, Index width) const {
    // The planes are counted in real lengths, the later axes in spectrum lengths, because the
    // first dimension has shrunk to h by then. A failure ends the loop and leaves the output
    // partly transformed.
    Int status = planes(shape_.lengths, in, out);
    for (Int axis = 2; axis < shape_.rank && status == status_ok; ++axis) {
      if (lengths_[axis] != 1) status = transform_axis(lengths_, axis, out, out, width, along(axis));
    }
    return status;
  }

  /// The blocks of the column passes in place.
  Index width_into(const Tensor<C>& out) const {
    if (shape_.rank > 3) return block_width_for<C>(out.strides[0]);
    return shape_.rank == 3 && !is_single<R> && out.strides[0] != 1 ? 4 : block_width<R>;
  }

  /// All dimensions but the last go into a dense buffer, and the last from there to the output.
  Int in_turn(const Tensor<R>& in, const Tensor<C>& out, Index count) const {
    if (shape_.rank == 1)
      return transform_buffered<C>(in.lines(n_), out.lines(h_), count, h_, one_by_one_written, real());
    // One buffer serves every member. A member's input is fully consumed into it before its output
    // is written, so the two may overlap.
    const auto buffer = work_block<C>(volume_of(lengths_));
    if (!buffer) return status_no_memory;
    const Tensor<C> dense = dense_tensor(buffer.get(), lengths_);
    const Int last = shape_.rank - 1;

    return for_each_member(count, in, out, [&](const Tensor<R>& from, const Tensor<C>& to) {
      const Int status =
          last == 2 ? planes(shape_.lengths, from, dense)
                    : transform_lines(from.plane_at(from.data).along_first(n_), Lines<C>{dense.data, h_, 1, h_},
                                      lengths_[1], static_cast<C*>(nullptr), real());
      if (status != status_ok) return status;
      // The last pass also carries the data from the buffer to the output. When that dimension has
      // length 1 the pass is skipped, so a plain copy must do the carrying.
      if (lengths_[last] != 1) return transform_axis(lengths_, last, dense, to, width_into(to), along(last));
      copy_tensor(lengths_, dense, to);
      return status_ok;
    });
  }

  /// The copy is dense, with room in each line for its spectrum.
  Int staged(const Tensor<R>& in, const Tensor<C>& out, Index count) const {
    Extents padded = shape_.lengths;
    // A line of n = 8 reals gets room for 10, and n = 7 gets 8, so that its spectrum fits where
    // the line lies.
    padded[0] = 2 * h_;
    const auto buffer = work_block<R>(volume_of(padded) * count);
    if (!buffer) return status_no_memory;
    const Tensor<R> copy = dense_tensor(buffer.get(), padded);
    // Every member is copied before the first output is written, since an output may cover the
    // input of a later member.
    for (Index t = 0; t < count; ++t) copy_tensor(shape_.lengths, in.member(t), copy.member(t));

    return for_each_member(count, copy, out, [&](const Tensor<R>& from, const Tensor<C>& to) {
      if (shape_.rank > 1) return transform(from, to, width_into(to));
      return transform_and_scatter(from.data, to.lines(h_), real());
    });
  }
};

}  // namespace

RYN_SPECTRUM_ENTRY(ryn_dft_avx_xscforward, ToSpectrum<float>, float, ComplexF, in_place)
RYN_SPECTRUM_ENTRY(ryn_dft_avx_xdzforward, ToSpectrum<double>, double, ComplexD, in_place)
RYN_SPECTRUM_ENTRY(ryn_dft_avx_xscforward_out, ToSpectrum<float>, float, ComplexF, out_of_place)
RYN_SPECTRUM_ENTRY(ryn_dft_avx_xdzforward_out, ToSpectrum<double>, double, ComplexD, out_of_place)

RYN_API Int ryn_dft_avx_ssc2_nd_out_par(const float* in, ComplexF* out, const Int* count, RecordRoutine, RecordRoutine,
                                        const Descriptor* descriptor, void* work) {
  // The two routines in the signature are left unnamed and unused; the plane pass works from the
  // descriptor.
  return ToSpectrum<float>(*descriptor, work).share_of_planes(in, out, *count);
}

RYN_API Int ryn_dft_avx_ddz2_nd_out_par(const double* in, ComplexD* out, const Int* count, RecordRoutine, RecordRoutine,
                                        const Descriptor* descriptor, void* work) {
  return ToSpectrum<double>(*descriptor, work).share_of_planes(in, out, *count);
}

RYN_API Int ryn_dft_avx_ssc1_nd_out_par(ComplexF* data, const Int* count, const Int* axis, const Descriptor* descriptor,
                                        RecordRoutine routine, const Descriptor* record, void* work) {
  // The data are both input and output here, and the routine and record come from the caller
  // instead of the descriptor's chain.
  return ToSpectrum<float>(*descriptor, work).share_of_axis(data, *count, *axis, routine, record);
}

RYN_API Int ryn_dft_avx_ddz1_nd_out_par(ComplexD* data, const Int* count, const Int* axis, const Descriptor* descriptor,
                                        RecordRoutine routine, const Descriptor* record, void* work) {
  return ToSpectrum<double>(*descriptor, work).share_of_axis(data, *count, *axis, routine, record);
}

}  // namespace ryn::dft
