// The commit with its walk over the backend list, the release that undoes it, and what nodes ask on the way.
#include <algorithm>
#include <cmath>
#include <utility>

#include "dft/core/legacy.h"
#include "qpo/fft/context.h"

namespace ryn::dft {
namespace {

/// A real transform keeps its dimensions as given, since the first is the one that is halved.
Int normalise(Descriptor& d) {
  const bool complex = d.forward_domain == Domain::complex;
  const auto strides = complex && is_in_place(d) ? OutputStrides::from_input : OutputStrides::own;
  if (const Int status = dft_copy_dims(d.norm_dims, d.dims, strides, d.alloc_ctx)) return status;
  if (const Int status = dft_copy_dims(d.norm_batch, d.batch, strides, d.alloc_ctx)) return status;
  if (!complex) return status_ok;
  for (DimensionList* list : {&d.norm_dims, &d.norm_batch}) {
    dft_sort_dims_by_stride(*list);
    dft_drop_unit_dims(*list);
  }
  dft_merge_contiguous_dims(d.norm_batch);
  return status_ok;
}

void publish(Descriptor& d) {
  d.norm_rank = d.norm_dims.record_count;
  d.first_length = d.norm_dims[0].length;
  d.first_in_stride = d.norm_dims[0].in_stride;
  d.first_out_stride = d.norm_dims[0].out_stride;
  d.howmany = d.norm_batch[0].length;
  d.in_distance = d.norm_batch[0].in_stride;
  d.out_distance = d.norm_batch[0].out_stride;
  d.first_batch_aux_a = d.norm_batch[0].aux_a;
  d.first_batch_aux_b = d.norm_batch[0].aux_b;
  d.commit_forward_scale = d.forward_scale;
  d.commit_backward_scale = d.backward_scale;
  d.commit_forward_scale_f = static_cast<float>(d.forward_scale);
  d.commit_backward_scale_f = static_cast<float>(d.backward_scale);
}

/// Whether the data of the complex side, the points of every transform, lie beyond what an address can reach: then no
/// caller can pass them, and a commit that the nodes accept is undone. Of a real transform the complex side is the
/// larger, with n / 2 + 1 points along the first dimension. Lengths below 1 are the nodes' to refuse.
bool data_is_unaddressable(const Descriptor& d) {
  CheckedSize bytes = 2 * (d.precision == Precision::binary32 ? sizeof(float) : sizeof(double));
  bool halved = d.forward_domain != Domain::complex;
  for (const DimensionList* list : {&d.dims, &d.batch}) {
    for (const Dimension& record : *list) {
      const Int points = std::max(record.length, 1);
      bytes = bytes * (halved ? points / 2 + 1 : points);
      halved = false;
    }
  }
  return bytes.overflowed();
}

/// In place, contiguous real lines must start where their complex spectra do. The direction is not known yet, so either
/// side may be the real one.
bool layout_is_consistent(const Descriptor& d) {
  if (!is_in_place(d) || d.forward_domain != Domain::real || !has_complex_spectrum(d)) return true;
  if (d.first_in_stride != 1 || d.first_out_stride != 1) return true;
  bool real_output = true;
  bool real_input = true;
  const auto compare = [&](Int in, Int out) {
    real_output &= out == wrapping_product(2, in);
    real_input &= in == wrapping_product(2, out);
  };
  compare(d.in_offset, d.out_offset);
  for (Int i = 1; i < d.norm_rank; ++i) compare(d.norm_dims[i].in_stride, d.norm_dims[i].out_stride);
  if (d.howmany > 1) compare(d.in_distance, d.out_distance);
  return real_output || real_input;
}

/// A node that fails does not stop the walk: the next may need less.
Int ask_nodes(Descriptor& d) {
  Int status = status_ok;
  for (auto entry = d.backend_list; entry != nullptr && *entry != nullptr; ++entry) {
    status = (*entry)->commit(*entry, &d);
    if (status == status_ok) break;
  }
  return status == status_declined ? status_bad_value : status;
}

}  // namespace

Int dft_commit_descriptor(Descriptor* d) {
  if (const Int status = normalise(*d)) return status;
  const Int status = dft_commit_child(d);
  // Without nodes to ask, 0 leaves the descriptor uncommitted, and there is nothing to undo.
  const bool accepted = status == status_ok && d->backend_list != nullptr && *d->backend_list != nullptr;
  if (!accepted || !data_is_unaddressable(*d)) return status;
  d->release(d);
  return status_no_memory;
}

Int dft_commit_child(Descriptor* d) {
  publish(*d);
  if (!layout_is_consistent(*d)) return status_bad_value;
  d->threads_used = d->thread_limit != 0 ? d->thread_limit : d->services->default_threads();
  d->thread_rules_enabled = d->services->rules_enabled();
  return ask_nodes(*d);
}

void dft_release_descriptor(Descriptor* d) {
  if (d->next_dimension != nullptr) d->next_dimension->destroy(d->next_dimension);
  d->next_dimension = nullptr;

  if (d->owner != nullptr && d->owner->free != nullptr) d->owner->free(d->owner, d);
  d->owner = nullptr;

  if (d->cleanup_armed != nullptr && d->cleanup != nullptr) {
    d->cleanup(d);
    d->cleanup_armed = nullptr;
    d->cleanup = nullptr;
  }

  d->max_work_bytes = d->dim_work_bytes = 0;
  d->spare_state = 0;
  free_complex_contexts(*d);
  dft_memory.free(std::exchange(d->r2_table_aux, nullptr));
  dft_memory.free(std::exchange(d->r2_table_c, nullptr));
  free_real_contexts(*d);

  d->state = State::uncommitted;
  d->compute_forward = d->compute_backward = nullptr;
  d->flags &= ~flag_direct_1d;
}

Int dft_status_from_qpo(Int status) {
  switch (status) {
    case qpo::qpo_status_ok: return status_ok;
    case qpo::qpo_status_no_memory: return status_no_memory;
    case qpo::qpo_status_null_pointer: return status_bad_value;
    default: return status_failed;
  }
}

std::optional<Int> dft_scale_class(const Descriptor& d) {
  const auto scales_are = [&](double forward, double backward) {
    return d.forward_scale == forward && d.backward_scale == backward;
  };
  if (scales_are(1, 1)) return qpo::qpo_scale_none;
  const double n = static_cast<std::uint32_t>(d.dims[0].length);
  if (scales_are(1 / n, 1)) return qpo::qpo_scale_fwd;
  if (scales_are(1, 1 / n)) return qpo::qpo_scale_inv;
  if (scales_are(1 / std::sqrt(n), 1 / std::sqrt(n))) return qpo::qpo_scale_sqrt;
  return std::nullopt;
}

}  // namespace ryn::dft
