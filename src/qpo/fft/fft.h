// The FFT of n = 2^order points, in single and double precision.
//
// Ask for the byte counts, initialise a context in that much memory, then transform as often as needed. Memory handed
// to these routines may start anywhere: they round it up to a multiple of 64 bytes, for which the counts leave room.
// Several threads may use one context at once, each with a work buffer of its own.
#pragma once

#include "qpo/fft/context.h"

namespace ryn::qpo {

/// `flag` is one of the qpo_scale_ constants. The hint has no effect.
template <class R>
Status qpo_fft_get_size(Kind kind, Int order, Int flag, Int hint, Int* context_bytes, Int* init_bytes, Int* work_bytes);

/// `memory` must stay in place while the context is in use; `init_buffer` is needed only during this call.
template <class R>
Status qpo_fft_init(Kind kind, FftContext<R>** context, Int order, Int flag, Int hint, void* memory, void* init_buffer);

/// Creates a real context in a block of its own, which `qpo_fft_free_real` releases.
template <class R>
Status qpo_fft_init_alloc_real(FftContext<R>** context, Int order, Int flag, Int hint);

template <class R>
Status qpo_fft_free_real(FftContext<R>* context);

template <class R>
Status qpo_fft_get_bufsize(Kind kind, const FftContext<R>* context, Int* work_bytes);

// The transforms. Source and destination are the same array or do not overlap. If the order needs a work buffer and
// `work` is null, one is allocated for the call. A transform that fails has written nothing.

template <class R>
Status qpo_fft(Direction direction, Source<R, Kind::interleaved> source, Destination<R, Kind::interleaved> destination,
               const FftContext<R>* context, void* work);

template <class R>
Status qpo_fft_split(Direction direction, Source<R, Kind::split> source, Destination<R, Kind::split> destination,
                     const FftContext<R>* context, void* work);

/// The layouts of the spectrum X of n reals, n being even. X[0] and X[n / 2] are real.
enum SpectrumLayout {
  qpo_layout_nyq_second,  ///< n reals: X[0], X[n / 2], then both parts of X[1] to X[n / 2 - 1].
  qpo_layout_nyq_last,    ///< n reals: X[0], both parts of X[1] to X[n / 2 - 1], then X[n / 2].
  qpo_layout_cplx_half,   ///< n + 2 reals: both parts of X[0] to X[n / 2]; the two zeros among them are never read.
};

template <class R>
Status qpo_fft_fwd_real_nyq_second(const R* source, R* destination, const FftContext<R>* context, void* work);

template <class R>
Status qpo_fft_inv_real_nyq_second(const R* source, R* destination, const FftContext<R>* context, void* work);

template <class R>
Status qpo_fft_inv_real_cplx_half(const R* source, R* destination, const FftContext<R>* context, void* work);

}  // namespace ryn::qpo
