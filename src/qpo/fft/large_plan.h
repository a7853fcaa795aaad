// How a transform too large for the cache is cut up, and the tables that it needs.
#pragma once

#include "qpo/fft/context.h"
#include "qpo/fft/tables.h"

namespace ryn::qpo {

/// The bit reversal moves square tiles whose rows are 512 bytes of complex data; a group of columns is as wide.
template <class R>
inline constexpr Int tile_bits = by_precision<R>(6, 5);

template <class R>
inline constexpr Index tile_side = Index{1} << tile_bits<R>;

template <class R>
inline constexpr Index tile_size = tile_side<R>* tile_side<R>;

/// One level of the engine views its 2^order points as a matrix. The rows are transformed first: in the cache if they
/// fit, by a further level otherwise. Radix-4 passes down the columns do the rest.
template <class R>
struct Level {
  Int order;

  constexpr Int outer_order() const { return order <= highest_in_cache_order<R> + 4 ? 4 : 8; }
  constexpr Int inner_order() const { return order - outer_order(); }
  constexpr Index rows() const { return Index{1} << outer_order(); }
  constexpr Index columns() const { return Index{1} << inner_order(); }
  constexpr bool is_innermost() const { return inner_order() <= highest_in_cache_order<R>; }
  constexpr Level inner() const { return {inner_order()}; }
};

struct LargePlan {
  Int table_bytes;
  Int work_bytes;
};

template <class R>
LargePlan qpo_fft_large_plan(Int order);

/// Builds the tables of a complex order at `area`, enters them and the work bytes in the context, and returns their
/// end.
///
/// The index tables come first: for each tile the offset of its partner, then the swap table of one tile. That lists
/// four times the middle bits of an index: pairs that are each other's reversal, a 0, the palindromes, and a 0.
template <class R>
std::byte* qpo_fft_large_tables(FftContext<R>& context, Int order, SineTable<R> sines, std::byte* area);

}  // namespace ryn::qpo
