// How many threads a transform of the legacy path is worth. A rule answers a cap, or 0 for no opinion.
#include <cmath>

#include "dft/core/legacy.h"

namespace ryn::dft {
namespace {

Int dft_rule_small_2d(const Descriptor& d) {
  const std::uint32_t points = d.total_points;
  return d.norm_rank == 2 && d.howmany == 1 && points < (is_power_of_two(points) ? 2048U : 343U) ? 1 : 0;
}

/// The bytes that are read and written, modulo 2^32.
std::uint32_t traffic_of(const Descriptor& d) {
  std::uint32_t bytes = d.howmany;
  for (const Descriptor* record = &d; record != nullptr; record = record->next_dimension) bytes *= record->first_length;
  if (d.placement == Placement::not_in_place) bytes *= 2;
  if (d.forward_domain == Domain::complex) bytes *= 2;
  if (d.precision == Precision::binary64) return bytes * 8;
  return d.precision == Precision::binary32 ? bytes * 4 : bytes;
}

/// A single transform of B bytes gets sqrt(B ln B) / 560 threads for each of its passes.
Int dft_rule_size(const Descriptor& d) {
  const std::uint32_t bytes = traffic_of(d);
  if (bytes <= (static_cast<std::uint32_t>(d.services->max_threads()) << 15) / 2) return d.services->max_threads();
  if (d.howmany > 1) return 0;
  const Int passes = std::max(d.norm_rank, d.cleanup_armed != nullptr ? 2 : 1);
  const double size = bytes;
  return passes * static_cast<Int>(std::lround(std::sqrt(size * std::log(size) / (560 * 560))));
}

/// Whether the core has no way to divide the transform.
bool is_indivisible(const Descriptor& d, Domain domain, Family family, bool has_parallel_routine) {
  if (d.howmany != 1 || has_parallel_routine) return false;
  if (family == Family::one_dimension || d.norm_rank == 1) return true;
  return domain == Domain::real && d.norm_rank == 2 && d.norm_dims[0].length == 1 && d.norm_dims[1].length == 1;
}

}  // namespace

void dft_apply_rules(Descriptor& d, Domain domain, Family family, bool has_parallel_routine) {
  if (is_indivisible(d, domain, family, has_parallel_routine) || d.user_threads > 1) d.threads_used = 1;
  if (d.thread_rules_enabled != 0) {
    for (const auto rule : {dft_rule_small_2d, dft_rule_size}) {
      if (const Int cap = rule(d); cap > 0) d.threads_used = std::min(d.threads_used, cap);
      if (d.threads_used == 1) break;
    }
  }

  d.flags &= ~(flag_direct_1d | flag_direct_2d);
  if (d.howmany != 1 || d.threads_used != 1) return;
  if (d.norm_rank == 1 && d.first_in_stride == 1 && d.first_out_stride == 1) d.flags |= flag_direct_1d;
  if (d.norm_rank == 2) d.flags |= flag_direct_2d;
}

}  // namespace ryn::dft
