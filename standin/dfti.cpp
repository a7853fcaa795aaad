// The core's descriptor interface, as a thin layer over the library's descriptor.
#include "frame/core/dfti.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <utility>

#include "ryn/dft.h"
#include "standin/dft.h"
#include "standin/library.h"

namespace ryn {
namespace {

using namespace dft;

// Implements the public descriptor calls by checking their arguments and forwarding to the
// library's descriptor. Creation makes the library node, attaches the backend list for its
// precision, domain and rank, and fills the services table. Options may then be set, and a commit
// must succeed before either compute call is accepted. Changing an option releases the committed
// state, so another commit is due. The free call clears the caller's handle and destroys the
// descriptor.
constexpr Int highest_rank = 7;

// Returns the library function that sets the backend list, without calling it. The candidates need
// one common type, because both the conditional and the deduced return type depend on it.
auto class_of(Precision precision, Domain domain, Int rank) {
  const auto pick = [=](auto one_dimension, auto several) { return rank == 1 ? one_dimension : several; };
  if (precision == Precision::binary32) {
    return domain == Domain::complex
               ? pick(RYN_LIBRARY(ryn_dft_avx_dfti_set_bkdlist_sc1d), RYN_LIBRARY(ryn_dft_avx_dfti_set_bkdlist_scmd))
               : pick(RYN_LIBRARY(ryn_dft_avx_dfti_set_bkdlist_sr1d), RYN_LIBRARY(ryn_dft_avx_dfti_set_bkdlist_srmd));
  }
  return domain == Domain::complex
             ? pick(RYN_LIBRARY(ryn_dft_avx_dfti_set_bkdlist_dc1d), RYN_LIBRARY(ryn_dft_avx_dfti_set_bkdlist_dcmd))
             : pick(RYN_LIBRARY(ryn_dft_avx_dfti_set_bkdlist_dr1d), RYN_LIBRARY(ryn_dft_avx_dfti_set_bkdlist_drmd));
}

Int create(DftiHandle* handle, Precision precision, Domain domain, Int rank, const Int* lengths) {
  // The rank is checked first: the minimum below needs at least one length, and the array has room
  // for highest_rank of them.
  if (rank < 1 || rank > highest_rank || (domain != Domain::complex && domain != Domain::real)) return status_bad_value;
  if (*std::min_element(lengths, lengths + rank) < 1) return status_bad_value;
  std::array<Int, highest_rank> innermost_first{};
  // Callers give the outermost dimension first and the library wants the innermost first, so {3,
  // 4, 8} becomes {8, 4, 3}. Dimension 0 in the core is therefore the caller's last.
  std::reverse_copy(lengths, lengths + rank, innermost_first.begin());
  const auto create_node = RYN_LIBRARY(ryn_dft_avx_dfti_create_node);
  if (const Int status = create_node(handle, precision, domain, rank, innermost_first.data(), nullptr)) return status;
  class_of(precision, domain, rank)(handle);
  standin::serve(**handle);
  return status_ok;
}

Int set_option(Descriptor& d, DftiParameter parameter, Int value) {
  // What was committed was built for the old value. The release comes before the switch, so it
  // happens for an unknown parameter too.
  d.release(&d);
  switch (parameter) {
    case DftiParameter::conjugate_even_storage: d.conjugate_even_storage = Storage{value}; break;
    case DftiParameter::placement: d.placement = Placement{value}; break;
    case DftiParameter::packed_format: d.packed_format = PackedFormat{value}; break;
    case DftiParameter::user_threads: d.user_threads = value; break;
    default: return status_bad_value;
  }
  return status_ok;
}

Int compute(DftiHandle handle, ComputeRoutine Descriptor::*routine, void* data, std::va_list further) {
  if (handle == nullptr || handle->state != State::committed) return status_bad_value;
  std::array<void*, 4> arrays = {data};
  // Reads as many further pointers as the descriptor expects, since fetching an argument that was
  // not passed is undefined. Unused entries stay null, and array_count must not exceed 4.
  for (Int i = 1; i < handle->array_count; ++i) arrays[i] = va_arg(further, void*);
  RYN_LIBRARY(ryn_dft_avx_dfti_verbose)(handle);
  return (handle->*routine)(handle, arrays[0], arrays[1], arrays[2], arrays[3], nullptr);
}

}  // namespace

RYN_CORE Int DftiCreateDescriptor_d_md(DftiHandle* handle, Domain domain, Int rank, const Int* lengths) {
  return create(handle, Precision::binary64, domain, rank, lengths);
}

RYN_CORE Int DftiCreateDescriptor_s_md(DftiHandle* handle, Domain domain, Int rank, const Int* lengths) {
  return create(handle, Precision::binary32, domain, rank, lengths);
}

RYN_CORE Int DftiSetValue(DftiHandle handle, DftiParameter parameter, ...) {
  if (handle == nullptr) return status_bad_value;
  std::va_list value;
  va_start(value, parameter);
  // The parameter decides the type to fetch: double for the two scales, Int for everything else.
  // The caller has to pass exactly that type, so an integer literal is wrong for a scale.
  const Int status = parameter == DftiParameter::forward_scale || parameter == DftiParameter::backward_scale
                         ? handle->methods->set_scale(handle, va_arg(value, double), ScaleSelector(parameter))
                         : set_option(*handle, parameter, va_arg(value, Int));
  va_end(value);
  return status;
}

/// The nodes rely on the core for two things: a spectrum of complex values has the packed format that goes with it, and
/// there are no packed spectra of more than two dimensions.
RYN_CORE Int DftiCommitDescriptor(DftiHandle handle) {
  if (handle == nullptr) return status_bad_value;
  if (handle->forward_domain == Domain::real) {
    if (handle->conjugate_even_storage == Storage::complex_complex) {
      // Overwrites whatever packed format was set before. This branch also skips the rank limit,
      // which concerns packed spectra alone.
      handle->packed_format = PackedFormat{dfti_complex_format};
    } else if (handle->rank > 2) {
      return status_bad_value;
    }
  }
  return handle->methods->commit(handle);
}

RYN_CORE Int DftiComputeForward(DftiHandle handle, void* data, ...) {
  std::va_list further;
  va_start(further, data);
  // The two compute calls differ only in the member pointer they pass, which selects the routine
  // stored in the descriptor.
  const Int status = compute(handle, &Descriptor::compute_forward, data, further);
  va_end(further);
  return status;
}

RYN_CORE Int DftiComputeBackward(DftiHandle handle, void* data, ...) {
  std::va_list further;
  va_start(further, data);
  const Int status = compute(handle, &Descriptor::compute_backward, data, further);
  va_end(further);
  return status;
}

RYN_CORE Int DftiFreeDescriptor(DftiHandle* handle) {
  if (handle == nullptr || *handle == nullptr) return status_bad_value;
  // The caller's handle is cleared before the destruction, so a second call with the same variable
  // returns status_bad_value.
  Descriptor* const descriptor = std::exchange(*handle, nullptr);
  descriptor->destroy(descriptor);
  return status_ok;
}

RYN_CORE Int DftiErrorClass(Int status, Int error_class) { return status == error_class; }

}  // namespace ryn
