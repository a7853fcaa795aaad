// Linear convolution: directly, by one FFT of the whole result, or block by block (overlap-save).
#include "qpo/convolution/convolution.h"

#include <bit>

#include "common/sweep.h"
#include "qpo/fft/fft.h"
#include "qpo/util/memory.h"
#include "qpo/util/vectors.h"

namespace ryn::qpo {
namespace {

constexpr Int fewest_fft_outputs = 512;
constexpr Int fewest_fft_taps = 64;

template <class R>
struct Problem {
  const R* signal;  ///< The longer input.
  Index samples;
  const R* kernel;  ///< The shorter input.
  Index taps;
  R* result;

  std::int64_t outputs() const { return std::int64_t{samples} + taps - 1; }

  /// Output k takes the taps from first_tap(k) up to, but without, end_tap(k).
  Index first_tap(Index k) const { return std::max<Index>(k - samples + 1, 0); }
  Index end_tap(Index k) const { return std::min(k + 1, taps); }
};

/// Stores the sums over the taps [first, end) for Count vectors of outputs from k on.
template <int Count, class R, int N>
RYN_INLINE void sum_taps(const Problem<R>& p, Index k, Index first, Index end, Width<N> width) {
  std::array<Vec<R, N>, Count> sums{};
  for (Index j = first; j < end; ++j) {
    const R tap = p.kernel[j];
    unrolled<Count>([&](auto i) { sums[i] += load(p.signal + (k + i * N - j), width) * tap; });
  }
  unrolled<Count>([&](auto i) { store(p.result + k + i * N, sums[i]); });
}

/// Outputs near the ends, where the kernel overhangs the signal. The taps that all lanes share are summed as vectors.
template <class R>
RYN_FLATTEN void qpo_conv_direct_edge(const Problem<R>& p, Index begin, Index end) {
  sweep<R>(begin, end, [&](Index k, auto width) {
    const Index shared_first = p.first_tap(k + width - 1);
    const Index shared_end = p.end_tap(k);
    sum_taps<1>(p, k, shared_first, shared_end, width);
    for (Index i = k; i < k + width; ++i) {
      R sum = p.result[i];
      for (Index j = p.first_tap(i); j < shared_first; ++j) sum += p.signal[i - j] * p.kernel[j];
      for (Index j = shared_end; j < p.end_tap(i); ++j) sum += p.signal[i - j] * p.kernel[j];
      p.result[i] = sum;
    }
  });
}

template <class R>
RYN_FLATTEN void qpo_conv_direct(const Problem<R> p) {
  constexpr int vectors = 4;
  constexpr int lanes = lanes_of<R>;
  qpo_conv_direct_edge(p, 0, p.taps - 1);
  Index k = p.taps - 1;
  for (; k <= p.samples - vectors * lanes; k += vectors * lanes) sum_taps<vectors>(p, k, 0, p.taps, Width<lanes>{});
  sweep<R>(k, p.samples, [&](Index i, auto width) { sum_taps<1>(p, i, 0, p.taps, width); });
  qpo_conv_direct_edge(p, p.samples, p.samples + p.taps - 1);
}

/// Circular convolutions of 2^order points with one fixed operand, and the memory they need.
template <class R>
class CircularConvolution {
 public:
  Status prepare(Int order, const R* fixed, Index count) {
    FftContext<R>* context = nullptr;
    if (const Status status = qpo_fft_init_alloc_real(&context, order, qpo_scale_inv, 0)) return status;
    context_.reset(context);
    Int work_bytes = 0;
    qpo_fft_get_bufsize(Kind::real, context, &work_bytes);
    length_ = Int{1} << order;
    block_.reset(qpo_malloc<R>(2 * std::int64_t{length_} + ceil_div<Int>(work_bytes, sizeof(R))));
    if (!block_) return qpo_status_no_memory;
    if (work_bytes > 0) work_ = block_.get() + 2 * length_;
    transform_padded(fixed, count, block_.get());
    return qpo_status_ok;
  }

  /// The convolution of the fixed operand with `count` values followed by zeros; valid until the next call.
  const R* with(const R* values, Index count) {
    R* product = block_.get() + length_;
    transform_padded(values, count, product);
    qpo_mul_packed_inplace(block_.get(), product, length_);
    qpo_fft_inv_real_nyq_second(product, product, context_.get(), work_);
    return product;
  }

 private:
  struct FreeContext {
    void operator()(FftContext<R>* context) const { qpo_fft_free_real(context); }
  };

  // With a valid context and a work buffer, a transform cannot fail.
  void transform_padded(const R* values, Index count, R* spectrum) {
    qpo_copy(values, spectrum, count);
    qpo_zero(spectrum + count, length_ - count);
    qpo_fft_fwd_real_nyq_second(spectrum, spectrum, context_.get(), work_);
  }

  std::unique_ptr<FftContext<R>, FreeContext> context_;
  OwnedBlock<R> block_;
  R* work_ = nullptr;
  Int length_ = 0;
};

Int order_to_hold(std::int64_t points) { return std::bit_width(static_cast<std::uint64_t>(points - 1)); }

template <class R>
Status convolve_whole(const Problem<R>& p) {
  CircularConvolution<R> convolution;
  if (const Status status = convolution.prepare(order_to_hold(p.outputs()), p.signal, p.samples)) return status;
  return qpo_copy(convolution.with(p.kernel, p.taps), p.result, p.outputs());
}

template <class R>
Status convolve_blocks(const Problem<R>& p) {
  const Int order = order_to_hold(p.taps) + 2;
  CircularConvolution<R> convolution;
  if (const Status status = convolution.prepare(order, p.kernel, p.taps)) return status;
  const Index fresh = (Index{1} << order) - p.taps + 1;
  for (std::int64_t done = 0; done < p.outputs(); done += fresh) {
    // A later block starts with earlier samples; the outputs there are spoilt by the wrap-around, and dropped.
    const Index overlap = done == 0 ? 0 : p.taps - 1;
    const Index start = done - overlap;
    const R* block = convolution.with(p.signal + start, std::min(p.samples - start, overlap + fresh));
    qpo_copy(block + overlap, p.result + done, std::min<std::int64_t>(p.outputs() - done, fresh));
  }
  return qpo_status_ok;
}

}  // namespace

template <class R>
Status qpo_conv_linear(const R* x, Int x_length, const R* y, Int y_length, R* destination) {
  if (const Status status = check_vectors(std::min(x_length, y_length), x, y, destination)) return status;
  const Problem<R> p = x_length >= y_length ? Problem<R>{x, x_length, y, y_length, destination}
                                            : Problem<R>{y, y_length, x, x_length, destination};
  if (p.outputs() < fewest_fft_outputs || p.taps < fewest_fft_taps) {
    qpo_conv_direct(p);
    return qpo_status_ok;
  }
  return p.samples / 3 < p.taps ? convolve_whole(p) : convolve_blocks(p);
}

template Status qpo_conv_linear(const float*, Int, const float*, Int, float*);
template Status qpo_conv_linear(const double*, Int, const double*, Int, double*);

}  // namespace ryn::qpo
