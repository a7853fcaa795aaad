// What the nodes and the drivers share about descriptors, besides the record itself.
#pragma once

#include <optional>
#include <utility>

#include "common/scalar.h"
#include "dft/core/dimensions.h"
#include "dft/core/memory.h"
#include "dft/networks/direction.h"
#include "ryn/dft.h"

namespace ryn::dft {

extern const Methods dft_methods;

/// Normalises the lists, publishes what the nodes read, and asks them in turn until one accepts. Otherwise returns the
/// last answer, a decline as a bad value. Without a backend list it returns 0, and the descriptor stays uncommitted.
/// Data beyond what an address can reach undoes an accepted commit, which then returns 1.
Int dft_commit_descriptor(Descriptor* descriptor);

/// The same on normalised lists that the caller has filled.
Int dft_commit_child(Descriptor* descriptor);

/// Frees all that a commit has built.
void dft_release_descriptor(Descriptor* descriptor);

/// Accepts null.
Int dft_destroy_descriptor(Descriptor* descriptor);

template <class... Fields>
void copy_fields(Descriptor& to, const Descriptor& from, Fields Descriptor::*... fields) {
  ((to.*fields = from.*fields), ...);
}

/// Copies the storage, the placement, the options, the offsets and the published batch.
void copy_settings(Descriptor& to, const Descriptor& from);

/// A status of the signal-processing layer as one of this layer.
Int dft_status_from_qpo(Int status);

/// The flag with which a signal-processing context applies both scales of the descriptor by itself, if there is one.
/// The scales must equal 1, 1 / n or 1 / sqrt(n) to the last bit, n being the first given length.
std::optional<Int> dft_scale_class(const Descriptor& descriptor);

template <class T>
inline constexpr Precision precision_of = is_single<T> ? Precision::binary32 : Precision::binary64;

inline bool is_in_place(const Descriptor& descriptor) { return descriptor.placement == Placement::in_place; }
inline bool is_split(const Descriptor& descriptor) { return descriptor.complex_storage == Storage::real_real; }

/// Whether the half spectrum of a real transform is stored as complex values, and not packed.
inline bool has_complex_spectrum(const Descriptor& descriptor) {
  return descriptor.conjugate_even_storage == Storage::complex_complex;
}

/// How many data arguments the compute routines of a descriptor take.
inline Int array_count_of(const Descriptor& descriptor) {
  const bool split = descriptor.forward_domain == Domain::complex && is_split(descriptor);
  return (is_in_place(descriptor) ? 1 : 2) * (split ? 2 : 1);
}

/// The scale that the last commit published, in the precision of T.
template <class T>
RealOf<T> commit_scale(const Descriptor& record, Direction direction) {
  return direction == Direction::forward
             ? by_precision<T>(record.commit_forward_scale_f, record.commit_forward_scale)
             : by_precision<T>(record.commit_backward_scale_f, record.commit_backward_scale);
}

}  // namespace ryn::dft
