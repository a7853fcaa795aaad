/*
 * Splits a transform length into radices and derives from them the levels, work size, twiddle
 * factors and leaf offsets of a mixed-radix plan. The factorisation must run first: it sets the
 * strides and block counts that the other functions read, and leaves the table pointers of the
 * factors null. The fill functions write into arrays that the caller provides.
 */
#include "qpo/dft/plan.h"

#include <algorithm>
#include <utility>

namespace ryn::qpo {
namespace {

class RadixList {
 public:
  /// A 3 that follows a lone 2 joins it.
  void append(Int radix) {
    if (radix == 3 && count_ == 1 && radices_[0] == 2) {
      radices_[0] = 6;
    } else {
      radices_[count_++] = radix;
    }
  }

  /// The even factor, grown to 8 or 16 by a 4 if there is one, trades places with the last factor to become the leaf.
  /// Every level is then 4 or an odd prime.
  void put_even_factor_last() {
    if (radices_[1] == 4) {
      radices_[1] *= radices_[0];
      // The shift sees the old count and the decrement then drops one entry: 2, 4, 4, 3 becomes 8,
      // 4, 3, and the swap below makes it 3, 4, 8.
      std::shift_left(radices_.begin(), radices_.begin() + count_--, 1);
    }
    if (radices_[0] % 2 == 0) std::swap(radices_[0], radices_[count_ - 1]);
  }

  Int size() const { return count_; }
  Int operator[](Int k) const { return radices_[k]; }

 private:
  std::array<Int, 20> radices_{};
  Int count_ = 0;
};

}  // namespace

template <class R>
bool MixedRadixPlan<R>::factorise(Int n) {
  using Limits = PlanLimits<R>;
  Int rest = n;
  Int fours = 0;
  for (; rest % 4 == 0; rest /= 4) ++fours;

  RadixList radices;
  if (rest % 2 == 0) {
    radices.append(2);
    rest /= 2;
  }
  for (; fours > 0; --fours) radices.append(4);
  // A divisor that fits is tried again, so repeated primes are found. As divisor * divisor <=
  // rest, a division never leaves 1, and the loop ends with a prime in rest.
  for (Int divisor = 3; divisor * divisor <= rest;) {
    if (rest % divisor == 0) {
      radices.append(divisor);
      rest /= divisor;
    } else if (divisor += 2; divisor > Limits::largest_prime) {
      return false;
    }
  }
  // An empty list means that n is itself an odd prime, which would leave no level above the leaf.
  if (radices.size() == 0 || rest > (n % Limits::block == 0 ? Limits::largest_cofactor : Limits::largest_prime)) {
    return false;
  }
  radices.append(rest);
  radices.put_even_factor_last();

  last_level = radices.size() - 2;
  Int stride = 1;
  Int block_count = 1;
  for (Int k = 0; k <= last_level; ++k) {
    // For n = 360 the radices are 5, 3, 3, 8: the levels get sub-lengths 72, 24, 8 and strides 1,
    // 5, 15.
    factors[k] = {radices[k], n / stride / radices[k], stride, block_count};
    stride *= radices[k];
    // A level too long for one pass is split, so the count restarts at 1 below it.
    block_count = factors[k].length() > Limits::breadth_first ? 1 : block_count * radices[k];
  }
  factors[last_level + 1] = {radices[last_level + 1]};
  return true;
}

template <class R>
Int MixedRadixPlan<R>::work_elements() const {
  constexpr Int block = PlanLimits<R>::block;
  Int generic = 0;
  for (Int k = 0; k <= last_level + 1; ++k) {
    // The largest generic radix counts, not their sum: length 68 = 17 * 4 asks for 68 + 17 * 4
    // elements in single precision.
    if (is_generic(factors[k].radix))
      generic = std::max(generic, factors[k].radix * (length() % block == 0 ? block : 1));
  }
  return length() + generic;
}

template <class R>
void fill_twiddles(const Factor<R>& level, bool odd_real, const Complex<R>* roots, Index step, Complex<R>* table) {
  const auto [first_column, run, blocked] = twiddle_layout<R>(level.radix, level.sub_length, odd_real);
  const Int first_input = first_twiddled_input(level.radix);
  R* out = as_reals(table + first_column * (level.radix - first_input));
  for (Index column = first_column; column < level.sub_length; column += run) {
    for (Index input = first_input; input < level.radix; ++input, out += 2 * run) {
      for (Index j = 0; j < run; ++j) {
        // As stride * radix * sub_length is n, the exponent before scaling by step stays below n
        // and needs no reduction.
        const Complex<R> root = roots[(column + j) * input * level.stride * step];
        out[blocked ? j : 2 * j] = root.re;
        out[blocked ? run + j : 2 * j + 1] = root.im;
      }
    }
  }
}

template <class R>
void fill_index_list(const MixedRadixPlan<R>& plan, Int* list) {
  for (Int block = 0; block < plan.deepest().block_count; ++block) {
    list[block] = 0;
    // The lowest digit belongs to the level next to the deepest. With radices 5, 3, 3, 8, block 5
    // has digits 2 and 1 and begins at 2 * 5 + 1 * 1 = 11.
    for (Int k = plan.last_level - 1, digits = block; digits > 0; digits /= plan.factors[k--].radix) {
      list[block] += digits % plan.factors[k].radix * plan.factors[k].stride;
    }
  }
}

template struct MixedRadixPlan<float>;
template struct MixedRadixPlan<double>;
template void fill_twiddles(const Factor<float>&, bool, const ComplexF*, Index, ComplexF*);
template void fill_twiddles(const Factor<double>&, bool, const ComplexD*, Index, ComplexD*);
template void fill_index_list(const MixedRadixPlan<float>&, Int*);
template void fill_index_list(const MixedRadixPlan<double>&, Int*);

}  // namespace ryn::qpo
