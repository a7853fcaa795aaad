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

PlaneShare deal_planes(Team crew, TeamRecord* gang_records, Index planes, std::int64_t plane_bytes,
                       std::int64_t cache) {
  if (planes <= 0) return {};
  std::int64_t size = crew.size / planes;
  if (cache != 0) size = std::max(size, ceil_div(wide_product(plane_bytes, crew.size), cache));
  const auto gang_size = static_cast<Int>(std::clamp<std::int64_t>(size, 1, crew.size));
  const Int gangs = crew.size / gang_size;
  const Int index = crew.member / gang_size;
  if (index >= gangs) return {};
  return {chunked_share(planes, gangs, index), {gang_records + index, gang_size, crew.member % gang_size, crew.lock}};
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
    run_(plan_.all_rows, plane.in, plane.out);
    run_(plan_.all_columns, plane.out);
    return;
  }
  const Dimension& across = d_.norm_dims[1];
  const Share rows = gang.share(across.length);
  for (Index i = rows.begin; i < rows.end; ++i) {
    run_(plan_.one_row, plane.in + i * across.in_stride, plane.out + i * across.out_stride);
  }
  gang.barrier();
  const Share columns = gang.share(d_.norm_dims[0].length, column_group<T>);
  for (Index x = columns.begin; x < columns.end; x += column_group<T>) {
    run_(x + column_group<T> <= columns.end ? plan_.some_columns : plan_.last_columns, plane.out + x);
  }
}

template <class T>
void Passes<T>::planes(Share numbers, Team gang) {
  for (Index p = numbers.begin; p < numbers.end; ++p) dft_md_two_phase_worker(locate(p, 1), gang);
}

/// A full block stays interleaved if there is a child for that. Other vectors are laid one after another.
template <class T>
void transform_line(ChildRunner& run, const LineChildren& children, Index n, Strided<const T> from, Strided<T> to,
                    Share positions, T* buffer) {
  constexpr Index width = line_block<T>;
  const Index padded = padded_length<T>(n);
  for (Index x = positions.begin; x < positions.end && run.ok(); x += width) {
    const Index count = std::min(width, positions.end - x);
    if (count == width && children.block) {
      trans::dft_gather(width, n, buffer, width, from.data + x, 1, from.step);
      run(children.block, buffer);
      trans::dft_scatter(width, n, buffer, width, to.data + x, 1, to.step);
    } else {
      trans::dft_gather(n, count, buffer, padded, from.data + x, from.step, 1);
      for (Index v = 0; v < count; ++v) run(children.single, buffer + v * padded);
      trans::dft_scatter(n, count, buffer, padded, to.data + x, to.step, 1);
    }
  }
}

template <class T>
void Passes<T>::line(Int axis, T* first, Share positions) {
  const Index n = d_.norm_dims[axis].length;
  const Index stride = d_.norm_dims[axis].out_stride;
  StackArea stack;
  const WorkArray<T> stage(stack, CheckedSize(padded_length<T>(n)) * line_block<T>);
  if (!stage) run_.status = status_no_memory;
  transform_line<T>(run_, plan_.outer[axis - 2], n, {first, stride}, {first, stride}, positions, stage.data());
}

template <class T>
void Passes<T>::lines(Int axis, Share numbers, Share positions) {
  for (Index q = numbers.begin; q < numbers.end && run_.ok(); ++q) {
    line(axis, locate(q, axis).out, positions);
  }
}

template Int build_separable_plan<ComplexF>(SeparablePlan&, const Descriptor&);
template Int build_separable_plan<ComplexD>(SeparablePlan&, const Descriptor&);
template void transform_line(ChildRunner&, const LineChildren&, Index, Strided<const ComplexF>, Strided<ComplexF>,
                             Share, ComplexF*);
template void transform_line(ChildRunner&, const LineChildren&, Index, Strided<const ComplexD>, Strided<ComplexD>,
                             Share, ComplexD*);
template class Passes<ComplexF>;
template class Passes<ComplexD>;

}  // namespace ryn::dft
