// Transforms with indexed twiddles, in three levels: passes over the whole range, passes over each part that fits the
// second-level cache, and all remaining stages of each block that fits the first.
//
// A forward stage multiplies the upper half of block k by tau(k) and then forms sums and differences. A backward stage
// is its transpose: sums and differences, the latter times conj(tau(k)). Blocks are numbered from the start of the
// whole transform, so the halves of block k are the blocks 2k and 2k + 1 of the next stage.
#include "common/inline_lambda.h"
#include "dft/radix2/groups.h"
#include "dft/radix2/table.h"
#include "dft/radix2/transform.h"
#include "ryn/dft_radix2.h"

namespace ryn::dft {
namespace {

using namespace radix2;
using enum Direction;

constexpr int block_order = 9;

/// 128 KiB of points.
template <class R>
constexpr int part_order = is_single<R> ? 14 : 13;

/// Calls body(factor), where factor(&Entry::a) and its like give the twiddles of block k. Block 0 needs no products.
template <class Entry, class Body>
RYN_INLINE void with_twiddles(const Entry* table, Index k, Body body) {
  if (k == 0) return body([](auto) { return One{}; });
  body([=](auto member) { return Twiddle<RealOf<decltype(Entry::a)>>::broadcast(table[k].*member); });
}

/// One stage over block k. Forward it reads `Outer` layout, backward it writes it.
template <Direction D, class Outer, class R, class Entry, class Scale>
RYN_FLATTEN void lone_stage(Complex<R>* block, Index size, const Entry* table, Index k, Scale scale) {
  using Two = std::array<Group<R>, 2>;
  with_twiddles(table, k, [=](auto factor) {
    const auto a = directed<D>(factor(&Entry::a));
    if constexpr (D == forward) {
      across_legs<2, Outer, Working>(block, block, size, [=](Index, const Two& x) {
        const Group<R> upper = a * x[1];
        return Two{scale * (x[0] + upper), scale * (x[0] - upper)};
      });
    } else {
      across_legs<2, Working, Outer>(block, block, size, [=](Index, const Two& x) {
        return Two{scale * (x[0] + x[1]), scale * (a * (x[0] - x[1]))};
      });
    }
  });
}

/// Times f, then a quarter turn in the sense of D by swapping the parts.
template <Direction D, class Factor = One>
struct Turned {
  Factor f;

  template <class R>
  RYN_INLINE friend Group<R> operator*(Turned w, Group<R> x) {
    return turn<D>(w.f * x);
  }
};

using MinusI = Turned<forward>;

/// The second-stage factor of the odd half of a block, tau(2k + 1) = -i tau(2k) (its conjugate backward), from that of
/// the even half: a twiddle of the table is turned before it multiplies. The factors known without the table, 1 of
/// block 0 and c (1 - i) of block 1 in the first group, have shortcuts of their own, which turn the product instead.
template <Direction D, class R>
RYN_INLINE Twiddle<R> odd_half(Twiddle<R> w) {
  return turn<D>(w);
}

template <Direction D, class Factor>
RYN_INLINE Turned<D, Factor> odd_half(Factor f) {
  return {f};
}

/// Times c (1 - i), c = cos(pi / 4), as c (re + im, im - re): one product where a general one takes two.
template <class R>
struct EighthTurn {
  R c;

  RYN_INLINE friend Group<R> operator*(EighthTurn w, Group<R> x) {
    const Vec<R> sums = x.parts + x.swapped();
    const Vec<R> differences = x.parts - x.swapped();
    return {w.c * join(sums.low(), differences.high())};
  }
};

/// Where the table keeps c = cos(pi / 4) for the first group: four copies of it in pair 0 for single data, and the
/// real part of tau(2) in pair 1 for double.
template <class R>
R eighth_cosine(const TwiddlePair<R>* pairs) {
  return is_single<R> ? pairs[0].a.re : pairs[1].b.re;
}

/// The stages over block k and over its halves, in one sweep. The scale goes with the former. In the first group
/// forward, block 1 takes its twiddles -i, tau(2) = c (1 - i) and tau(3) = -i tau(2) without general products.
template <Direction D, class Outer, class R, class Entry, class Scale>
RYN_FLATTEN void stage_pair(Complex<R>* block, Index size, const Entry* table, Index k, Scale scale,
                            bool first_group = false) {
  using Legs = Four<Group<R>>;
  const auto sweep = [=](auto a, auto b) RYN_INLINE_LAMBDA {
    const auto b_odd = odd_half<D>(b);
    if constexpr (D == forward) {
      across_legs<4, Outer, Working>(block, block, size, [=](Index, const Legs& x) {
        const Group<R> third = a * x[2];
        const Group<R> fourth = a * x[3];
        const Legs y = {scale * (x[0] + third), b * (scale * (x[1] + fourth)), scale * (x[0] - third),
                        b_odd * (scale * (x[1] - fourth))};
        return Legs{y[0] + y[1], y[0] - y[1], y[2] + y[3], y[2] - y[3]};
      });
    } else {
      across_legs<4, Working, Outer>(block, block, size, [=](Index, const Legs& x) {
        const Legs y = {x[0] + x[1], b * (x[0] - x[1]), x[2] + x[3], b_odd * (x[2] - x[3])};
        return Legs{scale * (y[0] + y[2]), scale * (y[1] + y[3]), scale * (a * (y[0] - y[2])),
                    scale * (a * (y[1] - y[3]))};
      });
    }
  };
  if constexpr (D == forward && std::is_same_v<Entry, TwiddlePair<R>>) {
    if (first_group && k == 1) return sweep(MinusI{}, EighthTurn<R>{eighth_cosine(table)});
  }
  with_twiddles(table, k, [=](auto factor) { sweep(directed<D>(factor(&Entry::a)), directed<D>(factor(&Entry::b))); });
}

/// The `stages` largest stages of block k, two at a time. An odd one out is the largest.
template <Direction D, class Outer = Working, class R, class Entry, class Scale = One>
void dft_r22_group(Complex<R>* block, Index size, int stages, const Entry* table, Index k, Scale scale = {}) {
  if (stages < 1) return;
  const int outer_stages = 2 - stages % 2;
  const auto outermost = [=] {
    if (outer_stages == 1) return lone_stage<D, Outer>(block, size, table, k, scale);
    stage_pair<D, Outer>(block, size, table, k, scale);
  };
  if (D == forward) outermost();
  for (int done = outer_stages; done < stages; done += 2) {
    const int depth = D == forward ? done : stages + outer_stages - 2 - done;
    const Index part = size >> depth;
    for (Index q = 0; q < 1 << depth; ++q)
      stage_pair<D, Working>(block + q * part, part, table, (k << depth) + q, One{}, k == 0);
  }
  if (D == backward) outermost();
}

template <class R>
RYN_INLINE TwiddleTriple<R> triple_of(const TwiddleTriple<R>* triples, Index k) {
  constexpr Complex<R> unit = one<Complex<R>>;
  return k == 0 ? TwiddleTriple<R>{unit, unit, unit} : triples[k];
}

/// The two smallest stages of `count` blocks of four points from number k on, which also change the layout.
template <Direction D, class Inner = Working, class R>
RYN_FLATTEN void smallest_stages(Complex<R>* x, Index count, const TwiddleTriple<R>* triples, Index k) {
  for (Index q = 0; q < count; ++q, x += 4) {
    const auto [a, b, ab] = triple_of(triples, k + q);
    if constexpr (D == forward) {
      const auto y = Inner::load_four(x);
      Interleaved::store_four(x, butterfly_from_natural<D, Complex<R>>({y[0], b * y[1], a * y[2], ab * y[3]}));
    } else {
      const auto y = butterfly_to_natural<D>(Interleaved::load_four(x));
      Inner::store_four(x, Four<Complex<R>>{y[0], conj(b) * y[1], conj(a) * y[2], conj(ab) * y[3]});
    }
  }
}

/// Two forward stages as one of radix 4, which takes three products in place of four.
template <class R>
RYN_INLINE void radix4_stage(Complex<R>* block, Index size, const TwiddleTriple<R>* triples, Index k) {
  using Entry = TwiddleTriple<R>;
  with_twiddles(triples, k, [=](auto factor) {
    const auto a = factor(&Entry::a);
    const auto b = factor(&Entry::b);
    const auto ab = factor(&Entry::ab);
    across_legs<4, Working, Working>(block, block, size, [=](Index, const Four<Group<R>>& x) {
      return butterfly_from_natural<forward, Group<R>>({x[0], b * x[1], a * x[2], ab * x[3]});
    });
  });
}

/// All stages of block k. A whole single-precision transform of up to four points starts interleaved.
template <class R>
RYN_FLATTEN void dft_fft_block_h(Complex<R>* block, int order, const TwiddleTriple<R>* triples, Index k) {
  if (order == 1) {
    const Complex<R> upper = triple_of(triples, k).a * block[1];
    block[1] = block[0] - upper;
    block[0] += upper;
  }
  if (order < 2) return;
  if (order == 2 && k == 0 && is_single<R>) return smallest_stages<forward, Interleaved>(block, 1, triples, k);

  const Index size = 1 << order;
  if (order % 2 != 0) lone_stage<forward, Working>(block, size, triples, k, One{});
  for (int depth = order % 2; depth < order - 2; depth += 2) {
    const Index part = size >> depth;
    for (Index q = 0; q < 1 << depth; ++q) radix4_stage(block + q * part, part, triples, (k << depth) + q);
  }
  smallest_stages<forward>(block, size / 4, triples, k * (size / 4));
}

template <class R>
void dft_fft_block_fh(Complex<R>* block, int order, const TwiddleTriple<R>* triples, Index k) {
  const Index size = 1 << order;
  smallest_stages<backward>(block, size / 4, triples, k * (size / 4));
  dft_r22_group<backward>(block, size, order - 2, triples, k);
}

/// The twiddles of a transform of 2^order points.
template <class R>
struct Table {
  Table(const void* table, int order)
      : triples(static_cast<const TwiddleTriple<R>*>(table)),
        pairs(group_twiddles<R>(static_cast<const std::byte*>(table), order)) {}

  const TwiddleTriple<R>* triples;
  const TwiddlePair<R>* pairs;
};

/// All stages of block k, of 2^order points. Each part of it is finished before the next is begun.
template <Direction D, class Outer = Working, class R, class Scale = One>
void transform_block(Complex<R>* block, int order, Table<R> table, Index k, Scale scale = {}) {
  if (order <= block_order)
    return (D == forward ? dft_fft_block_h<R> : dft_fft_block_fh<R>)(block, order, table.triples, k);
  const int inner_order = order > part_order<R> ? part_order<R> : block_order;
  const int stages = order - inner_order;
  if (D == forward) dft_r22_group<D, Outer>(block, 1 << order, stages, table.pairs, k, scale);
  for (Index q = 0; q < 1 << stages; ++q)
    transform_block<D>(block + (q << inner_order), inner_order, table, (k << stages) + q);
  if (D == backward) dft_r22_group<D, Outer>(block, 1 << order, stages, table.pairs, k, scale);
}

/// Backward, `size` is that of the parts which the stages join.
template <Direction D, class Outer, class R, class Scale>
void first_group(Complex<R>* data, Index size, const void* pairs, int stages, Scale scale) {
  dft_r22_group<D, Outer>(data, D == forward ? size : size << stages, stages, static_cast<const TwiddlePair<R>*>(pairs),
                          0, scale);
}

}  // namespace

void radix2::transform_indexed(Direction direction, ComplexF* data, int order, const void* table, float scale) {
  if (direction == forward)
    return transform_block<forward, Interleaved>(data, order, Table<float>(table, order), 0, scale);
  transform_block<backward, Interleaved>(data, order, Table<float>(table, order), 0, scale);
}

RYN_API void ryn_dft_avx_cr22b0h(ComplexF* data, const Int* size, const void* pairs, const Int*, const Int* stages) {
  first_group<forward, Working>(data, *size, pairs, *stages, One{});
}

RYN_API void ryn_dft_avx_zr22b0h(ComplexD* data, const Int* size, const void* pairs, const Int*, const Int* stages) {
  first_group<forward, Working>(data, *size, pairs, *stages, One{});
}

RYN_API void ryn_dft_avx_cr22ib0f(ComplexF* data, const Int* size, const void* pairs, const Int*, const Int* stages) {
  first_group<backward, Working>(data, *size, pairs, *stages, One{});
}

RYN_API void ryn_dft_avx_zr22ib0f(ComplexD* data, const Int* size, const void* pairs, const Int*, const Int* stages) {
  first_group<backward, Working>(data, *size, pairs, *stages, One{});
}

RYN_API void ryn_dft_avx_cr22b0sh(ComplexF* data, const Int* size, const void* pairs, const Int*, const Int* stages,
                                  const float* scale) {
  first_group<forward, Interleaved>(data, *size, pairs, *stages, *scale);
}

RYN_API void ryn_dft_avx_zr22b0sh(ComplexD* data, const Int* size, const void* pairs, const Int*, const Int* stages,
                                  const double* scale) {
  first_group<forward, Interleaved>(data, *size, pairs, *stages, *scale);
}

RYN_API void ryn_dft_avx_cr22ibff(ComplexF* data, const Int* size, const void* pairs, const Int*, const Int* stages,
                                  const float* scale) {
  first_group<backward, Interleaved>(data, *size, pairs, *stages, *scale);
}

RYN_API void ryn_dft_avx_zr22ibff(ComplexD* data, const Int* size, const void* pairs, const Int*, const Int* stages,
                                  const double* scale) {
  first_group<backward, Interleaved>(data, *size, pairs, *stages, *scale);
}

RYN_API void ryn_dft_avx_c1d_parh(ComplexF* chunk, const Int*, const Int*, const void* table, const Int* chunk_order,
                                  const Int* order, const Int* index) {
  transform_block<forward>(chunk, *order - *chunk_order, Table<float>(table, *order), *index);
}

RYN_API void ryn_dft_avx_z1d_parh(ComplexD* chunk, const Int*, const Int*, const void* table, const Int* chunk_order,
                                  const Int* order, const Int* index) {
  transform_block<forward>(chunk, *order - *chunk_order, Table<double>(table, *order), *index);
}

RYN_API void ryn_dft_avx_c1d_parfh(ComplexF* chunk, const Int*, const Int*, const void* table, const Int* chunk_order,
                                   const Int* order, const Int* index) {
  transform_block<backward>(chunk, *order - *chunk_order, Table<float>(table, *order), *index);
}

RYN_API void ryn_dft_avx_z1d_parfh(ComplexD* chunk, const Int*, const Int*, const void* table, const Int* chunk_order,
                                   const Int* order, const Int* index) {
  transform_block<backward>(chunk, *order - *chunk_order, Table<double>(table, *order), *index);
}

}  // namespace ryn::dft
