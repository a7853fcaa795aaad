// The products of block elements with a vector: their precision, and their sums along one line of a block.
#pragma once

#include "sparse/ie/bsr/blocks.h"
#include "sparse/ie/in_double.h"
#include "sparse/ie/rows.h"

namespace ryn::sparse::bsr {

/// The stage of a sum that has no partial sums.
using OneByOne = Tree<>;

/// The partial sums of a long dot product, for plain and for conjugated elements.
template <class T, bool Conjugate>
using DotStage =
    std::conditional_t<Conjugate, decltype(by_type<T>(OneByOne{}, OneByOne{}, Tree<2, 1>{}, Tree<2, 4, 1>{})),
                       decltype(by_type<T>(Tree<8, 4, 2, 1>{}, OneByOne{}, InBlocksOf<8, Tree<2, 1>>{},
                                           InBlocksOf<8, Tree<1>>{}))>;

/// A conjugated term is formed and added in double precision, and the result is rounded to T. Real data is no
/// exception.
template <class T, bool Conjugate, class Stage = DotStage<T, Conjugate>>
struct Terms {
  using Working = std::conditional_t<Conjugate, std::conditional_t<is_complex<T>, ComplexD, double>, T>;
  using Dot = Stage;
  static constexpr bool conjugate = Conjugate;

  template <int N>
  RYN_INLINE static Vec<Working, N> widened(Vec<T, N> v) {
    if constexpr (Conjugate) {
      return in_double(v);
    } else {
      return v;
    }
  }

  template <int N>
  RYN_INLINE static Vec<T, N> rounded(Vec<Working, N> v) {
    if constexpr (Conjugate) {
      return rounded_to<T>(v);
    } else {
      return v;
    }
  }

  /// Block elements as they enter a product.
  template <int N>
  RYN_INLINE static Vec<Working, N> element(Vec<T, N> a) {
    return conj_if<Conjugate>(widened(a));
  }

  template <int N>
  RYN_INLINE static Vec<Working, N> product(Vec<T, N> a, Vec<T, N> x) {
    return widened(x) * element(a);
  }

  template <int N>
  RYN_INLINE static Vec<T, N> add(Vec<T, N> running, Vec<Working, N> term) {
    return rounded(widened(running) + term);
  }

  template <int N>
  RYN_INLINE static Vec<T, N> add_product(Vec<T, N> running, Vec<T, N> a, Vec<T, N> x) {
    if constexpr (N > lanes_of<Working>) {
      return join(add_product(running.low(), a.low(), x.low()), add_product(running.high(), a.high(), x.high()));
    } else {
      return add(running, product(a, x));
    }
  }
};

template <class T>
using Single = Vec<T, 1>;

/// The terms [begin, end) of a sum, which go to partial sums.
struct Stretch {
  Index begin;
  Index end;

  bool empty() const { return begin == end; }
};

/// The whole blocks of a stage among n terms, from the first that is aligned in `lead`; empty, at n, if there is none.
template <class Stage, class T>
RYN_INLINE Stretch aligned_stretch(const T* lead, Index n) {
  constexpr Index block = Stage::block;
  if (block == 1 || n < block || !can_align(lead)) return {n, n};
  const Index peel = elements_to_alignment(lead, std::min<std::size_t>(32, block * sizeof(T)));
  if (n - peel < block) return {n, n};
  return {peel, peel + round_down(n - peel, block)};
}

/// `sum` plus the terms line[k] * x[k] of [begin, end), one at a time.
template <class Arithmetic, class T, class Line>
RYN_INLINE Single<T> add_one_by_one(Single<T> sum, Line line, const T* x, Index begin, Index end) {
  for (Index k = begin; k < end; ++k)
    sum = Arithmetic::add_product(sum, Single<T>::load(&line[k]), Single<T>::load(x + k));
  return sum;
}

/// `sum` plus the terms of a stretch. It starts the first of the partial sums, which are held and folded in T.
template <class Arithmetic, class T, class Line>
RYN_INLINE Single<T> add_stretch(Single<T> sum, Line line, const T* x, Stretch stretch) {
  using Stage = typename Arithmetic::Dot;
  using Sums = PartialSums<T, Stage::Folding::size>;
  constexpr Width<Sums::lanes> width;
  auto partial = Sums::starting_at(sum[0]);
  for (Index k = stretch.begin; k < stretch.end; k += Stage::block) {
    unrolled<Stage::block / width>([&](auto v) RYN_INLINE_LAMBDA {
      auto& lanes = partial.sums[v % Sums::registers];
      lanes = Arithmetic::add_product(lanes, load(line + (k + v * width), width), load(x + k + v * width, width));
    });
  }
  return Single<T>::broadcast(partial.fold(typename Stage::Folding{}));
}

/// `sum` plus the dot product of n elements of a line with x. Its last bits depend on the address of `lead`.
template <class Arithmetic, class T, class Line>
RYN_INLINE Single<T> add_dot(Single<T> sum, Line line, const T* x, Index n, const T* lead) {
  const Stretch stretch = aligned_stretch<typename Arithmetic::Dot>(lead, n);
  sum = add_one_by_one<Arithmetic>(sum, line, x, 0, stretch.begin);
  if (stretch.empty()) return sum;
  return add_one_by_one<Arithmetic>(add_stretch<Arithmetic>(sum, line, x, stretch), line, x, stretch.end, n);
}

/// y[r] += line[r] * *factor for n elements.
template <class Arithmetic, class T>
RYN_INLINE void add_multiple(Strided<const T> line, const T* factor, Index n, T* y) {
  sweep<typename Arithmetic::Working>(0, n, [&](Index r, auto width) RYN_INLINE_LAMBDA {
    store(y + r,
          Arithmetic::add_product(load(y + r, width), load(line + r, width), Vec<T, width>::load_broadcast(factor)));
  });
}

/// y += x: the product with an identity block.
template <class T, class Size>
RYN_INLINE void add_identity(Size n, const T* x, T* y) {
  for_each_strip<T>(
      n, [&](Index r, auto width) RYN_INLINE_LAMBDA { store(y + r, load(y + r, width) + load(x + r, width)); });
}

}  // namespace ryn::sparse::bsr
