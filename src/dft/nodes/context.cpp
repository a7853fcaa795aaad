// The node that runs short contiguous transforms, complex or real, on a context of the signal-processing layer.
#include "dft/nodes/child.h"
#include "dft/nodes/complex_nodes.h"
#include "dft/nodes/real_nodes.h"
#include "dft/nodes/teams.h"
#include "dft/nodes/work.h"

namespace ryn::dft {
namespace {

// Computes batches of one-dimensional transforms, one signal after another, on a single context
// made at commit. The commit function declines descriptors that the context cannot serve, creates
// it and settles the thread count. At compute time the batch is divided into shares; the threads
// read the same context, but each share has its own work array. Lengths up to and including this
// limit are taken.
constexpr Int longest = 4096;

/// T is the type of the signal.
template <class T>
using Plan = QpoContext<RealOf<T>, is_complex<T> ? qpo::Kind::interleaved : qpo::Kind::real>;

// A complex transform passes its direction on, while a real one picks between two routines:
// forward reads the signal, backward reads the half spectrum. The status is one of the
// signal-processing layer, which the caller must translate.
template <class T, class R>
Int transform(Direction direction, const R* in, R* out, const Plan<T>& context, void* work) {
  if constexpr (is_complex<T>) {
    return qpo::qpo_dft<R>(qpo_direction(direction), as_complex(in), as_complex(out), context.get(), work);
  } else if (direction == Direction::forward) {
    return qpo::qpo_dft_fwd_real_cplx_half(in, out, context.get(), work);
  } else {
    return qpo::qpo_dft_inv_real_cplx_half(in, out, context.get(), work);
  }
}

// One work array serves the whole share, because its transforms run one after another. The first
// failure ends the share.
template <class T>
Int transform_share(const Descriptor& d, const Call& call, Share transforms, void* workspace) {
  const auto& context = plan_of<Plan<T>>(d);
  StackArea stack;
  const WorkArray<std::byte> work(stack, context.work_bytes(), workspace);
  if (!work) return status_no_memory;

  // The reals in a unit of distance. For a half spectrum the packed format decides, whatever the storage.
  const Index signal_unit = parts_of<T>;
  // Pointers here count reals, so batch distances must be converted. With a distance of 10,
  // transform 3 of a real batch starts its spectrum 30 reals in for ccs, and 60 reals in for the
  // other formats.
  const Index spectrum_unit = !is_complex<T> && d.packed_format == PackedFormat::ccs ? 1 : 2;
  const bool forward = call.direction == Direction::forward;
  // The backward direction reads the spectrum and writes the signal, so the two units change
  // places.
  const Index in_unit = forward ? signal_unit : spectrum_unit;
  const Index out_unit = forward ? spectrum_unit : signal_unit;

  const auto [in, out] = operands_by_pointers<RealOf<T>>(d, call);
  const Dimension& batch = batch_of(d);
  for (Index t = transforms.begin; t < transforms.end; ++t) {
    const Int status = transform<T>(call.direction, in + t * batch.in_stride * in_unit,
                                    out + t * batch.out_stride * out_unit, context, work.data());
    if (status != qpo::qpo_status_ok) return dft_status_from_qpo(status);
  }
  return status_ok;
}

template <class T>
Int dft_qpo_compute(const Descriptor& d, const Call& call) {
  const Int count = batch_of(d).length;
  // The caller's workspace is used only if a single share runs. Concurrent shares would overwrite
  // each other's intermediate values in it, so they get null and find their own.
  if (count == 1 || d.threads_used == 1) return transform_share<T>(d, call, {0, count}, call.workspace);
  return run_parallel(d.services->parallel_for, d.threads_used, [&](Int thread, Int threads) {
    return transform_share<T>(d, call, balanced_share(count, threads, thread), nullptr);
  });
}

/// At most a thread for each page, and no more than the core has if the data fill less than half of their caches.
template <class T>
void choose_threads(Descriptor& d) {
  const Int count = batch_of(d).length;
  const Int most = d.services->max_threads();
  const std::int64_t bytes = touched_bytes<T>(d);
  std::int64_t limit = count > 1 ? batch_pages<T>(d) : count;
  // With 1 MiB for each core and 8 threads, for example, the bound is 4 MiB, and smaller data get
  // at most 8 threads.
  if (bytes < wide_product(d.services->cache_size(2), most) / 2) limit = std::min<std::int64_t>(limit, most);
  limit_threads(d, bytes <= page_alignment ? 1 : limit);
}

template <class T>
Int dft_qpo_commit(const BackendNode* node, Descriptor* descriptor) {
  Descriptor& d = *descriptor;
  if (!(is_complex<T> ? is_interleaved_complex(d) : is_real_unpacked(d))) return status_declined;
  if (rank_of(d) != 1 || is_four_step_child(d)) return status_declined;
  const Dimension& points = d.norm_dims[0];
  // The unsigned comparison also turns away negative lengths, which become huge values.
  if (as_unsigned(points.length) > longest || !is_contiguous(points)) return status_declined;
  const std::optional<Int> scale_flag = dft_scale_class(d);
  // The context takes its scale as a flag, so a descriptor for which there is no flag is declined.
  if (d.in_offset != 0 || d.out_offset != 0 || !scale_flag) return status_declined;
  // A later node spreads a real batch over the threads.
  if (!is_complex<T> && as_unsigned(batch_of(d).length) > 1 && d.threads_used > 1) return status_declined;

  return commit_plan<Plan<T>, dft_qpo_compute<T>>(node, d, plan_arena(d), [&](Plan<T>& context) {
    if (const Int status = context.create(points.length, *scale_flag)) return status;
    if constexpr (is_complex<T>) {
      choose_threads<T>(d);
    } else {
      // The check above leaves real descriptors with one transform or one thread, so there is
      // nothing to divide.
      d.threads_used = 1;
    }
    return status_ok;
  });
}

}  // namespace

// The commit and free functions of a node must name the same plan type, since the one builds what
// the other destroys.
constinit const BackendNode dft_node_qpo_sc1d{dft_qpo_commit<ComplexF>, free_node<Plan<ComplexF>>};
constinit const BackendNode dft_node_qpo_dc1d{dft_qpo_commit<ComplexD>, free_node<Plan<ComplexD>>};
constinit const BackendNode dft_node_qpo_sr1d{dft_qpo_commit<float>, free_node<Plan<float>>};
constinit const BackendNode dft_node_qpo_dr1d{dft_qpo_commit<double>, free_node<Plan<double>>};

}  // namespace ryn::dft
