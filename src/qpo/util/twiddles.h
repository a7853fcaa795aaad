// The tables of the transforms of any length n, made of the twiddle factors w[k] = exp(-2 pi i k / n).
//
// A builder starts at the first 64-byte boundary of `memory` and returns the address just after its table.
#pragma once

#include <cstddef>

#include "common/sizes.h"
#include "qpo/types.h"

namespace ryn::qpo {

inline constexpr double two_pi = 6.283185307179586;

/// Rounds a count of bytes up to a multiple of 64.
constexpr Int padded(std::int64_t bytes) { return static_cast<Int>(round_up<std::int64_t>(bytes, block_alignment)); }

/// Where a table that is built in `memory` starts.
template <class T>
T* table_at(void* memory) {
  return static_cast<T*>(align_up(memory, block_alignment));
}

/// w[0] to w[n - 1], exactly symmetric.
template <class R>
std::byte* qpo_twiddle_table(Int n, void* memory);

template <class R>
constexpr Int qpo_twiddle_table_bytes(std::int64_t n) {
  return padded(n * sizeof(Complex<R>));
}

/// The table of the direct method: the n twiddle factors, taken from those of a multiple of n, then twice the n
/// integers 0, 2, 4, ...
template <class R>
std::byte* qpo_twiddle_subsample(Int n, const Complex<R>* source, Int source_length, void* memory);

template <class R>
constexpr Int qpo_direct_table_bytes(std::int64_t n) {
  return padded(n * (sizeof(Complex<R>) + 2 * sizeof(Int)));
}

/// The recombination table of a real transform: w[1] to w[(n + 3) / 4] from `twiddles`, each as `halved` for the
/// forward direction. Floats are plain pairs; doubles come two entries at a time, as two real and two imaginary parts.
template <class R>
std::byte* qpo_real_twiddle(Direction direction, Int n, const Complex<R>* twiddles, void* memory);

template <class R>
constexpr Int qpo_real_twiddle_bytes(std::int64_t n) {
  return padded(((n + 3) / 4 + by_precision<R>(0, 1)) * sizeof(Complex<R>));
}

/// (w + i) / 2, the form in which the forward recombination takes its twiddle factors.
template <class R>
Complex<R> halved(Complex<R> w) {
  return {R{0.5} * w.re, static_cast<R>(0.5 + 0.5 * w.im)};
}

}  // namespace ryn::qpo
