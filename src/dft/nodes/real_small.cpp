// The nodes for small real squares and cubes. The half spectrum passes through a work area: the output itself if that
// is the input, and otherwise an array on the stack.
#include "dft/nodes/real_nodes.h"
#include "dft/nodes/small.h"

namespace ryn::dft {
namespace {

constexpr Int longest = 32;

/// Rows within planes. A square has one plane.
template <class T>
struct Block {
  T* data;
  Int row_stride;
  Int plane_stride;

  T* row(Index plane, Index number) const { return data + plane * plane_stride + number * row_stride; }
};

/// The transforms of one side and direction.
///
/// The row codelets pack a spectrum into n reals. Bins 1, 2, ... already lie where a half spectrum has them if the
/// packed row starts at real n % 2, so only real 1 has to move: it is bin 0 of an odd length, and bin n / 2 of an even
/// one.
template <class R, int Rank>
class SmallTransform {
 public:
  using T = Complex<R>;

  SmallTransform(Int n, Direction direction)
      : n_(n),
        displaced_bin_(n % 2 == 0 ? n / 2 : 0),
        row_(row_codelet<R, qpo::Kind::real>(n, direction)),
        columns_(n, n / 2 + 1, direction) {}

  template <class In, class Out>
  void operator()(Block<const In> in, Block<Out> out) const {
    if (static_cast<const void*>(in.data) != out.data) return transform_on_stack(in, out);
    // One when the output is complex already.
    constexpr Int per_bin = sizeof(T) / sizeof(Out);  // NOLINT(bugprone-sizeof-expression)
    transform(in, {reinterpret_cast<T*>(out.data), out.row_stride / per_bin, out.plane_stride / per_bin}, out);
  }

 private:
  /// On its own, so that a transform in place does not need the large frame.
  template <class In, class Out>
  [[gnu::noinline]] void transform_on_stack(Block<const In> in, Block<Out> out) const {
    alignas(64) T area[(longest / 2 + 1) * longest * (Rank == 3 ? longest : 1)];
    const Int bins = n_ / 2 + 1;
    transform(in, {area, bins, n_ * bins}, out);
  }

  void transform(Block<const R> in, Block<T> work, Block<T> out) const {
    if constexpr (Rank == 2) {
      forward_rows(in, work, 0);
      columns_(work.data, work.row_stride, out.data, out.row_stride);
    } else {
      for (Index p = 0; p < n_; ++p) {
        forward_rows(in, work, p);
        columns_(work.row(p, 0), work.row_stride);
      }
      for (Index r = 0; r < n_; ++r) columns_(work.row(0, r), work.plane_stride, out.row(0, r), out.plane_stride);
    }
  }

  void transform(Block<const T> in, Block<T> work, Block<R> out) const {
    if constexpr (Rank == 2) {
      columns_(in.data, in.row_stride, work.data, work.row_stride);
      backward_rows(work, out, 0);
    } else {
      for (Index r = 0; r < n_; ++r) columns_(in.row(0, r), in.plane_stride, work.row(0, r), work.plane_stride);
      for (Index p = 0; p < n_; ++p) {
        columns_(work.row(p, 0), work.row_stride);
        backward_rows(work, out, p);
      }
    }
  }

  void forward_rows(Block<const R> in, Block<T> work, Index plane) const {
    for (Index r = 0; r < n_; ++r) {
      T* const bins = work.row(plane, r);
      row_(in.row(plane, r), as_reals(bins) + n_ % 2);
      bins[displaced_bin_] = {bins[0].im, 0};
      bins[0].im = 0;
    }
  }

  void backward_rows(Block<T> work, Block<R> out, Index plane) const {
    for (Index r = 0; r < n_; ++r) {
      T* const bins = work.row(plane, r);
      bins[0].im = bins[displaced_bin_].re;
      row_(as_reals(bins) + n_ % 2, out.row(plane, r));
    }
  }

  Int n_;
  Int displaced_bin_;
  qpo::Codelet<R, qpo::Kind::real> row_;
  SmallColumns<T> columns_;
};

template <class In, class Out, int Rank>
void transform_batch(const Descriptor& d, const Call& call, Share transforms) {
  const SmallTransform<RealOf<In>, Rank> transform(d.norm_dims[0].length, call.direction);
  const auto [in, out] = operands_by_placement<In, Out>(d, call);
  const Dimension rows = d.norm_dims[1];
  const Dimension planes = d.norm_dims[Rank - 1];
  const Dimension batch = batch_of(d);
  for (Index t = transforms.begin; t < transforms.end; ++t) {
    transform(Block<const In>{in + t * batch.in_stride, rows.in_stride, planes.in_stride},
              Block<Out>{out + t * batch.out_stride, rows.out_stride, planes.out_stride});
  }
}

template <class R, int Rank>
void transform_share(const Descriptor& d, const Call& call, Share transforms) {
  if (call.direction == Direction::forward) return transform_batch<R, Complex<R>, Rank>(d, call, transforms);
  transform_batch<Complex<R>, R, Rank>(d, call, transforms);
}

template <class R, int Rank>
Int commit(const BackendNode* node, Descriptor* d) {
  if (!is_real_to_complex(*d) || !all_lengths_from(*d, 1)) return status_declined;
  return dft_small_commit<transform_share<R, Rank>>(node, *d, Rank);
}

}  // namespace

constinit const BackendNode dft_node_small_square_srmd{commit<float, 2>, free_node<>};
constinit const BackendNode dft_node_small_square_drmd{commit<double, 2>, free_node<>};
constinit const BackendNode dft_node_small_cube_srmd{commit<float, 3>, free_node<>};
constinit const BackendNode dft_node_small_cube_drmd{commit<double, 3>, free_node<>};

}  // namespace ryn::dft
