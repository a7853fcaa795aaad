// The node for interleaved batches of real transforms of two dimensions. Each call of a child does one row or one
// column of a whole group of transforms. The backward transform keeps the group's spectrum in a buffer.
#include "dft/nodes/real_batches.h"
#include "dft/nodes/real_nodes.h"
#include "dft/nodes/real_separable.h"
#include "dft/nodes/work.h"

namespace ryn::dft {
namespace {

// Each child transforms `lanes_of` neighbouring signals per call, one from each transform of the
// group.
struct Children {
  Child row;
  Child column;
};

using Plan = ByDirection<Children>;

// Counted in complex values, from one row of the group's buffer to the next. The backward worker
// and build_plan() both use it, so the column child's output stride and the buffer addresses
// agree.
template <class R>
Int buffer_row_stride(const Descriptor& d) {
  return lanes_of<R> * bins_in_row(d);
}

// Threads divide the transforms rather than the rows, so a thread carries its groups through both
// passes alone and no barrier is needed between them.
template <class R>
Int dft_real_2d_interleaved_forward_worker(const Descriptor& d, Operands<R, Complex<R>> data, Share transforms) {
  const Children& children = plan_of<Plan>(d).forward;
  const Dimension& along = d.norm_dims[0];
  const Dimension& across = d.norm_dims[1];
  ChildRunner run{Direction::forward};
  // Transforms of a batch are neighbouring elements, so g is simply an offset. Each step handles a
  // full group, which means a share must consist of whole groups.
  for (Index g = transforms.begin; g < transforms.end && run.ok(); g += lanes_of<R>) {
    // The template argument is spelled out because it cannot be deduced from the braced pair of
    // pointers.
    forward_rows<R>(run, children.row, {data.in + g, data.out + g}, across, {0, across.length});
    for (Index k = 0; k < bins_in_row(d); ++k) run(children.column, data.out + g + k * along.out_stride);
  }
  return run.status;
}

template <class R>
Int dft_real_2d_interleaved_backward_worker(const Descriptor& d, Operands<Complex<R>, R> data, Share transforms) {
  const Children& children = plan_of<Plan>(d).backward;
  const Dimension& along = d.norm_dims[0];
  const Dimension& across = d.norm_dims[1];
  const Index row_stride = buffer_row_stride<R>(d);
  StackArea stack;
  // Allocated once per thread and overwritten by each group. It holds every bin of every row for
  // one group, without gaps.
  const WorkArray<Complex<R>> spectrum(stack, CheckedSize(row_stride) * across.length);
  Complex<R>* const buffer = spectrum.data();
  if (buffer == nullptr) return status_no_memory;

  ChildRunner run{Direction::backward};
  for (Index g = transforms.begin; g < transforms.end && run.ok(); g += lanes_of<R>) {
    for (Index k = 0; k < bins_in_row(d); ++k) {
      // With 8 lanes and 5 bins a row takes 40 values, so lane 1 of bin 3 in row 2 lies at 80 + 24
      // + 1 = 105.
      run(children.column, data.in + g + k * along.in_stride, buffer + k * lanes_of<R>);
    }
    // Rows can start only when all columns of the group are in the buffer, since each row takes
    // one value from every column. The output stride is used as it is, in reals, with no halving.
    for (Index r = 0; r < across.length; ++r) {
      run(children.row, buffer + r * row_stride, data.out + g + r * across.out_stride);
    }
  }
  return run.status;
}

template <class R>
Int build_plan(Plan& plan, const Descriptor& d) {
  using enum Direction;
  // For children that read one array and write another with a different stride. The forward column
  // child works in place and does without it.
  const auto moving = [](Int in_stride, Int out_stride, ChildSpectrum spectrum = ChildSpectrum::by_default) {
    ChildLayout layout = side_by_side(lanes_of<R>, in_stride);
    layout.out_stride = out_stride;
    layout.placement = Placement::not_in_place;
    layout.spectrum = spectrum;
    return layout;
  };
  constexpr ChildSpectrum bins = ChildSpectrum::complex_values;
  const Dimension& along = d.norm_dims[0];
  const Dimension& across = d.norm_dims[1];
  RealChildBuilder<R> builder(d, 0);
  builder.build(plan.forward.row, forward, 0, "2D_Rd|frb", moving(along.in_stride, along.out_stride, bins));
  builder.build(plan.forward.column, forward, 1, "2D_Rd|fcb", side_by_side(lanes_of<R>, across.out_stride));
  // Reads down the columns of the user's spectrum and writes down those of the buffer.
  builder.build(plan.backward.column, backward, 1, "2D_Rd|bcb", moving(across.in_stride, buffer_row_stride<R>(d)));
  // Neighbouring bins of one signal are a whole group apart in the buffer, hence the input stride
  // of `lanes_of`. The last bin is stored like the others, so the spectrum is plain complex
  // values.
  builder.build(plan.backward.row, backward, 0, "2D_Rd|brb", moving(lanes_of<R>, along.out_stride, bins));
  return builder.status();
}

template <class R>
Int dft_real_2d_interleaved_commit(const BackendNode* node, Descriptor* descriptor) {
  using T = Complex<R>;
  Descriptor& d = *descriptor;
  if (!is_interleaved_real_batch<R>(d, 2)) return status_declined;
  // Pairs each direction with its worker at compile time; the element types are swapped for the
  // backward one, which goes from complex to real.
  constexpr Compute compute = by_direction<compute_in_groups<R, T, dft_real_2d_interleaved_forward_worker<R>>,
                                           compute_in_groups<T, R, dft_real_2d_interleaved_backward_worker<R>>>;
  return commit_plan<Plan, compute>(node, d, plan_arena(d), [&](Plan& plan) { return build_plan<R>(plan, d); });
}

}  // namespace

constinit const BackendNode dft_node_2d_interleaved_srmd{dft_real_2d_interleaved_commit<float>, free_node<Plan>};
constinit const BackendNode dft_node_2d_interleaved_drmd{dft_real_2d_interleaved_commit<double>, free_node<Plan>};

}  // namespace ryn::dft
