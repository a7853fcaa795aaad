// The complex lines of a packed two-dimensional spectrum. Along the first dimension a real part is followed by its
// imaginary part, so along the second, two neighbouring real lines make one complex line.
#pragma once

#include "dft/drivers/lines.h"
#include "trans/kernels.h"

namespace ryn::dft {

/// Pair p is made of the lines 2p and 2p + 1.
template <class T>
struct Pairs {
  Lines<T> parts;

  /// Where the parts are adjacent, the complex values of all pairs at one position. The stride may well be odd.
  auto* values_at(Index position) const { return as_complex(parts.data + position * parts.stride); }
};

template <class T, class C>
RYN_FLATTEN void gather(Pairs<T> from, Index first, Index count, Matrix<C> buffer) {
  if (from.parts.distance == 1) {
    return trans::cover_with_squares<C>({count, from.parts.length}, [=](Index p, Index j, auto width) {
      trans::Square<C, width> square;
      unrolled<width>([&](auto k) { square[k] = load(from.values_at(j + k) + first + p, width); });
      transpose(square);
      trans::store_square(buffer.block(j, p), square, trans::Move{});
    });
  }
  for (Index p = 0; p < count; ++p) {
    const Strided re(from.parts.line(2 * (first + p)), from.parts.stride);
    const Strided im(re.data + from.parts.distance, re.step);
    for (Index j = 0; j < from.parts.length; ++j) buffer(j, p) = {re[j], im[j]};
  }
}

template <class R, class C>
RYN_FLATTEN void scatter(Matrix<C> buffer, Pairs<R> to, Index first, Index count) {
  if (to.parts.distance == 1) {
    return trans::cover_with_squares<C>({count, to.parts.length}, [=](Index p, Index j, auto width) {
      const auto square = trans::load_transposed(buffer.block(j, p), width);
      unrolled<width>([&](auto k) { store(to.values_at(j + k) + first + p, square[k]); });
    });
  }
  for (Index p = 0; p < count; ++p) {
    const Strided re(to.parts.line(2 * (first + p)), to.parts.stride);
    const Strided im(re.data + to.parts.distance, re.step);
    for (Index j = 0; j < to.parts.length; ++j) {
      re[j] = buffer(j, p).re;
      im[j] = buffer(j, p).im;
    }
  }
}

/// How many lines `transform_into_pairs` buffers at a time.
template <class T>
Index pair_block_width(Index in_stride1, Index out_stride1) {
  return in_stride1 == 1 && out_stride1 == 1 ? block_width<T> : 1;
}

/// Transforms `count` lines along the second dimension into pairs. Real input is made of pairs too.
template <class In, class R>
Int transform_into_pairs(Plane<const In> in, Plane<R> out, Index count, Complex<R>* buffer, LineTransform transform) {
  const Index n = transform.length();
  const Index width = pair_block_width<R>(in.stride1, out.stride1);
  const Pairs<R> to{out.along_second(n)};
  if constexpr (is_complex<In>) {
    return transform_blocks(in.along_second(n), to, count, Matrix(buffer, n), {width, Tail::halving}, transform);
  } else {
    return transform_blocks(Pairs<const R>{in.along_second(n)}, to, count, Matrix(buffer, n), {width}, transform);
  }
}

}  // namespace ryn::dft
