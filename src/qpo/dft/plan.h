// The mixed-radix plan of a length n = p0 * p1 * ... * pL * q, a decimation in time. The first stage transforms strided
// columns of q elements, the leaves; then the twiddle stage of each level k, from L to 0, combines p[k] transforms
// into one. Levels that fit the cache run breadth-first, all their blocks in one call; larger ones are split first.
#pragma once

#include <array>

#include "common/scalar.h"

namespace ryn::qpo {

/// What differs between the plans of the two precisions.
template <class R>
struct PlanLimits {
  /// The largest trial divisor, and the largest last factor of a length that is not a multiple of `block`.
  static constexpr Int largest_prime = is_single<R> ? 50 : 90;
  static constexpr Int largest_cofactor = 150;
  static constexpr Int breadth_first = is_single<R> ? 2000 : 500;

  /// A length that is a multiple of this keeps its data in blocks between stages: so many real parts, then as many
  /// imaginary parts.
  static constexpr Int block = 16 / sizeof(R);
};

/// Larger odd factors have no kernels of their own.
inline constexpr Int largest_fixed_radix = 13;

constexpr bool is_generic(Int radix) { return radix % 2 != 0 && radix > largest_fixed_radix; }

template <class R>
struct Factor {
  Int radix;
  Int sub_length;                   ///< Of the transforms that this level combines.
  Int stride;                       ///< In the signal, between the first elements of those transforms.
  Int block_count;                  ///< How many transforms of this level one breadth-first pass holds.
  const Complex<R>* generic_table;  ///< The roots of unity of a generic radix.
  const Complex<R>* twiddles;       ///< See `TwiddleLayout`.

  Int length() const { return radix * sub_length; }
};

/// The first input of a radix whose twiddles a table holds. A generic table has those of input 0 too, which are 1 and
/// never read.
constexpr Int first_twiddled_input(Int radix) { return is_generic(radix) ? 0 : 1; }

/// The twiddles of a level lie in the order in which its stage reads them: for each run of neighbouring columns, and in
/// it for each input from `first_twiddled_input` to radix - 1, the factors of those columns, laid out like the data. A
/// run of one column is a row of the table. Single-precision pairs of an odd sub-length leave the room of column 0
/// unwritten, whose factors are 1 and never read.
struct TwiddleLayout {
  Int first_column;
  Int run;
  bool blocked;
};

template <class R>
constexpr TwiddleLayout twiddle_layout(Int radix, Int sub_length, bool odd_real) {
  constexpr Int block = PlanLimits<R>::block;
  if (sub_length % block == 0) return {0, block, true};
  if (odd_real || is_generic(radix) || block / 2 == 1) return {0, 1, false};
  return {sub_length % 2, block / 2, false};
}

template <class R>
struct MixedRadixPlan {
  Int last_level;
  const Int* index_list;              ///< Where each block of leaves of a breadth-first pass begins in the signal.
  std::array<Factor<R>, 20> factors;  ///< The levels, then the leaf, of which only radix and table are set.

  Int length() const { return factors[0].length(); }
  const Factor<R>& leaf() const { return factors[last_level + 1]; }
  const Factor<R>& deepest() const { return factors[last_level]; }

  /// Whether a transform of this level is split into its sub-transforms instead of being one pass.
  bool splits(Int level) const { return level < last_level && factors[level].length() > PlanLimits<R>::breadth_first; }

  /// Factorises n, which is no power of two, and fills in all but the tables. False if n has no plan.
  bool factorise(Int n);

  /// The complex elements of work memory that a transform asks for.
  Int work_elements() const;
};

/// Fills the twiddles of one level from roots[t * step] = exp(-2 pi i t / n), n being the length of the plan.
template <class R>
void fill_twiddles(const Factor<R>& level, bool odd_real, const Complex<R>* roots, Index step, Complex<R>* table);

/// Fills the `deepest().block_count` entries of an index list: a reversal of the digits of the block number.
template <class R>
void fill_index_list(const MixedRadixPlan<R>& plan, Int* list);

}  // namespace ryn::qpo
