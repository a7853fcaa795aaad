// The node for one long real transform of even length n. A child transforms the signal as m = n / 2 complex points, and
// a pass over the pairs of bins k and m - k leads from that spectrum to the real one, or back.
#include "common/sweep.h"
#include "dft/nodes/child.h"
#include "dft/nodes/real_nodes.h"
#include "dft/nodes/teams.h"

namespace ryn::dft {
namespace {

template <class R>
constexpr std::uint32_t longest_declined = by_precision<R>(8192, 4096);

/// Threads take whole cache lines.
template <class R>
constexpr Index share_block = 64 / sizeof(Complex<R>);

template <class R>
struct HalfLengthPlan {
  Child forward;
  Child backward;  ///< Always in place. None if the forward child is too, and serves both directions.
  Int half;
  Table<Complex<R>> twiddles;  ///< exp(-2 pi i k / n) for k = 0 to m.
};

/// Item j is the pair of bin j + 1. Both bins are read before either is written, so `from` may be `to`.
template <Direction D, class R>
RYN_FLATTEN void combine_pairs(const Complex<R>* from, Complex<R>* to, const Complex<R>* twiddles, Index m,
                               Share pairs) {
  sweep<Complex<R>>(pairs.begin + 1, pairs.end + 1, [=](Index k, auto width) {
    const Index mirror = m - k - (width - 1);
    const auto a = load(from + k, width);
    const auto b = conj(reversed(load(from + mirror, width)));
    const auto sum = a + b;
    const auto turned = times_i(b - a);
    const auto w = load(twiddles + k, width);
    const auto mirror_w = reversed(load(twiddles + mirror, width));
    if constexpr (D == Direction::forward) {
      store(to + k, R{0.5} * (sum + w * turned));
      store(to + mirror, reversed(R{0.5} * (conj(sum) + mirror_w * conj(turned))));
    } else {
      store(to + k, sum - conj(w) * turned);
      store(to + mirror, reversed(conj(sum) - conj(mirror_w * turned)));
    }
  });
}

/// All bins but 0 and m.
template <Direction D, class R>
void pair_pass(const Descriptor& d, const Complex<R>* from, Complex<R>* to) {
  const auto& plan = plan_of<HalfLengthPlan<R>>(d);
  run_parallel(d.services->parallel_for_pass, d.threads_used, [&](Int thread, Int threads) {
    const Share pairs = dft_partition_for_thread(plan.half / 2, share_block<R>, threads, thread);
    combine_pairs<D>(from, to, plan.twiddles.get(), plan.half, pairs);
    return status_ok;
  });
}

template <class R>
Int dft_half_complex_compute_forward(const Descriptor& d, const Call& call) {
  const auto& plan = plan_of<HalfLengthPlan<R>>(d);
  const auto [signal, bins] = operands_by_placement<R, Complex<R>>(d, call);
  if (const Int status = plan.forward(Direction::forward, signal, bins)) return status;
  const Complex<R> first = bins[0];
  pair_pass<Direction::forward>(d, bins, bins);
  bins[0] = {first.re + first.im, 0};
  bins[plan.half] = {first.re - first.im, 0};
  return status_ok;
}

template <class R>
Int dft_half_complex_compute_backward(const Descriptor& d, const Call& call) {
  const auto& plan = plan_of<HalfLengthPlan<R>>(d);
  const auto [bins, signal] = operands_by_placement<Complex<R>, R>(d, call);
  Complex<R>* const points = as_complex(signal);
  const R first = bins[0].re;
  const R last = bins[plan.half].re;
  pair_pass<Direction::backward>(d, bins, points);
  points[0] = {first + last, first - last};
  return (plan.backward ? plan.backward : plan.forward)(Direction::backward, points);
}

template <class R>
Int build_plan(HalfLengthPlan<R>& plan, Descriptor& d) {
  using T = Complex<R>;
  const auto m = static_cast<Int>(as_unsigned(d.norm_dims[0].length) / 2);
  plan.half = m;
  ChildLayout layout{
      .tag = "R2C_1D_E|f", .length = m, .placement = d.placement, .scaled_as = &d, .thread_limit = d.threads_used};
  if (const Int status = plan.forward.template build<T>(layout)) return status;
  if (!is_in_place(d)) {
    layout.tag = "R2C_1D_E|b";
    layout.placement = Placement::in_place;
    layout.scaled_only = Direction::backward;
    if (const Int status = plan.backward.template build<T>(layout)) return status;
  }

  plan.twiddles = allocate_table<T>(CheckedSize(m) + 1, page_alignment, plan_arena(d));
  if (!plan.twiddles) return status_no_memory;
  d.threads_used = (*plan.forward).threads_used;
  return run_parallel(d.services->parallel_for, d.threads_used, [&](Int thread, Int threads) {
    const Share entries = dft_partition_for_thread(Index{m} + 1, share_block<R>, threads, thread);
    for (Index k = entries.begin; k < entries.end; ++k) {
      plan.twiddles[k] = half_turns(static_cast<R>(static_cast<double>(-k) / m));
    }
    return status_ok;
  });
}

template <class R>
Int dft_half_complex_commit(const BackendNode* node, Descriptor* descriptor) {
  Descriptor& d = *descriptor;
  if (!is_real_unpacked(d) || rank_of(d) != 1 || !is_contiguous(d.norm_dims[0])) return status_declined;
  const std::uint32_t n = as_unsigned(d.norm_dims[0].length);
  if (batch_of(d).length != 1 || n % 2 != 0 || n <= longest_declined<R>) return status_declined;
  constexpr Compute compute = by_direction<dft_half_complex_compute_forward<R>, dft_half_complex_compute_backward<R>>;
  return commit_plan<HalfLengthPlan<R>, compute>(node, d, plan_arena(d),
                                                 [&](auto& plan) { return build_plan(plan, d); });
}

}  // namespace

constinit const BackendNode dft_node_half_complex_sr1d{dft_half_complex_commit<float>,
                                                       free_node<HalfLengthPlan<float>>};
constinit const BackendNode dft_node_half_complex_dr1d{dft_half_complex_commit<double>,
                                                       free_node<HalfLengthPlan<double>>};

}  // namespace ryn::dft
