// The node for one unscaled real transform of two dimensions. Its threads share the rows and the columns, with a
// barrier in between. Full groups of columns are transformed where they lie, and the last few in a buffer.
#include "dft/nodes/real_nodes.h"
#include "dft/nodes/real_separable.h"
#include "dft/nodes/work.h"
#include "trans/block_copy.h"

namespace ryn::dft {
namespace {

// One for each precision, shared by all calls in that precision.
template <class R>
constinit Int barrier_lock = 0;

// `columns` handles a full group in place in the user's arrays; `buffered_column` does one column
// at a time in the buffer of transform_aside(), for what does not fill a group.
struct Children {
  Child row;
  Child columns;  ///< One `column_group`.
  Child buffered_column;
};

using Plan = ByDirection<Children>;

/// Gathers `count` adjacent columns and transforms them. Unless that fails, deliver(buffer, distance) gets the results.
template <class T, class Deliver>
void transform_aside(ChildRunner& run, const Child& child, Index n, Index count, const T* first, Index stride,
                     Deliver deliver) {
  // With no columns left over, nothing is allocated, so such a share cannot fail for lack of
  // memory here.
  if (!run.ok() || count == 0) return;
  const Index padded = padded_length<T>(n);
  const WorkArray<T> buffer(CheckedSize(padded) * count);
  if (!buffer) {
    // The failure travels in the runner, so the workers can go on to their barrier and return it
    // at the end.
    run.status = status_no_memory;
    return;
  }
  trans::dft_gather(n, count, buffer.data(), padded, first, stride, 1);
  for (Index k = 0; k < count; ++k) run(child, buffer.data() + k * padded);
  if (run.ok()) deliver(buffer.data(), padded);
}

// Rows go from input to output, then columns are transformed in place in the output.
template <class R>
Int dft_real_2d_forward_worker(const Descriptor& d, Operands<R, Complex<R>> data, Team crew) {
  using T = Complex<R>;
  const Children& children = plan_of<Plan>(d).forward;
  const Dimension& across = d.norm_dims[1];
  ChildRunner run{Direction::forward};
  forward_rows(run, children.row, data, across, crew.share(across.length));
  // A column crosses the rows of all threads, so none may start before every row is written. There
  // is no return ahead of this line, since a missing thread would leave the others waiting.
  crew.barrier();

  const Share columns = balanced_blocks(bins_in_row(d), column_group<T>, crew.size, crew.member);
  Index x = columns.begin;
  // Stops at the last full group. If a group were 4 columns, a share from 4 to 9 would run one
  // group at 4 and leave rest = 1 at x = 8.
  for (; x + column_group<T> <= columns.end; x += column_group<T>) run(children.columns, data.out + x);
  const Index rest = columns.end - x;
  transform_aside(run, children.buffered_column, across.length, rest, data.out + x, across.out_stride,
                  [&](const T* buffer, Index distance) {
                    trans::dft_scatter(across.length, rest, buffer, distance, data.out + x, across.out_stride, 1);
                  });
  return run.status;
}

/// The last group, full or not, holds the Nyquist column. It is left to the thread that has just written bin 0.
template <class R>
Int dft_real_2d_backward_worker(const Descriptor& d, Operands<Complex<R>, R> data, Team crew) {
  using T = Complex<R>;
  const Children& children = plan_of<Plan>(d).backward;
  const Dimension& across = d.norm_dims[1];
  // The real output doubles as storage for the half-finished spectrum. Distances in it count
  // complex values, hence the halved row stride below.
  T* const bins = as_complex(data.out);
  const Index nyquist = bins_in_row(d) - 1;
  // With groups of 4, 19 bins put the Nyquist column at 18 and the last group at 16, so rest is 2
  // and three columns go through the buffer. With 17 bins rest is 0 and the Nyquist column goes
  // alone.
  const Index last_group = round_down(nyquist, column_group<T>);
  ChildRunner run{Direction::backward};
  const Share columns = balanced_blocks(last_group, column_group<T>, crew.size, crew.member);
  for (Index x = columns.begin; x < columns.end; x += column_group<T>) run(children.columns, data.in + x, bins + x);
  if (crew.member == 0) {
    const Index rest = nyquist - last_group;
    transform_aside(run, children.buffered_column, across.length, rest + 1, data.in + last_group, across.in_stride,
                    [&](const T* buffer, Index distance) {
                      // Writes the ordinary columns only. This precedes the Nyquist insertion
                      // because, if there is no full group, bin 0 itself comes from this buffer.
                      trans::dft_scatter(across.length, rest, buffer, distance, bins + last_group,
                                         across.out_stride / 2, 1);
                      insert_nyquist(buffer + rest * distance, data.out, across.out_stride, {0, across.length});
                    });
  }
  // Outside the condition, so that all members meet. The rows need both the columns of every
  // thread and the inserted Nyquist values.
  crew.barrier();

  backward_rows(run, children.row, data.out, across.out_stride, crew.share(across.length));
  return run.status;
}

template <class R>
Int dft_real_2d_compute(const Descriptor& d, const Call& call) {
  const bool forward = call.direction == Direction::forward;
  // An odd row stride in reals has no half in complex values. The commit still accepts it, as the
  // forward transform does not need the halving.
  if (!forward && !has_even_output_strides(d)) return status_bad_value;
  return run_crew(d.services->barrier_parallel_for, d.threads_used, &barrier_lock<R>, [&](Team crew) {
    return forward ? dft_real_2d_forward_worker(d, operands_by_placement<R, Complex<R>>(d, call), crew)
                   : dft_real_2d_backward_worker(d, operands_by_placement<Complex<R>, R>(d, call), crew);
  });
}

/// No more threads than groups of columns or rows, and fewer if the data fill at most half of their caches.
template <class R>
void choose_threads(Descriptor& d) {
  const Int most = d.services->max_threads();
  const Int cache_bytes = d.services->cache_size(1);
  const std::int64_t bytes = touched_bytes<R>(d);
  limit_threads_to_items(d, ceil_div(bins_in_row(d), column_group<Complex<R>>));
  limit_threads_to_items(d, d.norm_dims[1].length);
  // With a cache of 1 MiB and 8 threads at most, data up to 4 MiB are limited to 8 threads, and up
  // to 512 KiB to one. The product is taken in wide arithmetic, and a cache size of 0 triggers
  // neither limit.
  if (bytes <= wide_product(cache_bytes, most) / 2) limit_threads(d, most);
  if (bytes <= cache_bytes / 2) limit_threads(d, 1);
}

template <class R>
Int build_plan(Plan& plan, const Descriptor& d) {
  using enum Direction;
  constexpr Int group = column_group<Complex<R>>;
  const Dimension& across = d.norm_dims[1];
  ChildLayout into_output = side_by_side(group, across.in_stride);
  // The worker addresses the output as complex values, so this child's stride must be halved in
  // the same way.
  into_output.out_stride = across.out_stride / 2;
  into_output.placement = d.placement;

  RealChildBuilder<R> builder(d, 1, d.alloc_ctx);
  builder.build(plan.forward.row, forward, 0, "2D_R|f1d",
                {.placement = d.placement, .spectrum = ChildSpectrum::complex_values});
  builder.build(plan.forward.columns, forward, 1, "2D_R|f2d", side_by_side(group, across.out_stride));
  builder.build(plan.forward.buffered_column, forward, 1, "2D_R|f2dt");
  // The perm layout has to match what insert_nyquist() leaves in the output rows.
  builder.build(plan.backward.row, backward, 0, "2D_R|b1d", {.spectrum = ChildSpectrum::perm});
  builder.build(plan.backward.columns, backward, 1, "2D_R|b2d", into_output);
  builder.build(plan.backward.buffered_column, backward, 1, "2D_R|b2dt");
  return builder.status();
}

// The thread limits change the descriptor, so they are applied only after both tests have accepted
// it, and before the children are built.
template <class R>
Int dft_real_2d_commit(const BackendNode* node, Descriptor* descriptor) {
  Descriptor& d = *descriptor;
  if (!is_real_to_complex(d) || !is_unscaled(d)) return status_declined;
  if (!is_single_with_even_rows(d, 2) || !all_lengths_from(d, 16)) return status_declined;
  return commit_plan<Plan, dft_real_2d_compute<R>>(node, d, plan_arena(d), [&](Plan& plan) {
    choose_threads<R>(d);
    return build_plan<R>(plan, d);
  });
}

}  // namespace

constinit const BackendNode dft_node_2d_srmd{dft_real_2d_commit<float>, free_node<Plan>};
constinit const BackendNode dft_node_2d_drmd{dft_real_2d_commit<double>, free_node<Plan>};

}  // namespace ryn::dft
