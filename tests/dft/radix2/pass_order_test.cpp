// The passes of paired radix-2 stages over the first group, against a scalar model of their order of operations.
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
/// second value.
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
    for (const Int points : {n, n / 8}) {
      for (const Int stages : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(describe(pass.name, points, stages));
        std::vector<C> data = random.uniform<C>(points);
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

}  // namespace
}  // namespace ryn::test
