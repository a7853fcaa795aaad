// The column codelets and the two-input kernels.
#include "dft/codelets/columns.h"

#include <array>

#include "dft/codelets/two_input.h"
#include "support/column_kernels.h"

namespace ryn::test {
namespace {

using dft::Direction;

// The column tables hold length n in slot n - 1, so these lengths reach slots 0 to 15 and 31. The
// tests over the two-input tables use the same list but find length 32 in slot 27, and skip it in
// double precision.
constexpr Int lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32};

template <class T>
struct SmallKernels : ::testing::Test {
  using R = RealOf<T>;
  // As many columns as fill 32 bytes: 4 in single precision, 2 in double.
  static constexpr int full = 32 / sizeof(T);
  const dft::ColumnCodeletTables<T>& columns = *by_precision<T>(&dft::dft_column_tables_c, &dft::dft_column_tables_z);
  const dft::TwoInputTables<R>& two_input =
      *by_precision<T>(&dft::dft_two_input_tables_s, &dft::dft_two_input_tables_d);
  Random random;

  // A remainder kernel takes a count from 1 to full - 1 as it stands, and any other count means
  // full. With full = 4, 3 means 3 columns, while -1, 0, 4 and 5 mean 4; with full = 2 only 1 is a
  // true remainder.
  static int columns_meant_by(Int count) { return count >= 1 && count < full ? count : full; }
};
TYPED_TEST_SUITE(SmallKernels, ComplexTypes);

TYPED_TEST(SmallKernels, TablesHaveTheirGaps) {
  for (int slot = 0; slot < 32; ++slot) {
    for (const Direction direction : both_directions) {
      EXPECT_EQ(this->columns.full[direction][slot] != nullptr, slot < 16 || slot == 31);
      EXPECT_EQ(this->columns.remainder[direction][slot] != nullptr, slot < 16 || slot == 31);
    }
    // The two-input tables keep length 32 in slot 27 instead of 31, and only in single precision.
    // A kernel added to a table, or moved in it, has to be entered here too.
    const bool filled = slot < 16 || (slot == 27 && is_single<TypeParam>);
    EXPECT_EQ(this->two_input.forward[slot] != nullptr, filled);
    EXPECT_EQ(this->two_input.backward[slot] != nullptr, filled);
  }
}

TYPED_TEST(SmallKernels, ColumnCodeletsTransformEachColumnAlikeForEveryCountAndStride) {
  using T = TypeParam;
  for (const Int n : lengths) {
    for (const Direction direction : both_directions) {
      SCOPED_TRACE(describe("length", n, "direction", static_cast<int>(direction)));
      const auto x = random_columns<T>(this->random, this->full, n);
      // The full kernel's result is first held against the definition within a tolerance and then
      // serves as the reference for the other calls, so an error in the remainder kernels shows up
      // as a difference from y.
      const auto y = transformed<T>(this->columns.full[direction][n - 1], x);
      for (int c = 0; c < this->full; ++c) {
        EXPECT_TRUE(close(y[c], transform_by_definition(widened(x[c]), direction), 3 * epsilon<T>));
      }
      expect_columns<T>(this->columns.full[direction][n - 1], this->full, x, y);
      for (const Int count : {-1, 0, 1, 2, 3, 4, 5}) {
        const auto remainder = this->columns.remainder[direction][n - 1];
        // The lambda appends the count to the arguments, which gives a remainder kernel the
        // signature of a full one. The number of columns expected comes from columns_meant_by, not
        // from the count itself.
        expect_columns<T>([=](auto... rows) { remainder(rows..., count); }, this->columns_meant_by(count), x, y);
      }
    }
  }
}

TYPED_TEST(SmallKernels, BackwardColumnsAreConjugatesOfForwardOnes) {
  using T = TypeParam;
  // The set is taken by value, so x stays unchanged for the other call. Only column 0 is
  // conjugated, which is enough because only column 0 is compared.
  const auto conjugated = [](ColumnSet<T> set) {
    for (T& value : set[0]) value = conj(value);
    return set;
  };
  for (const Int n : lengths) {
    const auto x = random_columns<T>(this->random, this->full, n);
    EXPECT_TRUE(same_values(transformed<T>(this->columns.full.backward[n - 1], x)[0],
                            conjugated(transformed<T>(this->columns.full.forward[n - 1], conjugated(x)))[0]));
  }
}

TEST(ColumnCodelets, PrimeLengthsSumUpwardsWithTheirStoredConstants) {
  // One row for each of the lengths 3, 5, 7, 11 and 13; entry r - 1 is the root of index r, for r
  // below n / 2. The digits are written out, not computed, because the comparison below is exact
  // and a last digit changed here can fail it.
  const std::vector<ComplexD> first_roots[] = {
      {{-0.5, 0.8660254037844386}},
      {{0.30901699437494745, 0.9510565162951535}, {-0.8090169943749473, 0.5877852522924732}},
      {{0.6234898018587336, 0.7818314824680298},
       {-0.22252093395631434, 0.9749279121818236},
       {-0.900968867902419, 0.43388373911755823}},
      {{0.8412535328311812, 0.5406408174555976},
       {0.41541501300188644, 0.9096319953545183},
       {-0.142314838273285, 0.9898214418809328},
       {-0.654860733945285, 0.7557495743542583},
       {-0.9594929736144974, 0.28173255684142967}},
      {{0.8854560256532099, 0.4647231720437685},
       {0.5680647467311559, 0.8229838658936564},
       {0.120536680255323, 0.992708874098054},
       {-0.35460488704253545, 0.9350162426854148},
       {-0.7485107481711012, 0.6631226582407952},
       {-0.970941817426052, 0.23931566428755768}}};
  Random random;
  for (const auto& roots : first_roots) {
    // A row of h roots belongs to length 2h + 1: one root gives 3, six give 13.
    const Index n = 2 * std::ssize(roots) + 1;
    const auto x = random_columns<ComplexD>(random, 2, n);
    const auto y = transformed<ComplexD>(dft::dft_column_tables_z.full.forward[n - 1], x);
    for (Index k = 0; k < n; ++k) {
      ComplexD a{};
      ComplexD b{};
      for (Index j = 1; 2 * j < n; ++j) {
        const Index r = j * k % n;
        // Roots past the half are conjugates of stored ones. For n = 5, j = 2, k = 4, r is 8 % 5 =
        // 3, and 2r is not below 5, so roots[5 - 3 - 1] = roots[1] is conjugated. As n is prime, r
        // is 0 only for k = 0.
        const ComplexD w = r == 0 ? one<ComplexD> : 2 * r < n ? roots[r - 1] : conj(roots[n - r - 1]);
        // The products are added in the order of rising j. Floating-point sums depend on their
        // order, so another order could miss the exact match.
        a += w.re * (x[1][j] + x[1][n - j]);
        b += w.im * (x[1][j] - x[1][n - j]);
      }
      // x[0] joins the cosine sum last, after the products, and {b.im, -b.re} is -i times the sine
      // sum, as the forward direction needs.
      EXPECT_EQ(y[1][k], ((a + x[1][0]) + ComplexD{b.im, -b.re})) << describe(n, k);
    }
  }
}

/// The decompositions of the lengths 8 and 32, in the order of their steps.
template <class T>
struct PowerOfTwoColumns {
  using R = RealOf<T>;
  // Read by turned() alone, so the order of the steps is the same in both directions.
  Direction direction;

  /// Times -i forward, +i backward.
  T turned(T v) const { return direction == Direction::forward ? T{v.im, -v.re} : T{-v.im, v.re}; }

  // Outputs 0 to 3 in natural order. The parentheses fix which sums are rounded first, and the
  // bitwise comparison relies on them.
  std::array<T, 4> four(T a, T b, T c, T d) const {
    return {(a + c) + (b + d), (a - c) + turned(b - d), (a + c) - (b + d), (a - c) - turned(b - d)};
  }

  /// Transforms of length 2 of the points four apart; the differences turned by the eighth roots, the diagonal ones
  /// with a product by sqrt(1/2) of the difference alone, folded into the sums of the transforms of length 4 that
  /// follow.
  std::vector<T> eight(const std::vector<T>& x) const {
    T u[4], d[4];
    for (int j = 0; j < 4; ++j) {
      u[j] = x[j] + x[j + 4];
      d[j] = x[j] - x[j + 4];
    }
    // Rounded to R before any product, so that single precision multiplies by a single precision
    // constant.
    const R h = static_cast<R>(0.7071067811865476);
    const T p = h * d[1], q = h * d[3];
    // With t for turned, the eighth roots of index 1 and 3 are h(1 + t) and h(-1 + t). Output 1 is
    // thus d[0] + (p - q) plus t times d[2] + (p + q). Output 3 has the signs of p - q and d[2]
    // reversed, and outputs 7 and 5 subtract the turned part instead of adding it.
    const T even_cos = d[0] + (p - q), odd_cos = d[0] - (p - q);
    const T even_sin = d[2] + (p + q), odd_sin = (p + q) - d[2];
    const auto sums = four(u[0], u[1], u[2], u[3]);
    return {sums[0], even_cos + turned(even_sin), sums[1], odd_cos + turned(odd_sin),
            sums[2], odd_cos - turned(odd_sin),   sums[3], even_cos - turned(even_sin)};
  }

  /// cos(pi m / 16) from the stored magnitudes.
  static R cosine(int m) {
    static constexpr double magnitudes[] = {1,
                                            0.9807852804032304,
                                            0.9238795325112867,
                                            0.8314696123025452,
                                            0.7071067811865476,
                                            0.5555702330196022,
                                            0.3826834323650898,
                                            0.19509032201612825,
                                            0};
    // Brings a negative m into 0 to 31 first, then folds it into 0 to 16 by the symmetry of the
    // cosine. For m = 8 - 21 = -13 this gives 19, then 13, and the result is -magnitudes[3].
    m = (m % 32 + 32) % 32;
    if (m > 16) m = 32 - m;
    return static_cast<R>(m <= 8 ? magnitudes[m] : -magnitudes[16 - m]);
  }

  /// Eight transforms of length 4 over x[8m + r], result k of transform r times w^rk, then four of length 8.
  std::vector<T> thirty_two(const std::vector<T>& x) const {
    std::vector<std::vector<T>> across(4, std::vector<T>(8));
    for (int r = 0; r < 8; ++r) {
      const auto y = four(x[r], x[r + 8], x[r + 16], x[r + 24]);
      for (int k = 0; k < 4; ++k) {
        const R c = cosine(r * k);
        // The sine of pi rk / 16, taken as a cosine a quarter turn away, so both factors come from
        // the same table.
        const R s = cosine(8 - r * k);
        // The table stores 1 and 0 exactly, so these comparisons are reliable. For rk = 0 and rk =
        // 8 no product is formed: adding a product with zero could turn a -0 into +0, which a
        // comparison of bits would notice.
        if (s == 0) {
          across[k][r] = c == 1 ? y[k] : -y[k];
        } else if (c == 0) {
          across[k][r] = s == 1 ? turned(y[k]) : -turned(y[k]);
        } else {
          across[k][r] = c * y[k] + s * turned(y[k]);
        }
      }
    }
    std::vector<T> y(32);
    for (int k = 0; k < 4; ++k) {
      const auto part = eight(across[k]);
      // Transform k yields every fourth output from k on: k = 3, j = 7 is output 31.
      for (int j = 0; j < 8; ++j) y[k + 4 * j] = part[j];
    }
    return y;
  }
};

TYPED_TEST(SmallKernels, PowersOfTwoFollowTheirDecompositionsToTheLastBit) {
  using T = TypeParam;
  // Besides random columns, the points 1 and 1 + i, where the order of the steps decides the last bit of output 7.
  std::vector<std::vector<T>> cancelling(this->full, std::vector<T>(8));
  // Forward, d[0] is 1 and p is h(1 + i), so the real part of output 7 is (1 + h) - h. The
  // rounding of 1 + h stays in it, whereas 1 + (h - h) would give exactly 1.
  cancelling[0][0] = {1, 0};
  cancelling[0][1] = {1, 1};
  for (const Direction direction : both_directions) {
    const PowerOfTwoColumns<T> model{direction};
    for (const Int n : {8, 32}) {
      const auto x = random_columns<T>(this->random, this->full, n);
      const auto y = transformed<T>(this->columns.full[direction][n - 1], x);
      for (int c = 0; c < this->full; ++c) {
        EXPECT_TRUE(same_bits(y[c], n == 8 ? model.eight(x[c]) : model.thirty_two(x[c])))
            << describe(n, static_cast<int>(direction), c);
      }
    }
    const auto y = transformed<T>(this->columns.full[direction][7], cancelling);
    EXPECT_TRUE(same_bits(y[0], model.eight(cancelling[0]))) << describe(static_cast<int>(direction));
  }
}

/// The real or the imaginary parts of the sequences.
template <class T>
ColumnSet<RealOf<T>> parts(const ColumnSet<T>& sequences, RealOf<T> T::*part) {
  ColumnSet<RealOf<T>> result;
  for (const auto& sequence : sequences) {
    result.emplace_back();
    for (const T& value : sequence) result.back().push_back(value.*part);
  }
  return result;
}

TYPED_TEST(SmallKernels, TwoInputKernelsTransformEachLaneAlikeForEveryWidthAndOutputForm) {
  using T = TypeParam;
  using R = RealOf<T>;
  // Real lanes, 8 in single precision and 4 in double, which is twice the fixture's full.
  constexpr int lanes = 32 / sizeof(R);
  for (const Int n : lengths) {
    if (n == 32 && !is_single<T>) continue;
    const auto forward = this->two_input.forward[n == 32 ? 27 : n - 1];
    const auto backward = this->two_input.backward[n == 32 ? 27 : n - 1];
    for (const Direction direction : both_directions) {
      SCOPED_TRACE(describe("length", n, "direction", static_cast<int>(direction)));
      // The forward kernels take one more argument, the output form; 2 asks for separate real and
      // imaginary parts. The backward kernels have no such argument.
      const auto split = [&](auto... arguments) {
        direction == Direction::forward ? forward(arguments..., 2) : backward(arguments...);
      };
      const auto x = random_columns<T>(this->random, lanes, n);
      auto re = as_rows(parts(x, &T::re), lanes, lanes);
      auto im = as_rows(parts(x, &T::im), lanes, lanes);
      // Runs in place. Strides and width count pairs of reals, so rows that lie lanes apart are
      // passed as lanes / 2.
      split(re.data(), im.data(), lanes / 2, re.data(), im.data(), lanes / 2, lanes / 2);
      ColumnSet<T> y(lanes);
      for (int lane = 0; lane < lanes; ++lane) {
        for (Int k = 0; k < n; ++k) y[lane].push_back({re[k * lanes + lane], im[k * lanes + lane]});
        EXPECT_TRUE(close(y[lane], transform_by_definition(widened(x[lane]), direction), 3 * epsilon<T>));
      }

      for (const Int width : {-1, 0, 1, 2, 3, 4, 5}) {
        const int used = 2 * this->columns_meant_by(width);
        const Guarded<R> src_re(as_rows(parts(x, &T::re), used, 10), sizeof(R));
        const Guarded<R> src_im(as_rows(parts(x, &T::im), used, 10));
        // Rows start 12 reals apart, and the last one ends after its used lanes: n = 3 with 4 used
        // lanes gives 2 * 12 + 4 = 28.
        const Guarded<R> dst_re((n - 1) * 12 + used);
        const Guarded<R> dst_im(dst_re.size(), sizeof(R));
        split(src_re.data(), src_im.data(), 5, dst_re.data(), dst_im.data(), 6, width);
        EXPECT_TRUE(same_bits(dst_re, as_rows(parts(y, &T::re), used, 12))) << width;
        EXPECT_TRUE(same_bits(dst_im, as_rows(parts(y, &T::im), used, 12))) << width;
        if (direction == Direction::backward) continue;

        const Guarded<T> interleaved((n - 1) * 9 + used);
        // Form 0 writes complex numbers through the first output pointer and gets null for the
        // second. The output stride of 9 then counts complex numbers, while the input stride still
        // counts pairs of reals.
        forward(src_re.data(), src_im.data(), 5, as_reals(interleaved.data()), nullptr, 9, width, 0);
        EXPECT_TRUE(same_bits(interleaved, as_rows(y, used, 9))) << width;
      }
    }
  }
}

}  // namespace
}  // namespace ryn::test
