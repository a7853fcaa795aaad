// The built-in twiddles of the transforms that fit the cache, in the working layout.
#pragma once

#include "dft/networks/forms.h"
#include "dft/radix2/groups.h"

namespace ryn::dft::radix2 {

/// Sections for the orders from 4 up. That of an odd order serves a radix-2 stage: w^j for the first quarter of the
/// circle. That of an even order serves a radix-4 stage: for each group of such j, the groups of w^j, w^2j and w^3j.
template <class R>
class PositionTwiddles {
 public:
  static constexpr int lowest_order = 4;
  static constexpr int highest_order = is_single<R> ? 12 : 10;

  constexpr PositionTwiddles() {
    constexpr int circle = 1 << highest_order;
    std::array<R, circle / 4 + 1> cosines{};
    for (int k = 0; k <= circle / 4; ++k) cosines[k] = static_cast<R>(cos_of(k, circle));
    const auto cosine = [&](int k) {
      k = std::min(k % circle, circle - k % circle);
      return k <= circle / 4 ? cosines[k] : -cosines[circle / 2 - k];
    };

    R* next = parts_;
    for (int order = lowest_order; order <= highest_order; ++order) {
      for (int first = 0; first < 1 << (order - 2); first += group_points<R>) {
        for (int power = 1; power <= powers(order); ++power, next += 2 * group_points<R>) {
          for (int lane = 0; lane < group_points<R>; ++lane) {
            const int k = power * (first + lane) << (highest_order - order);
            next[lane] = cosine(k);
            next[lane + group_points<R>] = cosine(k + circle / 4);
          }
        }
      }
    }
  }

  const Complex<R>* section(int order) const { return as_complex(parts_) + start_of(order); }

 private:
  static constexpr int powers(int order) { return order % 2 == 0 ? 3 : 1; }

  static constexpr int start_of(int order) {
    int start = 0;
    for (int k = lowest_order; k < order; ++k) start += powers(k) << (k - 2);
    return start;
  }

  alignas(32) R parts_[2 * start_of(highest_order + 1)] = {};
};

template <class R>
inline constexpr PositionTwiddles<R> position_twiddle_table;

}  // namespace ryn::dft::radix2
