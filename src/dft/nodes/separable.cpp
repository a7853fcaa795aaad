// The children of the nodes of two to four dimensions, and the passes over planes and lines.
#include "dft/nodes/separable.h"

#include "dft/nodes/radices.h"
#include "dft/nodes/work.h"
#include "trans/block_copy.h"

namespace ryn::dft {
namespace {

/// Builds children under tags like "3D_C2C|2db", and none after the first failure.
template <class T>
class ChildBuilder {
 public:
  explicit ChildBuilder(const Descriptor& parent) : parent_(parent) {}

  void build(Child& child, Int axis, char suffix, ChildLayout layout) {
    if (status_ != status_ok) return;
    char tag[] = "?D_C2C|?d?";
    tag[0] = static_cast<char>('0' + rank_of(parent_));
    tag[7] = static_cast<char>('1' + axis);
    tag[9] = suffix;
    layout.tag = tag;
    layout.length = parent_.norm_dims[axis].length;
    if (axis == rank_of(parent_) - 1) layout.scaled_as = &parent_;
    status_ = child.build<T>(layout);
  }

  Int status() const { return status_; }

 private:
  const Descriptor& parent_;
  Int status_ = status_ok;
};

ChildLayout side_by_side(Int count, Int stride) {
  return {.in_stride = stride, .out_stride = stride, .count = count, .in_distance = 1, .out_distance = 1};
}

}  // namespace

template <class T>
Int build_separable_plan(SeparablePlan& plan, const Descriptor& d) {
  const Int row_length = d.norm_dims[0].length;
  const Dimension& rows = d.norm_dims[1];
  plan.plane_bytes = wide_product(sizeof(T), row_length, rows.length, sides_of(d));
  plan.cache_bytes = d.services->cache_size(0);

  ChildBuilder<T> builder(d);
  builder.build(
      plan.all_rows, 0, 'b',
      {.count = rows.length, .in_distance = rows.in_stride, .out_distance = rows.out_stride, .placement = d.placement});
  builder.build(plan.one_row, 0, '\0', {.placement = d.placement});
  builder.build(plan.all_columns, 1, 'b', side_by_side(row_length, rows.out_stride));
  builder.build(plan.some_columns, 1, '\0', side_by_side(column_group<T>, rows.out_stride));
  if (const Int rest = row_length % column_group<T>) {
    builder.build(plan.last_columns, 1, 't', side_by_side(rest, rows.out_stride));
  }
  for (Int axis = 2; axis < rank_of(d); ++axis) {
    LineChildren& children = plan.outer[axis - 2];
    builder.build(children.single, axis, '\0', {});
    if (has_mixed_radix_plan(d.norm_dims[axis].length)) {
      builder.build(children.block, axis, 'b', side_by_side(line_block<T>, line_block<T>));
    }
  }
  return builder.status();
}

template <class T>
void Passes<T>::run(const Child& child, const T* in, T* out) {
  if (status_ == status_ok) status_ = child(direction_, in, out);
}

/// Where the plane (axis 1) or the line of that number starts.
template <class T>
Operands<T> Passes<T>::locate(Index number, Int axis) const {
  Operands<T> start = data_;
  const auto advance = [&](const Dimension& dimension, Index steps) {
    start.in += steps * dimension.in_stride;
    start.out += steps * dimension.out_stride;
  };
  for (Int k = 1; k < rank_of(d_); ++k) {
    if (k == axis) continue;
    advance(d_.norm_dims[k], number % d_.norm_dims[k].length);
    number /= d_.norm_dims[k].length;
  }
  advance(batch_of(d_), number);
  return start;
}

template <class T>
void Passes<T>::dft_md_two_phase_worker(Operands<T> plane, Team gang) {
  if (gang.size == 1) {
    run(plan_.all_rows, plane.in, plane.out);
    run(plan_.all_columns, plane.out);
    return;
  }
  const Dimension& across = d_.norm_dims[1];
  const Share rows = gang.share(across.length);
  for (Index i = rows.begin; i < rows.end; ++i) {
    run(plan_.one_row, plane.in + i * across.in_stride, plane.out + i * across.out_stride);
  }
  gang.barrier();
  const Share columns = gang.share(d_.norm_dims[0].length, column_group<T>);
  for (Index x = columns.begin; x < columns.end; x += column_group<T>) {
    run(x + column_group<T> <= columns.end ? plan_.some_columns : plan_.last_columns, plane.out + x);
  }
}

template <class T>
void Passes<T>::planes(Share numbers, Team gang) {
  for (Index p = numbers.begin; p < numbers.end; ++p) dft_md_two_phase_worker(locate(p, 1), gang);
}

/// A full block stays interleaved if there is a child for that. Other vectors are laid one after another, with a cache
/// line between them.
template <class T>
void Passes<T>::line(Int axis, T* first, Share positions) {
  constexpr Index width = line_block<T>;
  const LineChildren& children = plan_.outer[axis - 2];
  const Index n = d_.norm_dims[axis].length;
  const Index stride = d_.norm_dims[axis].out_stride;
  const Index padded = n + column_group<T>;
  StackArea stack;
  const WorkArray<T> stage(stack, CheckedSize(padded) * width);
  if (!stage) status_ = status_no_memory;
  T* const buffer = stage.data();

  for (Index x = positions.begin; x < positions.end && status_ == status_ok; x += width) {
    const Index count = std::min(width, positions.end - x);
    if (count == width && children.block) {
      trans::dft_gather(width, n, buffer, width, first + x, 1, stride);
      run(children.block, buffer);
      trans::dft_scatter(width, n, buffer, width, first + x, 1, stride);
    } else {
      trans::dft_gather(n, count, buffer, padded, first + x, stride, 1);
      for (Index v = 0; v < count; ++v) run(children.single, buffer + v * padded);
      trans::dft_scatter(n, count, buffer, padded, first + x, stride, 1);
    }
  }
}

template <class T>
void Passes<T>::lines(Int axis, Share numbers, Share positions) {
  for (Index q = numbers.begin; q < numbers.end && status_ == status_ok; ++q) {
    line(axis, locate(q, axis).out, positions);
  }
}

template Int build_separable_plan<ComplexF>(SeparablePlan&, const Descriptor&);
template Int build_separable_plan<ComplexD>(SeparablePlan&, const Descriptor&);
template class Passes<ComplexF>;
template class Passes<ComplexD>;

}  // namespace ryn::dft
