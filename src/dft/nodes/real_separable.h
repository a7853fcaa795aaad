// What the real nodes of two and three dimensions share. They run one-dimensional children: real ones on the rows, and
// complex ones across the n / 2 + 1 bins of the rows.
//
// One set of strides serves whichever direction is called, so a node builds the children of both. A backward transform
// has only the n reals of an output row for its bins: it keeps the first n / 2 there, transforms the last, the Nyquist
// column, aside, and puts its real part in the place of the imaginary part of bin 0. That is the `perm` format.
#pragma once

#include "dft/nodes/separable.h"

namespace ryn::dft {

inline Int bins_in_row(const Descriptor& d) { return static_cast<Int>(as_unsigned(d.norm_dims[0].length) / 2 + 1); }

/// Whether the output can be read as complex values.
inline bool has_even_output_strides(const Descriptor& d) {
  return std::all_of(d.norm_dims.begin() + 1, d.norm_dims.end(),
                     [](const Dimension& k) { return k.out_stride % 2 == 0; });
}

/// Whether the strides of one side leave room for rows of `row_length` elements, and for planes of such rows.
inline bool has_room(const Descriptor& d, Int Dimension::*stride, Int row_length) {
  Int extent = row_length;
  for (Int k = 1; k < rank_of(d); ++k) {
    if (as_unsigned(d.norm_dims[k].*stride) < as_unsigned(extent)) return false;
    extent = wrapping_product(extent, d.norm_dims[k].length);
  }
  return true;
}

/// One transform with contiguous rows of even length, whose strides suit at least one direction.
inline bool is_single_with_even_rows(const Descriptor& d, Int rank) {
  if (rank_of(d) != rank || batch_of(d).length != 1 || !is_contiguous(d.norm_dims[0])) return false;
  const Int n = d.norm_dims[0].length;
  const auto fits = [&](Int in_row, Int out_row) {
    return has_room(d, &Dimension::in_stride, in_row) && has_room(d, &Dimension::out_stride, out_row);
  };
  return n % 2 == 0 && (fits(n, bins_in_row(d)) || (fits(bins_in_row(d), n) && has_even_output_strides(d)));
}

/// Builds the children of one direction each, and none after the first failure.
template <class R>
class RealChildBuilder {
 public:
  /// The children along `scaled_axis` get the parent's scale.
  RealChildBuilder(const Descriptor& parent, Int scaled_axis, AllocationContext* context = nullptr)
      : parent_(parent), scaled_axis_(scaled_axis), context_(context) {}

  /// The child is real along axis 0, and complex along the others. Its tag is filled up with zero bytes.
  void build(Child& child, Direction direction, Int axis, std::string_view tag, ChildLayout layout = {}) {
    if (status_ != status_ok) return;
    char text[sizeof parent_.name_tag] = {};
    std::ranges::copy(tag, text);
    layout.tag = {text, sizeof text};
    layout.length = parent_.norm_dims[axis].length;
    if (axis == scaled_axis_) layout.scaled_as = &parent_;
    layout.scaled_only = direction;
    status_ = axis == 0 ? child.build<R>(layout, context_) : child.build<Complex<R>>(layout, context_);
  }

  Int status() const { return status_; }

 private:
  const Descriptor& parent_;
  Int scaled_axis_;
  AllocationContext* context_;
  Int status_ = status_ok;
};

/// The forward transforms of some rows of a plane.
template <class R>
void forward_rows(ChildRunner& run, const Child& child, Operands<R, Complex<R>> plane, const Dimension& across,
                  Share rows) {
  for (Index r = rows.begin; r < rows.end; ++r) {
    run(child, plane.in + r * across.in_stride, plane.out + r * across.out_stride);
  }
}

/// Completes the `perm` format of some rows of a plane. Their bin 0 must have been written.
template <class R>
void insert_nyquist(const Complex<R>* nyquist, R* plane, Index stride, Share rows) {
  for (Index r = rows.begin; r < rows.end; ++r) plane[r * stride + 1] = nyquist[r].re;
}

/// The backward transforms of some rows of a plane, in place.
template <class R>
void backward_rows(ChildRunner& run, const Child& child, R* plane, Index stride, Share rows) {
  for (Index r = rows.begin; r < rows.end; ++r) run(child, plane + r * stride);
}

}  // namespace ryn::dft
