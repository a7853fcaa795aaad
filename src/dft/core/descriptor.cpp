// The beginning and the end of a descriptor, and the methods that read and change it.
#include "dft/core/descriptor.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "frame/core/services.h"

namespace ryn::dft {
namespace {

// Creates, copies, reads, changes and destroys descriptors. A new one is a zeroed record that
// build fills with dense strides, defaults and first copies of the normalised lists; its getters
// and setters are then reached through the dft_methods table. Setters write the lists and settings
// as given, and a commit derives from them what the compute side reads. The descriptors created
// here share this one services object, whose cache-size hook is filled at creation if it is still
// empty.
constinit Services dft_services{};

Int dft_default_cache_size(Int level) { return ryn_serv_get_cache_size(level); }

// The zeroes matter: dft_destroy_descriptor can meet a half-built record, and tells what exists by
// comparing pointers with null.
Descriptor* allocate_descriptor(Arena* arena) {
  return static_cast<Descriptor*>(dft_memory.zeroed_allocate(1, sizeof(Descriptor), record_alignment, arena));
}

// The first dimension is the dense one: lengths 4, 3, 2 get the strides 1, 4, 12, the same for
// input and output.
void set_dense_dimensions(Descriptor& d, const Int* lengths) {
  Int stride = 1;
  for (Dimension& dimension : d.dims) {
    dimension.length = *lengths++;
    dimension.in_stride = dimension.out_stride = stride;
    stride = wrapping_product(stride, dimension.length);
  }
  // The fields not named become 0, distances included, which a single transform does not need.
  d.batch[0] = {.length = 1};
}

void set_defaults(Descriptor& d) {
  d.release = dft_release_descriptor;
  d.destroy = dft_destroy_descriptor;
  d.methods = &dft_methods;
  d.services = &dft_services;
  d.ordering = Ordering::ordered;
  d.complex_storage = Storage::complex_complex;
  d.real_storage = Storage::real_real;
  d.conjugate_even_storage = Storage::complex_real;
  d.packed_format = PackedFormat::ccs;
  d.placement = Placement::in_place;
  d.aux_option = Allowance::none;
  d.workspace = Allowance::allow;
  d.option_bits = 0;
  d.state = State::uncommitted;
  // The literal has 4 bytes with its terminator, so the tag must not be larger, or the copy would
  // read past it.
  std::memcpy(d.kind_tag, "DFT", sizeof d.kind_tag);
  // The thread limit is not set: the 0 of a zeroed record makes the commit take the default of the
  // services.
  d.user_threads = 1;
  d.forward_scale = d.backward_scale = 1;
}

// If one of the first two steps fails, a zeroed record still has a null `release`, and destroying
// it frees just the lists that exist.
Int build(Descriptor& d, Precision precision, Domain domain, Int rank, const Int* lengths, AllocationContext* context) {
  if (const Int status = dft_init_dims(d.dims, rank, context)) return status;
  if (const Int status = dft_init_dims(d.batch, 1, context)) return status;
  set_dense_dimensions(d, lengths);
  set_defaults(d);
  d.rank = rank;
  d.alloc_ctx = context;
  d.precision = precision;
  d.forward_domain = domain;
  // These copies give the normalised lists as many records as the given ones, so the first commit
  // need not allocate any for them.
  if (const Int status = dft_copy_dims(d.norm_dims, d.dims, OutputStrides::own, context)) return status;
  return dft_copy_dims(d.norm_batch, d.batch, OutputStrides::own, context);
}

// The methods. Only a change of strides or of a scale undoes a commit; the other settings wait for the next one.

template <Int Descriptor::*Offset, Int Dimension::*Stride>
Int dft_get_strides(const Descriptor* d, Int* strides) {
  *strides++ = d->*Offset;
  // The offset comes first, so the caller's array holds rank + 1 values: for two dimensions the
  // offset, the first stride and the second.
  for (const Dimension& dimension : d->dims) *strides++ = dimension.*Stride;
  return status_ok;
}

template <Int Descriptor::*Offset, Int Dimension::*Stride>
Int dft_set_strides(Descriptor* d, const Int* strides) {
  // What the commit built belongs to the old strides, so it goes before they change. Unlike
  // dft_set_scale, this does not check whether the values differ.
  d->release(d);
  d->*Offset = *strides++;
  for (Dimension& dimension : d->dims) dimension.*Stride = *strides++;
  return status_ok;
}

Int dft_get_lengths(const Descriptor* d, Int* lengths) {
  for (const Dimension& dimension : d->dims) *lengths++ = dimension.length;
  return status_ok;
}

// Keeps both copies inside the tag: a negative count becomes 0, and a larger one the size of the
// field.
Int tag_characters(Int count) { return std::clamp<Int>(count, 0, sizeof Descriptor::name_tag); }

Int dft_get_name_tag(const Descriptor* d, char* text, Int count) {
  // No terminator is added; the tag is a field of fixed size that dft_set_name_tag pads to its
  // end.
  std::copy_n(d->name_tag, tag_characters(count), text);
  return status_ok;
}

Int dft_set_name_tag(Descriptor* d, const char* text, Int count, char fill) {
  // The inner copy returns the position after its last character, and the padding runs from there
  // to the end of the field.
  std::fill(std::copy_n(text, tag_characters(count), d->name_tag), std::end(d->name_tag), fill);
  return status_ok;
}

// Null stands for an unknown selector, which both callers turn into a bad value before they touch
// anything.
double Descriptor::*scale_field(ScaleSelector selector) {
  if (selector == ScaleSelector::forward) return &Descriptor::forward_scale;
  return selector == ScaleSelector::backward ? &Descriptor::backward_scale : nullptr;
}

Int dft_get_scale(const Descriptor* d, double* scale, ScaleSelector selector) {
  const auto field = scale_field(selector);
  if (field == nullptr) return status_bad_value;
  *scale = d->*field;
  return status_ok;
}

Int dft_set_scale(Descriptor* d, double scale, ScaleSelector selector) {
  const auto field = scale_field(selector);
  if (field == nullptr) return status_bad_value;
  // Setting the same scale again keeps the commit. A NaN never equals the stored value, so it
  // always releases.
  if (scale != d->*field) d->release(d);
  d->*field = scale;
  return status_ok;
}

/// The copy has the settings of its source, and nothing of its commit: even its `state` is left 0.
Int dft_copy_descriptor(const Descriptor* source, Descriptor** result) {
  using D = Descriptor;
  // The allocations of the copy get neither an arena nor a context, though the `alloc_ctx` of the
  // source is carried over below.
  D* const copy = allocate_descriptor(nullptr);
  if (copy == nullptr) return status_no_memory;
  // These come before the lists, because a failed list copy destroys the new descriptor through
  // its own `destroy` and `release`.
  copy_fields(*copy, *source, &D::release, &D::destroy, &D::methods, &D::services, &D::alloc_ctx, &D::precision,
              &D::forward_domain, &D::backend_list, &D::rank, &D::norm_rank);
  // The lists of the zeroed copy count 0 records, so dft_copy_dims obtains new arrays and the two
  // descriptors share none.
  for (const auto list : {&D::dims, &D::batch, &D::norm_dims, &D::norm_batch}) {
    if (const Int status = dft_copy_dims(copy->*list, source->*list, OutputStrides::own, nullptr)) {
      copy->destroy(copy);
      return status;
    }
  }
  copy_settings(*copy, *source);
  copy_fields(*copy, *source, &D::array_count, &D::thread_limit, &D::user_threads, &D::forward_scale,
              &D::backward_scale);
  std::ranges::copy(source->kind_tag, copy->kind_tag);
  *result = copy;
  return status_ok;
}

// The batch has a single record, whose strides are the distances between transforms and whose
// length is their number.
template <Int Dimension::*Word>
Int dft_get_batch_word(const Descriptor* d, Int* value) {
  *value = d->batch[0].*Word;
  return status_ok;
}

template <Int Dimension::*Word>
Int dft_set_batch_word(Descriptor* d, Int value) {
  // The normalised batch and the published count and distances keep their old values until a
  // commit derives them anew.
  d->batch[0].*Word = value;
  return status_ok;
}

Int dft_set_howmany(Descriptor* d, Int count) {
  // Only 0 is refused at once; a negative count is stored, and judging it is left to the commit.
  return count == 0 ? status_bad_value : dft_set_batch_word<&Dimension::length>(d, count);
}

Int dft_get_thread_limit(const Descriptor* d, Int* limit) {
  // After a commit this is the number it settled on, capped by the present default: 8 threads at
  // commit and a default of 4 now give 4. Before one, it is the limit as set, where 0 stands for
  // the default.
  if (d->state == State::committed) {
    *limit = std::min(d->threads_used, d->services->default_threads());
  } else {
    *limit = d->services->force_one_thread() != 0 ? 1 : d->thread_limit;
  }
  return status_ok;
}

Int dft_set_thread_limit(Descriptor* d, Int limit) {
  if (limit < 0) return status_bad_value;
  // While one thread is forced, 1 is stored whatever was asked, so the request does not come back
  // when the forcing ends.
  d->thread_limit = d->services->force_one_thread() != 0 ? 1 : limit;
  return status_ok;
}

Int dft_get_rank(const Descriptor* d, Int* rank) {
  *rank = d->dims.record_count;
  return status_ok;
}

}  // namespace

// The template arguments tie each entry to its fields, an offset with the strides of the same
// side. The table is constant-initialised, so it is ready even for descriptors made during static
// initialisation.
constinit const Methods dft_methods = {
    .commit = dft_commit_descriptor,
    .commit_child = dft_commit_child,
    .get_input_strides = dft_get_strides<&Descriptor::in_offset, &Dimension::in_stride>,
    .get_output_strides = dft_get_strides<&Descriptor::out_offset, &Dimension::out_stride>,
    .set_input_strides = dft_set_strides<&Descriptor::in_offset, &Dimension::in_stride>,
    .set_output_strides = dft_set_strides<&Descriptor::out_offset, &Dimension::out_stride>,
    .get_lengths = dft_get_lengths,
    .get_name_tag = dft_get_name_tag,
    .set_name_tag = dft_set_name_tag,
    .get_scale = dft_get_scale,
    .set_scale = dft_set_scale,
    .copy = dft_copy_descriptor,
    .get_input_distance = dft_get_batch_word<&Dimension::in_stride>,
    .get_output_distance = dft_get_batch_word<&Dimension::out_stride>,
    .get_howmany = dft_get_batch_word<&Dimension::length>,
    .set_input_distance = dft_set_batch_word<&Dimension::in_stride>,
    .set_output_distance = dft_set_batch_word<&Dimension::out_stride>,
    .set_howmany = dft_set_howmany,
    .get_thread_limit = dft_get_thread_limit,
    .set_thread_limit = dft_set_thread_limit,
    .get_rank = dft_get_rank,
    .set_batch_aux_a = dft_set_batch_word<&Dimension::aux_a>,
    .set_batch_aux_b = dft_set_batch_word<&Dimension::aux_b>,
    .destroy = dft_destroy_descriptor,
};

// Touches none of the four lists, so it allocates nothing and cannot fail; a full copy has to copy
// them separately.
void copy_settings(Descriptor& to, const Descriptor& from) {
  using D = Descriptor;
  copy_fields(to, from, &D::howmany, &D::complex_storage, &D::real_storage, &D::conjugate_even_storage, &D::placement,
              &D::packed_format, &D::workspace, &D::ordering, &D::aux_option, &D::in_offset, &D::out_offset,
              &D::in_distance, &D::out_distance, &D::option_bits, &D::first_batch_aux_a, &D::spare_config_c,
              &D::first_batch_aux_b, &D::spare_config_d);
}

Int dft_destroy_descriptor(Descriptor* d) {
  if (d == nullptr) return status_ok;
  // The release needs the record intact, so it runs first, and the record itself is freed last. It
  // is null if build failed early.
  if (d->release != nullptr) d->release(d);
  for (DimensionList* list : {&d->dims, &d->batch, &d->norm_dims, &d->norm_batch}) dft_free_dims(*list);
  dft_memory.free(d);
  return status_ok;
}

RYN_API Int ryn_dft_avx_dfti_create_node(Descriptor** out, Precision precision, Domain forward_domain, Int rank,
                                         const Int* lengths, AllocationContext* context) {
  // Comes before the first allocation, which already goes through dft_memory.
  dft_install_memory_services(context);
  Descriptor* d = allocate_descriptor(service_arg_of(context));
  // When measuring, the allocation may give no memory, and the record that the caller passed in
  // `*out` is filled instead. Otherwise `*out` is only written, and only on success.
  if (d == nullptr && is_measuring(context)) d = *out;
  if (d == nullptr) return status_no_memory;
  if (const Int status = build(*d, precision, forward_domain, rank, lengths, context)) {
    dft_destroy_descriptor(d);
    return status;
  }
  *out = d;

  const std::atomic_ref cache_size(dft_services.cache_size);
  // Other threads may be creating descriptors too, hence the atomic access. Two that both find
  // null store the same function, and a hook found here is kept.
  if (cache_size.load() == nullptr) cache_size.store(dft_default_cache_size);
  return status_ok;
}

}  // namespace ryn::dft
