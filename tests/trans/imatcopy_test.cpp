#include "frame/core/trans.h"
#include "model.h"

namespace ryn::test {
namespace {

template <class T>
struct Imatcopy : ::testing::Test {
  static inline const auto imatcopy = by_type<T>(ryn_trans_avx_ryn_simatcopy, ryn_trans_avx_ryn_dimatcopy,
                                                 ryn_trans_avx_ryn_cimatcopy, ryn_trans_avx_ryn_zimatcopy);
  // The elements in 64 bytes: 16 floats, 8 doubles or single complex numbers, 4 double complex
  // numbers.
  static constexpr Index side = 64 / sizeof(T);

  /// Compares the whole array with the model: what is no element of b must keep its old value.
  void check(char ordering, char op, Index rows, Index cols, T alpha, Index padding_a, Index padding_b) {
    const Layout in_a(ordering, 'N', rows, cols, padding_a);
    const Layout in_b(ordering, op, rows, cols, padding_b);
    // One array serves both layouts, so it takes the larger size.
    const Guarded<T> ab(random.uniform<T>(std::max(in_a.size, in_b.size)), sizeof(RealOf<T>));
    auto expected = ab.values();
    // The model must run before the call, while ab still holds the operand. It writes to a copy,
    // so no element is overwritten before it is read.
    model_copy(op, rows, cols, alpha, ab.data(), in_a, expected.data(), in_b);
    imatcopy(ordering, op, rows, cols, alpha, ab.data(), in_a.ld, in_b.ld);
    EXPECT_TRUE(same_bits(ab, expected)) << describe(ordering, op, rows, cols, alpha, in_a.ld, in_b.ld);
  }

  /// How many elements of a square come through an alpha of one without being multiplied.
  static Index moved_elements(char op, Index n, Index ld) {
    const SignallingNans<T> ab(n * ld);
    imatcopy('R', op, n, n, one<T>, ab.data(), ld, ld);
    // The gaps hold the same NaN and are never written, so they are subtracted. For floats with n
    // = 17 and ld = 32, 544 cells less 255 in gaps leave 289 = 17 * 17 if everything was moved.
    return ab.count_in(ab) - n * (ld - n);
  }

  Random random;
};
TYPED_TEST_SUITE(Imatcopy, AllTypes);

TYPED_TEST(Imatcopy, MatchesTheModel) {
  using T = TypeParam;
  for (const auto& [rows, cols] : {std::pair{1, 1}, {1, 9}, {2, 2}, {2, 3}, {12, 5}, {7, 39}, {23, 23}}) {
    // Unequal paddings give even a square two different leading dimensions.
    for (const auto& [padding_a, padding_b] : {std::pair{0, 0}, {0, 1}, {1, 0}, {2, 2}, {3, 11}}) {
      for (const char op : {'n', 'T', 'R', 'c'}) {
        this->check('R', op, rows, cols, this->random.template uniform<T>(), padding_a, padding_b);
        this->check('c', op, rows, cols, one<T>, padding_a, padding_b);
      }
    }
  }
}

TYPED_TEST(Imatcopy, TransposesWhenTheProductOfTheLeadingDimensionsExceeds32Bits) {
  const auto alpha = this->random.template uniform<TypeParam>();
  // 70000 * 70001 is 4,900,070,000, above 2^32 = 4,294,967,296.
  this->check('R', 'T', 2, 3, alpha, 70000 - 3, 70001 - 2);
  // 65536 * 131072 is 2^33, whose low 32 bits are all zero.
  this->check('R', 'C', 2, 3, alpha, 65536 - 3, 131072 - 2);
}

TYPED_TEST(Imatcopy, TransposesSquaresByTiles) {
  constexpr Index side = TestFixture::side;
  constexpr Index large = by_type<TypeParam>(17, 23, 23, 33) * side;  // The first whole tiles above 256 KiB.
  for (const Index n : {side - 1, side, 2 * side, 3 * side + 3, large, large + side + 1}) {
    // Either the order or the leading dimension is a multiple of the tile side, not both. With a
    // side of 16, an order of 32 gets 33, and an order of 51 gets 51 + 13 = 64.
    const Index padding = n % side == 0 ? 1 : side - n % side;
    this->check('C', 'T', n, n, one<TypeParam>, padding, padding);
  }
}

TYPED_TEST(Imatcopy, MultipliesByOneUnlessTheTiledKernelAccepts) {
  constexpr Index side = TestFixture::side;
  constexpr Index odd = side + 1;
  EXPECT_EQ(this->moved_elements('T', side, odd), side * side);
  EXPECT_EQ(this->moved_elements('T', odd, 2 * side), odd * odd);
  // Neither the order nor the leading dimension is a multiple of the side here.
  EXPECT_EQ(this->moved_elements('T', side + side / 2, side + side / 2), 0);
  EXPECT_EQ(this->moved_elements('T', 65, 65), 0);
  // For real data 'C' means 'T'; complex data must be conjugated as well.
  EXPECT_EQ(this->moved_elements('C', side, side), is_complex<TypeParam> ? 0 : side * side);
  EXPECT_EQ(this->moved_elements('N', side, side), 0);
}

TYPED_TEST(Imatcopy, OffersOnlyLargeUnscaledSquaresToTheCore) {
  using T = TypeParam;
  // The order must exceed 64, alpha must be one, and no conjugation may be needed.
  for (const auto& [op, n, alpha, offers] : {std::tuple{'T', 64, one<T>, 0},
                                             {'T', 65, one<T>, 1},
                                             {'T', 65, -one<T>, 0},
                                             {'C', 65, one<T>, is_complex<T> ? 0 : 1}}) {
    this->check('R', op, n, n, alpha, 0, 0);
    EXPECT_EQ(standin::take_offered_squares(), offers) << describe(op, n, alpha);
  }
}

TYPED_TEST(Imatcopy, EachCallOfTheCallbackDoesItsOwnTileRows) {
  using T = TypeParam;
  constexpr Index side = TestFixture::side;
  constexpr Index step = 3;
  // This call is made for its side effect: a square of 65 is offered to the core, which records
  // the callback fetched next.
  this->check('R', 'T', 65, 65, one<T>, 0, 0);
  const auto callback = reinterpret_cast<SquareCallback<T>>(standin::last_square_callback());
  ASSERT_NE(callback, nullptr);

  for (const Index tiles : {1, 4, 5}) {
    // The three rows and columns beyond the whole tiles must stay as they are.
    const Index n = tiles * side + 3;
    const Index ld = n + 1;
    const auto before = this->random.template uniform<T>(n * ld);
    const Guarded<T> a(before);
    auto expected = before;
    for (Index first = 0; first < step; ++first) {
      for (Index j = 0; j < tiles * side; ++j) {
        for (Index i = 0; i < tiles * side; ++i) {
          const auto [low, high] = std::minmax({i / side, j / side});
          // A pair of mirrored tiles has one owner, so it is swapped once. With five tiles, (0, 2)
          // belongs to 0, but (0, 3) lies more than 5 / 2 = 2 apart and belongs to 3.
          const Index owner = high - low <= tiles / 2 ? low : high;
          if (owner % step == first) expected[i + j * ld] = before[j + i * ld];
        }
      }
      // The array and its model carry over from one value of first to the next, so after the last
      // the tiled part is fully transposed.
      callback(n, a.data(), ld, first, step);
      EXPECT_TRUE(same_bits(a, expected)) << describe(tiles, first);
    }
  }
}

TYPED_TEST(Imatcopy, ConcurrentCallbacksMoveTheWholeSquare) {
  standin::settings().threads = 3;
  this->check('R', 'T', 131, 131, one<TypeParam>, 2, 2);
  // With the default settings the same square is expected to be multiplied throughout.
  EXPECT_EQ(this->moved_elements('T', 65, 65), 65 * 65);
}

TYPED_TEST(Imatcopy, OnlyTheSquarePathsIgnoreTheOrdering) {
  using T = TypeParam;
  const T alpha = this->random.template uniform<T>();
  // Layout takes any ordering but 'C' as rows, so the model still applies to 'X'.
  for (const char op : {'N', 'T', 'R', 'C'}) this->check('X', op, 3, 3, alpha, 0, 0);
  this->check('X', 'T', 3, 3, alpha, 2, 2);

  const auto before = this->random.template uniform<T>(15);
  const Guarded<T> ab(before);
  // None of these calls may write: an unknown ordering off the square paths, an unknown operation,
  // and an empty matrix. The last is limited to complex data, since a real 'C' is a plain
  // transposition.
  this->imatcopy('X', 'T', 2, 3, alpha, ab.data(), 3, 3);
  this->imatcopy('X', 'N', 3, 3, alpha, ab.data(), 5, 5);
  this->imatcopy('R', 'Q', 3, 3, alpha, ab.data(), 3, 3);
  this->imatcopy('R', 'T', 0, 3, alpha, ab.data(), 0, 0);
  if (is_complex<T>) this->imatcopy('X', 'C', 3, 3, alpha, ab.data(), 5, 5);
  EXPECT_TRUE(same_bits(ab, before));
}

}  // namespace
}  // namespace ryn::test
