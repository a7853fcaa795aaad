// The node for one unscaled two-dimensional transform in single precision whose lengths and row distances are multiples
// of 8. It needs no children: rows are transformed where they lie, and columns in a buffer, a few at a time.
#include "dft/nodes/plane_codelets.h"

#include <bit>

#include "dft/nodes/complex_nodes.h"
#include "dft/nodes/teams.h"
#include "dft/nodes/work.h"
#include "qpo/codelets/codelets.h"
#include "trans/block_copy.h"

namespace ryn::dft {
namespace {

using T = ComplexF;

// Shared by all calls of this node, since run_crew takes its address on each computation.
constinit Int barrier_lock = 0;

// Leaves the context empty when a codelet will do the work. That emptiness is the only record of
// the choice, and transform() reads it back.
Int build_axis(CodeletAxis& axis, Int length) {
  axis.length = length;
  // A power of two up to the longest of the table's codelets is transformed by one; any other length by a context.
  constexpr unsigned longest = 1U << qpo::highest_codelet_order(qpo::Kind::interleaved);
  // A length of 32 passes, whereas 24 fails the first test because it is no power of two, and so
  // gets a context.
  const bool has_codelet = std::has_single_bit(as_unsigned(length)) && as_unsigned(length) <= longest;
  return has_codelet ? status_ok : axis.context.create(length, qpo::qpo_scale_none);
}

// Both passes come through here: rows go from input to output, columns have src equal to dst. Only
// a context uses `work`.
Int transform(const CodeletAxis& axis, Direction direction, const T* src, T* dst, void* work) {
  if (axis.context.get() != nullptr) {
    return dft_status_from_qpo(qpo::qpo_dft<float>(qpo_direction(direction), src, dst, axis.context.get(), work));
  }
  const auto& codelets = qpo::Codelets<float, qpo::Kind::interleaved>::qpo_fft_codelet_table;
  // The table is indexed by the binary logarithm, which for a power of two is its number of
  // trailing zeros: 32 points give 5.
  codelets.unscaled(qpo_direction(direction), std::countr_zero(as_unsigned(axis.length)))(src, dst);
  return status_ok;
}

// The column length is the number of rows, so that is what the team divides. The first failing row
// ends this thread's share.
Int transform_rows(const CodeletPlan& plan, Direction direction, Operands<T> data, Team team, void* work) {
  const auto [begin, end] = team.share(plan.column.length);
  for (Index i = begin; i < end; ++i) {
    const Int status =
        transform(plan.row, direction, data.in + i * plan.in_stride, data.out + i * plan.out_stride, work);
    if (status != status_ok) return status;
  }
  return status_ok;
}

// Works in place on what transform_rows() left in `out`, so all rows of all threads must be
// finished first.
Int transform_columns(const CodeletPlan& plan, Direction direction, T* out, Team team, void* work, StackArea& stack) {
  const Index n = plan.column.length;
  // The commit admits only row lengths that are multiples of 8, so either width divides them and
  // no partial group needs handling: 24 columns make groups at 0, 8 and 16.
  const Index group = plan.row.length <= 16 ? 4 : 8;
  const WorkArray<T> buffer(stack, CheckedSize(n) * group);
  if (!buffer) return status_no_memory;
  const auto [begin, end] = team.share(plan.row.length, group);
  for (Index first = begin; first < end; first += group) {
    // Column k of the group lands at buffer + k * n with its points adjacent, since transform()
    // takes no strides.
    trans::dft_gather(n, group, buffer.data(), n, out + first, plan.out_stride, 1);
    for (T* column = buffer.data(); column < buffer.data() + group * n; column += n) {
      // A failure returns before the scatter, so this group's columns in `out` still hold the
      // results of the row pass.
      if (const Int status = transform(plan.column, direction, column, column, work)) return status;
    }
    trans::dft_scatter(n, group, buffer.data(), n, out + first, plan.out_stride, 1);
  }
  return status_ok;
}

Int dft_driver_2d_codelet(const CodeletPlan& plan, Direction direction, Operands<T> data, Team team) {
  StackArea stack;
  const WorkArray<std::byte> work(stack, plan.work_bytes);
  const Int status = work ? transform_rows(plan, direction, data, team, work.data()) : status_no_memory;
  // Reached even after a failure, because the other threads wait here for the whole team. A thread
  // whose rows failed leaves only afterwards.
  team.barrier();
  return status != status_ok ? status : transform_columns(plan, direction, data.out, team, work.data(), stack);
}

Int dft_compute_2d_codelet(const Descriptor& d, const Call& call) {
  const auto& plan = plan_of<CodeletPlan>(d);
  const auto data = operands_by_placement<T>(d, call);
  const Services& services = *d.services;
  // Data that fit in the cache of index 0 are held to the current thread maximum as well; larger
  // data use the number fixed in the descriptor.
  const bool is_small = services.rules_enabled() != 0 && transform_bytes<T>(d) <= services.cache_size(0);
  const Int threads = is_small ? std::min(services.max_threads(), d.threads_used) : d.threads_used;
  return run_crew(services.barrier_parallel_for, threads, &barrier_lock,
                  [&](Team team) { return dft_driver_2d_codelet(plan, call.direction, data, team); });
}

Int dft_commit_2d_codelet(const BackendNode* node, Descriptor* descriptor) {
  Descriptor& d = *descriptor;
  if (!is_interleaved_complex(d) || d.precision != precision_of<T>) return status_declined;
  if (d.howmany != 1 || !is_unscaled(d) || rank_of(d) != 2 || !is_contiguous(d.norm_dims[0])) return status_declined;
  const Dimension& along = d.norm_dims[0];
  const Dimension& across = d.norm_dims[1];
  // The low three bits of the union are clear only if they are clear in all four values: 16, 24,
  // 32 and 36 combine to 60, which leaves 4, so the 36 alone makes the node decline.
  if ((along.length | across.length | across.in_stride | across.out_stride) % 8 != 0) return status_declined;

  const auto build = [&](CodeletPlan& plan) {
    plan.in_stride = across.in_stride;
    plan.out_stride = across.out_stride;
    if (const Int status = build_axis(plan.row, along.length)) return status;
    if (const Int status = build_axis(plan.column, across.length)) return status;
    // One area per thread serves both passes, as a thread finishes its rows before it starts on
    // columns; hence the larger need, not the sum.
    const Int work_bytes = std::max(plan.row.context.work_bytes(), plan.column.context.work_bytes());
    plan.work_bytes = round_up<std::size_t>(work_bytes, page_alignment);
    return status_ok;
  };
  return commit_plan<CodeletPlan, dft_compute_2d_codelet>(node, d, plan_arena(d), build, PlanBlock::plain);
}

}  // namespace

constinit const BackendNode dft_node_2d_codelet_scmd{dft_commit_2d_codelet, free_node<CodeletPlan>};

}  // namespace ryn::dft
