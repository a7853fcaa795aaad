// The legacy path, on which the core describes a transform as a chain of records, one for each dimension. A commit core
// gives each record its routines, and the descriptor compute routines that run them through the drivers.
#pragma once

#include <algorithm>

#include "dft/core/words.h"
#include "frame/core/services.h"
#include "qpo/types.h"

namespace ryn::dft {

/// Whether a commit core belongs to a one-dimensional class or to a multi-dimensional one.
enum class Family { one_dimension, many_dimensions };

/// Lowers `threads_used` to what the transform is worth, and marks one that a single call can compute.
void dft_apply_rules(Descriptor& descriptor, Domain domain, Family family, bool has_parallel_routine);

constexpr bool is_power_of_two(std::uint32_t n) { return (n & (n - 1)) == 0; }

/// A record takes up to 1 GiB of complex data if its length is a power of two, and a quarter of that if not.
template <class R>
constexpr bool is_too_long(std::uint32_t n) {
  return n > (is_power_of_two(n) ? 1U << 30 : 1U << 28) / sizeof(Complex<R>);
}

/// Ends a commit that has failed at `record`, which does not survive unless it is the descriptor. The records behind it
/// stay with the core.
inline Int abandon(Descriptor& record, Descriptor& descriptor, Int status) {
  record.next_dimension = nullptr;
  descriptor.release(&descriptor);
  return status;
}

/// The boundary on which tables and parts of a scratch block start.
inline Index scratch_alignment() { return ryn_serv_cpu_detect() >= avx_processor_class ? page_alignment : 64; }

/// Records whose routines run on a context of the signal-processing layer. The context does not scale; the routine
/// does.
template <class R>
struct ContextRecords {
  /// Creates the context, or in measure mode reserves its memory, and stores the size of its work buffer.
  static Int set_up(qpo::Kind kind, Descriptor& record, Descriptor& descriptor);

  static void install_routines(qpo::Kind kind, Descriptor& record);

  /// Stores the transforms that go with the packed format. False if there is no such format.
  static bool choose_format(Descriptor& record);
};

void free_complex_contexts(Descriptor& record);
void free_real_contexts(Descriptor& record);

}  // namespace ryn::dft
