// The tables of the transforms of any length.
#include "qpo/util/twiddles.h"

#include <span>

#include "support/testing.h"

namespace ryn::qpo {
namespace {

using namespace test;

template <class R>
class TwiddleTest : public ::testing::Test {};
TYPED_TEST_SUITE(TwiddleTest, RealTypes);

TYPED_TEST(TwiddleTest, RootsAreAccurateAndSymmetric) {
  using R = TypeParam;
  for (const Int n : {1, 2, 3, 4, 6, 8, 12, 30, 100, 101}) {
    // The block starts one byte off, and the 63 spare bytes let the table move up to a multiple of
    // 64.
    const Guarded<std::byte> memory(qpo_twiddle_table_bytes<R>(n) + 63, 1);
    const auto* w = table_at<Complex<R>>(memory.data());
    // The builder returns the first address behind the table, where a further table can follow.
    EXPECT_EQ(static_cast<void*>(qpo_twiddle_table<R>(n, memory.data())), w + n);
    for (Int k = 0; k < n; ++k) {
      EXPECT_LE(std::abs(wide(w[k]) - root_of_unity(-k, n)), 3 * epsilon<R>) << k << " of " << n;
      // The symmetry is exact, not just within the tolerance. For k = 0 the index wraps to 0
      // itself, so w[0] must have a zero imaginary part.
      EXPECT_EQ(w[k], conj(w[(n - k) % n]));
    }
    // The quarter turn must be exactly -i, for example w[25] for n = 100.
    EXPECT_TRUE(n % 4 != 0 || w[n / 4] == (Complex<R>{0, -1}));
  }
}

TYPED_TEST(TwiddleTest, DerivedTables) {
  using R = TypeParam;
  const auto w = Random().small<Complex<R>>(12);
  const Guarded<std::byte> direct(qpo_direct_table_bytes<R>(3));
  const auto* entries = table_at<Complex<R>>(direct.data());
  const auto* offsets = reinterpret_cast<const Int*>(entries + 3);
  EXPECT_EQ(static_cast<void*>(qpo_twiddle_subsample(3, w.data(), 12, direct.data())), offsets + 6);
  // Three roots out of twelve means every fourth one.
  EXPECT_TRUE(same_bits(std::span(entries, 3), std::array{w[0], w[4], w[8]}));
  // The offsets count reals, two to an entry. The second run lets a walk of three steps start at
  // any entry without wrapping.
  EXPECT_TRUE(std::ranges::equal(std::span(offsets, 6), std::array{0, 2, 4, 0, 2, 4}));

  for (const Direction direction : {Direction::forward, Direction::inverse}) {
    const Guarded<std::byte> memory(qpo_real_twiddle_bytes<R>(12));
    const R* table = table_at<R>(memory.data());
    // A length of 12 needs 12 / 4 = 3 entries: 24 bytes in single precision, and in double
    // precision 64, because entries are stored in whole pairs.
    EXPECT_EQ(qpo_real_twiddle(direction, 12, w.data(), memory.data()) - memory.data(), by_precision<R>(24, 64));
    for (int i = 0; i < 3; ++i) {
      // Single precision alternates real and imaginary parts. Double precision stores two real
      // parts and then two imaginary ones, so entry 2 has its parts at 4 and 6.
      const R* re = table + by_precision<R>(2 * i, i / 2 * 4 + i % 2);
      const auto expected = direction == Direction::forward ? (w[i + 1] + Complex<R>{0, 1}) / 2 : w[i + 1];
      EXPECT_EQ((Complex<R>{re[0], re[by_precision<R>(1, 2)]}), expected);
    }
  }
}

}  // namespace
}  // namespace ryn::qpo
