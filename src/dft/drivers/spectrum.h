// What the two directions of a real transform with a complex spectrum share.
#pragma once

#include "dft/drivers/shape.h"

namespace ryn::dft {

/// The members of a batch of rank 1 lie side by side on both sides.
inline bool is_adjacent_batch(const Shape& shape) {
  return shape.rank == 1 && shape.lengths[0] != 1 && shape.head.in_distance == 1 && shape.head.out_distance == 1;
}

/// Transposes such a batch a block at a time.
template <class R, class In, class Out>
Int transform_adjacent_batch(Lines<In> in, Lines<Out> out, Index count, LineTransform transform) {
  const Index h = half_length(transform.length());
  const auto buffer = work_block<Complex<R>>(CheckedSize(2 * block_width<R>) * h);
  if (!buffer) return status_no_memory;
  return transform_blocks(in, out, count, Matrix(buffer.get(), h), {block_width<R>, Tail::halving}, transform);
}

/// A member of rank 1 in a dense copy: transformed where it lies, then scattered to its line of `out` whatever the
/// routine returned.
template <class T, class Out>
Int transform_and_scatter(T* line, Lines<Out> out, LineTransform transform) {
  const Int status = transform(line);
  scatter(Matrix(line, 0), out, 0, 1);
  return status;
}

/// What both directions hold of a descriptor: its shape, the work area, and the lengths of the spectrum, the first of
/// which is the h = n / 2 + 1 complex values of n reals.
class SpectrumBatch {
 public:
  SpectrumBatch(const Descriptor& descriptor, void* work) : shape_(descriptor), work_(work) {}

 protected:
  Shape shape_;
  void* work_;
  Extents lengths_ = shape_.spectrum_lengths();
  Index n_ = shape_.lengths[0];
  Index h_ = lengths_[0];
};

/// The bytes that the first member of a batch spans, and those from one member to the next.
struct Footprint {
  template <class T>
  Footprint(const Tensor<T>& tensor, const Extents& lengths)
      : origin(reinterpret_cast<std::uintptr_t>(tensor.data)),
        begin(origin),
        end(origin + sizeof(T)),
        step(std::int64_t{tensor.distance} * std::int64_t{sizeof(T)}) {
    for (Int k = 0; k < highest_rank; ++k) {
      const std::int64_t span = std::int64_t{sizeof(T)} * tensor.strides[k] * (lengths[k] - 1);
      (span < 0 ? begin : end) += span;
    }
  }

  std::int64_t origin;
  std::int64_t begin;
  std::int64_t end;
  std::int64_t step;
};

/// How a batch can be transformed in place.
enum class InPlaceWay {
  as_it_lies,  ///< Every real line lies inside its spectrum.
  in_turn,     ///< Member by member through a buffer: no output reaches the input of a later member.
  staged,      ///< From a copy of all the input.
};

inline InPlaceWay in_place_way(const Footprint& in, const Footprint& out, bool lines_coincide, Index count) {
  if (out.origin + out.step > in.origin + in.step || out.step > in.step) return InPlaceWay::staged;
  if (lines_coincide && out.step == in.step) return InPlaceWay::as_it_lies;
  return count <= 1 || (in.step > 0 && out.end <= in.begin + in.step) ? InPlaceWay::in_turn : InPlaceWay::staged;
}

/// An exported transform of a whole batch: `in_place` or `out_of_place` of `Batch`, which runs `howmany` members.
#define RYN_SPECTRUM_ENTRY(name, Batch, In, Out, placement)                                   \
  RYN_API Int name(const Descriptor* descriptor, In* in, Out* out, Int howmany, void* work) { \
    return Batch(*descriptor, work).placement(in, out, howmany);                              \
  }

}  // namespace ryn::dft
