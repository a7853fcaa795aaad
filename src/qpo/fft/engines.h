// What the transforms hand their work to, once the arguments are checked. Work memory starts on a 64-byte boundary.
#pragma once

#include "qpo/fft/context.h"

namespace ryn::qpo {

/// The complex engines for interleaved or split data. The order is the context's, or one less for a real context.
template <class R, Kind K, Direction D>
struct InCacheEngine {
  /// Never scales.
  static void qpo_fft_incache(const FftContext<R>& context, Source<R, K> source, Destination<R, K> destination,
                              Int order, R* work);
};

template <class R, Kind K, Direction D>
struct LargeEngine {
  /// Scales as the context asks.
  static void qpo_fft_large(const FftContext<R>& context, Source<R, K> source, Destination<R, K> destination, Int order,
                            R* work);
};

#define RYN_INSTANTIATE_ENGINE(Engine, R)                           \
  template struct Engine<R, Kind::interleaved, Direction::forward>; \
  template struct Engine<R, Kind::interleaved, Direction::inverse>; \
  template struct Engine<R, Kind::split, Direction::forward>;       \
  template struct Engine<R, Kind::split, Direction::inverse>

/// Turns the spectrum of a real signal read as `half` complex points into bins 1 to half - 1 of its own spectrum.
template <class R>
void qpo_fft_real_post_fwd(Complex<R>* data, Index half, const R* table);

/// The opposite, short of a factor 1 / 2. Neither touches element 0.
template <class R>
void qpo_fft_real_pre_inv(const Complex<R>* source, Complex<R>* destination, Index half, const R* table);

}  // namespace ryn::qpo
