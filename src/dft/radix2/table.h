// The layout of the radix-2 table, which the core reads too, and builds itself in double precision.
//
// Block k of a stage has the twiddle tau(k) = exp(-pi i r), r being the binary fraction made of the bits of k in
// reverse. Entry 0 of each list of them may hold constants in place of ones, and is never read.
#pragma once

#include "dft/core/legacy.h"

namespace ryn::dft::radix2 {

/// tau(k) and tau(2k).
template <class R>
struct TwiddlePair {
  Complex<R> a;
  Complex<R> b;
};

/// The same, and their product.
template <class R>
struct TwiddleTriple {
  Complex<R> a;
  Complex<R> b;
  Complex<R> ab;
};

/// The orders from which a table holds stage twiddles, and indexed ones.
inline constexpr int lowest_staged_order = 13;
inline constexpr int lowest_indexed_order = 15;

/// The stages of up to 2^in_cache_order points have built-in twiddles.
inline constexpr int in_cache_order = 10;

/// A table of order 3 holds cos(pi / 4) as this float.
inline constexpr int place_of_root_half = 4;

/// Where the twiddles start in the block of a table.
inline void* twiddle_base(void* block) { return align_up(static_cast<std::byte*>(block) + 1, scratch_alignment()); }

/// The n / 4 triples are followed by n / 1024 pairs; in single precision, 64 bytes of constants lie between.
template <class R, class Byte>
auto* group_twiddles(Byte* table, int order) {
  using Pair = std::conditional_t<std::is_const_v<Byte>, const TwiddlePair<R>, TwiddlePair<R>>;
  return reinterpret_cast<Pair*>(table + (sizeof(TwiddleTriple<R>) << order) / 4 + (is_single<R> ? 64 : 0));
}

}  // namespace ryn::dft::radix2
