// Vectors of the four element types in AVX registers. Their arithmetic gives, lane by lane, the bits of scalar.h.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "common/inline.h"
#include "common/scalar.h"
#include "common/unroll.h"

namespace ryn {

/// How many elements fill a 256-bit register.
template <class T>
inline constexpr int lanes_of = 32 / sizeof(T);

/// How many vector registers there are. A kernel may size its tile by this as long as its results stay the same.
inline constexpr int vector_registers = is_32_bit ? 8 : 16;

namespace detail {

template <class R, int Bytes>
struct RegisterOf {
  using type [[gnu::vector_size(Bytes)]] = R;
};

/// Read from entry 8 - k on, a mask of k 32-bit words.
alignas(64) inline constexpr std::int32_t leading_masks[16] = {-1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace detail

/// N elements of type T, N being a power of two up to lanes_of<T>. Fewer than 16 bytes are held repeated through a
/// 128-bit register, so a narrow vector raises no exception flag that its elements would not. `Vec<T>{}` is zero.
template <class T, int N = lanes_of<T>>
struct Vec {
  static_assert(N > 0 && lanes_of<T> % N == 0);

  using Element = T;
  using Real = RealOf<T>;
  static constexpr int lanes = N;
  static constexpr int bytes = N * sizeof(T);
  using Register = typename detail::RegisterOf<Real, std::max(bytes, 16)>::type;
  static constexpr int reals = sizeof(Register) / sizeof(Real);

  /// Converts to and from the intrinsics' own types.
  Register raw;

  /// Lane k is lane(k).
  template <class Lane>
  RYN_INLINE static Vec generate(Lane lane) {
    std::array<T, N> values;
    unrolled<N>([&](auto k) { values[k] = lane(k); });
    return from_values(values, std::make_integer_sequence<int, reals>{});
  }

  RYN_INLINE static Vec broadcast(T value) {
    return generate([=](int) { return value; });
  }

  /// (value, 0, ..., 0).
  RYN_INLINE static Vec first_lane(T value) {
    return generate([=](int k) { return k == 0 ? value : T{}; });
  }

  /// Every lane is *x; for complex elements cheaper than `broadcast`.
  RYN_INLINE static Vec load_broadcast(const T* x) {
    if constexpr (sizeof(T) == 4) {
      return broadcast(*x);
    } else if constexpr (sizeof(T) == 8) {
      double bits;
      std::memcpy(&bits, x, sizeof bits);
      return {Register(Vec<double, N>::broadcast(bits).raw)};
    } else if constexpr (N == 2) {
      return {_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(x))};
    } else {
      return load(x);
    }
  }

  /// No load or store asks for any alignment.
  RYN_INLINE static Vec load(const T* x) {
    if constexpr (bytes < 16) {
      using Unit = std::conditional_t<bytes == 4, float, double>;
      Unit bits;
      std::memcpy(&bits, x, bytes);
      return {Register(Vec<Unit, 16 / bytes>::broadcast(bits).raw)};
    } else {
      // The analyzer follows paths on which a caller's data is null, which callers never hand over.
      // NOLINTNEXTLINE(clang-analyzer-core.NullDereference)
      return {*reinterpret_cast<const Unaligned*>(x)};
    }
  }

  RYN_INLINE void store(T* x) const {
    if constexpr (bytes < 16) {
      using Unit = std::conditional_t<bytes == 4, float, double>;
      const Unit bits = typename Vec<Unit, 16 / bytes>::Register(raw)[0];
      std::memcpy(static_cast<void*>(x), &bits, bytes);
    } else {
      *reinterpret_cast<Unaligned*>(x) = raw;
    }
  }

  /// The first `count` elements (0 to N), and zeros. Nothing beyond them is touched.
  RYN_INLINE static Vec load_first(const T* x, Index count) {
    if constexpr (bytes == 32) {
      return {Register(_mm256_maskload_ps(reinterpret_cast<const float*>(x), leading_mask(count)))};
    } else {
      return generate([=](int k) { return k < count ? x[k] : T{}; });
    }
  }

  /// Stores the first `count` lanes (0 to N), in pieces: masked stores are slow on many processors.
  RYN_INLINE void store_first(T* x, Index count) const {
    if (count == N) return store(x);
    if constexpr (N > 1) {
      if (count < N / 2) return low().store_first(x, count);
      low().store(x);
      high().store_first(x + N / 2, count - N / 2);
    }
  }

  RYN_INLINE T operator[](int k) const {
    if constexpr (is_complex<T>) {
      return {raw[2 * k], raw[2 * k + 1]};
    } else {
      return raw[k];
    }
  }

  RYN_INLINE auto low() const { return half<0>(); }
  RYN_INLINE auto high() const { return half<1>(); }

  /// The same register as a vector of reals.
  RYN_INLINE Vec<Real, N * parts_of<T>> parts() const { return {raw}; }

  RYN_INLINE Vec& operator+=(Vec other) { return *this = *this + other; }
  RYN_INLINE Vec& operator-=(Vec other) { return *this = *this - other; }
  RYN_INLINE Vec& operator*=(Vec other) { return *this = *this * other; }

 private:
  using Unaligned [[gnu::vector_size(sizeof(Register)), gnu::aligned(1), gnu::may_alias]] = Real;

  template <int... I>
  RYN_INLINE static Vec from_values(const std::array<T, N>& values, std::integer_sequence<int, I...>) {
    constexpr int parts = parts_of<T>;
    return {Register{(I % parts == 0 ? real_part(values[I / parts % N]) : imag_part(values[I / parts % N]))...}};
  }

  RYN_INLINE static __m256i leading_mask(Index count) {
    constexpr Index words = sizeof(T) / 4;
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(detail::leading_masks + 8 - count * words));
  }

  template <int Which>
  RYN_INLINE auto half() const {
    using Half = Vec<T, N / 2>;
    using Result = typename Half::Register;
    if constexpr (bytes == 32) {
      return Half{Result(Which == 0 ? _mm256_castps256_ps128(__m256(raw)) : _mm256_extractf128_ps(__m256(raw), 1))};
    } else if constexpr (bytes == 16) {
      return Half{Result(__builtin_shufflevector(__m128d(raw), __m128d(raw), Which, Which))};
    } else {
      return Half{__builtin_shufflevector(raw, raw, Which, Which, Which, Which)};
    }
  }
};

/// `v`, held in a register at this point and opaque to the compiler there: it can neither load `v` again at a later
/// use, nor put off forming it, nor merge the instructions that form it with those that use it. Kernels use it where
/// the compiler's own choice measures slower.
template <class T, int N>
RYN_INLINE Vec<T, N> in_register(Vec<T, N> v) {
  asm("" : "+x"(v.raw));
  return v;
}

// Rearranging lanes.

/// The lanes of `low`, then those of `high`.
template <class T, int N>
RYN_INLINE Vec<T, 2 * N> join(Vec<T, N> low, Vec<T, N> high) {
  using Register = typename Vec<T, 2 * N>::Register;
  if constexpr (Vec<T, N>::bytes == 16) {
    return {Register(_mm256_set_m128(__m128(high.raw), __m128(low.raw)))};
  } else {
    constexpr int from_high = Vec<T, N>::bytes == 8 ? 0b1100 : 0b1010;
    return {Register(_mm_blend_ps(__m128(low.raw), __m128(high.raw), from_high))};
  }
}

namespace detail {
template <auto Source, class T, int N, int... I>
RYN_INLINE Vec<T, N> pick(Vec<T, N> a, Vec<T, N> b, std::integer_sequence<int, I...>) {
  constexpr auto real_index = [](int i) {
    const int lane = Source(i / parts_of<T> % N);
    return lane / N * Vec<T, N>::reals + lane % N * parts_of<T> + i % parts_of<T>;
  };
  return {__builtin_shufflevector(a.raw, b.raw, Constant<real_index(I)>::value...)};
}

template <int... Lanes>
constexpr int listed_lane(int k) {
  return std::array{Lanes...}[k];
}

template <int Mask>
constexpr int partner_lane(int k) {
  return k ^ Mask;
}

template <int Which>
constexpr int lane_of_pair(int k) {
  return k / 2 * 2 + Which;
}

template <auto Source, class T, int N>
RYN_INLINE Vec<T, N> pick(Vec<T, N> a, Vec<T, N> b) {
  return pick<Source>(a, b, std::make_integer_sequence<int, Vec<T, N>::reals>{});
}
}  // namespace detail

/// The listed lanes, those of `b` being numbered after those of `a`. Patterns that stay within the 128-bit halves, or
/// move whole halves, are one instruction.
template <int... Lanes, class T>
RYN_INLINE auto shuffle(Vec<T, sizeof...(Lanes)> a, Vec<T, sizeof...(Lanes)> b) {
  return detail::pick<detail::listed_lane<Lanes...>>(a, b);
}

template <int... Lanes, class T>
RYN_INLINE auto shuffle(Vec<T, sizeof...(Lanes)> v) {
  return shuffle<Lanes...>(v, v);
}

/// Lane k of the result is lane k ^ Mask.
template <int Mask, class T, int N>
RYN_INLINE Vec<T, N> exchange_lanes(Vec<T, N> v) {
  return detail::pick<detail::partner_lane<Mask>>(v, v);
}

template <class T, int N>
RYN_INLINE Vec<T, N> reversed(Vec<T, N> v) {
  return exchange_lanes<N - 1>(v);
}

/// A vector of reals as the vector of their pairs.
template <std::floating_point R, int N>
RYN_INLINE Vec<Complex<R>, N / 2> as_complex(Vec<R, N> v) {
  return {v.raw};
}

/// (im, re) in each lane.
template <class R, int N>
RYN_INLINE Vec<Complex<R>, N> swap_parts(Vec<Complex<R>, N> v) {
  return {exchange_lanes<1>(v.parts()).raw};
}

/// Each real part twice, as a vector of reals.
template <class R, int N>
RYN_INLINE Vec<R, 2 * N> real_twice(Vec<Complex<R>, N> v) {
  return detail::pick<detail::lane_of_pair<0>>(v.parts(), v.parts());
}

/// Each imaginary part twice, as a vector of reals.
template <class R, int N>
RYN_INLINE Vec<R, 2 * N> imag_twice(Vec<Complex<R>, N> v) {
  return detail::pick<detail::lane_of_pair<1>>(v.parts(), v.parts());
}

// Arithmetic.

template <class T, int N>
RYN_INLINE Vec<T, N> operator+(Vec<T, N> a, Vec<T, N> b) {
  return {a.raw + b.raw};
}

template <class T, int N>
RYN_INLINE Vec<T, N> operator-(Vec<T, N> a, Vec<T, N> b) {
  return {a.raw - b.raw};
}

template <class T, int N>
RYN_INLINE Vec<T, N> operator-(Vec<T, N> a) {
  return {-a.raw};
}

template <std::floating_point R, int N>
RYN_INLINE Vec<R, N> operator*(Vec<R, N> a, Vec<R, N> b) {
  return {a.raw * b.raw};
}

template <std::floating_point R, int N>
RYN_INLINE Vec<R, N> operator/(Vec<R, N> a, Vec<R, N> b) {
  return {a.raw / b.raw};
}

/// a * b, where two NaNs give the NaN of `a`, as the scalar `a * b` does with `a` in a register: the instruction takes
/// `a` as its first operand, which the compiler is otherwise free to swap with `b`, since the product commutes.
template <std::floating_point R, int N>
RYN_INLINE Vec<R, N> product_from_first(Vec<R, N> a, Vec<R, N> b) {
  Vec<R, N> product;
  if constexpr (is_single<R>) {
    asm("vmulps %2, %1, %0" : "=x"(product.raw) : "x"(a.raw), "x"(b.raw));
  } else {
    asm("vmulpd %2, %1, %0" : "=x"(product.raw) : "x"(a.raw), "x"(b.raw));
  }
  return product;
}

template <std::floating_point R, int N>
RYN_INLINE Vec<R, N> product_from_first(R a, Vec<R, N> b) {
  return product_from_first(Vec<R, N>::broadcast(a), b);
}

template <std::floating_point R, int N>
RYN_INLINE Vec<R, N> product_from_first(Vec<R, N> a, R b) {
  return product_from_first(a, Vec<R, N>::broadcast(b));
}

/// a + b, where two NaNs give the NaN of `a`: the instruction takes `a` as its first operand, which the compiler is
/// otherwise free to swap with `b`, since the sum commutes.
template <class T, int N>
RYN_INLINE Vec<T, N> sum_from_first(Vec<T, N> a, Vec<T, N> b) {
  Vec<T, N> sum;
  if constexpr (is_single<RealOf<T>>) {
    asm("vaddps %2, %1, %0" : "=x"(sum.raw) : "x"(a.raw), "x"(b.raw));
  } else {
    asm("vaddpd %2, %1, %0" : "=x"(sum.raw) : "x"(a.raw), "x"(b.raw));
  }
  return sum;
}

/// A real factor scales both parts of a complex element.
template <class T, int N>
RYN_INLINE Vec<T, N> operator*(RealOf<T> a, Vec<T, N> b) {
  return {a * b.raw};
}

template <class T, int N>
RYN_INLINE Vec<T, N> operator*(Vec<T, N> a, RealOf<T> b) {
  return {a.raw * b};
}

template <class T, int N>
RYN_INLINE Vec<T, N> operator/(Vec<T, N> a, RealOf<T> b) {
  return {a.raw / b};
}

/// (a.re - b.re, a.im + b.im) in each lane.
template <class R, int N>
RYN_INLINE Vec<Complex<R>, N> sub_add(Vec<Complex<R>, N> a, Vec<Complex<R>, N> b) {
  if constexpr (is_single<R> && N == 4) {
    return {_mm256_addsub_ps(a.raw, b.raw)};
  } else if constexpr (is_single<R>) {
    return {_mm_addsub_ps(a.raw, b.raw)};
  } else if constexpr (N == 2) {
    return {_mm256_addsub_pd(a.raw, b.raw)};
  } else {
    return {_mm_addsub_pd(a.raw, b.raw)};
  }
}

/// The four-product form. `a` takes two shuffles and `b` one, so the factor that a loop reuses goes first.
template <class R, int N>
RYN_INLINE Vec<Complex<R>, N> operator*(Vec<Complex<R>, N> a, Vec<Complex<R>, N> b) {
  return sub_add(as_complex(real_twice(a) * b.parts()), as_complex(imag_twice(a) * swap_parts(b).parts()));
}

template <class R, int N>
RYN_INLINE Vec<Complex<R>, N> operator*(Complex<R> a, Vec<Complex<R>, N> b) {
  return sub_add(a.re * b, a.im * swap_parts(b));
}

template <class R, int N>
RYN_INLINE Vec<Complex<R>, N> operator*(Vec<Complex<R>, N> a, Complex<R> b) {
  return b * a;
}

/// Flips the sign of each part of `v` whose counterpart in `signs` is -0; the others must be +0.
template <class T, int N>
RYN_INLINE Vec<T, N> flip_signs(Vec<T, N> v, Vec<T, N> signs) {
  using Register = typename Vec<T, N>::Register;
  if constexpr (Vec<T, N>::bytes == 32) {
    return {Register(_mm256_xor_ps(__m256(v.raw), __m256(signs.raw)))};
  } else {
    return {Register(_mm_xor_ps(__m128(v.raw), __m128(signs.raw)))};
  }
}

template <class T, int N>
RYN_INLINE Vec<T, N> conj(Vec<T, N> v) {
  if constexpr (is_complex<T>) {
    return flip_signs(v, Vec<T, N>::broadcast({0.0F, -0.0F}));
  } else {
    return v;
  }
}

/// i * v, exactly: (-im, re).
template <class R, int N>
RYN_INLINE Vec<Complex<R>, N> times_i(Vec<Complex<R>, N> v) {
  return swap_parts(conj(v));
}

/// -i * v, exactly: (im, -re).
template <class R, int N>
RYN_INLINE Vec<Complex<R>, N> times_minus_i(Vec<Complex<R>, N> v) {
  return conj(swap_parts(v));
}

}  // namespace ryn
