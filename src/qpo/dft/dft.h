// The discrete Fourier transform of any length, in single and double precision.
//
// Create a context for a length and a kind of data, transform as often as needed, and free it. Several threads may use
// one context at once, each with a work buffer of its own.
#pragma once

#include "qpo/dft/plan.h"
#include "qpo/fft/fft.h"

namespace ryn::qpo {

/// The first word of a context, which tells it from an FFT context too.
template <class R>
constexpr Int dft_kind(Kind kind) {
  return by_precision<R>(13, 16) + (kind == Kind::interleaved ? 0 : kind == Kind::split ? 1 : 2);
}

/// All that a transform needs; its tables follow it in the same memory. The algorithm is chosen when it is built: a
/// codelet up to 16 points, the FFT for a power of two, the mixed-radix plan for a length with small factors, and else
/// the definition for a short length and Bluestein's method for a long one. A real transform of even length is a
/// complex one of half the length, to which the algorithm then belongs, and a recombination.
template <class R>
struct DftContext {
  Int kind;
  Int length;
  Int fwd_scaled;
  Int inv_scaled;
  R scale;
  Int hint;
  Int work_bytes;
  Int use_fft;
  Int odd_real;
  Int bluestein_length;
  const Complex<R>* direct_table;
  const R* real_fwd_twiddles;
  const R* real_inv_twiddles;
  const Complex<R>* chirp;
  const Complex<R>* chirp_filter;
  FftContext<R>* fft;
  const DftContext* bluestein_dft;
  Int mixed_radix;
  MixedRadixPlan<R> plan;
  Int owns_block;
  void* block;

  bool scales(Direction direction) const { return direction == Direction::forward ? fwd_scaled : inv_scaled; }
};

/// `flag` is one of the qpo_scale_ constants. The hint has no effect. Each count leaves room for aligning its memory.
template <class R>
Status qpo_dft_get_size(Kind kind, Int length, Int flag, Int hint, Int* context_bytes, Int* init_bytes,
                        Int* work_bytes);

/// Builds a context for interleaved data at the very start of `memory`. `init_buffer` is needed only during this call.
template <class R>
Status qpo_dft_init(Int length, Int flag, Int hint, DftContext<R>* memory, void* init_buffer);

/// Creates a context in a block of its own. On failure nothing stays allocated, and `*context` is not written.
template <class R>
Status qpo_dft_create(Kind kind, DftContext<R>** context, Int length, Int flag, Int hint);

template <class R>
Status qpo_dft_free(Kind kind, DftContext<R>* context);

/// The bytes that a work buffer must hold from its first 64-byte boundary on.
template <class R>
Status qpo_dft_get_bufsize(Kind kind, const DftContext<R>* context, Int* work_bytes);

// The transforms. Source and destination are the same array or do not overlap. If the length needs a work buffer and
// `work` is null, one is allocated for the call.

template <class R>
Status qpo_dft(Direction direction, Source<R, Kind::interleaved> source, Destination<R, Kind::interleaved> destination,
               const DftContext<R>* context, void* work);

template <class R>
Status qpo_dft_split(Direction direction, Source<R, Kind::split> source, Destination<R, Kind::split> destination,
                     const DftContext<R>* context, void* work);

// The spectrum of an odd number n of reals has no bin n / 2. Both packed layouts are then X[0] followed by both parts
// of the other bins, and `qpo_layout_cplx_half` has n + 1 reals.

template <class R>
Status qpo_dft_fwd_real_nyq_second(const R* source, R* destination, const DftContext<R>* context, void* work);

template <class R>
Status qpo_dft_fwd_real_nyq_last(const R* source, R* destination, const DftContext<R>* context, void* work);

template <class R>
Status qpo_dft_fwd_real_cplx_half(const R* source, R* destination, const DftContext<R>* context, void* work);

template <class R>
Status qpo_dft_inv_real_nyq_second(const R* source, R* destination, const DftContext<R>* context, void* work);

template <class R>
Status qpo_dft_inv_real_cplx_half(const R* source, R* destination, const DftContext<R>* context, void* work);

}  // namespace ryn::qpo
