// The first stage of every matrix-vector product: y := beta * y.
#include <algorithm>

#include "blas/level1/level1.h"
#include "blas/level2/level2.h"
#include "common/vec.h"

namespace ryn::blas {
namespace {

// Folds the upper half of the lanes onto the lower half until one is left: (a, b, c, d) becomes
// (a*c, b*d), then a*c*b*d. Rounding depends on this pairing.
template <class T, int N>
T multiply_halves(Vec<T, N> v) {
  if constexpr (N == 1) {
    return v[0];
  } else {
    return multiply_halves(v.low() * v.high());
  }
}

/// Spreads all whole blocks of the `left` factors beta over the lanes of (value, 1, ..., 1), and multiplies the lanes.
template <class T>
T take_blocks(T value, T beta, Index& left, Index block) {
  if (left < block) return value;
  auto lanes = Vec<T>::generate([=](int k) { return k == 0 ? value : one<T>; });
  // Each pass uses up one beta per lane, so `block` must be a multiple of the lane count. With 8
  // lanes, block 16 and left 37, four passes apply 32 factors and 5 stay in `left`.
  for (Index k = left / block * block / lanes_of<T>; k > 0; --k) lanes = beta * lanes;
  left %= block;
  return multiply_halves(lanes);
}

template <class T>
T times_power(T value, T beta, Index exponent) {
  value = take_blocks(value, beta, exponent, is_complex<T> ? 8 : 16);
  // For double, an exponent of 23 is split into 16, then 4, then 3 single factors.
  if constexpr (std::is_same_v<T, double>) value = take_blocks(value, beta, exponent, 4);
  for (; exponent > 0; --exponent) value = beta * value;
  return value;
}

}  // namespace

template <class T>
void apply_beta(Index n, T beta, Strided<T> y) {
  if (n <= 0 || is_one(beta)) return;
  if (y.step == 0) {
    // All n steps land on the same element, so it is scaled n times. A zero beta assigns instead
    // of multiplying, so a NaN in y does not survive.
    y[0] = is_zero(beta) ? T{} : times_power(y[0], beta, n);
  } else if (!is_zero(beta)) {
    scal(n, beta, y);
  } else if (y.contiguous()) {
    std::fill_n(y.data, n, T{});
  } else {
    for (Index i = 0; i < n; ++i) y[i] = T{};
  }
}

template void apply_beta(Index, float, Strided<float>);
template void apply_beta(Index, double, Strided<double>);
template void apply_beta(Index, ComplexF, Strided<ComplexF>);
template void apply_beta(Index, ComplexD, Strided<ComplexD>);

}  // namespace ryn::blas
