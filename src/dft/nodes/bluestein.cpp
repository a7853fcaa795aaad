// The node of last resort for contiguous transforms, complex or real, whose length n is no power of two.
//
// With the chirp w[j] = exp(-i pi j^2 / n), the forward transform is X[k] = w[k] sum x[j] w[j] conj(w[k - j]): a
// convolution, which a child does cyclically at a power of two. The backward transform conjugates every factor.
#include <bit>
#include <limits>

#include "common/sweep.h"
#include "dft/core/vectors.h"
#include "dft/nodes/child.h"
#include "dft/nodes/complex_nodes.h"
#include "dft/nodes/real_nodes.h"
#include "dft/nodes/teams.h"
#include "dft/nodes/work.h"

namespace ryn::dft {
namespace {

template <class R>
struct BluesteinPlan {
  Child child;
  Int padded_length;
  Table<Complex<R>> chirp;      ///< Padded and mirrored; the filter spectrum follows in the same block.
  Complex<R>* filter_spectrum;  ///< That of the conjugate chirp, over the padded length.
};

/// The elementwise steps on the work buffer, each for a share of the elements.
template <class R, Direction D>
struct Steps {
  using T = Complex<R>;
  static constexpr bool backward = D == Direction::backward;

  Index n;
  const T* chirp;
  const T* filter_spectrum;
  R scale;
  T* work;

  /// to[i] = value(i) factors[i], with the conjugate factors in a backward transform.
  template <class Value>
  RYN_INLINE static void multiply(T* to, const T* factors, Share share, Value value) {
    sweep<T, 2>(share.begin, share.end, [&](Index i, auto width) {
      store(to + i, conj_if<backward>(load(factors + i, width)) * value(i, width));
    });
  }

  RYN_FLATTEN void premul(const T* x, Share share) const {
    multiply(work, chirp, share, [=](Index i, auto width) { return load(x + i, width); });
  }

  RYN_FLATTEN void premul_real(const R* x, Share share) const {
    sweep<T, 2>(share.begin, share.end, [*this, x](Index i, auto width) {
      const auto twice = Vec<T, width>::generate([=](int k) { return T{x[i + k], x[i + k]}; });
      store(work + i, as_complex(twice.parts() * load(chirp + i, width).parts()));
    });
  }

  /// `x` is the first half of a conjugate-even spectrum.
  RYN_FLATTEN void premul_half(const T* x, Share share) const {
    const Index middle = std::clamp(n / 2 + 1, share.begin, share.end);
    premul(x, {share.begin, middle});
    multiply(work, chirp, {middle, share.end},
             [end = x + n + 1](Index i, auto width) { return conj(reversed(load(end - (i + width), width))); });
  }

  /// The share counts from element n.
  void zero_pad(Share share) const { std::fill(work + n + share.begin, work + n + share.end, T{}); }

  RYN_FLATTEN void spectrum_mul(Share share) const {
    multiply(work, filter_spectrum, share, [x = work](Index i, auto width) { return load(x + i, width); });
  }

  RYN_FLATTEN void postmul(T* y, Share share) const {
    multiply(y, chirp, share, [*this](Index i, auto width) { return scale * load(work + i, width); });
  }

  void postmul_real(R* y, Share share) const {
    for (Index i = share.begin; i < share.end; ++i) y[i] = (work[i] * (scale * conj(chirp[i]))).re;
  }
};

/// A real `In` makes half a spectrum, and a real `Out` is made from one.
template <Direction D, class In, class Out>
Int transform_batch(const Descriptor& d, const Call& call) {
  using R = RealOf<In>;
  const auto& plan = plan_of<BluesteinPlan<R>>(d);
  const Index n = d.norm_dims[0].length;
  const WorkArray<Complex<R>> work(plan.padded_length, call.workspace);
  if (!work) return status_no_memory;
  const Steps<R, D> steps{n, plan.chirp.get(), plan.filter_spectrum, static_cast<R>(scale_of(d, D)), work.data()};

  // Threads take whole cache lines. No step can fail.
  constexpr Index line = 64 / sizeof(Complex<R>);
  const auto in_parallel = [&](Index count, Index block, auto step) {
    run_parallel(d.services->parallel_for, d.threads_used, [&](Int thread, Int threads) {
      step(dft_partition_for_thread(count, block, threads, thread));
      return status_ok;
    });
  };
  const auto data = operands_by_pointers<In, Out>(d, call);
  const Dimension& batch = batch_of(d);
  for (Index t = 0; t < batch.length; ++t) {
    const In* const x = data.in + t * batch.in_stride;
    Out* const y = data.out + t * batch.out_stride;
    in_parallel(n, 64 / sizeof(In), [&](Share share) {
      if constexpr (!is_complex<In>) {
        steps.premul_real(x, share);
      } else if constexpr (!is_complex<Out>) {
        steps.premul_half(x, share);
      } else {
        steps.premul(x, share);
      }
    });
    in_parallel(plan.padded_length - n, line, [&](Share share) { steps.zero_pad(share); });
    if (const Int status = plan.child(Direction::forward, work.data())) return status;
    in_parallel(plan.padded_length, line, [&](Share share) { steps.spectrum_mul(share); });
    if (const Int status = plan.child(Direction::backward, work.data())) return status;
    if constexpr (is_complex<Out>) {
      in_parallel(is_complex<In> ? n : n / 2 + 1, line, [&](Share share) { steps.postmul(y, share); });
    } else {
      in_parallel(n, line, [&](Share share) { steps.postmul_real(y, share); });
    }
  }
  return status_ok;
}

template <class R>
Int dft_bluestein_compute(const Descriptor& d, const Call& call) {
  using T = Complex<R>;
  using enum Direction;
  if (d.forward_domain == Domain::complex) {
    return call.direction == forward ? transform_batch<forward, T, T>(d, call)
                                     : transform_batch<backward, T, T>(d, call);
  }
  return call.direction == forward ? transform_batch<forward, R, T>(d, call) : transform_batch<backward, T, R>(d, call);
}

/// Fills a table with exp(i pi j^2 / n) at j and at -j. The square is reduced exactly, so the angle stays small.
template <class R>
void fill_filter(Complex<R>* filter, Int n, Int padded_length) {
  filter[0] = {1, 0};
  for (Int j = 1, square = 1; j < n; ++j) {
    filter[j] = filter[padded_length - j] = half_turns(static_cast<R>(square) / static_cast<R>(n));
    square = (square + 2 * j + 1) % (2 * n);
  }
  std::fill(filter + n, filter + padded_length - n + 1, Complex<R>{});
}

template <class R>
Int build_plan(BluesteinPlan<R>& plan, const Descriptor& d, std::string_view child_tag) {
  using T = Complex<R>;
  const Int n = d.norm_dims[0].length;
  // The chirp block and its byte count must fit in 32 bits.
  const std::uint64_t padded = std::bit_ceil(2 * std::uint64_t{as_unsigned(n)});
  if (2 * padded * sizeof(T) > std::numeric_limits<std::uint32_t>::max()) return status_no_memory;
  const Int m = plan.padded_length = static_cast<Int>(padded);

  const ChildLayout layout{.tag = child_tag, .length = m, .thread_limit = d.threads_used};
  if (const Int status = plan.child.template build<T>(layout, d.alloc_ctx)) return status;
  plan.chirp = allocate_table<T>(2 * m, page_alignment, plan_arena(d));
  if (!plan.chirp) return status_no_memory;
  T* const chirp = plan.chirp.get();
  plan.filter_spectrum = chirp + m;

  fill_filter(chirp, n, m);
  const std::size_t bytes = m * sizeof(T);
  if (const Int status = ryn_serv_memcpy_unbounded_s(plan.filter_spectrum, bytes, chirp, bytes)) return status;
  if (const Int status = plan.child(Direction::forward, plan.filter_spectrum)) return status;
  apply_scale<T>(m, R{1} / static_cast<R>(m), plan.filter_spectrum);
  for (Int j = 0; j < m; ++j) chirp[j] = conj(chirp[j]);
  return status_ok;
}

/// The name tag of the child is blank, or starts with a zero byte.
enum class ChildTag { blank, terminated };

template <class R, ChildTag Tag = ChildTag::blank>
Int dft_bluestein_commit(const BackendNode* node, Descriptor* descriptor) {
  Descriptor& d = *descriptor;
  if (d.forward_domain == Domain::complex && !is_interleaved_complex(d)) return status_declined;
  if (d.forward_domain == Domain::real && !has_complex_spectrum(d)) return status_declined;
  if (rank_of(d) != 1 || !is_contiguous(d.norm_dims[0])) return status_declined;
  if (std::popcount(as_unsigned(d.norm_dims[0].length)) <= 1) return status_declined;
  return commit_plan<BluesteinPlan<R>, dft_bluestein_compute<R>>(node, d, plan_arena(d), [&](auto& plan) {
    return build_plan(plan, d, Tag == ChildTag::blank ? std::string_view() : "");
  });
}

}  // namespace

constinit const BackendNode dft_node_bluestein_sc1d{dft_bluestein_commit<float>, free_node<BluesteinPlan<float>>};
constinit const BackendNode dft_node_bluestein_sr1d{dft_bluestein_commit<float>, free_node<BluesteinPlan<float>>};
constinit const BackendNode dft_node_bluestein_dr1d{dft_bluestein_commit<double>, free_node<BluesteinPlan<double>>};
constinit const BackendNode dft_node_bluestein_dc1d{dft_bluestein_commit<double, ChildTag::terminated>,
                                                    free_node<BluesteinPlan<double>>};

}  // namespace ryn::dft
