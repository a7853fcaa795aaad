// Complex values as one vector of real parts and one of imaginary parts, whose arithmetic needs no shuffles. It gives,
// lane by lane, the bits of scalar.h.
#pragma once

#include "common/vec.h"

namespace ryn {

template <class R, int N = lanes_of<R>>
struct Planar {
  using Part = Vec<R, N>;

  Part re;
  Part im;

  RYN_INLINE static Planar broadcast(Complex<R> value) {
    return {Part::broadcast(value.re), Part::broadcast(value.im)};
  }

  RYN_INLINE friend Planar operator+(Planar a, Planar b) { return {a.re + b.re, a.im + b.im}; }
  RYN_INLINE friend Planar operator-(Planar a, Planar b) { return {a.re - b.re, a.im - b.im}; }
  RYN_INLINE friend Planar operator-(Planar a) { return {-a.re, -a.im}; }
  RYN_INLINE friend Planar operator*(R a, Planar b) { return {a * b.re, a * b.im}; }
  RYN_INLINE friend Planar operator*(Part a, Planar b) { return {a * b.re, a * b.im}; }
  RYN_INLINE friend Planar operator/(Planar a, Part b) { return {a.re / b, a.im / b}; }

  RYN_INLINE friend Planar operator*(Planar a, Planar b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  }

  RYN_INLINE Planar& operator+=(Planar other) { return *this = *this + other; }
  RYN_INLINE Planar& operator-=(Planar other) { return *this = *this - other; }

  RYN_INLINE friend Planar conj(Planar a) { return {a.re, -a.im}; }
  RYN_INLINE friend Planar times_i(Planar a) { return {-a.im, a.re}; }
  RYN_INLINE friend Planar times_minus_i(Planar a) { return {a.im, -a.re}; }

  /// re^2 + im^2, unscaled.
  RYN_INLINE friend Part squared_modulus(Planar a) { return a.re * a.re + a.im * a.im; }
};

}  // namespace ryn
