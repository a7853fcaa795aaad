#include "dft/codelets/codelets.h"

#include <span>

#include "dft/codelets/scaled_transform.h"
#include "support/column_kernels.h"

namespace ryn::test {
namespace {

using dft::Direction;
using Points = std::vector<ComplexD>;

struct Record {
  double commit_forward_scale;
  double commit_backward_scale;
};

/// Runs the codelet of length n. The scale of the other direction is a NaN.
void run_codelet(Index n, Direction direction, double scale, const ComplexD* src, ComplexD* dst) {
  const bool forward = direction == Direction::forward;
  Record record{forward ? scale : poison<double>(), forward ? poison<double>() : scale};
  const auto& table = forward ? dft::dft_zcodelet_fwd_table<Record> : dft::dft_zcodelet_bwd_table<Record>;
  EXPECT_EQ(table.at(n - 2)(src, dst, &record, nullptr), 0);
}

Points transform(const Points& x, Direction direction, double scale = 1) {
  const Guarded<ComplexD> src(x, 8);
  const Guarded<ComplexD> dst(src.size(), 8);
  run_codelet(src.size(), direction, scale, src.data(), dst.data());
  return dst.values();
}

TEST(Codelets, EveryLengthTransformsAndScalesLast) {
  Random random;
  for (Index n = 2; n <= 64; ++n) {
    SCOPED_TRACE(describe("length", n));
    const Points x = random.uniform<ComplexD>(n);
    const Points forward = transform(x, Direction::forward);
    EXPECT_TRUE(close(forward, transform_by_definition(widened(x), Direction::forward), 6 * epsilon<double>));

    Points scaled(n);
    Points mirrored(n);
    for (Index k = 0; k < n; ++k) mirrored[(n - k) % n] = scaled[k] = 0.3 * forward[k];
    EXPECT_TRUE(same_bits(transform(x, Direction::forward, 0.3), scaled));
    EXPECT_TRUE(same_bits(transform(x, Direction::backward, 0.3), mirrored));
  }
}

/// The codelet of length N against its steps performed one at a time, which is what the straight-line code with its
/// steps paired in wide vectors must reproduce bit for bit.
template <int N>
void expect_steps_in_order(Random& random) {
  SCOPED_TRACE(describe("length", N));
  const Points x = random.uniform<ComplexD>(N);
  for (const Direction direction : {Direction::forward, Direction::backward}) {
    const double scale = 0.7;
    Points expected(N);
    dft::detail::interpret(dft::program<dft::codelet_network, N, dft::codelet_constants>,
                           dft::ScaledPoints{{direction, as_reals(x.data()), 2, as_reals(expected.data()), 2}, scale});
    EXPECT_TRUE(same_bits(transform(x, direction, scale), expected));
  }
}

TEST(Codelets, GiveTheBitsOfTheirStepsInOrder) {
  Random random;
  [&]<int... K>(std::integer_sequence<int, K...>) { (expect_steps_in_order<K + 2>(random), ...); }
  (std::make_integer_sequence<int, 63>{});
}

TEST(Codelets, InputAndOutputMayOverlap) {
  Random random;
  for (Index n = 2; n <= 64; ++n) {
    const Points x = random.uniform<ComplexD>(n);
    for (const Index shift : {0, 1, 2}) {
      Points shared(n + 2);
      std::ranges::copy(x, &shared[1]);
      run_codelet(n, Direction::forward, 1, &shared[1], &shared[shift]);
      EXPECT_TRUE(same_bits(std::span(&shared[shift], n), transform(x, Direction::forward))) << describe(n, shift);
    }
  }
}

/// Every output pair is a cosine sum plus and minus i times a sine sum. An even input has no sine sums and an odd one
/// no cosine sums, so both outputs of a pair come out equal or opposite: bit for bit, but for the lengths with a
/// twiddle split, whose rotations mix the two sums.
TEST(Codelets, SymmetricInputsGiveSymmetricPairs) {
  const auto rotates = [](Index n) { return n % 9 == 0 || n % 25 == 0 || n % 49 == 0 || n % 32 == 0; };
  Random random;
  for (Index n = 2; n <= 64; ++n) {
    const Points half = random.uniform<ComplexD>(n / 2 + 1);
    for (const double parity : {1.0, -1.0}) {
      Points x(n);
      for (Index j = 1; 2 * j <= n; ++j) {
        x[j] = half[j];
        x[n - j] = parity * half[j];
      }
      if (parity > 0) x[0] = half[0];
      if (n % 2 == 0) x[n / 2] = parity > 0 ? half[n / 2] : ComplexD{};
      for (const Direction direction : {Direction::forward, Direction::backward}) {
        const Points y = transform(x, direction);
        Points mirrored(n);
        for (Index k = 0; k < n; ++k) mirrored[(n - k) % n] = parity * y[k];
        if (parity < 0) mirrored[0] = y[0];
        if (parity < 0 && n % 2 == 0) mirrored[n / 2] = y[n / 2];
        EXPECT_TRUE(rotates(n) ? close(y, mirrored, 6 * epsilon<double>) : same_values(y, mirrored))
            << describe("length", n, "parity", parity);
      }
    }
  }
}

TEST(Codelets, ImpulsesBringOutTheStoredConstants) {
  const auto root = [](Index n, Index k) {
    Points x(n);
    x[1] = {1, 0};
    return transform(x, Direction::backward)[k];
  };
  EXPECT_EQ(root(5, 1).re, 0.3090169943749474);
  EXPECT_EQ(root(9, 1), (ComplexD{0.7660444431189781, 0.6427876096865393}));
  EXPECT_EQ(root(11, 2), (ComplexD{0.4154150130018864, 0.9096319953545184}));
  EXPECT_EQ(root(64, 2).im, 0.19509032201612825);
  EXPECT_EQ(root(64, 3).im, 0.29028467725446233);
}

struct Sums {
  ComplexD c;
  ComplexD s;
};

/// The cosine and sine sums of frequency k of 1, 4, 16 or 64 points, class by class, with every product formed first.
Sums model_by_fours(const Points& x, Index k) {
  const Index n = std::ssize(x);
  if (n == 1) return {x[0]};
  const auto stored = [](long double exact) {
    for (const double value : {0.19509032201612825, 0.29028467725446233, 0.0}) {
      if (std::abs(std::abs(exact) - value) < 1e-15) return exact < 0 ? -value : value;
    }
    return static_cast<double>(exact);
  };
  Sums terms[4];
  for (Index r = 0; r < 4; ++r) {
    Points part;
    for (Index j = r; j < n; j += 4) part.push_back(x[j]);
    const auto [c, s] = model_by_fours(part, k);
    const double cos = stored(root_of_unity(r * k, n).real());
    const double sin = stored(root_of_unity(r * k, n).imag());
    terms[r] = {cos * c - sin * s, sin * c + cos * s};
  }
  return {(terms[0].c + terms[2].c) + (terms[1].c + terms[3].c), (terms[0].s + terms[2].s) + (terms[1].s + terms[3].s)};
}

TEST(Codelets, LengthSixtyFourIsFixedToTheLastBit) {
  const Points x = Random().uniform<ComplexD>(64);
  Points expected;
  for (Index k = 0; k < 64; ++k) {
    const auto [c, s] = model_by_fours(x, k);
    expected.push_back(0.7 * ComplexD{c.re + s.im, c.im - s.re});
  }
  EXPECT_TRUE(same_values(transform(x, Direction::forward, 0.7), expected));
}

}  // namespace
}  // namespace ryn::test
