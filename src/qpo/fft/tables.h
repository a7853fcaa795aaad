// The tables of an FFT context. All their values are copied from one quarter of a sine wave.
//
// A builder writes at `memory` and returns the first 64-byte boundary after the bytes reserved for its table.
#pragma once

#include <cstddef>

#include "common/vec.h"
#include "qpo/types.h"

namespace ryn::qpo {

/// sin(2 pi i / 2^order) for i = 0 to 2^order / 4.
template <class R>
struct SineTable {
  const R* sines;
  Int order;

  /// exp(-2 pi i k / 2^root_order), for a k in the first three quadrants.
  Complex<R> root(Index k, Int root_order) const {
    const Index j = k << (order - root_order);
    const Index quarter = Index{1} << (order - 2);
    if (j <= quarter) return {sines[quarter - j], -sines[j]};
    if (j <= 2 * quarter) return {-sines[j - quarter], -sines[2 * quarter - j]};
    return {-sines[3 * quarter - j], sines[j - 2 * quarter]};
  }
};

/// Up to this order, one constant sine table serves.
inline constexpr Int static_sine_order = 10;

template <class R>
SineTable<R> qpo_sine_quarter_1024();

/// Computes the sine table of an order with the core's sine and cosine.
template <class R>
SineTable<R> qpo_sine_quarter_build(Int order, R* memory);

/// The successor of `reversed` when the numbers below `count`, a power of two, are counted with their bits reversed.
constexpr Int next_reversed(Int reversed, Int count) {
  Int bit = count / 2;
  for (; (reversed & bit) != 0; bit /= 2) reversed -= bit;
  return reversed + bit;
}

/// Entry i is twice the reversal of the order - 2 bits of i. A 0 follows.
std::byte* qpo_fft_bitrev_table(Int order, std::byte* memory);

/// Writes the record that one step of a radix-4 pass reads, and returns its end: for each power p from 1 to `powers`,
/// the real and then the imaginary parts of the roots p k of the given order, for `lanes` values of k from `first` on.
template <class R>
R* write_twiddle_record(R* record, SineTable<R> sines, Int order, Index first, int lanes, int powers);

/// The records of every radix-4 pass of the in-cache engine, by rising span.
template <class R>
std::byte* qpo_fft_radix4_twiddles(Int order, SineTable<R> sines, std::byte* memory);

/// From this order on, the twiddle factors of the recombination are products of a fine and a coarse entry.
inline constexpr Int lowest_two_level_order = 18;

template <class R>
inline constexpr Int fine_entries = 8192 / sizeof(Complex<R>);

template <class R>
constexpr Int recombination_table_bytes(Int order) {
  const Int quarter = Int{1} << (order - 2);
  const Int entries = order < lowest_two_level_order ? quarter : fine_entries<R> + quarter / fine_entries<R>;
  return entries * sizeof(Complex<R>);
}

/// The roots 1 to n / 4 for the recombination of n = 2^order reals, two entries at a time: doubles as two real and two
/// imaginary parts, floats with the later entry first. The flat forward table holds them `halved`. The two-level table
/// holds the first `fine_entries` of them, then every root whose index is a multiple of that count, in plain pairs.
template <class R>
std::byte* qpo_fft_real_twiddles(Direction direction, Int order, SineTable<R> sines, std::byte* memory);

}  // namespace ryn::qpo
