// Every slot of the codelet tables against the definition, and the orders of operations that fix the last bit.
#include "qpo/codelets/codelets.h"

#include <bit>
#include <optional>
#include <string_view>

#include "support/fourier.h"
#include "support/testing.h"

namespace ryn::qpo {
namespace {

using namespace test;
using enum Direction;

// Length n up to 16 has index n - 1, 32 has index 16 and 64 has index 17. The strings in
// FactorEntersAtItsPoint follow this order.
constexpr int lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32, 64};

// Without a factor the unscaled codelet runs. A factor of 1 is not the same: it selects the scaled
// codelet, which may add in another order.
struct Form {
  Kind kind;
  Direction direction;
  std::optional<double> factor;
};

// Up to longest_dft_codelet the slot is n - 1. Above that it is the base-two logarithm, so 64 is
// in slot 6; counting trailing zeros gives this only for powers of two.
template <class R, Kind K>
void call(Form form, int n, Source<R, K> source, Destination<R, K> destination) {
  const auto from = [&](const auto& table, int slot) {
    if (form.factor) return table.scaled(form.direction, slot)(source, destination, *form.factor);
    table.unscaled(form.direction, slot)(source, destination);
  };
  if (n <= longest_dft_codelet) return from(Codelets<R, K>::qpo_dft_codelet_table, n - 1);
  from(Codelets<R, K>::qpo_fft_codelet_table, std::countr_zero<unsigned>(n));
}

/// Runs a codelet on misaligned data, and checks that it gives the same in place and one element further.
template <class R>
std::vector<Wide> run(Form form, const std::vector<Wide>& x) {
  const int n = x.size();
  const int reals = form.kind == Kind::real ? n : 2 * n;
  // The two parts of an element lie side by side when interleaved and n apart when split: for n =
  // 4, the imaginary part of element 1 is at 3 or at 5.
  const auto place = [&](int j, int part) { return form.kind == Kind::interleaved ? 2 * j + part : part * n + j; };
  std::vector<R> input(reals);
  for (int i = 0; i < reals; ++i) input[place(i % n, i / n)] = i < n ? x[i].real() : x[i - n].imag();
  const auto transform = [&](const R* from, R* to) {
    if (form.kind == Kind::real) call<R, Kind::real>(form, n, from, to);
    if (form.kind == Kind::split) call<R, Kind::split>(form, n, {from, from + n}, {to, to + n});
    if (form.kind == Kind::interleaved) call<R, Kind::interleaved>(form, n, as_complex(from), as_complex(to));
    return std::vector<R>(to, to + reals);
  };
  // The guarded temporaries live until the end of this statement, and transform returns a copy, so
  // nothing refers to them later.
  const auto output = transform(Guarded<R>(input, sizeof(R)).data(), Guarded<R>(reals, 3 * sizeof(R)).data());
  // The input stays at offset 1 while the output goes to 0, 1 or 2. A codelet that stored a result
  // before it had loaded all its inputs could overwrite one of them. The input is copied afresh
  // for each shift because the output lands on it.
  for (const int shift : {-1, 0, 1}) {
    const Guarded<R> shared(reals + 2);
    std::ranges::copy(input, shared.data() + 1);
    EXPECT_TRUE(same_bits(transform(shared.data() + 1, shared.data() + 1 + shift), output)) << "shift " << shift;
  }
  std::vector<Wide> y(n);
  for (int j = 0; j < n; ++j) y[j] = {output[place(j, 0)], reals > n ? output[place(j, 1)] : 0};
  return y;
}

template <class R>
std::vector<Wide> random_input(Kind kind, int n) {
  Random random(n);
  return kind == Kind::real ? widened(random.uniform<R>(n)) : widened(random.uniform<Complex<R>>(n));
}

/// Each part times the factor, rounded once.
template <class R>
std::vector<Wide> times(std::vector<Wide> x, R factor) {
  for (Wide& value : x) value = wide(rounded<Complex<R>>(value) * factor);
  return x;
}

std::vector<Wide> conjugated(std::vector<Wide> x) {
  for (Wide& value : x) value = std::conj(value);
  return x;
}

template <class R>
class CodeletTest : public ::testing::Test {};
TYPED_TEST_SUITE(CodeletTest, RealTypes);

TYPED_TEST(CodeletTest, EverySlotMeetsTheDefinition) {
  using R = TypeParam;
  for (const Kind kind : {Kind::interleaved, Kind::split, Kind::real}) {
    for (const int n : lengths) {
      if (kind == Kind::real && n == 64) continue;
      const auto x = random_input<R>(kind, n);
      for (const Direction direction : {forward, inverse}) {
        SCOPED_TRACE(describe("kind", int(kind), "length", n, "direction", int(direction)));
        // A real inverse takes a packed spectrum, which the reference sum needs unpacked to all n
        // bins. A real forward result is packed before it is compared.
        auto expected =
            dft(kind == Kind::real && direction == inverse ? unpacked_spectrum(x) : x, direction == forward ? -1 : 1);
        if (kind == Kind::real && direction == forward) expected = packed_spectrum(expected);
        EXPECT_TRUE(close(run<R>({kind, direction}, x), expected, 4 * epsilon<R>));
        // 0.375 is exact in binary, so the factor itself brings no rounding error into the
        // comparison.
        for (Wide& value : expected) value *= 0.375L;
        EXPECT_TRUE(close(run<R>({kind, direction, 0.375}, x), expected, 4 * epsilon<R>));
      }
    }
  }
}

TYPED_TEST(CodeletTest, TablesShareTheirPowersOfTwo) {
  using Tables = Codelets<TypeParam, Kind::real>;
  for (int order = 0; order <= 4; ++order) {
    // Order 3 means length 8, which is slot 7 of the other table.
    const int slot = (1 << order) - 1;
    EXPECT_EQ(Tables::qpo_fft_codelet_table.fwd[order], Tables::qpo_dft_codelet_table.fwd[slot]);
    EXPECT_EQ(Tables::qpo_fft_codelet_table.inv_scaled[order], Tables::qpo_dft_codelet_table.inv_scaled[slot]);
  }
}

TYPED_TEST(CodeletTest, KindsAndDirectionsAgreeToTheBit) {
  using R = TypeParam;
  for (const int n : lengths) {
    for (const auto factor : {std::optional<double>{}, std::optional{0.3}}) {
      SCOPED_TRACE(describe("length", n, "factor", factor.value_or(0)));
      const auto z = random_input<R>(Kind::split, n);
      for (const Kind kind : {Kind::interleaved, Kind::split}) {
        // Equality treats +0 and -0 as the same here; the signs of zero have their own test below.
        EXPECT_EQ(run<R>({kind, inverse, factor}, conjugated(z)), conjugated(run<R>({kind, forward, factor}, z)));
      }
      if (!factor) {
        const bool has_longer_sums = n % 5 == 0 || n % 7 == 0 || n == 11 || n == 13;
        // The demand runs both ways: at these lengths the two kinds must differ, so the input has
        // to be one on which their orders of adding round differently.
        EXPECT_EQ(run<R>({Kind::interleaved, forward}, z) != run<R>({Kind::split, forward}, z), has_longer_sums);
      }
      // At 8, 9 and from 16 on, the real codelets are not held to the bits of the split ones.
      if (n == 8 || n == 9 || n >= 16) continue;
      const auto x = random_input<R>(Kind::real, n);
      EXPECT_EQ(run<R>({Kind::real, forward, factor}, x), packed_spectrum(run<R>({Kind::split, forward, factor}, x)));
      if (n == 15 && factor) continue;
      EXPECT_EQ(run<R>({Kind::real, inverse, factor}, x), run<R>({Kind::split, inverse, factor}, unpacked_spectrum(x)));
    }
  }
}

TYPED_TEST(CodeletTest, FactorEntersAtItsPoint) {
  using R = TypeParam;
  // By length: 'i' on the inputs, 'o' on the outputs, '-' somewhere between.
  const std::string interleaved = by_precision<R>("ooooo-ooo-ooo-ooii", "oooooooioooooooiii");
  const std::string split = by_precision<R>("oo-----o-------o--", "oo-----o--------oo");
  // Multiplying by a factor that is no power of two rounds, so the place where it enters shows in
  // the last bits.
  const R factor = 0.3;
  for (const Kind kind : {Kind::interleaved, Kind::split}) {
    // Length 1 is left out: its output is its input, so scaling before and after cannot be told
    // apart.
    for (int i = 1; i < std::ssize(lengths); ++i) {
      bool always_inputs = true;
      bool always_outputs = true;
      Random random;
      // One input could agree by chance, so a point counts only if it holds for all four.
      for (int trial = 0; trial < 4; ++trial) {
        const auto x = widened(random.uniform<Complex<R>>(lengths[i]));
        const auto scaled = run<R>({kind, forward, factor}, x);
        always_inputs &= scaled == run<R>({kind, forward}, times(x, factor));
        always_outputs &= scaled == times(run<R>({kind, forward}, x), factor);
      }
      const char point = always_inputs ? 'i' : always_outputs ? 'o' : '-';
      EXPECT_EQ(point, (kind == Kind::split ? split : interleaved)[i]) << int(kind) << " length " << lengths[i];
    }
  }
}

TYPED_TEST(CodeletTest, LoneInputEntersSecondOrLast) {
  // Bin 0 of a row whose pairs sum to big and -big keeps the lone input 1 only if that is added last.
  using R = TypeParam;
  const auto bin_zero = [](Form form, int n, int length, int row) {
    std::vector<Wide> x(n);
    // The lone input is m = 0, and the other two fall into different pairs. For 15 points, length
    // 5 and row 1 they are elements 5, 8 and 11. As 1 + 2^60 rounds to 2^60, a 1 added second
    // leaves 0 and a 1 added last leaves 1.
    for (int m = 0; m < 3; ++m) x[(length * row + n / length * m) % n] = std::array{1.0, 0x1p60, -0x1p60}[m];
    return run<R>(form, x)[0].real();
  };
  for (const auto& [n, length] : {std::pair{5, 5}, {7, 7}, {11, 11}, {13, 13}, {10, 5}, {14, 7}, {15, 5}}) {
    for (int row = 0; row < n / length; ++row) {
      SCOPED_TRACE(describe("length", n, "row", row));
      EXPECT_EQ(bin_zero({Kind::interleaved, forward}, n, length, row), 1);
      EXPECT_EQ(bin_zero({Kind::split, forward}, n, length, row), 0);
      // The factor 1 changes no value but selects the scaled split codelet, which adds the lone
      // input last in all rows except the first.
      EXPECT_EQ(bin_zero({Kind::split, forward, 1}, n, length, row), row > 0);
    }
  }
}

TYPED_TEST(CodeletTest, SignsOfZeroFollowTheFormOfEachProduct) {
  // Zeros in and out. The signs are written part by part, real then imaginary for complex data.
  struct Case {
    Kind kind;
    Direction direction;
    std::string_view input;
    std::string_view output;
  };
  const Case cases[] = {
      // Eight points in double precision: the value sharing a vector with the first diagonal twiddle factor is
      // multiplied by 1, with the sine pair (+0, -0).
      {Kind::interleaved, forward, "--+-------------", "+-++++++-+++++++"},
      {Kind::split, forward, "+-++++++++++++++", "+++++++++++-++++"},
      // The inverses of 10 and 11 points add the products with the negated sines.
      {Kind::interleaved, inverse, "-+++++++-+++-+++++++", "++++++-+++++++++++++"},
      {Kind::interleaved, inverse, "+-+++-+++-+++++-+++-++", "+++++++++++++-++++++++"},
      // Twelve reals: the sine term of bins 5 and 1 is taken from column 1 and added to column 2.
      {Kind::real, inverse, "----+--++++-", "++++++++++-+"},
      // Fourteen reals: the odd row's sine sums are taken over its conjugates, as in the split inverse.
      {Kind::real, inverse, "---++-+-+-++--", "++++++++++++-+"},
  };
  const auto zero = [](char sign) { return sign == '-' ? -0.0L : 0.0L; };
  for (const Case& c : cases) {
    const int parts = c.kind == Kind::real ? 1 : 2;
    std::vector<Wide> x(c.input.size() / parts);
    for (std::size_t j = 0; j < x.size(); ++j) {
      x[j] = {zero(c.input[parts * j]), parts == 2 ? zero(c.input[2 * j + 1]) : 0};
    }
    std::string signs;
    for (const Wide& y : run<TypeParam>({c.kind, c.direction}, x)) {
      for (int part = 0; part < parts; ++part) {
        const auto value = part == 0 ? y.real() : y.imag();
        // A nonzero value gives a question mark, which no expected output holds, so it fails the
        // comparison.
        signs += value != 0 ? '?' : std::signbit(value) ? '-' : '+';
      }
    }
    EXPECT_EQ(signs, c.output) << "kind " << int(c.kind) << " direction " << int(c.direction) << " input " << c.input;
  }
}

TEST(CodeletConstants, LeaveTheirKnownResidues) {
  for (const Kind kind : {Kind::interleaved, Kind::split}) {
    // In exact arithmetic a constant input gives zero in these bins. What remains, here 2^-51,
    // comes from rounding and so reacts to a change in a constant or in the order of the sums.
    EXPECT_EQ(run<double>({kind, forward}, std::vector<Wide>(10, 1))[2], Wide(0x1p-51));
    EXPECT_EQ(run<double>({kind, forward}, std::vector<Wide>(15, 1))[3], Wide(0x3p-52));
    EXPECT_EQ(run<float>({kind, forward}, std::vector<Wide>(15, 1))[3], Wide(0));
    std::vector<Wide> impulse(32);
    impulse[1] = 1;
    // An impulse at 1 puts the root itself into bin 1: cos(pi / 16) and -sin(pi / 16).
    EXPECT_EQ(run<double>({kind, forward}, impulse)[1], Wide(0.9807852804032304, -0.19509032201612825));
  }
}

}  // namespace
}  // namespace ryn::qpo
