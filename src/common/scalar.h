// The four element types, and their arithmetic. Every product is rounded before it is added.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <type_traits>

#include "ryn/types.h"

namespace ryn {

/// A count of elements or an offset into an array. As wide as an address, so that products of them do not overflow.
using Index = std::ptrdiff_t;

/// Whether this is the 32-bit build, for which the layouts of the records shared with the core are asserted.
inline constexpr bool is_32_bit = sizeof(void*) == 4;

namespace detail {
template <class T>
struct PartOf {
  using type = T;
};
template <class R>
struct PartOf<Complex<R>> {
  using type = R;
};
}  // namespace detail

/// The type of the parts of a complex T, or a real T itself.
template <class T>
using RealOf = typename detail::PartOf<std::remove_cv_t<T>>::type;

template <class T>
inline constexpr bool is_complex = !std::is_same_v<std::remove_cv_t<T>, RealOf<T>>;

template <class T>
inline constexpr bool is_single = std::is_same_v<RealOf<T>, float>;

/// How many reals make one T.
template <class T>
inline constexpr int parts_of = is_complex<T> ? 2 : 1;

/// The next wider real type: double for float, the 80-bit format for double.
template <class R>
using Wider = std::conditional_t<is_single<R>, double, long double>;

/// The one of its arguments that belongs to T, in the order of the type letters s, d, c, z.
template <class T, class S, class D, class C, class Z>
constexpr auto by_type([[maybe_unused]] S s, [[maybe_unused]] D d, [[maybe_unused]] C c, [[maybe_unused]] Z z) {
  if constexpr (!is_complex<T> && is_single<T>) {
    return s;
  } else if constexpr (!is_complex<T>) {
    return d;
  } else if constexpr (is_single<T>) {
    return c;
  } else {
    return z;
  }
}

/// The one of its arguments that belongs to the precision of T.
template <class T, class Single, class Double>
constexpr auto by_precision(Single single, Double dual) {
  return by_type<T>(single, dual, single, dual);
}

/// The element type with the given letter.
template <char Letter>
using TypeOfLetter = std::conditional_t<
    Letter == 's', float,
    std::conditional_t<Letter == 'd', double, std::conditional_t<Letter == 'c', ComplexF, ComplexD>>>;

/// A real number as a T.
template <class T>
constexpr T from_real(RealOf<T> value) {
  if constexpr (is_complex<T>) {
    return {value, 0};
  } else {
    return value;
  }
}

template <class T>
inline constexpr T one = from_real<T>(1);

template <class R>
constexpr Complex<R> operator+(Complex<R> a, Complex<R> b) {
  return {a.re + b.re, a.im + b.im};
}

template <class R>
constexpr Complex<R> operator-(Complex<R> a, Complex<R> b) {
  return {a.re - b.re, a.im - b.im};
}

template <class R>
constexpr Complex<R> operator-(Complex<R> a) {
  return {-a.re, -a.im};
}

/// The four-product form, with no rescue of infinities. There is no operator/: see quotient.h.
template <class R>
constexpr Complex<R> operator*(Complex<R> a, Complex<R> b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

template <class R>
constexpr Complex<R> operator*(std::type_identity_t<R> a, Complex<R> b) {
  return {a * b.re, a * b.im};
}

template <class R>
constexpr Complex<R> operator*(Complex<R> a, std::type_identity_t<R> b) {
  return {a.re * b, a.im * b};
}

template <class R>
constexpr Complex<R> operator/(Complex<R> a, std::type_identity_t<R> b) {
  return {a.re / b, a.im / b};
}

template <class R>
constexpr Complex<R>& operator+=(Complex<R>& a, Complex<R> b) {
  return a = a + b;
}

template <class R>
constexpr Complex<R>& operator-=(Complex<R>& a, Complex<R> b) {
  return a = a - b;
}

template <class R, class Factor>
constexpr Complex<R>& operator*=(Complex<R>& a, Factor b) {
  return a = a * b;
}

template <std::floating_point R>
constexpr R conj(R x) {
  return x;
}

template <class R>
constexpr Complex<R> conj(Complex<R> x) {
  return {x.re, -x.im};
}

/// Conjugates a scalar or a vector, or leaves it as it is.
template <bool Conjugate, class Value>
constexpr Value conj_if(Value x) {
  if constexpr (Conjugate) {
    return conj(x);
  } else {
    return x;
  }
}

template <class T>
constexpr RealOf<T> real_part(T x) {
  if constexpr (is_complex<T>) {
    return x.re;
  } else {
    return x;
  }
}

template <class T>
constexpr RealOf<T> imag_part([[maybe_unused]] T x) {
  if constexpr (is_complex<T>) {
    return x.im;
  } else {
    return 0;
  }
}

/// |re| + |im|, or |x|: the magnitude by which the BLAS compare elements.
template <class T>
RealOf<T> abs1(T x) {
  if constexpr (is_complex<T>) {
    return std::abs(x.re) + std::abs(x.im);
  } else {
    return std::abs(x);
  }
}

/// True for +0 and -0, in both parts; false for NaN.
template <class T>
constexpr bool is_zero(T x) {
  return x == T{};
}

template <class T>
constexpr bool is_one(T x) {
  return x == one<T>;
}

template <class T>
bool is_nan(T x) {
  return std::isnan(real_part(x)) || std::isnan(imag_part(x));
}

/// An array of T as the array of its parts.
template <class T>
auto* as_reals(T* x) {
  return reinterpret_cast<std::conditional_t<std::is_const_v<T>, const RealOf<T>, RealOf<T>>*>(x);
}

/// An array of reals as the array of their pairs.
template <std::floating_point R>
auto* as_complex(R* x) {
  using Pair = Complex<std::remove_const_t<R>>;
  return reinterpret_cast<std::conditional_t<std::is_const_v<R>, const Pair, Pair>*>(x);
}

}  // namespace ryn
