// The network of the codelet of each length from 2 to 64.
#pragma once

#include "dft/networks/rader.h"

namespace ryn::dft {

/// Constants that the codelets hold a unit in the last place from the nearest double, and with them the twiddle factors
/// of length 61. The last bits of the results depend on them.
inline constexpr double codelet_constants[] = {
    0.3090169943749474,   // cos(2 pi / 5)
    0.7660444431189781,   // cos(2 pi / 9)
    0.6427876096865393,   // sin(2 pi / 9)
    0.17364817766693033,  // cos(4 pi / 9)
    0.4154150130018864,   // cos(4 pi / 11)
    0.9096319953545184,   // sin(4 pi / 11)
    0.19509032201612825,  // sin(pi / 16)
    0.29028467725446233,  // sin(3 pi / 32)
    0.24216105241892627,  // sqrt(19) / 18
    0.1301708279317776,   // sqrt(61) / 60
    0.7499999999999999,   // sin 60, squared
    // cos and sin of 2 pi k / 60 for k = 1, 7, 11 and 13
    0.9945218953682733, 0.10452846326765346, 0.7431448254773942, 0.6691306063588582,  //
    0.40673664307580015, 0.9135454576426009, 0.20791169081775931, 0.9781476007338057};

// A form named A_by_B runs its A-point stage first. A template argument is the root that the form is built on.

inline constexpr Form two_by_three = prime_factor(two, three);
inline constexpr Form two_by_five = prime_factor(two, five);
inline constexpr Form two_by_seven = prime_factor(two, seven);
inline constexpr Form two_by_eleven = prime_factor(two, eleven);
inline constexpr Form three_by_four = prime_factor(three, four);
inline constexpr Form three_by_five = prime_factor(three, five);
inline constexpr Form four_by_three = prime_factor(four, three);
inline constexpr Form four_by_seven = prime_factor(four, seven);
inline constexpr Form two_by_seven_by_three = prime_factor(two_by_seven, three);
inline constexpr Form three_by_five_by_two = prime_factor(three_by_five, two);

template <int Root>
inline constexpr Form nine = twiddled(three, three, Root);

inline constexpr Form two_by_nine = prime_factor(two, nine<2>);
inline constexpr Form four_by_nine = prime_factor(four, nine<4>);

template <int Root>
inline constexpr Form rader_eleven = rader(two_by_five, five, five, Root);

template <int Root>
inline constexpr Form thirteen = rader(three_by_four, two_by_three, four_by_three, Root);

template <int Root>
inline constexpr Form seventeen = rader(four_by_four, eight, four_by_four, Root);

template <int Root>
inline constexpr Form nineteen = rader(two_by_nine, nine<1>, nine<4>, Root);

template <int Root, int InnerRoot = 1>
inline constexpr Form twenty_three = rader(two_by_eleven, rader_eleven<InnerRoot>, rader_eleven<InnerRoot>, Root);

template <int Root>
inline constexpr Form twenty_nine = rader(four_by_seven, two_by_seven, four_by_seven, Root);

template <int Root>
inline constexpr Form thirty_one = rader(three_by_five_by_two, three_by_five, three_by_five, Root);

inline constexpr Form thirteen_by_four = prime_factor(thirteen<4>, four);

constexpr Spectrum prime_spectrum(const Sequence& x) {
  switch (x.size) {
    case 2: return two(x);
    case 3: return three(x);
    case 13: return thirteen<1>(x);
    case 17: return seventeen<1>(x);
    case 19: return nineteen<1>(x);
    case 23: return twenty_three<1>(x);
    case 29: return twenty_nine<1>(x);
    case 31: return thirty_one<1>(x);
    case 37: return rader(four_by_nine, prime_factor(nine<1>, two), twiddled(nine<1>, four))(x);
    case 41:
      return rader(prime_factor(root_five, eight), prime_factor(four, five),
                   twiddled(prime_factor(root_five, two), four))(x);
    case 43: return rader(two_by_seven_by_three, prime_factor(seven, three), twiddled(three, two_by_seven))(x);
    case 47: return rader(prime_factor(twenty_three<2>, two), twenty_three<1, 2>, twenty_three<1, 2>)(x);
    case 53:
      return rader(thirteen_by_four, prime_factor(two, rader(four_by_three, two_by_three, four_by_three, 2)),
                   twiddled(thirteen<1>, four))(x);
    case 59: return rader(prime_factor(twenty_nine<2>, two), twenty_nine<1>, twenty_nine<1>)(x);
    case 61: return rader(prime_factor(three_by_four, five), prime_factor(two_by_three, five), three_by_five)(x);
    default: return mirrored_pairs(x);
  }
}

constexpr Spectrum codelet_spectrum(const Sequence& x) {
  switch (x.size) {
    case 4: return four(x);
    case 6: return two_by_three(x);
    case 8: return eight(x);
    case 9: return nine<1>(x);
    case 10: return prime_factor(root_five, two)(x);
    case 12: return three_by_four(x);
    case 14: return two_by_seven(x);
    case 15: return prime_factor(five, three)(x);
    case 16: return sixteen(x);
    case 18: return prime_factor(nine<2>, two)(x);
    case 20: return prime_factor(five, four)(x);
    case 21: return prime_factor(seven, three)(x);
    case 22: return prime_factor(eleven, two)(x);
    case 24: return prime_factor(eight, three)(x);
    case 25: return twiddled(five, five)(x);
    case 26: return prime_factor(thirteen<2>, two)(x);
    case 27: return twiddled(three, nine<1>)(x);
    case 28: return four_by_seven(x);
    case 30: return prime_factor(two_by_five, three)(x);
    case 32: return twiddled(eight, four)(x);
    case 33: return prime_factor(eleven, three)(x);
    case 34: return prime_factor(two, seventeen<2>)(x);
    case 35: return prime_factor(root_five, seven, rader(prime_factor(three, two), three, three))(x);
    case 36: return four_by_nine(x);
    case 38: return prime_factor(two, nineteen<2>)(x);
    case 39: return prime_factor(thirteen<2>, three)(x);
    case 40: return prime_factor(eight, five)(x);
    case 42: return two_by_seven_by_three(x);
    case 44: return prime_factor(four, eleven)(x);
    case 45: return prime_factor(five, nine<4>)(x);
    case 46: return prime_factor(twenty_three<2>, two)(x);
    case 48: return prime_factor(sixteen, three)(x);
    case 49: return twiddled(seven, seven)(x);
    case 50: return prime_factor(twiddled(root_five, five, root_five, 2), two)(x);
    case 51: return prime_factor(seventeen<3>, three)(x);
    case 52: return thirteen_by_four(x);
    case 54: return prime_factor(two, twiddled(three, nine<2>, 2))(x);
    case 55: return prime_factor(eleven, five)(x);
    case 56: return prime_factor(seven, two_by_four)(x);
    case 57: return prime_factor(nineteen<16>, three)(x);
    case 58: return prime_factor(rader(four_by_seven, two_by_seven, seven, 2), two)(x);
    case 60: return prime_factor(prime_factor(three, five, root_five), four)(x);
    case 62: return prime_factor(thirty_one<29>, two)(x);
    case 63: return prime_factor(seven, nine<2>)(x);
    case 64: return twiddled(four_by_four, four)(x);
    default: return prime_spectrum(x);
  }
}

constexpr Sequence codelet_network(const Sequence& x) { return outputs(codelet_spectrum(x)); }

}  // namespace ryn::dft
