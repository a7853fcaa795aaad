// The node for one batch of one-dimensional transforms in split storage, with any strides and scales.
#include "dft/nodes/split.h"

#include <cstdlib>

#include "dft/core/vectors.h"
#include "dft/nodes/complex_nodes.h"
#include "dft/nodes/teams.h"
#include "dft/nodes/work.h"
#include "trans/block_copy.h"

namespace ryn::dft {
namespace {

using qpo::Split;

template <class R>
struct SplitPlan {
  QpoContext<R, qpo::Kind::split> context;
  Int scale_flag;
  Dimension points;
  Dimension batch;
  ByDirection<R> scale;  ///< What the context leaves to be done.
  Int block_size;        ///< The transforms that are gathered or scattered together.
  Int padded_length;     ///< Of the real parts of a transform in the block buffer, and of its imaginary parts.
  Int task_count;
};

/// The vectors of a block: part `re` of vector v starts at `first.re + v * distance`.
template <class R>
struct Vectors {
  Split<R> first;
  Index distance;

  Split<R> operator[](Index v) const { return first + v * distance; }
  Vectors from(Index v) const { return {(*this)[v], distance}; }
};

/// A contiguous input is read where it lies. The results are formed in a contiguous output, or else in `buffer`.
template <class R>
Int transform_block(const SplitPlan<R>& plan, Direction direction, Index count, Vectors<R> in, Vectors<R> out,
                    R* buffer, void* work) {
  const Int n = plan.points.length;
  const Int in_stride = plan.points.in_stride;
  const Int out_stride = plan.points.out_stride;
  const Index padded = plan.padded_length;
  const Vectors<R> results = out_stride == 1 ? out : Vectors<R>{{buffer, buffer + padded}, 2 * padded};
  constexpr std::array parts = {&Split<R>::re, &Split<R>::im};
  if (in_stride != 1) {
    for (const auto part : parts) {
      trans::dft_gather<R>(n, count, results.first.*part, results.distance, in.first.*part, in_stride, in.distance);
    }
    in = results;
  }
  for (Index v = 0; v < count; ++v) {
    const Int status = qpo::qpo_dft_split<R>(qpo_direction(direction), in[v], results[v], plan.context.get(), work);
    if (status != qpo::qpo_status_ok) return dft_status_from_qpo(status);
    for (const auto part : parts) apply_scale<R>(n, plan.scale[direction], results[v].*part);
  }
  if (out_stride != 1) {
    for (const auto part : parts) {
      trans::dft_scatter<R>(n, count, results.first.*part, results.distance, out.first.*part, out_stride, out.distance);
    }
  }
  return status_ok;
}

template <class R>
Int dft_split_worker(const SplitPlan<R>& plan, Direction direction, SplitOperands<R> data, Share transforms) {
  const WorkArray<std::byte> work(plan.context.work_bytes());
  if (!work) return status_no_memory;
  const WorkArray<R> buffer(plan.points.out_stride == 1 ? 0 : CheckedSize(plan.padded_length) * 2 * plan.block_size);
  if (!buffer) return status_no_memory;
  const Vectors<R> in{data.in, plan.batch.in_stride};
  const Vectors<R> out{data.out, plan.batch.out_stride};
  for (Index t = transforms.begin; t < transforms.end; t += plan.block_size) {
    const Index count = std::min<Index>(plan.block_size, transforms.end - t);
    const Int status = transform_block(plan, direction, count, in.from(t), out.from(t), buffer.data(), work.data());
    if (status != status_ok) return status;
  }
  return status_ok;
}

/// The node asks for its own number of tasks, whatever the descriptor's thread limit.
template <class R>
Int dft_split_compute(const Descriptor& d, const Call& call) {
  const auto& plan = plan_of<SplitPlan<R>>(d);
  const auto data = split_operands<R>(d, call);
  return run_parallel(d.services->parallel_for, plan.task_count, [&](Int task, Int tasks) {
    const Share share = dft_partition_for_thread(plan.batch.length, plan.block_size, tasks, task);
    return dft_split_worker(plan, call.direction, data, share);
  });
}

/// A block is as many vectors as share a cache line of a strided side. In the buffer they are an odd number of lines
/// long, so that they fall into different sets of the cache.
template <class R>
void choose_blocks(SplitPlan<R>& plan) {
  constexpr Int line = 64 / sizeof(R);
  const auto sharing_a_line = [](Int stride, std::int64_t distance) {
    return stride == 1 ? 1 : static_cast<Int>(line / std::clamp<std::int64_t>(std::abs(distance), 1, line));
  };
  const Int n = plan.points.length;
  const Int in_stride = plan.points.in_stride;
  const Int out_stride = plan.points.out_stride;
  plan.block_size =
      std::max(sharing_a_line(in_stride, plan.batch.in_stride), sharing_a_line(out_stride, plan.batch.out_stride));

  constexpr Int points_of_a_task = 4 * line;
  std::int64_t tasks = plan.batch.length;
  if (out_stride != 1) {
    plan.padded_length = (ceil_div(n, line) | 1) * line;
    tasks /= plan.block_size;
  } else {
    plan.padded_length = 1;
    tasks = tasks * std::min(n, points_of_a_task) / points_of_a_task;
  }
  plan.task_count = static_cast<Int>(std::max<std::int64_t>(tasks, 1));
}

template <class R>
Int update_plan(SplitPlan<R>& plan, const Descriptor& d) {
  const Int n = d.norm_dims[0].length;
  const Int scale_flag = dft_scale_class(d).value_or(qpo::qpo_scale_none);
  if (plan.context.get() == nullptr || plan.points.length != n || plan.scale_flag != scale_flag) {
    if (const Int status = plan.context.create(n, scale_flag)) return status;
    plan.scale_flag = scale_flag;
  }
  plan.points = d.norm_dims[0];
  plan.batch = batch_of(d);
  if (is_in_place(d)) {
    plan.points.out_stride = plan.points.in_stride;
    plan.batch.out_stride = plan.batch.in_stride;
  }
  plan.scale = {1, 1};
  if (scale_flag == qpo::qpo_scale_none) {
    plan.scale = {static_cast<R>(d.forward_scale), static_cast<R>(d.backward_scale)};
  }
  choose_blocks(plan);
  return status_ok;
}

template <class R>
Int dft_split_commit(const BackendNode* node, Descriptor* descriptor) {
  Descriptor& d = *descriptor;
  if (d.precision != precision_of<R> || !is_split_candidate(d)) return status_declined;
  if (rank_of(d) != 1 || d.norm_batch.record_count != 1) return status_declined;
  return commit_lasting_plan<SplitPlan<R>, dft_split_compute<R>>(node, d,
                                                                 [&](auto& plan) { return update_plan(plan, d); });
}

}  // namespace

constinit const BackendNode dft_node_split_sc1d{dft_split_commit<float>, free_node<SplitPlan<float>>};
constinit const BackendNode dft_node_split_dc1d{dft_split_commit<double>, free_node<SplitPlan<double>>};

}  // namespace ryn::dft
