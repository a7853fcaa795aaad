// The passes of paired radix-2 stages, over the first group and within the later parts of a transform, against scalar
// models of their order of operations.
#include <bit>

#include "tables.h"

namespace ryn::test {
namespace {

using namespace dft;

template <class C>
class FirstGroupPasses : public ::testing::Test {};
TYPED_TEST_SUITE(FirstGroupPasses, ComplexTypes);

/// Point p of an array in the working layout: groups of 32 bytes, real parts first.
template <class C>
RealOf<C>* part_of(std::vector<C>& groups, Index p, bool imaginary) {
  constexpr Index points = 32 / sizeof(C);
  return as_reals(&groups[p - p % points]) + p % points + (imaginary ? points : 0);
}

/// The natural stages of the first group as a scalar model: t = twiddle * upper leg, then the sum and the difference,
/// the first stage's results times the scale. Block 0 takes no product, block 1 of a pair of stages takes -i, c (1 - i)
/// and c (-1 - i) by their parts, and the others the table's pairs, the second stage's odd block -i times the pair's
/// second value, formed by swapping and negating before it multiplies.
template <class C>
struct Model {
  using R = RealOf<C>;
  /// tau(k) and tau(2k).
  struct Pair {
    C a;
    C b;
  };

  const Pair* pairs;
  R c;
  R scale = 1;

  static C product(C w, C x) { return {w.re * x.re - w.im * x.im, w.re * x.im + w.im * x.re}; }
  static C minus_i(C x) { return {x.im, -x.re}; }

  static void butterfly(C& low, C& high, C t) {
    const C old = low;
    low = {old.re + t.re, old.im + t.im};
    high = {old.re - t.re, old.im - t.im};
  }

  void scaled(C& x) const { x = {scale * x.re, scale * x.im}; }

  void run(std::vector<C>& x, Index points, int stages) const {
    Index span = points / 2;
    if (stages % 2 != 0) {
      for (Index j = 0; j < span; ++j) {
        butterfly(x[j], x[j + span], x[j + span]);
        scaled(x[j]);
        scaled(x[j + span]);
      }
      span /= 2;
    }
    for (int done = stages % 2; done < stages; done += 2, span /= 4) {
      const Index quarter = span / 2;
      for (Index k = 0; k < points / (2 * span); ++k) {
        C* const q = &x[k * 2 * span];
        for (Index j = 0; j < quarter; ++j) {
          C& q0 = q[j];
          C& q1 = q[j + quarter];
          C& q2 = q[j + 2 * quarter];
          C& q3 = q[j + 3 * quarter];
          butterfly(q0, q2, first(k, q2));
          butterfly(q1, q3, first(k, q3));
          if (done == 0) {
            for (C* leg : {&q0, &q1, &q2, &q3}) scaled(*leg);
          }
          butterfly(q0, q1, second(k, q1, false));
          butterfly(q2, q3, second(k, q3, true));
        }
      }
    }
  }

  C first(Index k, C x) const {
    if (k == 0) return x;
    if (k == 1) return minus_i(x);
    return product(pairs[k].a, x);
  }

  C second(Index k, C x, bool odd) const {
    if (k == 0) return odd ? minus_i(x) : x;
    if (k == 1) {
      const R sum = x.re + x.im;
      const R difference = x.im - x.re;
      return odd ? C{c * difference, c * -sum} : C{c * sum, c * difference};
    }
    return product(odd ? minus_i(pairs[k].b) : pairs[k].b, x);
  }
};

/// The bit-reversed stages of the first group, the transpose of the natural ones: the sum, and the difference times the
/// conjugate twiddle, the last stage's results times the scale. Block 0 takes no product but +i for the second stage's
/// odd block, by its parts; the others take the table's pairs from pair 1 on, the odd block conj(-i b) = (b.im, b.re).
template <class C>
struct BackwardModel {
  using R = RealOf<C>;
  using Pair = typename Model<C>::Pair;

  const Pair* pairs;
  R scale = 1;

  static C conj(C w) { return {w.re, -w.im}; }
  static C plus_i(C x) { return {-x.im, x.re}; }

  static void butterfly(C& low, C& high, C w, bool unit, bool turn) {
    const C sum = {low.re + high.re, low.im + high.im};
    const C difference = {low.re - high.re, low.im - high.im};
    low = sum;
    high = unit ? (turn ? plus_i(difference) : difference) : Model<C>::product(w, difference);
  }

  void scaled(C& x) const { x = {scale * x.re, scale * x.im}; }

  void run(std::vector<C>& x, Index span, int stages) const {
    const Index points = span << stages;
    const int pairs_of_stages = stages / 2;
    for (int pair = 0; pair < pairs_of_stages; ++pair, span *= 4) {
      const bool last = pair == pairs_of_stages - 1 && stages % 2 == 0;
      for (Index k = 0; k < points / (4 * span); ++k) {
        C* const q = &x[k * 4 * span];
        const C b = pairs[k].b;
        const C a = conj(pairs[k].a);
        for (Index j = 0; j < span; ++j) {
          C& q0 = q[j];
          C& q1 = q[j + span];
          C& q2 = q[j + 2 * span];
          C& q3 = q[j + 3 * span];
          butterfly(q0, q1, conj(b), k == 0, false);
          butterfly(q2, q3, {b.im, b.re}, k == 0, true);
          butterfly(q0, q2, a, k == 0, false);
          butterfly(q1, q3, a, k == 0, false);
          if (last) {
            for (C* leg : {&q0, &q1, &q2, &q3}) scaled(*leg);
          }
        }
      }
    }
    if (stages % 2 != 0) {
      for (Index j = 0; j < points / 2; ++j) {
        butterfly(x[j], x[j + points / 2], {}, true, false);
        scaled(x[j]);
        scaled(x[j + points / 2]);
      }
    }
  }
};

/// The backward transform of a part of 2^order points that starts at block k of its size: blocks of at most 512 points
/// first, each from a level of four interleaved points, then pairs of stages of growing spans, each with sums and
/// differences times the conjugate twiddles, the odd half's difference turned by i and then multiplied, and last, for
/// an odd count, the largest stage alone. The blocks take their twiddles from the triples, the part from the pairs.
template <class C>
struct LaterPartModel {
  using Pair = typename Model<C>::Pair;
  struct Triple {
    C a;
    C b;
    C ab;
  };

  const Triple* triples;
  const Pair* pairs;

  static C plus(C x, C y) { return {x.re + y.re, x.im + y.im}; }
  static C minus(C x, C y) { return {x.re - y.re, x.im - y.im}; }
  static C times_conj(C w, C x) { return Model<C>::product({w.re, -w.im}, x); }
  static C plus_i(C x) { return {-x.im, x.re}; }

  static void first_level(C* x, Index size, Index k, const Triple* triples) {
    for (Index q = 0; q < size / 4; ++q) {
      C* const p = x + 4 * q;
      const Triple& t = triples[k * (size / 4) + q];
      const C sum = plus(p[0], p[1]);
      const C difference = minus(p[0], p[1]);
      const C odd_sum = plus(p[2], p[3]);
      const C odd_difference = plus_i(minus(p[2], p[3]));
      p[0] = plus(sum, odd_sum);
      p[1] = times_conj(t.b, plus(difference, odd_difference));
      p[2] = times_conj(t.a, minus(sum, odd_sum));
      p[3] = times_conj(t.ab, minus(difference, odd_difference));
    }
  }

  static void stage_pair(C* x, Index span, C a, C b) {
    for (Index j = 0; j < span; ++j) {
      const C s1 = plus(x[j], x[j + span]);
      const C d1 = times_conj(b, minus(x[j], x[j + span]));
      const C s2 = plus(x[j + 2 * span], x[j + 3 * span]);
      const C d2 = times_conj(b, plus_i(minus(x[j + 2 * span], x[j + 3 * span])));
      x[j] = plus(s1, s2);
      x[j + span] = plus(d1, d2);
      x[j + 2 * span] = times_conj(a, minus(s1, s2));
      x[j + 3 * span] = times_conj(a, minus(d1, d2));
    }
  }

  void run(C* x, Index size, Index k) const {
    constexpr Index block = 512;
    Index span = 4;
    if (size <= block) {
      first_level(x, size, k, triples);
    } else {
      for (Index q = 0; q < size / block; ++q) run(x + q * block, block, k * (size / block) + q);
      span = block;
    }
    const auto twiddles = [&](Index index) {
      return size <= block ? Pair{triples[index].a, triples[index].b} : pairs[index];
    };
    for (; 4 * span <= size; span *= 4) {
      for (Index q = 0; q < size / (4 * span); ++q) {
        const Pair t = twiddles(k * (size / (4 * span)) + q);
        stage_pair(x + q * 4 * span, span, t.a, t.b);
      }
    }
    if (span == size) return;
    const C tau = twiddles(k).a;
    for (Index j = 0; j < span; ++j) {
      const C sum = plus(x[j], x[j + span]);
      x[j + span] = times_conj(tau, minus(x[j], x[j + span]));
      x[j] = sum;
    }
  }
};

/// The forward transform of a part of 2^order points that starts at block k of its size, the transpose of the backward
/// one: for a part of more than 512 points its largest stages first, a lone one and then pairs, the odd half of each
/// pair's second stage times -i tau(2k) formed by swapping and negating; then each block of at most 512 points, an odd
/// stage alone and then levels of radix 4 with three products, down to four points, which it leaves interleaved.
template <class C>
struct LaterPartForwardModel {
  using Backward = LaterPartModel<C>;
  using Pair = typename Model<C>::Pair;
  using Triple = typename Backward::Triple;

  const Triple* triples;
  const Pair* pairs;

  static void natural(C& low, C& high, C w) { Model<C>::butterfly(low, high, Model<C>::product(w, high)); }

  static void radix4(C* x, Index leg, const Triple& t) {
    for (Index j = 0; j < leg; ++j) {
      const C h = Model<C>::product(t.a, x[j + 2 * leg]);
      const C q = Model<C>::product(t.b, x[j + leg]);
      const C u = Model<C>::product(t.ab, x[j + 3 * leg]);
      const C sum = Backward::plus(x[j], h);
      const C difference = Backward::minus(x[j], h);
      const C odd_sum = Backward::plus(q, u);
      const C odd_difference = Model<C>::minus_i(Backward::minus(q, u));
      x[j] = Backward::plus(sum, odd_sum);
      x[j + leg] = Backward::minus(sum, odd_sum);
      x[j + 2 * leg] = Backward::plus(difference, odd_difference);
      x[j + 3 * leg] = Backward::minus(difference, odd_difference);
    }
  }

  void block(C* x, Index size, Index k) const {
    Index part = size;
    Index first = k;
    if (std::countr_zero(static_cast<std::uint64_t>(size)) % 2 != 0) {
      for (Index j = 0; j < size / 2; ++j) natural(x[j], x[j + size / 2], triples[k].a);
      part /= 2;
      first *= 2;
    }
    for (; part >= 4; part /= 4, first *= 4) {
      for (Index q = 0; q < size / part; ++q) radix4(x + q * part, part / 4, triples[first + q]);
    }
  }

  void run(C* x, Index size, Index k) const {
    constexpr Index block_size = 512;
    if (size <= block_size) return block(x, size, k);
    const int stages = std::countr_zero(static_cast<std::uint64_t>(size / block_size));
    Index part = size;
    Index first = k;
    if (stages % 2 != 0) {
      for (Index j = 0; j < size / 2; ++j) natural(x[j], x[j + size / 2], pairs[k].a);
      part /= 2;
      first *= 2;
    }
    for (; part > block_size; part /= 4, first *= 4) {
      for (Index q = 0; q < size / part; ++q) {
        const Pair& t = pairs[first + q];
        C* const legs = x + q * part;
        const Index leg = part / 4;
        for (Index j = 0; j < leg; ++j) {
          natural(legs[j], legs[j + 2 * leg], t.a);
          natural(legs[j + leg], legs[j + 3 * leg], t.a);
          natural(legs[j], legs[j + leg], t.b);
          natural(legs[j + 2 * leg], legs[j + 3 * leg], Model<C>::minus_i(t.b));
        }
      }
    }
    for (Index q = 0; q < size / block_size; ++q) block(x + q * block_size, block_size, (k << stages) + q);
  }
};

/// Real and imaginary parts of random sign that are zero but for a few small integers, whose sums cancel exactly now
/// and then: the written form of each product decides the signs of the zeros that come out.
template <class C>
std::vector<C> signed_zeros(Random& random, Index n, bool with_integers = true) {
  using R = RealOf<C>;
  const auto part = [&] {
    if (with_integers && random.integer(0, 15) == 0) return R(random.integer(-2, 2));
    return random.integer(0, 1) ? R{-0.0} : R{0};
  };
  std::vector<C> x(n);
  for (C& value : x) value = {part(), part()};
  return x;
}

/// A first-group pass: the plain one on the working layout, or the one that reads interleaved input and scales.
template <class C>
struct FirstGroupPass {
  const char* name;
  bool interleaved;
  RealOf<C> scale;
  void (*run)(C* data, const Int* points, const void* pairs, const Int* stages, const RealOf<C>* scale);
};

TYPED_TEST(FirstGroupPasses, FollowTheirOrderOfOperations) {
  using C = TypeParam;
  using R = RealOf<C>;
  constexpr int order = 15;
  constexpr Int n = 1 << order;
  const Radix2Twiddles<C> twiddles(order);
  const C* const table = twiddles.data();
  const auto* pairs = reinterpret_cast<const typename Model<C>::Pair*>(table + n / 4 * 3 + (is_single<C> ? 8 : 0));
  const R c = is_single<C> ? pairs[0].a.re : pairs[1].b.re;
  EXPECT_EQ(c, static_cast<R>(std::cos(std::numbers::pi / 4)));

  const FirstGroupPass<C> passes[] = {
      {"r22b0h", false, 1,
       [](C* data, const Int* points, const void* pairs, const Int* stages, const R*) {
         by_precision<C>(ryn_dft_avx_cr22b0h, ryn_dft_avx_zr22b0h)(data, points, pairs, nullptr, stages);
       }},
      {"r22b0sh", true, R{1} / 3,
       [](C* data, const Int* points, const void* pairs, const Int* stages, const R* scale) {
         by_precision<C>(ryn_dft_avx_cr22b0sh, ryn_dft_avx_zr22b0sh)(data, points, pairs, nullptr, stages, scale);
       }},
  };
  Random random;
  for (const FirstGroupPass<C>& pass : passes) {
    const Model<C> model{pairs, c, pass.scale};
    for (const auto& [points, zeros] : {std::pair{n, false}, {n / 8, false}, {n / 8, true}}) {
      for (const Int stages : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(describe(pass.name, points, stages, zeros));
        std::vector<C> data = zeros ? signed_zeros<C>(random, points) : random.uniform<C>(points);
        std::vector<C> expected = data;
        if (!pass.interleaved) {
          for (Index p = 0; p < points; ++p) expected[p] = {*part_of(data, p, false), *part_of(data, p, true)};
        }
        model.run(expected, points, stages);
        pass.run(data.data(), &points, pairs, &stages, &pass.scale);
        std::vector<C> got(points);
        for (Index p = 0; p < points; ++p) got[p] = {*part_of(data, p, false), *part_of(data, p, true)};
        EXPECT_TRUE(same_bits(got, expected));
      }
    }
  }
}

/// The backward passes of the first group, which read the working layout and write it, or write interleaved values
/// and scale.
TYPED_TEST(FirstGroupPasses, BackwardFollowTheirOrderOfOperations) {
  using C = TypeParam;
  using R = RealOf<C>;
  constexpr int order = 15;
  constexpr Int n = 1 << order;
  const Radix2Twiddles<C> twiddles(order);
  const auto* pairs =
      reinterpret_cast<const typename Model<C>::Pair*>(twiddles.data() + n / 4 * 3 + (is_single<C> ? 8 : 0));
  Random random;
  for (const bool interleaved : {false, true}) {
    const R scale = interleaved ? R{1} / 3 : R{1};
    const BackwardModel<C> model{pairs, scale};
    for (const bool zeros : {false, true}) {
      for (const Int stages : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(describe(interleaved, stages, zeros));
        const Int span = (n / 8) >> stages;
        const Index points = Index{span} << stages;
        std::vector<C> data = zeros ? signed_zeros<C>(random, points) : random.uniform<C>(points);
        std::vector<C> expected(points);
        for (Index p = 0; p < points; ++p) expected[p] = {*part_of(data, p, false), *part_of(data, p, true)};
        model.run(expected, span, stages);
        if (interleaved) {
          by_precision<C>(ryn_dft_avx_cr22ibff, ryn_dft_avx_zr22ibff)(data.data(), &span, pairs, nullptr, &stages,
                                                                      &scale);
        } else {
          by_precision<C>(ryn_dft_avx_cr22ib0f, ryn_dft_avx_zr22ib0f)(data.data(), &span, pairs, nullptr, &stages);
        }
        std::vector<C> got = data;
        if (!interleaved) {
          for (Index p = 0; p < points; ++p) got[p] = {*part_of(data, p, false), *part_of(data, p, true)};
        }
        EXPECT_TRUE(same_bits(got, expected));
      }
    }
  }
}

/// The parts of a transform after the first, forward and backward: the stages over the whole part, and its blocks'
/// levels of radix 4 and their stage pairs. The kernels take any table; one of small integers, zeros of either sign and
/// fractions makes differences cancel exactly, so that the sign of each zero shows the written form of its product.
template <class C>
class LaterParts : public ::testing::Test {};
TYPED_TEST_SUITE(LaterParts, ComplexTypes);

TYPED_TEST(LaterParts, FollowTheirOrderOfOperations) {
  using C = TypeParam;
  using R = RealOf<C>;
  constexpr Int order = 15;
  constexpr Int n = 1 << order;
  Random random;
  const auto part = [&] {
    const Int pick = random.integer(0, 5);
    return pick == 0 ? R{-0.0} : pick == 1 ? R{0} : pick == 5 ? random.uniform<R>() : R(random.integer(-2, 2));
  };
  std::vector<C> table(n);
  for (C& value : table) value = {part(), part()};
  const auto* triples = reinterpret_cast<const typename LaterPartModel<C>::Triple*>(table.data());
  const auto* pairs =
      reinterpret_cast<const typename Model<C>::Pair*>(table.data() + n / 4 * 3 + (is_single<C> ? 8 : 0));
  const LaterPartForwardModel<C> forward{triples, pairs};
  const LaterPartModel<C> backward{triples, pairs};
  for (const Int part_order : {4, 5, 9, 10, 11, 12}) {
    const Int chunk_order = order - part_order;
    const Index points = Index{1} << part_order;
    const Int size = static_cast<Int>(points);
    for (const Int index : {Int{1}, Int{6}}) {
      for (const int kind : {0, 1, 2}) {
        SCOPED_TRACE(describe(part_order, index, kind));
        std::vector<C> data = kind == 0 ? random.uniform<C>(points) : signed_zeros<C>(random, points, kind == 1);
        std::vector<C> expected(points);
        for (Index p = 0; p < points; ++p) expected[p] = {*part_of(data, p, false), *part_of(data, p, true)};
        forward.run(expected.data(), points, index);
        by_precision<C>(ryn_dft_avx_c1d_parh, ryn_dft_avx_z1d_parh)(data.data(), &size, nullptr, table.data(),
                                                                    &chunk_order, &order, &index);
        EXPECT_TRUE(same_bits(data, expected)) << "forward";

        data = kind == 0 ? random.uniform<C>(points) : signed_zeros<C>(random, points, kind == 1);
        expected = data;
        backward.run(expected.data(), points, index);
        by_precision<C>(ryn_dft_avx_c1d_parfh, ryn_dft_avx_z1d_parfh)(data.data(), &size, nullptr, table.data(),
                                                                      &chunk_order, &order, &index);
        std::vector<C> got(points);
        for (Index p = 0; p < points; ++p) got[p] = {*part_of(data, p, false), *part_of(data, p, true)};
        EXPECT_TRUE(same_bits(got, expected)) << "backward";
      }
    }
  }
}

}  // namespace
}  // namespace ryn::test
