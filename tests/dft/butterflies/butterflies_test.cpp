/*
 * Runs the small transform kernels of the first-pass and twiddle-pass tables, in either precision,
 * on random and on specially chosen columns. A fixture picks the tables for the element type and
 * wraps a kernel with its radix, direction and count into a column call. Full-width results are
 * measured against a transform by definition on widened input, then serve as the reference for
 * other counts. Further tests compare the two directions with each other and check bits on inputs
 * whose transform is known in advance, including the signs of zeros.
 */
#include "dft/butterflies/butterflies.h"

#include "support/column_kernels.h"

namespace ryn::test {
namespace {

using dft::Direction;

template <class T>
struct Butterflies : ::testing::Test {
  using R = RealOf<T>;
  // The columns that fit in 32 bytes: 4 for an 8-byte T, 2 for a 16-byte one.
  static constexpr int full = 32 / sizeof(T);
  const dft::FirstPassTable<R>& first_passes =
      *by_precision<T>(&dft::dft_first_pass_table_c, &dft::dft_first_pass_table_z);
  const dft::TwiddlePassTable<R>& twiddle_passes =
      *by_precision<T>(&dft::dft_twiddle_pass_table_c, &dft::dft_twiddle_pass_table_z);
  Random random;

  // The kernel is looked up once, when the call is built, so the radix must be in the table: an
  // absent one gives a null kernel. Strides count complex numbers and are doubled because the
  // kernel steps over reals.
  ColumnCall<T> first_pass(Int radix, Direction direction, Int count = full) const {
    return [=, kernel = find_radix(first_passes, radix)[direction]](const T* src, Int in, T* dst, Int out) {
      kernel(as_reals(src), as_reals(dst), 2 * in, 2 * out, count);
    };
  }

  // The returned call keeps the bare pointer, so the radix - 1 twiddles must outlive it.
  ColumnCall<T> twiddle_pass(Int radix, Direction direction, const T* twiddles, Int count = full) const {
    return [=, kernel = find_radix(twiddle_passes, radix)[direction]](const T* src, Int in, T* dst, Int out) {
      kernel(as_reals(src), as_reals(dst), as_reals(twiddles), 2 * in, 2 * out, count);
    };
  }

  // A count from 2 to full stands for itself and one outside that range for a single column. With
  // full = 4, the counts -7, 0, 1 and 5 mean 1; with full = 2, so do 3 and 4.
  static int columns_meant_by(Int count) { return count >= 2 && count <= full ? count : 1; }
};
TYPED_TEST_SUITE(Butterflies, ComplexTypes);

const std::vector<Int> first_radices = {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 22, 25, 27, 32, 64};
// Radices 4 and 5 appear only here, and 22, 27 and 64 only among the first passes.
const std::vector<Int> twiddle_radices = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 25, 32};

TYPED_TEST(Butterflies, TablesListTheirRadicesAndEndWithZeros) {
  const auto expect_radices = [](const auto& table, std::vector<Int> radices) {
    radices.push_back(0);
    // A failed size check leaves only this lambda, which keeps the loop below in bounds and still
    // lets the other table be tested.
    ASSERT_EQ(table.size(), radices.size());
    for (std::size_t k = 0; k < table.size(); ++k) EXPECT_EQ(table[k].radix, radices[k]);
    // 0 is the radix of the closing entry, which must hold null kernels; 17 and 20 fall in gaps of
    // both lists.
    for (const Int absent : {0, 17, 20}) {
      EXPECT_EQ(find_radix(table, absent).forward, nullptr);
      EXPECT_EQ(find_radix(table, absent).backward, nullptr);
    }
  };
  expect_radices(this->first_passes, first_radices);
  expect_radices(this->twiddle_passes, twiddle_radices);
}

TYPED_TEST(Butterflies, FirstPassesTransformEachColumnAlikeForEveryCountAndStride) {
  using T = TypeParam;
  for (const Int radix : first_radices) {
    for (const Direction direction : both_directions) {
      SCOPED_TRACE(describe("radix", radix, "direction", static_cast<int>(direction)));
      // Indexed by column and then by row: x[c][j] is row j of column c.
      const auto x = random_columns<T>(this->random, this->full, radix);
      const auto y = transformed(this->first_pass(radix, direction), x);
      for (int c = 0; c < this->full; ++c) {
        EXPECT_TRUE(close(y[c], transform_by_definition(widened(x[c]), direction), 3 * epsilon<T>));
      }
      for (const Int count : {-7, 0, 1, 2, 3, 4, 5}) {
        expect_columns(this->first_pass(radix, direction, count), this->columns_meant_by(count), x, y);
      }
    }
  }
}

TYPED_TEST(Butterflies, TwiddlePassesAreFirstPassesOfTheTwiddledRows) {
  using T = TypeParam;
  for (const Int radix : twiddle_radices) {
    for (const Direction direction : both_directions) {
      SCOPED_TRACE(describe("radix", radix, "direction", static_cast<int>(direction)));
      // Row 0 is never multiplied, so there are radix - 1 factors and row j takes twiddles[j - 1].
      const Guarded<T> twiddles(this->random.template uniform<T>(radix - 1));
      const auto x = random_columns<T>(this->random, this->full, radix);
      const auto y = transformed(this->twiddle_pass(radix, direction, twiddles.data()), x);
      auto twiddled = x;
      for (int c = 0; c < this->full; ++c) {
        for (Int j = 1; j < radix; ++j) {
          // The backward pass conjugates the factors itself, so both directions are given the same
          // twiddles.
          twiddled[c][j] *= direction == Direction::forward ? twiddles[j - 1] : conj(twiddles[j - 1]);
        }
        EXPECT_TRUE(close(y[c], transform_by_definition(widened(twiddled[c]), direction), 3 * epsilon<T>));
      }
      // The first-pass table starts at radix 6, so 4 and 5 have no kernel to compare with.
      if (radix >= 6) expect_columns(this->first_pass(radix, direction), this->full, twiddled, y);
      for (const Int count : {-1, 0, 1, 2, 3, 4, 8}) {
        expect_columns(this->twiddle_pass(radix, direction, twiddles.data(), count), this->columns_meant_by(count), x,
                       y);
      }
    }
  }
}

TYPED_TEST(Butterflies, BackwardMirrorsForwardExceptWhereItGroupsOtherwise) {
  using T = TypeParam;
  // Radix 25 groups by the direction in single precision only.
  std::vector<std::pair<Int, Int>> regrouped = {{9, 2}, {18, 4}, {18, 5}};
  // The second number is the smaller of k and radix - k, so {25, 7} covers the outputs 7 and 18.
  if (is_single<RealOf<T>>) regrouped.insert(regrouped.end(), {{25, 7}, {25, 8}, {25, 9}, {25, 12}});
  const auto is_regrouped = [&](Int radix, Int k) {
    return std::ranges::count(regrouped, std::pair{radix, std::min(k, radix - k)}) > 0;
  };
  for (const Int radix : first_radices) {
    const auto x = random_columns<T>(this->random, 1, radix);
    const auto forward = transformed(this->first_pass(radix, Direction::forward, 1), x)[0];
    const auto backward = transformed(this->first_pass(radix, Direction::backward, 1), x)[0];
    for (Int k = 0; k < radix; ++k) {
      if (!is_regrouped(radix, k)) {
        // Reversing the direction maps output k to radix - k, and the remainder keeps k = 0 in
        // place: for radix 9, backward[1] must equal forward[8].
        EXPECT_EQ(backward[k], forward[(radix - k) % radix]) << describe(radix, k);
      }
    }
  }
  // The backward twiddle pass is the conjugate of the forward one on conjugated rows, with the same twiddles.
  for (const Int radix : twiddle_radices) {
    const Guarded<T> twiddles(this->random.template uniform<T>(radix - 1));
    auto x = random_columns<T>(this->random, 1, radix);
    const auto backward = transformed(this->twiddle_pass(radix, Direction::backward, twiddles.data(), 1), x)[0];
    // Conjugates the input in place, so the backward result must be taken before this.
    for (T& value : x[0]) value = conj(value);
    const auto forward = transformed(this->twiddle_pass(radix, Direction::forward, twiddles.data(), 1), x)[0];
    std::vector<T> expected(radix);
    // Regrouped outputs are copied from the backward result, which exempts them from the
    // comparison.
    for (Int k = 0; k < radix; ++k) expected[k] = is_regrouped(radix, k) ? backward[k] : conj(forward[k]);
    EXPECT_TRUE(same_bits(backward, expected)) << radix;
  }
}

TYPED_TEST(Butterflies, ConstantAndAlternatingColumnsLeavePositiveZeros) {
  using T = TypeParam;
  for (const Int radix : {6, 8, 9, 10, 12, 13, 15, 16, 18, 25, 27, 32, 64}) {
    for (const Direction direction : both_directions) {
      for (const int step : {1, -1}) {
        // Only an even radix has an output radix / 2 that gathers the whole alternating column.
        if (step == -1 && radix % 2 == 1) continue;
        std::vector<T> x(radix);
        for (Int j = 0; j < radix; ++j) x[j] = (j % 2 == 0 ? 1 : step) * T{1, -2};
        std::vector<T> expected(radix);
        // Small integers keep the sum exact: for radix 8 and step -1, output 4 is 8 - 16i and the
        // other outputs must be +0 in both parts.
        expected[step == 1 ? 0 : radix / 2] = static_cast<RealOf<T>>(radix) * T{1, -2};
        const auto y = transformed<T>(this->first_pass(radix, direction, 1), {x});
        EXPECT_TRUE(same_bits(y[0], expected)) << describe(radix, "step", step);
      }
    }
  }
}

TYPED_TEST(Butterflies, ImpulsesBringOutCorrectlyRoundedRootsWithPositiveZeros) {
  using T = TypeParam;
  // The rows whose impulse gives every output as the nearest root; the others agree to rounding.
  std::vector<std::pair<Int, Int>> impulses = {
      {6, 2},  {7, 1},  {8, 1},  {9, 3},   {9, 6},  {10, 2},  {11, 1}, {12, 4}, {14, 2},  {15, 3}, {15, 5}, {16, 1},
      {16, 8}, {18, 3}, {18, 9}, {18, 15}, {22, 2}, {22, 11}, {25, 5}, {27, 9}, {27, 18}, {32, 1}, {64, 1}};
  // These rows are held to the nearest root in double precision only.
  if (!is_single<RealOf<T>>) impulses.insert(impulses.end(), {{9, 1}, {27, 3}});
  for (const auto& [radix, row] : impulses) {
    for (const Direction direction : both_directions) {
      std::vector<T> x(radix);
      x[row] = {1, 0};
      std::vector<T> expected(radix);
      for (Int k = 0; k < radix; ++k) {
        // An impulse in one row gives powers of a single root. For radix 8, row 1, forward, output
        // 1 is the root at -1/8 turn and output 2 is -i, whose real part must be +0.
        expected[k] = rounded<T>(root_of_unity((direction == Direction::forward ? -row : row) * k, radix));
        // Parts that are exactly zero come out as +0.
        if (expected[k].re == 0) expected[k].re = 0;
        if (expected[k].im == 0) expected[k].im = 0;
      }
      const auto y = transformed<T>(this->first_pass(radix, direction, 1), {x});
      EXPECT_TRUE(same_bits(y[0], expected)) << describe(radix, row, static_cast<int>(direction));
    }
  }
}

}  // namespace
}  // namespace ryn::test
