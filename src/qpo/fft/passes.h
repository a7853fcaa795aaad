// The radix-4 passes that both engines are made of: decimation in time, on data in bit-reversed order.
//
// A first pass leaves transforms of 4 points (even orders) or 8 points (odd orders) in the work memory. A pass of span
// s then joins each four neighbouring transforms of s points into one of 4 s.
#pragma once

#include "qpo/codelets/butterflies.h"
#include "qpo/fft/runs.h"

namespace ryn::qpo {

/// So many points, 16 KiB, go through all their passes before the next ones are touched.
template <class R>
inline constexpr Index resident_points = 16384 / sizeof(Complex<R>);

/// The radix of the first pass of a transform of n points, which is also the span of the second.
constexpr Index first_radix(Index n) { return (n & 0x55555555) != 0 ? 4 : 8; }

/// The records of the pass of a span. Each earlier pass has three factors for each point of its own span.
template <class R>
const R* twiddle_section(const R* twiddles, Index span) {
  return twiddles + 2 * (span - first_radix(span));
}

/// The last step of a first pass. Lane l of y[m] is point m of a short transform that belongs at place(l). Transforms
/// of four floats are stored as runs of four, which the pass of span 4 widens.
template <class R, std::size_t Radix, class Place>
RYN_INLINE void store_short_transforms(const std::array<Run<R>, Radix>& y, Place place) {
  if constexpr (!is_single<R>) {
    unrolled<Radix / 4>([&](auto quad) {
      auto runs = transposed_quads(&y[4 * quad]);
      unrolled<4>([&](auto lane) { store_run(place(lane) + 4 * quad, runs[lane]); });
    });
  } else if constexpr (Radix == 4) {
    auto runs = transposed_quads(&y[0]);
    unrolled<4>([&](auto lane) {
      halves<0>(runs[lane].re, runs[lane].im).store(place(lane).data);
      halves<1>(runs[lane].re, runs[lane].im).store(place(constant<lane + 4>).data);
    });
  } else {
    auto front = transposed_quads(&y[0]);
    auto back = transposed_quads(&y[4]);
    unrolled<4>([&](auto lane) {
      store_run(place(lane), halves<0>(front[lane], back[lane]));
      store_run(place(constant<lane + 4>), halves<1>(front[lane], back[lane]));
    });
  }
}

/// `run`, kept in registers: left to itself, the compiler reads a value again from memory at each of its uses, and the
/// loads, not the arithmetic, then bound a pass.
template <class R, int N>
RYN_INLINE Run<R, N> held(Run<R, N> run) {
  return {in_register(run.re), in_register(run.im)};
}

template <class R, int N = lanes_of<R>>
RYN_INLINE Run<R, N> record_entry(const R* record, int power) {
  return held(load_run<N>(BlockSplit<const R>{record} + (power - 1) * N));
}

/// One run from each quarter of a group. The quarters are in bit-reversed order, so the second takes the square of the
/// twiddle factor and the third the factor itself.
template <Direction D, class V, class Quarter, class Power>
RYN_INLINE std::array<V, 4> twiddled_butterfly(Quarter quarter, Power power) {
  V c = twiddled<D>(quarter(2), power(1));
  V d = twiddled<D>(quarter(3), power(3));
  V b = twiddled<D>(quarter(1), power(2));
  return butterfly<D>(std::array{quarter(0), c, b, d});
}

/// Joins the four transforms of `span` points at `from` into one at `to`, which may be the same memory.
template <Direction D, class R, class Out>
RYN_INLINE void join_quarters(BlockSplit<R> from, Out to, const R* records, Index span) {
  constexpr int lanes = lanes_of<R>;
  for (Index j = 0; j < span; j += lanes, records += 6 * lanes) {
    auto y = twiddled_butterfly<D, Run<R>>([&](int q) { return held(load_run<lanes>(from + (j + q * span))); },
                                           [&](int power) { return record_entry(records, power); });
    unrolled<4>([&](auto q) { store_run(to + (j + q * span), y[q]); });
  }
}

/// The pass that leaves the work memory.
template <Direction D, class R, class Out>
RYN_FLATTEN void qpo_fft_radix4_last(BlockSplit<R> work, Out destination, const R* records, Index span) {
  join_quarters<D>(work, destination, records, span);
}

/// A pass over n points, in place. `Span` is a constant for the shortest spans, whose inner loop then disappears.
template <Direction D, class R, class Span>
[[gnu::noinline]] RYN_FLATTEN void qpo_fft_radix4_pass(BlockSplit<R> data, const R* records, Span span, Index n) {
  for (Index group = 0; group < n; group += 4 * span) join_quarters<D>(data + group, data + group, records, span);
}

template <Direction D>
void qpo_fft_radix4_span4(BlockSplit<double> data, const double* records, Index n) {
  qpo_fft_radix4_pass<D>(data, records, constant<4>, n);
}

/// The run of four at `low` beside the one at `high`. The second is broadcast and blended in rather than inserted,
/// which would cross the halves of the register; the compiler, left to itself, turns the two back into an insertion.
RYN_INLINE Run<float> load_joined(BlockSplit<float> low, BlockSplit<float> high) {
  const auto part = [&](int offset) {
    const auto upper =
        in_register(Vec<float>{_mm256_broadcast_ps(reinterpret_cast<const __m128*>(high.data + offset))});
    return Vec<float>{_mm256_blend_ps(_mm256_castps128_ps256(_mm_loadu_ps(low.data + offset)), upper.raw, 0xf0)};
  };
  return {part(0), part(4)};
}

/// Floats take two groups at a time, one in each half of the registers, and leave runs of eight.
template <Direction D>
RYN_FLATTEN void qpo_fft_radix4_span4(BlockSplit<float> data, const float* record, Index n) {
  auto powers = array_of<3>([&](auto p) {
    auto entry = record_entry<float, 4>(record, p + 1);
    return joined(entry, entry);
  });
  for (Index group = 0; group < n; group += 32) {
    auto first = data + group;
    auto second = first + 16;
    auto y = twiddled_butterfly<D, Run<float>>([&](int q) { return load_joined(first + 4 * q, second + 4 * q); },
                                               [&](int power) { return powers[power - 1]; });
    // The first group's runs take the low halves of the results as they are, in pieces of four; only the second
    // group's are joined across the register halves.
    unrolled<4>([&](auto q) {
      float* re = (first + q / 2 * 8).data + q % 2 * 4;
      store_run(Split<float>{re, re + 8}, Run<float, 4>{y[q].re.low(), y[q].im.low()});
    });
    store_run(second, halves<1>(y[0], y[1]));
    store_run(second + 8, halves<1>(y[2], y[3]));
  }
}

/// The passes after the first over n resident points, until they are transforms of `length` points each.
template <Direction D, class R>
void resident_passes(BlockSplit<R> data, Index n, Index length, const R* twiddles) {
  const Index radix = first_radix(length);
  if (radix == 4) {
    qpo_fft_radix4_span4<D>(data, twiddles, n);
  } else {
    qpo_fft_radix4_pass<D>(data, twiddles, constant<8>, n);
  }
  for (Index span = 4 * radix; span < length; span *= 4) {
    qpo_fft_radix4_pass<D>(data, twiddle_section(twiddles, span), span, n);
  }
}

/// Completes, depth first, the transform of the n points from `offset` on. prepare(offset, count) is called for each
/// resident part just before its passes.
template <Direction D, class R, class Prepare>
void qpo_fft_subfft(BlockSplit<R> work, Index offset, Index n, const R* twiddles, const Prepare& prepare) {
  if (n <= resident_points<R>) {
    prepare(offset, n);
    return resident_passes<D>(work + offset, n, n, twiddles);
  }
  const Index span = n / 4;
  for (int q = 0; q < 4; ++q) qpo_fft_subfft<D>(work, offset + q * span, span, twiddles, prepare);
  qpo_fft_radix4_pass<D>(work + offset, twiddle_section(twiddles, span), span, n);
}

/// Everything between the first pass and the result, for a transform of n points.
template <Direction D, class R, class Out, class Prepare>
void finish_transform(BlockSplit<R> work, Out destination, Index n, const R* twiddles, const Prepare& prepare) {
  const Index span = n / 4;
  if (n <= resident_points<R>) {
    prepare(0, n);
    resident_passes<D>(work, n, span, twiddles);
  } else {
    for (int q = 0; q < 4; ++q) qpo_fft_subfft<D>(work, q * span, span, twiddles, prepare);
  }
  qpo_fft_radix4_last<D>(work, destination, twiddle_section(twiddles, span), span);
}

}  // namespace ryn::qpo
