// The arithmetic of the graph kernels, on single values and on quads of them: wrapping integers, truncating
// conversions, and the value of an entry that has none. A quad gives, lane by lane, the bits of the single operation.
#pragma once

#include <immintrin.h>

#include <concepts>
#include <cstring>
#include <limits>
#include <type_traits>

#include "common/sweep.h"
#include "ryn/graph.h"

namespace ryn::graph {

template <class T>
concept Number = std::is_arithmetic_v<T>;

/// The type in which values of V are multiplied: i32 for bl, V otherwise.
template <class V>
using Promoted = decltype(+V{});

/// The type in which sums and products of T wrap instead of overflowing.
template <class T>
using Wrapping = typename std::conditional_t<std::integral<T>, std::make_unsigned<T>, std::type_identity<T>>::type;

template <class T, int Bytes>
using Register = typename ryn::detail::RegisterOf<T, Bytes>::type;

/// Four values. AVX has integer arithmetic in 128 bits only, and gathers by single loads, so more would gain nothing.
template <class T>
struct Quad {
  using Raw = Register<T, 4 * sizeof(T)>;
  Raw raw;

  RYN_INLINE auto wrapping() const { return Register<Wrapping<T>, sizeof(Raw)>(raw); }
};

/// The unit of a product, which stands for a value that is not read.
struct Unit {};

/// Used like the value array of a matrix that has none.
struct NoValues {
  constexpr Unit operator[](Index) const { return {}; }
  constexpr NoValues operator+(Index) const { return {}; }
};

/// Whether a family reads the values of a matrix.
enum class Values { stored, ignored };

template <Values Use, class V>
constexpr auto values_if([[maybe_unused]] const V* values) {
  if constexpr (Use == Values::stored) {
    return values;
  } else {
    return NoValues{};
  }
}

/// A value that is only moved. As an integer it keeps every bit, even of a signalling NaN.
template <std::size_t Bytes>
struct [[gnu::may_alias]] Word {
  std::conditional_t<Bytes == 1, bl, std::conditional_t<Bytes == 4, i32, i64>> bits;
};

template <class V>
auto* as_words(V* values) {
  return reinterpret_cast<std::conditional_t<std::is_const_v<V>, const Word<sizeof(V)>, Word<sizeof(V)>>*>(values);
}

// Conversions.

/// To fp32 in one rounding. To an integer by keeping the low bits or by truncation, which gives the most negative
/// integer for a NaN or a value out of range.
template <class R, Number V>
RYN_INLINE R convert(V value) {
  if constexpr (std::floating_point<R> || std::integral<V>) {
    return static_cast<R>(value);
  } else if constexpr (std::same_as<R, i64>) {
    return std::abs(value) < V{0x1p63} ? static_cast<i64>(value) : std::numeric_limits<i64>::min();
  } else if constexpr (std::same_as<V, fp32>) {
    return _mm_cvttss_si32(_mm_set1_ps(value));
  } else {
    return _mm_cvttsd_si32(_mm_set1_pd(value));
  }
}

template <class R, class V>
RYN_INLINE Quad<R> convert(Quad<V> v) {
  using Raw = typename Quad<R>::Raw;
  if constexpr (std::floating_point<R> || std::integral<V>) {
    return {__builtin_convertvector(v.raw, Raw)};
  } else if constexpr (std::same_as<R, i64>) {
    return {Raw{convert<R>(v.raw[0]), convert<R>(v.raw[1]), convert<R>(v.raw[2]), convert<R>(v.raw[3])}};
  } else if constexpr (std::same_as<V, fp32>) {
    return {Raw(_mm_cvttps_epi32(v.raw))};
  } else {
    return {Raw(_mm256_cvttpd_epi32(v.raw))};
  }
}

template <class R>
constexpr Unit convert(Unit) {
  return {};
}

// Operations.

template <Number T>
constexpr T plus(T a, T b) {
  return static_cast<T>(static_cast<Wrapping<T>>(a) + static_cast<Wrapping<T>>(b));
}

template <Number T>
constexpr T minus(T a, T b) {
  return static_cast<T>(static_cast<Wrapping<T>>(a) - static_cast<Wrapping<T>>(b));
}

template <Number T>
constexpr Promoted<T> times(T a, T b) {
  using Factor = Wrapping<Promoted<T>>;
  return static_cast<Promoted<T>>(static_cast<Factor>(a) * static_cast<Factor>(b));
}

constexpr i32 minimum(i32 a, i32 b) { return std::min(a, b); }

template <class T>
RYN_INLINE Quad<T> plus(Quad<T> a, Quad<T> b) {
  return {typename Quad<T>::Raw(a.wrapping() + b.wrapping())};
}

template <class T>
RYN_INLINE Quad<T> times(Quad<T> a, Quad<T> b) {
  return {typename Quad<T>::Raw(a.wrapping() * b.wrapping())};
}

RYN_INLINE Quad<i32> minimum(Quad<i32> a, Quad<i32> b) { return {a.raw < b.raw ? a.raw : b.raw}; }

RYN_INLINE auto times(Unit, auto b) { return b; }
RYN_INLINE auto times(auto a, Unit) { return a; }

/// The type of the lanes of a quad, or of a single value.
template <class T>
struct LaneOf : std::type_identity<T> {};
template <class T>
struct LaneOf<Quad<T>> : std::type_identity<T> {};

/// sum + term. A floating-point term is not converted first: the addition is done in the common type of the two, and
/// its result converted, so an integer sum drops its fraction at every step.
template <class Sum, class Term>
RYN_INLINE Sum plus_in_common_type(Sum sum, Term term) {
  using R = typename LaneOf<Sum>::type;
  using V = typename LaneOf<Term>::type;
  using Common = std::conditional_t<std::floating_point<V>, std::common_type_t<R, V>, R>;
  return convert<R>(plus(convert<Common>(sum), convert<Common>(term)));
}

// Memory. Bytes are promoted as they are fetched.

inline constexpr Width<1> single;
inline constexpr Width<4> quad;

/// The first element, or the first four, of a pointer or a vector view.
template <class View, int N>
RYN_INLINE auto fetch(View x, Width<N>) {
  using V = ElementOfView<View>;
  if constexpr (std::same_as<V, Unit>) {
    return Unit{};
  } else if constexpr (N == 1) {
    return +x[0];
  } else if constexpr (!std::is_pointer_v<View>) {
    return Quad<Promoted<V>>{{x[0], x[1], x[2], x[3]}};
  } else if constexpr (std::same_as<V, bl>) {
    i32 bytes;
    std::memcpy(&bytes, x, sizeof bytes);
    return Quad<i32>{Quad<i32>::Raw(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes)))};
  } else {
    using Unaligned [[gnu::vector_size(4 * sizeof(V)), gnu::aligned(1), gnu::may_alias]] = V;
    return Quad<V>{*reinterpret_cast<const Unaligned*>(x)};
  }
}

/// Stores a single value or a quad.
template <class T, class Value>
RYN_INLINE void put(T* x, Value value) {
  static_assert(std::same_as<T, typename LaneOf<Value>::type>);
  std::memcpy(x, &value, sizeof value);
}

/// `value` in every lane.
template <class V, int N>
RYN_INLINE auto repeated(V value, Width<N> width) {
  if constexpr (Number<V>) {
    return fetch(Strided(&value, 0), width);
  } else {
    return value;
  }
}

/// Covers [0, n) with calls of body(i, quad), and then of body(i, single).
template <class Body>
RYN_INLINE void sweep_quads(Index n, Body&& body) {
  Index i = 0;
  for (; i + 4 <= n; i += 4) body(i, quad);
  for (; i < n; ++i) body(i, single);
}

}  // namespace ryn::graph
