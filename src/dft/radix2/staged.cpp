// Transforms whose twiddles depend on the position in a block. Decimation in frequency takes natural order to
// bit-reversed order, and multiplies after each butterfly; decimation in time goes the other way, and multiplies
// before.
#include "dft/radix2/built_in.h"
#include "dft/radix2/table.h"
#include "dft/radix2/transform.h"
#include "ryn/dft_radix2.h"

namespace ryn::dft {
namespace {

using namespace radix2;
using enum Direction;

// The stages over one block. In radix 2, the twiddles of the second quarter are those of the first, turned.

template <class From, class R, class Scale>
RYN_FLATTEN void radix2_in_frequency(Complex<R>* block, Index size, const Complex<R>* twiddles, Scale scale) {
  // Four legs carry one radix-2 stage: leg 0 pairs with leg 2 and leg 1 with leg 3, so one load of
  // twiddles serves both pairs. In a block of 32, point 12 of the upper half needs w^12 = -i w^4,
  // which is the factor loaded for point 4, turned.
  across_legs<4, From, Working>(block, block, size, [=](Index j, const Four<Group<R>>& x) {
    const auto w = Twiddle<R>::load(twiddles + j);
    // The scale goes in before the twiddle. The other order would round differently.
    return Four<Group<R>>{scale * (x[0] + x[2]), scale * (x[1] + x[3]), w * (scale * (x[0] - x[2])),
                          turn<forward>(w * (scale * (x[1] - x[3])))};
  });
}

// The twiddles multiply the upper half before the sums. `from` and `to` may be the same block,
// since across_legs loads all four legs of a position before it stores them at the same offsets.
template <Direction D, class To, class R, class Scale>
RYN_FLATTEN void radix2_in_time(const Complex<R>* from, Complex<R>* to, Index size, const Complex<R>* twiddles,
                                Scale scale) {
  across_legs<4, Working, To>(from, to, size, [=](Index j, const Four<Group<R>>& x) {
    const auto w = directed<D>(Twiddle<R>::load(twiddles + j));
    const Group<R> third = w * x[2];
    const Group<R> fourth = turn<D>(w * x[3]);
    return Four<Group<R>>{scale * (x[0] + third), scale * (x[1] + fourth), scale * (x[0] - third),
                          scale * (x[1] - fourth)};
  });
}

/// Legs in bit-reversed order, times their powers of w^j.
template <Direction D, class R>
RYN_INLINE Four<Group<R>> twiddled_legs(const Four<Group<R>>& x, const Complex<R>* section, Index j) {
  // A section keeps three groups in a row for each group of j. In single precision, with groups of
  // four points, j = 8 reads w^j at 24, w^2j at 28 and w^3j at 32.
  const auto w = [=](int power) {
    return directed<D>(Twiddle<R>::load(section + 3 * j + (power - 1) * group_points<R>));
  };
  // In bit-reversed order leg 1 belongs to frequency 2 and leg 2 to frequency 1, hence the powers
  // 2, 1, 3.
  return {x[0], w(2) * x[1], w(1) * x[2], w(3) * x[3]};
}

template <class Scale, class Value>
RYN_INLINE Four<Value> scaled(Scale scale, const Four<Value>& x) {
  return {scale * x[0], scale * x[1], scale * x[2], scale * x[3]};
}

// The stages over each block of 2^order points in a range of `size`, with the built-in twiddles.

template <class From, class R, class Scale>
RYN_FLATTEN void level_in_frequency(Complex<R>* data, Index size, int order, Scale scale) {
  const Complex<R>* const section = position_twiddle_table<R>.section(order);
  // An odd order treats the whole range as one block, so `size` must then be 1 << order.
  // in_frequency() keeps to this: only its first level can be odd.
  if (order % 2 != 0) return radix2_in_frequency<From>(data, size, section, scale);
  for (Complex<R>* block = data; block < data + size; block += 1 << order) {
    across_legs<4, From, Working>(block, block, 1 << order, [=](Index j, const Four<Group<R>>& x) {
      return scaled(scale, twiddled_legs<forward>(butterfly_from_natural<forward>(x), section, j));
    });
  }
}

// Each radix-4 level joins four finished blocks of a quarter of the size into one of 2^order
// points, so the levels must run from small orders to large ones.
template <Direction D, class To, class R, class Scale>
RYN_FLATTEN void level_in_time(const Complex<R>* from, Complex<R>* to, Index size, int order, Scale scale) {
  const Complex<R>* const section = position_twiddle_table<R>.section(order);
  // One block again, of `size` points. In in_time() an odd order can only be the last level, which
  // spans the whole transform.
  if (order % 2 != 0) return radix2_in_time<D, To>(from, to, size, section, scale);
  for (Index first = 0; first < size; first += 1 << order) {
    across_legs<4, Working, To>(from + first, to + first, 1 << order, [=](Index j, const Four<Group<R>>& x) {
      return scaled(scale, butterfly_to_natural<D>(twiddled_legs<D>(x, section, j)));
    });
  }
}

/// A whole forward transform that ends interleaved. It scales in its first level or in its last.
template <class From, class R, class FirstScale, class LastScale>
void in_frequency(Complex<R>* data, int order, FirstScale first_scale, LastScale last_scale) {
  const Index size = 1 << order;
  level_in_frequency<From>(data, size, order, first_scale);
  // Order 9 goes on with levels 8, 6 and 4 after its radix-2 stage, and order 10 with the same
  // three after a radix-4 one. Blocks of four points remain, which need no twiddles.
  for (int level = order - 2 + order % 2; level > 2; level -= 2) level_in_frequency<Working>(data, size, level, One{});
  across_groups<Working, Interleaved>(
      data, data, size, [=](const auto& x) { return scaled(last_scale, butterfly_from_natural<forward>(x)); });
}

/// A whole transform from `work` into `result`, once first_pass() has put the first level of it into `work`.
template <Direction D, class To, class R, class FirstPass>
void in_time(FirstPass first_pass, Complex<R>* work, Complex<R>* result, int order, R scale) {
  const Index size = 1 << order;
  first_pass();
  // The first pass has done the two smallest stages. Order 9 runs levels 4, 6 and 8 here and ends
  // with a radix-2 level, order 10 runs the same and ends with a radix-4 one.
  for (int level = 4; level < order; level += 2) level_in_time<D, Working>(work, work, size, level, One{});
  // `result` is first written here, so it may be the array that first_pass() read.
  level_in_time<D, To>(work, result, size, order, scale);
}

// From interleaved points in bit-reversed order to natural order. `data` is both work and result,
// which suits a first pass that stores each square of points where it loaded it.
template <class To, class R>
void backward_in_place(Complex<R>* data, int order, R scale) {
  const auto first_pass = [=] {
    across_groups<Interleaved, Working>(data, data, Index{1} << order,
                                        [](const auto& x) { return butterfly_to_natural<backward>(x); });
  };
  in_time<backward, To>(first_pass, data, data, order, scale);
}

/// The first level of a transform of natural data, into `work`. Group G of the bit-reversed data, G = k + j n / 16,
/// holds the points rev(G) + {0, n / 2, n / 4, 3n / 4}; for the four j, rev(G) takes the four values from rev(k) on.
template <Direction D>
RYN_FLATTEN void gather_first_level(const ComplexF* data, ComplexF* work, int order) {
  const Index quarter = Index{1} << (order - 2);
  const Index count = quarter / 4;
  for (Index k = 0; k < count; ++k) {
    // k has order - 4 bits but is reversed within order - 2, so the offset is a multiple of 4 and
    // one load covers the points for all four j.
    const ComplexF* const x = data + reverse_bits(k, order - 2);
    Four<Group<float>> g;
    unrolled<4>([&](auto d) { g[d] = Interleaved::load(x + d * quarter); });
    // The legs lie in natural order, and the butterfly expects them bit-reversed, so the middle
    // two trade places.
    Four<Group<float>> y = butterfly_to_natural<D>(Four<Group<float>>{g[0], g[2], g[1], g[3]});
    transpose_groups(y);
    // After the transposition y[c] is the finished block of column c. For 64 points, k = 1 reads
    // from point 8 on; column 1 goes to group 1 + 2 * 4 = 9, at work + 36, and 36 reversed in six
    // bits is indeed 9. The targets are scattered, so `work` must not overlap `data`.
    unrolled<4>([&](auto c) { Working::store(work + 4 * (k + reverse_bits(c, 2) * count), y[c]); });
  }
}

// The radix-2 stages above the built-in sizes. `twiddles` starts with the section of the largest, which meets the
// `Outer` layout.

template <class Outer, class R>
void dft_r22_passes_par(Complex<R>* data, Index size, int stages, const Complex<R>* twiddles) {
  if (stages < 1) return;
  radix2_in_frequency<Outer>(data, size, twiddles, One{});
  // The section of a block holds size / 4 twiddles, so the next one starts right behind it, and
  // both halves share it. The first half is finished before the second is begun.
  for (const Index first : {Index{0}, size / 2})
    dft_r22_passes_par<Working>(data + first, size / 2, stages - 1, twiddles + size / 4);
}

template <class Outer, class R>
void dft_r22_passes_parf(Complex<R>* data, Index size, int stages, const Complex<R>* twiddles) {
  // The recursion of dft_r22_passes_par() in reverse: both halves must be complete before the
  // stage that joins them.
  if (stages < 1) return;
  for (const Index first : {Index{0}, size / 2})
    dft_r22_passes_parf<Working>(data + first, size / 2, stages - 1, twiddles + size / 4);
  radix2_in_time<backward, Outer>(data, data, size, twiddles, One{});
}

/// All stages of one of the 2^chunk_order chunks of a transform.
template <Direction D, class Outer, class R>
void transform_chunk(Complex<R>* chunk, const void* table, int chunk_order, int whole_order, R scale) {
  const int order = whole_order - chunk_order;
  // Chunks of fewer than 16 points are left as they are, without the scale.
  if (order < PositionTwiddles<R>::lowest_order) return;
  const Index size = 1 << order;
  // The pieces look up their twiddles by order in the built-in table, so this order must not
  // exceed its highest one.
  const int piece_order = std::min(order, in_cache_order);
  const int stages = order - piece_order;
  // Skips the sections of the blocks larger than a chunk. For whole order 16 and four chunks these
  // hold 16384 and 8192 twiddles, and (65536 - 16384) / 2 = 24576. Without stages the pointer is
  // not used.
  const auto* const twiddles =
      static_cast<const Complex<R>*>(table) + (stages > 0 ? ((1 << whole_order) - size) / 2 : 0);

  // Only these stages meet the `Outer` layout. With none to run, the pieces take their input as
  // Working.
  if (D == forward) dft_r22_passes_par<Outer>(chunk, size, stages, twiddles);
  for (Complex<R>* piece = chunk; piece < chunk + size; piece += 1 << piece_order) {
    if constexpr (D == forward) {
      // The scale is applied once, here in the last level of each piece; the larger stages run
      // without it.
      in_frequency<Working>(piece, piece_order, One{}, scale);
    } else {
      backward_in_place<Working>(piece, piece_order, scale);
    }
  }
  if (D == backward) dft_r22_passes_parf<Outer>(chunk, size, stages, twiddles);
}

}  // namespace

// With Interleaved outside, the order must exceed in_cache_order, so that at least one larger
// stage converts the layout.
void radix2::transform_staged(Direction direction, ComplexF* data, int order, const void* table, float scale) {
  if (direction == forward) return transform_chunk<forward, Interleaved>(data, table, 0, order, scale);
  transform_chunk<backward, Interleaved>(data, table, 0, order, scale);
}

void radix2::transform_in_cache(Direction direction, ComplexF* data, int order, float scale) {
  if (direction == forward) return in_frequency<Interleaved>(data, order, scale, One{});
  backward_in_place<Interleaved>(data, order, scale);
}

// Natural order in and out for both directions, as the gathering first pass does the bit reversal.
// `buffer` needs room for 2^order points and must be apart from `data`.
void radix2::transform_in_cache_buffered(Direction direction, ComplexF* data, int order, ComplexF* buffer,
                                         float scale) {
  if (direction == forward) {
    return in_time<forward, Interleaved>([=] { gather_first_level<forward>(data, buffer, order); }, buffer, data, order,
                                         scale);
  }
  in_time<backward, Interleaved>([=] { gather_first_level<backward>(data, buffer, order); }, buffer, data, order,
                                 scale);
}

// Leaves blocks of points >> stages in the working layout, still to be transformed.
RYN_API void ryn_dft_avx_crad2bs(ComplexF* data, const Int* first, const Int* points, const Int* stages,
                                 const void* table, const Int*, const Int*, const Int*, const Int*) {
  dft_r22_passes_par<Interleaved>(data + *first, *points, *stages, static_cast<const ComplexF*>(table));
}

RYN_API void ryn_dft_avx_zrad2bs(ComplexD* data, const Int* first, const Int* points, const Int* stages,
                                 const void* table, const Int*, const Int*, const Int*, const Int*) {
  dft_r22_passes_par<Interleaved>(data + *first, *points, *stages, static_cast<const ComplexD*>(table));
}

RYN_API void ryn_dft_avx_cr2ibrev(ComplexF* data, const Int* span, const Int*, const void* table, const Int*,
                                  const Int* stages) {
  // The span is that of the parts before joining: 1024 with two stages makes a block of 4096,
  // whose section of 1024 twiddles must come first in the table.
  dft_r22_passes_parf<Interleaved>(data, *span << *stages, *stages, static_cast<const ComplexF*>(table));
}

RYN_API void ryn_dft_avx_zr2ibrev(ComplexD* data, const Int* span, const Int*, const void* table, const Int*,
                                  const Int* stages) {
  dft_r22_passes_parf<Interleaved>(data, *span << *stages, *stages, static_cast<const ComplexD*>(table));
}

// The chunk arrives in the working layout and ends interleaved; the backward routines below take
// it the other way.
RYN_API void ryn_dft_avx_c1d_par(ComplexF* chunk, const Int*, const Int*, const void* table, const Int* chunk_order,
                                 const Int* order, const float* scale) {
  transform_chunk<forward, Working>(chunk, table, *chunk_order, *order, *scale);
}

RYN_API void ryn_dft_avx_z1d_par(ComplexD* chunk, const Int*, const Int*, const void* table, const Int* chunk_order,
                                 const Int* order, const double* scale) {
  transform_chunk<forward, Working>(chunk, table, *chunk_order, *order, *scale);
}

// Here the scale comes before the order, unlike in the forward routines.
RYN_API void ryn_dft_avx_c1d_parf_dft(ComplexF* chunk, const Int*, const Int*, const void* table,
                                      const Int* chunk_order, const float* scale, const Int* order) {
  transform_chunk<backward, Working>(chunk, table, *chunk_order, *order, *scale);
}

RYN_API void ryn_dft_avx_z1d_parf_dft(ComplexD* chunk, const Int*, const Int*, const void* table,
                                      const Int* chunk_order, const double* scale, const Int* order) {
  transform_chunk<backward, Working>(chunk, table, *chunk_order, *order, *scale);
}

}  // namespace ryn::dft
