// One block times a vector, in each of the orders that the kernels promise. Wherever the order allows it the lanes
// are rows of the result, so that vectorising changes no bit.
#pragma once

#include "common/lane_sum.h"
#include "sparse/classic/bsr/blocks.h"

namespace ryn::classic::bsr {

/// Where alpha enters a term: a * b, (alpha * a) * b or a * (alpha * b).
enum class Alpha { nowhere, on_matrix, on_vector };
enum class Sign { plus, minus };

/// Alpha, and whether the stored elements are conjugated before anything multiplies them.
template <class T>
struct Weight {
  T alpha{};
  T sign_flips{};

  static Weight of(T alpha, bool conjugate) { return {alpha, conjugate ? conj(T{}) : T{}}; }
  bool conjugates() const { return std::signbit(imag_part(sign_flips)); }
};

/// Makes the terms of stored elements `a` and dense elements `b`.
template <class T, Alpha Place, Sign S = Sign::plus>
struct Term {
  Weight<T> weight;

  template <int N>
  RYN_INLINE Vec<T, N> operator()(Vec<T, N> a, Vec<T, N> b) const {
    if constexpr (is_complex<T>) a = flip_signs(a, Vec<T, N>::broadcast(weight.sign_flips));
    if constexpr (Place == Alpha::on_matrix) a = weight.alpha * a;
    if constexpr (Place == Alpha::on_vector) b = weight.alpha * b;
    return S == Sign::plus ? b * a : -(b * a);
  }

  /// With *b in every lane.
  template <int N>
  RYN_INLINE Vec<T, N> operator()(Vec<T, N> a, const T* b) const {
    return (*this)(a, Vec<T, N>::load_broadcast(b));
  }

  /// The terms of a pointer or vector view `a` and of `b`, place by place, for `lane_sum`.
  template <class View>
  RYN_INLINE auto along(View a, const T* b) const {
    return [term = *this, a, b](Index k, auto width)
               RYN_INLINE_LAMBDA { return term(load(a + k, width), load(b + k, width)); };
  }
};

/// y[k] += term(a[k], *x) for k in `places`.
template <class T, class Term>
RYN_INLINE void add_multiple(Range places, const T* a, Term term, const T* x, T* y) {
  if (places.empty()) return;
  const T factor = *x;
  sweep<T>(places.first, places.past, [&](Index k, auto width) RYN_INLINE_LAMBDA {
    store(y + k, load(y + k, width) + term(load(a + k, width), &factor));
  });
}

/// N rows, from r on, of the columns c and c + 1. From a block stored by rows two columns cost little more than one.
template <class T, bool ByRows, class Size, int N>
RYN_INLINE std::array<Vec<T, N>, 2> column_pair(Block<T, ByRows, Size> a, Index r, Index c, Width<N> width) {
  const auto pair_in_row = [&](Index k) RYN_INLINE_LAMBDA { return Vec<T, 2>::load(&a(r + k, c)); };
  if constexpr (ByRows && N == 2) {
    return {shuffle<0, 2>(pair_in_row(0), pair_in_row(1)), shuffle<1, 3>(pair_in_row(0), pair_in_row(1))};
  } else if constexpr (ByRows && N == 4) {
    auto even = join(pair_in_row(0), pair_in_row(2));
    auto odd = join(pair_in_row(1), pair_in_row(3));
    return {shuffle<0, 4, 2, 6>(even, odd), shuffle<1, 5, 3, 7>(even, odd)};
  } else if constexpr (ByRows && N == 8) {
    auto top = column_pair(a, r, c, Width<4>{});
    auto bottom = column_pair(a, r + 4, c, Width<4>{});
    return {join(top[0], bottom[0]), join(top[1], bottom[1])};
  } else {
    return {load(a.column(c) + r, width), load(a.column(c + 1) + r, width)};
  }
}

/// Calls visit(c, elements) with N rows, from r on, of each column in turn.
template <class Block, int N, class Visit>
RYN_INLINE void visit_columns(Block a, Index r, Width<N> width, Visit visit) {
  repeat<2>(a.size, [&](Index c) RYN_INLINE_LAMBDA {
    auto pair = column_pair(a, r, c, width);
    visit(c, pair[0]);
    visit(c + 1, pair[1]);
  });
  if (a.size % 2 != 0) visit(a.size - 1, load(a.column(a.size - 1) + r, width));
}

/// y += A * x, each element taking its terms one at a time.
template <class T, class Block, class Term>
RYN_INLINE void add_term_by_term(Block a, Term term, const T* x, T* y) {
  sweep<T>(0, a.size, [&](Index r, auto width) RYN_INLINE_LAMBDA {
    auto sum = load(y + r, width);
    visit_columns(a, r, width, [&](Index c, auto column) RYN_INLINE_LAMBDA { sum += term(column, x + c); });
    store(y + r, sum);
  });
}

/// y += A * x in two chains: y and the even columns, and the odd columns. A last column without a partner comes after.
template <class T, class Block, class Term>
RYN_INLINE void add_in_two_chains(Block a, Term term, const T* x, T* y) {
  sweep<T>(0, a.size, [&](Index r, auto width) RYN_INLINE_LAMBDA {
    auto even = load(y + r, width);
    decltype(even) odd{};
    repeat<2>(a.size, [&](Index c) RYN_INLINE_LAMBDA {
      auto pair = column_pair(a, r, c, width);
      even += term(pair[0], x + c);
      odd += term(pair[1], x + c + 1);
    });
    even += odd;
    if (a.size % 2 != 0) even += term(load(a.column(a.size - 1) + r, width), x + a.size - 1);
    store(y + r, even);
  });
}

/// `start` plus n terms, in the order of the sums that begin with the old element of the result.
template <class T, class Terms>
RYN_INLINE T running_sum(T start, Index n, Terms terms) {
  using Lanes = decltype(by_type<T>(Tree<8, 4, 2, 1>{}, Tree<4, 8, 2, 1>{}, InBlocksOf<8, Tree<2, 1>>{},
                                    InBlocksOf<8, Tree<1>>{}));
  if constexpr (std::is_same_v<T, double>) {
    return lane_sum<Lanes, Tree<2, 1>>(n, terms, start);
  } else {
    return lane_sum<Lanes>(n, terms, start);
  }
}

/// y += A * x by a `running_sum` for each element.
template <class T, class Block, class Term>
RYN_INLINE void add_running_sums(Block a, Term term, const T* x, T* y) {
  constexpr Index shortest_in_lanes = by_type<T>(16, 4, 8, 8);
  if (a.size < shortest_in_lanes) return add_term_by_term(a, term, x, y);
  for (Index r = 0; r < a.size; ++r) y[r] = running_sum(y[r], a.size, term.along(a.row(r), x));
}

/// The terms of a block in its own place, and of its transpose, in the products with one column.
template <class T, int Base>
using DirectTerm = Term<T, Base == 0 ? Alpha::on_matrix : Alpha::on_vector>;
template <class T, int Base, Sign S = Sign::plus>
using TransposedTerm = Term<T, Base == 0 ? Alpha::on_vector : Alpha::on_matrix, S>;

}  // namespace ryn::classic::bsr
