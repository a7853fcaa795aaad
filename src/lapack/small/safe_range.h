// Lengths and reciprocals that never square an operand, and so overflow only if their result does.
#pragma once

#include <cmath>

#include "lapack/small/order.h"

namespace ryn::lapack::small {

/// The length of (x, y); NaN if either is.
template <class R>
RYN_INLINE R safe_hypot(R x, R y) {
  const R a = std::abs(x);
  const R b = std::abs(y);
  const auto [larger, smaller] = a >= b ? std::pair(a, b) : std::pair(b, a);
  if (smaller == 0) return larger;
  const R ratio = smaller / larger;
  return larger * std::sqrt(1 + ratio * ratio);
}

/// The Euclidean norm of the elements [begin, end), by a sum of squares relative to the largest part so far.
template <class Order, class View>
RYN_INLINE auto safe_norm(Order order, Index begin, Index end, View x) {
  using T = ElementOfView<View>;
  using R = RealOf<T>;
  if (!is_complex<T> && end - begin == 1) return abs1(x[begin]);
  R largest = 0;
  R squares = 1;
  const auto add = [&](R part) {
    const R size = std::abs(part);
    if (size > largest) {
      const R ratio = largest / size;
      squares = 1 + (squares * ratio) * ratio;
      largest = size;
    } else if (size != 0) {
      const R ratio = size / largest;
      squares += ratio * ratio;
    }
  };
  for_up(order, begin, end, [&](Index i) {
    add(real_part(x[i]));
    if constexpr (is_complex<T>) add(x[i].im);
  });
  return largest * std::sqrt(squares);
}

template <class View>
auto safe_norm(Index n, View x) {
  return safe_norm(n, 0, n, x);
}

/// 1 / d by the short form of Smith's method, which leaves out the terms with the zero imaginary part of the one. A
/// positive real d gives the imaginary part -0, where `quotient_by_smith` gives +0.
template <class R>
Complex<R> short_reciprocal(Complex<R> d) {
  if (std::abs(d.re) >= std::abs(d.im)) {
    const R ratio = d.im / d.re;
    return Complex<R>{1, -ratio} / (d.re + d.im * ratio);
  }
  const R ratio = d.re / d.im;
  return Complex<R>{ratio, -1} / (d.im + d.re * ratio);
}

/// The image of alpha under a reflector of the given length: of the other sign, so that their difference is safe.
template <class R>
R against_sign_of(R alpha, R length) {
  return alpha >= 0 ? -length : length;
}

}  // namespace ryn::lapack::small
