// The memory and vector routines.
#include "qpo/util/vectors.h"

#include "qpo/util/memory.h"
#include "support/testing.h"

namespace ryn::qpo {
namespace {

using namespace test;

TEST(QpoMemory, ImpossibleSizesNeverReachTheCore) {
  EXPECT_EQ(qpo_malloc(0), nullptr);
  EXPECT_EQ(qpo_malloc<float>(-1), nullptr);
  // These would be 2^31 bytes, one more than a signed 32-bit count can hold.
  EXPECT_EQ(qpo_malloc<double>(1 << 28), nullptr);
  const OwnedBlock<double> block(qpo_malloc<double>(3));
  // Of the four calls just the last one got through, as 24 bytes aligned to 64.
  EXPECT_EQ(standin::take_requests(), (std::vector<standin::Request>{{24, 64}}));
}

TEST(QpoMemory, FillsThroughAndPastTheCache) {
  // With a cache of 0 bytes both blocks exceed it, with 1 MiB just the larger one does. The 77 odd
  // bytes and the offset of 5 leave uneven ends.
  for (const Int cache_bytes : {0, 1 << 20}) {
    standin::settings().cache_bytes = cache_bytes;
    for (const Int bytes : {3, (2 << 20) + 77}) {
      const Guarded<char> block(bytes, 5);
      // The low byte of the value, 0x34, is what gets stored.
      EXPECT_EQ(qpo_fill_bytes(0x1234, block.data(), bytes), qpo_status_ok);
      EXPECT_EQ(std::ranges::count(block, 0x34), bytes);
    }
  }
  char byte = 1;
  // Both arguments are wrong here, and the null pointer is reported ahead of the size.
  EXPECT_EQ(qpo_zero_bytes(nullptr, 0), qpo_status_null_pointer);
  EXPECT_EQ(qpo_copy_bytes(&byte, &byte, 0), qpo_status_bad_size);
}

template <class R>
class QpoVectors : public ::testing::Test {};
TYPED_TEST_SUITE(QpoVectors, RealTypes);

TYPED_TEST(QpoVectors, FactorsZeroAndOneDoNotMultiply) {
  using R = TypeParam;
  // Arithmetic on a signalling NaN would quiet it and so change its bits. Unchanged bits therefore
  // show that factor 1 does no multiplication, and plain zeros show that a factor of zero, even a
  // negative one, stores instead of multiplying.
  const R signalling = std::numeric_limits<R>::signaling_NaN();
  std::vector<R> x(5, signalling);
  const auto before = x;
  EXPECT_EQ(qpo_scale_inplace<R>(1, x.data(), 5), qpo_status_ok);
  EXPECT_TRUE(same_bits(x, before));
  qpo_scale_inplace<R>(-0.0, x.data(), 5);
  EXPECT_TRUE(same_bits(x, std::vector<R>(5)));
  EXPECT_EQ(qpo_scale_inplace<R>(1, x.data(), 0), qpo_status_bad_size);
}

TYPED_TEST(QpoVectors, ProductsAreThoseOfTheRisingLoop) {
  using T = Complex<TypeParam>;
  constexpr Int n = 37;
  // The first operand is the middle third of the data, so the second one stays inside for
  // distances from -n to n. At distance 1 each product is an operand of the next, which gives a
  // running product; at distance 0 the elements are squared.
  for (const Int distance : {-n, -1, 0, 1, n}) {
    auto expected = Random().uniform<T>(3 * n);
    const Guarded<T> data(expected, sizeof(T));
    for (Int i = n; i < 2 * n; ++i) expected[i + distance] = expected[i] * expected[i + distance];
    EXPECT_EQ(qpo_mul_inplace(data.data() + n, data.data() + n + distance, n), qpo_status_ok);
    EXPECT_TRUE(same_bits(data, expected)) << distance;
  }
}

TYPED_TEST(QpoVectors, ConjugatesAndPackedProducts) {
  using R = TypeParam;
  auto x = Random().small<Complex<R>>(37);
  const Guarded<Complex<R>> y(37, sizeof(R));
  EXPECT_EQ(qpo_conj(x.data(), y.data(), 37), qpo_status_ok);
  for (auto& value : x) value.im = -value.im;
  EXPECT_TRUE(same_bits(y, x));

  const std::vector<R> a = {2, 3, 4, 5};
  auto even = a;
  auto odd = a;
  // With an even length the first two places are real bins and multiply alone: 2 * 2 and 3 * 3,
  // then (4 + 5i)^2 = -9 + 40i. With length 3 just the first is real, (3 + 4i)^2 = -7 + 24i
  // follows, and the fourth element stays 5.
  qpo_mul_packed_inplace(a.data(), even.data(), 4);
  qpo_mul_packed_inplace(a.data(), odd.data(), 3);
  EXPECT_EQ(even, (std::vector<R>{4, 9, -9, 40}));
  EXPECT_EQ(odd, (std::vector<R>{4, -7, 24, 5}));
}

}  // namespace
}  // namespace ryn::qpo
