// The commit of the mixed-radix node.
#include "dft/nodes/complex_nodes.h"
#include "dft/nodes/mixed_radix.h"

namespace ryn::dft {
namespace {

/// Lets the legacy drivers run a committed descriptor as the routine of a dimension.
template <ComputeRoutine Descriptor::*Routine>
Int dft_run_compute(const void* src, void* dst, const Descriptor* record, void* /*work*/) {
  return (record->*Routine)(const_cast<Descriptor*>(record), const_cast<void*>(src), dst, nullptr, nullptr, nullptr);
}

/// Prepares the pass that joins `radix` transforms of `done` points. A radix of 1 is no pass.
template <class R>
bool build_pass(TwiddledPass<R>& pass, Int done, Int radix, Arena* arena) {
  if (radix == 1) return true;
  pass.kernels = find_radix(*by_precision<R>(&dft_twiddle_pass_table_c, &dft_twiddle_pass_table_z), radix);
  pass.twiddles = allocate_table<Complex<R>>(done * (radix - 1), page_alignment, arena);
  if (!pass.twiddles) return false;
  Complex<R>* entry = pass.twiddles.get();
  for (Int j = 0; j < done; ++j) {
    for (Int m = 1; m < radix; ++m) *entry++ = twiddle<R>(j * m, done * radix);
  }
  return true;
}

template <class R>
Int dft_mixed_radix_build_plan(MixedRadixPlan<R>& plan, const Descriptor& d, Radices radices) {
  plan.input_stride = d.norm_dims[0].in_stride;
  plan.output_stride = d.norm_dims[0].out_stride;
  plan.length = radices.length();
  plan.radices = radices;
  plan.transform_count = batch_of(d).length;
  plan.group_count = static_cast<Int>((as_unsigned(plan.transform_count) + group_width<R> - 1) / group_width<R>);
  plan.scale = {static_cast<R>(d.forward_scale), static_cast<R>(d.backward_scale)};
  plan.pass1 = find_radix(*by_precision<R>(&dft_first_pass_table_c, &dft_first_pass_table_z), radices.first);
  const bool built = build_pass(plan.pass2, radices.first, radices.second, plan_arena(d)) &&
                     build_pass(plan.pass3, radices.first * radices.second, radices.third, plan_arena(d));
  return built ? status_ok : status_no_memory;
}

/// Shows the arenas what a commit and a computation on one thread would take.
template <class R>
void measure(const AllocationContext& context, Radices radices) {
  const auto reserve = [](Int points, Arena* arena) {
    if (points > 0) allocate_table<Complex<R>>(points, page_alignment, arena);
  };
  dft_memory.free(dft_memory.zeroed_allocate(1, sizeof(MixedRadixPlan<R>), record_alignment, context.service_arg));
  reserve(radices.first * (radices.second - 1), context.service_arg);
  reserve(radices.first * radices.second * (radices.third - 1), context.service_arg);
  reserve(radices.length() * group_width<R>, context.work_arg);
}

template <class R>
void choose_threads(Descriptor& d, Int groups) {
  constexpr Int small_share_bytes = 16384;
  const Int most = d.services->max_threads();
  if (touched_bytes<Complex<R>>(d) <= wide_product(most, small_share_bytes)) limit_threads(d, most);
  limit_threads_to_items(d, groups);
}

void serve_legacy_drivers(Descriptor& d) {
  d.dim_forward_c = d.dim_forward_z = dft_run_compute<&Descriptor::compute_forward>;
  d.dim_backward_c = d.dim_backward_z = dft_run_compute<&Descriptor::compute_backward>;
  d.max_work_bytes = 0;
}

template <class R>
Int dft_mixed_radix_commit(const BackendNode* node, Descriptor* descriptor) {
  Descriptor& d = *descriptor;
  if (!is_interleaved_complex(d) || rank_of(d) > 1 || !is_contiguous(batch_of(d))) return status_declined;
  const std::optional<Radices> radices = find_radices(d.norm_dims[0].length);
  if (!radices) return status_declined;

  if (is_measuring(d.alloc_ctx)) {
    take_over(node, d);
    measure<R>(*d.alloc_ctx, *radices);
    return status_ok;
  }
  return commit_plan<MixedRadixPlan<R>, dft_mixed_radix_compute<R>>(node, d, plan_arena(d), [&](auto& plan) {
    if (const Int status = dft_mixed_radix_build_plan(plan, d, *radices)) return status;
    choose_threads<R>(d, plan.group_count);
    serve_legacy_drivers(d);
    return status_ok;
  });
}

}  // namespace

constinit const BackendNode dft_node_mixed_radix_sc1d{dft_mixed_radix_commit<float>, free_node<MixedRadixPlan<float>>};
constinit const BackendNode dft_node_mixed_radix_dc1d{dft_mixed_radix_commit<double>,
                                                      free_node<MixedRadixPlan<double>>};

}  // namespace ryn::dft
