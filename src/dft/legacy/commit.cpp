// The commit cores of the legacy path, which choose and prepare the method of each dimension.
#include "dft/codelets/codelets.h"
#include "dft/drivers/four_step.h"
#include "dft/drivers/planes.h"
#include "dft/legacy/compute.h"
#include "dft/radix2/transform.h"
#include "ryn/dft_radix2.h"

namespace ryn::dft {
namespace {

using qpo::Kind;
using enum Direction;

void raise_work_size(Descriptor& d, const Descriptor& record) {
  d.max_work_bytes = std::max(d.max_work_bytes, record.dim_work_bytes);
}

/// Calls set_up(record) along the chain, each record having received the descriptor's settings, but not its scales.
template <class SetUp>
Int set_up_records(Descriptor& d, SetUp set_up) {
  using D = Descriptor;
  Descriptor* record = &d;
  for (Int i = 0; i < d.norm_rank; ++i, record = record->next_dimension) {
    copy_settings(*record, d);
    copy_fields(*record, d, &D::spare_config_a, &D::spare_config_b, &D::forward_domain, &D::precision);
    record->dim_index = i;
    if (const Int status = set_up(*record)) return status;
    record->state = State::committed;
    raise_work_size(d, *record);
  }
  return status_ok;
}

Int finish(Descriptor& d, ByDirection<ComputeRoutine> routines) {
  if (!is_measuring(d.alloc_ctx)) {
    install<ComputeRoutine>(d, {&Descriptor::compute_forward, &Descriptor::compute_backward}, routines);
    d.array_count = array_count_of(d);
  }
  d.state = State::committed;
  return status_ok;
}

/// The method is for lengths that no context takes, or for a caller that cannot afford a context's workspace.
template <class R>
bool try_four_step(Descriptor& record, Descriptor& d) {
  constexpr Int lowest_order = 16;
  constexpr auto set_up = by_precision<R>(ryn_dft_avx_xc_init_data_1d_via_2d, ryn_dft_avx_xz_init_data_1d_via_2d);
  const bool possible = d.complex_storage == Storage::complex_complex && d.norm_rank == 1 && d.first_in_stride == 1 &&
                        d.first_out_stride == 1 && record.length_order >= lowest_order;
  const bool wanted = is_too_long<R>(record.first_length) || d.workspace == Allowance::avoid;
  if (!possible || !wanted || set_up(&record, &d) != status_ok) return false;
  install(record, complex_routine<R>, {dft_four_step<R, forward>, dft_four_step<R, backward>});
  if (d.howmany == 1) record.flags |= flag_four_step;
  return true;
}

/// A record that gets a codelet gets its context all the same.
template <class R>
Int set_up_complex_record(Descriptor& record, Descriptor& d) {
  install(record, parallel_routine<R>, {nullptr, nullptr});
  if (try_four_step<R>(record, d)) return status_ok;
  const Kind kind = is_split(d) ? Kind::split : Kind::interleaved;
  if (!is_measuring(d.alloc_ctx)) {
    record.context_flag = 1;
    ContextRecords<R>::install_routines(kind, record);
    const Int n = record.first_length;
    if (!is_single<R> && !is_split(d) && !is_power_of_two(n) && n >= shortest_codelet && n <= longest_codelet) {
      record.dim_forward_z = dft_zcodelet_fwd_table<const Descriptor>[n - shortest_codelet];
      record.dim_backward_z = dft_zcodelet_bwd_table<const Descriptor>[n - shortest_codelet];
    }
  }
  return ContextRecords<R>::set_up(kind, record, d);
}

template <class R>
Int commit_complex(Descriptor& d, Family family) {
  dft_apply_rules(d, Domain::complex, family, d.*parallel_routine<R>.forward != nullptr);
  if (d.norm_rank == 2) {
    d.*driver_2d<R> = is_in_place(d) ? Driver2d{.in_place = by_precision<R>(ryn_dft_avx_xcdft2d, ryn_dft_avx_xzdft2d)}
                                     : Driver2d{.out_of_place = dft_2d_out_of_place<Complex<R>>};
  }
  if (d.norm_rank == 1) family = Family::one_dimension;

  // One line for several threads is left to the core's own routine.
  if (family == Family::many_dimensions || d.howmany > 1 || d.threads_used == 1) {
    const auto set_up = [&](Descriptor& record) { return set_up_complex_record<R>(record, d); };
    if (const Int status = set_up_records(d, set_up)) return status;
  }
  return finish(d, complex_compute_routines<R>(d.placement, family));
}

/// The complex transform of a further dimension of a real one. A long power of two in single precision takes the
/// radix-2 routines, unless the transform is contiguous and not in place. The work size goes up on success, and for
/// any single-precision power of two that is not so placed, whatever the status.
template <class R>
Int dft_setup_complex_dim(Descriptor& record, Descriptor& d) {
  constexpr Int longest_without_radix2 = 32768;
  const Int n = record.first_length;
  const bool plain = record.placement == Placement::not_in_place && d.first_in_stride == 1 && d.first_out_stride == 1;
  const bool raise_always = is_single<R> && is_power_of_two(n) && !plain;
  Int status;
  if (raise_always && n > longest_without_radix2) {
    install(record, complex_routine<R>, {dft_radix2_forward_c, dft_radix2_backward_c});
    status = ryn_dft_avx_c_fft_init(&record, &d);
  } else {
    if (!is_single<R>) record.context_flag = 1;
    if (!is_single<R> || !is_measuring(d.alloc_ctx)) ContextRecords<R>::install_routines(Kind::interleaved, record);
    status = ContextRecords<R>::set_up(Kind::interleaved, record, d);
  }
  if (status == status_ok || raise_always) raise_work_size(d, record);
  return status;
}

template <class R>
void install_real_passes(Descriptor& d) {
  if (has_complex_spectrum(d)) {
    install(d, real_pass_2d<R>,
            {by_precision<R>(ryn_dft_avx_xsccdft2d, ryn_dft_avx_xdzzdft2d),
             by_precision<R>(ryn_dft_avx_xccsdft2d, ryn_dft_avx_xzzddft2d)});
  } else {
    install(d, real_pass_2d<R>,
            {by_precision<R>(ryn_dft_avx_xscdft2d, ryn_dft_avx_xdzdft2d),
             by_precision<R>(ryn_dft_avx_xcsdft2d, ryn_dft_avx_xzddft2d)});
  }
}

template <class R>
Int commit_real(Descriptor& d, Family family) {
  const Int threads_before_rules = d.threads_used;
  const Int limit_before_rules = d.thread_limit;
  dft_apply_rules(d, Domain::real, family, false);
  if (d.norm_rank == 2) install_real_passes<R>(d);

  const Int status = set_up_records(d, [&](Descriptor& record) {
    if (family == Family::many_dimensions && !has_complex_spectrum(d) && record.norm_rank >= 3)
      return status_unsupported;
    if (const Int failure = record.dim_index > 0 ? dft_setup_complex_dim<R>(record, d) : status_ok) return failure;
    ContextRecords<R>::install_routines(Kind::real, record);
    if (!ContextRecords<R>::choose_format(record)) return abandon(record, d, status_unsupported);
    record.context_flag = 1;

    // The Bluestein node may yet take such a length, and is to find the threads it was given.
    const bool may_go_on = !is_power_of_two(record.first_length);
    const Int failure = ContextRecords<R>::set_up(Kind::real, record, d);
    if (failure != status_ok && may_go_on) {
      d.threads_used = threads_before_rules;
      d.thread_limit = limit_before_rules;
    }
    return failure;
  });
  return status != status_ok ? status : finish(d, real_compute_routines<R>(d.placement));
}

}  // namespace

#define RYN_ENTRY(name, commit_of_domain, family) \
  RYN_API Int name(Descriptor* descriptor) { return commit_of_domain(*descriptor, Family::family); }
RYN_ENTRY(ryn_dft_avx_commit_descriptor_core_s_c2c_1d, commit_complex<float>, one_dimension)
RYN_ENTRY(ryn_dft_avx_commit_descriptor_core_d_c2c_1d, commit_complex<double>, one_dimension)
RYN_ENTRY(ryn_dft_avx_commit_descriptor_core_s_c2c_md, commit_complex<float>, many_dimensions)
RYN_ENTRY(ryn_dft_avx_commit_descriptor_core_d_c2c_md, commit_complex<double>, many_dimensions)
RYN_ENTRY(ryn_dft_avx_commit_descriptor_core_s_r2c_1d, commit_real<float>, one_dimension)
RYN_ENTRY(ryn_dft_avx_commit_descriptor_core_d_r2c_1d, commit_real<double>, one_dimension)
RYN_ENTRY(ryn_dft_avx_commit_descriptor_core_s_r2c_md, commit_real<float>, many_dimensions)
RYN_ENTRY(ryn_dft_avx_commit_descriptor_core_d_r2c_md, commit_real<double>, many_dimensions)
#undef RYN_ENTRY

}  // namespace ryn::dft
