// The node that runs short contiguous complex transforms on a context of the signal-processing layer.
#include "dft/nodes/child.h"
#include "dft/nodes/complex_nodes.h"
#include "dft/nodes/teams.h"
#include "dft/nodes/work.h"

namespace ryn::dft {
namespace {

constexpr Int longest = 4096;

template <class R>
using Plan = QpoContext<R, qpo::Kind::interleaved>;

template <class R>
Int transform_share(const Descriptor& d, const Call& call, Share transforms, void* workspace) {
  const auto& context = plan_of<Plan<R>>(d);
  StackArea stack;
  const WorkArray<std::byte> work(stack, context.work_bytes(), workspace);
  if (!work) return status_no_memory;
  const auto [in, out] = operands_by_pointers<Complex<R>>(d, call);
  const Dimension& batch = batch_of(d);
  for (Index t = transforms.begin; t < transforms.end; ++t) {
    const Int status = qpo::qpo_dft<R>(qpo_direction(call.direction), in + t * batch.in_stride,
                                       out + t * batch.out_stride, context.get(), work.data());
    if (status != qpo::qpo_status_ok) return dft_status_from_qpo(status);
  }
  return status_ok;
}

template <class R>
Int dft_qpo_compute(const Descriptor& d, const Call& call) {
  const Int count = batch_of(d).length;
  if (count == 1 || d.threads_used == 1) return transform_share<R>(d, call, {0, count}, call.workspace);
  return run_parallel(d.services->parallel_for, d.threads_used, [&](Int thread, Int threads) {
    return transform_share<R>(d, call, balanced_share(count, threads, thread), nullptr);
  });
}

/// At most a thread for each page, and no more than the core has if the data fill less than half of their caches.
template <class T>
void choose_threads(Descriptor& d) {
  const Int count = batch_of(d).length;
  const Int most = d.services->max_threads();
  const std::int64_t bytes = touched_bytes<T>(d);
  std::int64_t limit = count > 1 ? batch_pages<T>(d) : count;
  if (bytes < wide_product(d.services->cache_size(2), most) / 2) limit = std::min<std::int64_t>(limit, most);
  limit_threads(d, bytes <= page_alignment ? 1 : limit);
}

template <class R>
Int dft_qpo_commit(const BackendNode* node, Descriptor* descriptor) {
  Descriptor& d = *descriptor;
  if (!is_interleaved_complex(d) || rank_of(d) != 1 || is_four_step_child(d)) return status_declined;
  const Dimension& points = d.norm_dims[0];
  if (as_unsigned(points.length) > longest || !is_contiguous(points)) return status_declined;
  const std::optional<Int> scale_flag = dft_scale_class(d);
  if (d.in_offset != 0 || d.out_offset != 0 || !scale_flag) return status_declined;

  return commit_plan<Plan<R>, dft_qpo_compute<R>>(node, d, plan_arena(d), [&](Plan<R>& context) {
    if (const Int status = context.create(points.length, *scale_flag)) return status;
    choose_threads<Complex<R>>(d);
    return status_ok;
  });
}

}  // namespace

constinit const BackendNode dft_node_qpo_sc1d{dft_qpo_commit<float>, free_node<Plan<float>>};
constinit const BackendNode dft_node_qpo_dc1d{dft_qpo_commit<double>, free_node<Plan<double>>};

}  // namespace ryn::dft
