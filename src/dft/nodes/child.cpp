// The configuration of a child descriptor through its methods.
#include "dft/nodes/child.h"

#include <algorithm>

namespace ryn::dft {
namespace {

// Turns a layout into settings of a child that exists but is not yet committed. Storage, scales,
// thread limit and placement are written straight into the descriptor, while the rest goes through
// its method table. The first nonzero status ends the sequence and is returned, so a failed child
// may be left partly configured and uncommitted.
Int set_tag(Descriptor& child, std::string_view tag) {
  char text[sizeof child.name_tag] = {};
  std::copy_n(tag.data(), std::min(tag.size(), sizeof text), text);
  // The count includes the zero byte that the cleared array supplies: a tag of 4 characters gives
  // 5, and one that fills the array is cut at its size.
  const std::size_t count = tag.data() != nullptr ? std::min(tag.size() + 1, sizeof text) : 0;
  return child.methods->set_name_tag(&child, text, static_cast<Int>(count), ' ');
}

}  // namespace

Int configure_and_commit(Descriptor& child, const ChildLayout& layout) {
  if (layout.spectrum == ChildSpectrum::complex_values) child.conjugate_even_storage = Storage::complex_complex;
  if (layout.spectrum == ChildSpectrum::perm) {
    child.conjugate_even_storage = Storage::complex_real;
    child.packed_format = PackedFormat::perm;
  }
  if (const Descriptor* const parent = layout.scaled_as) {
    // An empty `scaled_only` is unequal to both directions, so both scales are copied.
    if (layout.scaled_only != Direction::backward) child.forward_scale = parent->forward_scale;
    if (layout.scaled_only != Direction::forward) child.backward_scale = parent->backward_scale;
  }
  const Methods& methods = *child.methods;
  const Int in_strides[] = {0, layout.in_stride};
  const Int out_strides[] = {0, layout.out_stride};
  if (const Int status = set_tag(child, layout.tag)) return status;
  if (const Int status = methods.set_input_strides(&child, in_strides)) return status;
  if (const Int status = methods.set_output_strides(&child, out_strides)) return status;
  if (const Int status = methods.set_howmany(&child, layout.count)) return status;
  if (const Int status = methods.set_input_distance(&child, layout.in_distance)) return status;
  if (const Int status = methods.set_output_distance(&child, layout.out_distance)) return status;
  child.thread_limit = layout.thread_limit;
  child.placement = layout.placement;
  return methods.commit(&child);
}

}  // namespace ryn::dft
