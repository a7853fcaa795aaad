// What the kernels of the diagonal blocks work on: a strip of systems side by side, one in each lane of the vectors.
//
// A kernel reads like the scalar algorithm for one system with a lower triangle, so its order of operations is free of
// the width of the vectors, of the side and of the way B is stored.
#pragma once

#include <algorithm>
#include <array>

#include "blas/level3/triangular/problem.h"
#include "common/planar.h"
#include "common/transpose.h"

namespace ryn::blas::triangular {

/// How many vectors hold one element of all systems of a strip: two sums and their operands fit the registers.
template <class T>
inline constexpr int strip_vectors = is_complex<T> ? 2 : vector_registers / 4;

template <class T>
inline constexpr int strip_width = strip_vectors<T>* lanes_of<T>;

template <class T>
using StripVectors = std::array<Vec<T>, strip_vectors<T>>;

template <class R>
struct RealBundle {
  StripVectors<R> vectors;

  template <class Each>
  RYN_INLINE static RealBundle generate(Each each) {
    RealBundle result;
    unrolled<strip_vectors<R>>([&](auto q) { result.vectors[q] = each(q); });
    return result;
  }

  RYN_INLINE friend RealBundle operator+(const RealBundle& a, const RealBundle& b) {
    return generate([&](int q) { return a.vectors[q] + b.vectors[q]; });
  }

  RYN_INLINE friend RealBundle operator-(const RealBundle& a, const RealBundle& b) {
    return generate([&](int q) { return a.vectors[q] - b.vectors[q]; });
  }

  RYN_INLINE friend RealBundle operator*(Vec<R> factor, const RealBundle& b) {
    return generate([&](int q) { return factor * b.vectors[q]; });
  }
};

/// One element of all systems of a strip.
template <class T>
using Bundle = std::conditional_t<is_complex<T>, Planar<RealOf<T>>, RealBundle<RealOf<T>>>;

/// A scalar in the form that multiplies a bundle.
template <class T>
RYN_INLINE auto factor_of(T value) {
  return std::conditional_t<is_complex<T>, Planar<RealOf<T>>, Vec<RealOf<T>>>::broadcast(value);
}

template <class T>
RYN_INLINE Bundle<T> zero_bundle() {
  if constexpr (is_complex<T>) {
    return factor_of(T{});
  } else {
    return RealBundle<T>::generate([](int) { return factor_of(T{}); });
  }
}

/// The bundle whose q-th vector of systems is each(q).
template <class T, class Each>
RYN_INLINE Bundle<T> bundle_of(Each each) {
  if constexpr (is_complex<T>) {
    auto parts = deinterleave(each(0), each(1));
    return {parts.re, parts.im};
  } else {
    return RealBundle<T>::generate(each);
  }
}

template <class T>
RYN_INLINE StripVectors<T> vectors_of(const Bundle<T>& x) {
  if constexpr (is_complex<T>) {
    return interleave(x.re, x.im);
  } else {
    return x.vectors;
  }
}

/// The products c(i, k) * x(k) that one sum has yet to take.
template <class T>
struct Terms {
  Strided<const T> coefficients;
  Strided<const Bundle<T>> values;
  Index count;
  Vec<RealOf<T>> imaginary_sign;  ///< -0 to conjugate the coefficients.

  RYN_INLINE Bundle<T> operator[](Index k) const {
    auto coefficient = factor_of(coefficients[k]);
    if constexpr (is_complex<T>) coefficient.im = flip_signs(coefficient.im, imaginary_sign);
    return coefficient * values[k];
  }

  RYN_INLINE Terms first(Index n) const { return {coefficients, values, n, imaginary_sign}; }
  RYN_INLINE Terms after(Index n) const { return {coefficients + n, values + n, count - n, imaginary_sign}; }

  /// Of an even number of terms, those at the even (0) or odd (1) positions.
  RYN_INLINE Terms alternate(Index parity) const {
    return {
        {&coefficients[parity], 2 * coefficients.step}, {&values[parity], 2 * values.step}, count / 2, imaginary_sign};
  }
};

template <class T>
RYN_INLINE Bundle<T> add_in_turn(Bundle<T> sum, Terms<T> terms) {
  for (Index k = 0; k < terms.count; ++k) sum = sum + terms[k];
  return sum;
}

/// The same from the first term on; zero if there is none.
template <class T>
RYN_INLINE Bundle<T> sum_in_turn(Terms<T> terms) {
  return terms.count == 0 ? zero_bundle<T>() : add_in_turn(terms[0], terms.after(1));
}

/// Term k goes to the partial sum k mod `Lanes`, of which the first continues from `start`. They are then folded by
/// halves, which makes the last addition that of the even and the odd ones. The count is a multiple of `Lanes`.
template <int Lanes, class T>
RYN_INLINE Bundle<T> add_in_lanes(Bundle<T> start, Terms<T> terms) {
  if constexpr (Lanes == 2) {
    Bundle<T> odd = zero_bundle<T>();
    for (Index k = 0; k < terms.count; k += 2) {
      start = start + terms[k];
      odd = odd + terms[k + 1];
    }
    return start + odd;
  } else {
    Bundle<T> even = add_in_lanes<Lanes / 2>(start, terms.alternate(0));
    return even + add_in_lanes<Lanes / 2>(zero_bundle<T>(), terms.alternate(1));
  }
}

/// An order of summation: whole steps of `step` terms go to `lanes` partial sums, both numbers being powers of two.
/// `lanes` is that of a full vector of the type or half of it, and at least two. With a pair stage, two sums then take
/// the terms that remain. What is left is added in turn.
struct Schedule {
  int lanes;
  int step;
  bool pair_stage = false;
};

template <class T>
RYN_INLINE Bundle<T> add_by(Schedule schedule, Bundle<T> sum, Terms<T> terms) {
  constexpr int most_lanes = lanes_of<T>;
  if (const Index stepped = terms.count & -schedule.step; stepped > 0) {
    if (schedule.lanes == most_lanes) {
      sum = add_in_lanes<most_lanes>(sum, terms.first(stepped));
    } else {
      sum = add_in_lanes<std::max(most_lanes / 2, 2)>(sum, terms.first(stepped));
    }
    terms = terms.after(stepped);
  }
  if (const Index paired = terms.count & -2; is_complex<T> && schedule.pair_stage && paired > 0) {
    sum = add_in_lanes<2>(sum, terms.first(paired));
    terms = terms.after(paired);
  }
  return add_in_turn(sum, terms);
}

/// In which order a sum takes its terms. Near is close to the diagonal.
enum class Taken { nearest_first, farthest_first, by_index };

/// The elements of a strip of systems and their coefficients, both by depth.
template <class T>
struct Strip : Shape {
  Coupling<T> c;
  Bundle<T>* x;

  /// The terms that couple element d to the elements from `begin` up to `end`.
  RYN_INLINE Terms<T> terms(Index d, Index begin, Index end, Taken taken) const {
    const bool rising = taken == Taken::by_index ? deepens() : taken == Taken::farthest_first;
    const Index first = rising || begin == end ? begin : end - 1;
    const Index step = rising ? 1 : -1;
    return {{c.address(d, first), step * c.column_step},
            {x + first, step},
            end - begin,
            Vec<RealOf<T>>::broadcast(c.conjugated ? -0.0F : 0.0F)};
  }

  RYN_INLINE Bundle<T> term(Index d, Index k) const { return factor_of(c(d, k)) * x[k]; }
  RYN_INLINE Bundle<T> diagonal_term(Index d) const { return unit() ? x[d] : term(d, d); }
};

/// Element k of all systems.
template <class T>
RYN_INLINE Strided<T> across_systems(const Problem<T>& p, Index k) {
  return p.left() ? p.b.row(k) : Strided(p.b.column(k), 1);
}

/// How many of the elements of a strip are moved in squares that are transposed in registers.
template <class T>
RYN_INLINE Index elements_in_squares(const Problem<T>& p) {
  return p.left() && p.systems == strip_width<T> ? round_down(p.order, lanes_of<T>) : 0;
}

/// Lanes beyond the last system repeat it, so that they raise no exception of their own.
template <class T>
[[gnu::noinline]] RYN_FLATTEN void load_strip(const Problem<T> p, Strided<Bundle<T>> x) {
  constexpr int lanes = lanes_of<T>;
  Index k = 0;
  for (const Index end = elements_in_squares(p); k < end; k += lanes) {
    std::array<std::array<Vec<T>, lanes>, strip_vectors<T>> squares;
    unrolled<strip_vectors<T>>([&](auto q) {
      unrolled<lanes>([&](auto j) { squares[q][j] = Vec<T>::load(&p.b(k, q * lanes + j)); });
      transpose(squares[q]);
    });
    unrolled<lanes>([&](auto i) { x[k + i] = bundle_of<T>([&](int q) { return squares[q][i]; }); });
  }
  for (; k < p.order; ++k) {
    const Strided<T> from = across_systems(p, k);
    x[k] = bundle_of<T>([&](int q) {
      if (from.contiguous() && (q + 1) * lanes <= p.systems) return Vec<T>::load(&from[q * lanes]);
      return Vec<T>::generate([&](int j) { return from[std::min(q * lanes + j, p.systems - 1)]; });
    });
  }
}

template <class T>
[[gnu::noinline]] RYN_FLATTEN void store_strip(const Problem<T> p, Strided<Bundle<T>> x) {
  constexpr int lanes = lanes_of<T>;
  Index k = 0;
  for (const Index end = elements_in_squares(p); k < end; k += lanes) {
    unrolled<strip_vectors<T>>([&](auto q) {
      std::array<Vec<T>, lanes> square;
      unrolled<lanes>([&](auto i) { square[i] = vectors_of<T>(x[k + i])[q]; });
      transpose(square);
      unrolled<lanes>([&](auto j) { square[j].store(&p.b(k, q * lanes + j)); });
    });
  }
  for (; k < p.order; ++k) {
    const Strided<T> to = across_systems(p, k);
    StripVectors<T> vectors = vectors_of<T>(x[k]);
    if (to.contiguous() && p.systems == strip_width<T>) {
      unrolled<strip_vectors<T>>([&](auto q) { vectors[q].store(&to[q * lanes]); });
    } else {
      for (int j = 0; j < p.systems; ++j) to[j] = vectors[j / lanes][j % lanes];
    }
  }
}

/// Has kernel(strip) transform the given systems of a problem of order up to `MaxOrder`, on the stack.
template <int MaxOrder, class T, class Kernel>
void for_each_strip(const Problem<T>& p, Span systems, Kernel kernel) {
  std::array<Bundle<T>, MaxOrder> x;
  const Strided<Bundle<T>> by_index(&x[p.index_at(0)], p.deepens() ? 1 : -1);
  const Strip<T> strip{p, p.coupling_by_depth(), x.data()};
  for_each_block(systems, strip_width<T>, [&](Span span) {
    load_strip(p.panel(span), by_index);
    kernel(strip);
    store_strip(p.panel(span), by_index);
  });
}

}  // namespace ryn::blas::triangular
