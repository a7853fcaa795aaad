// The radix-2 table, and whole transforms put together from the exported pieces as the core's threads would.
#include <optional>

#include "tables.h"

namespace ryn::test {
namespace {

using namespace dft;

// The table opens with n / 4 triples, and triple p holds the roots for 2u, u and 3u, where u is p
// with its 13 bits mirrored. For p = 1, u is 4096, so the entries are a quarter, an eighth and
// three eighths of a turn.
TEST(Radix2Table, IndexedTwiddles) {
  constexpr Index n = 1 << 15;
  const auto record = record_of_order(15);
  EXPECT_EQ(standin::take_requests().back(), (standin::Request{(3 * n / 2 + 4096) * 8, 4096}));
  EXPECT_EQ(*static_cast<float*>(record->r2_table_c), n);
  const ComplexF* const triples = twiddles_of<ComplexF>(record);
  for (const Index p : {0, 1, 2, 31, 4097, 8191}) {
    const Index u = mirrored(p, 13);
    const std::vector expected = {root_of_unity(-2 * u, n), root_of_unity(-u, n), root_of_unity(-3 * u, n)};
    EXPECT_TRUE(close(std::vector(triples + 3 * p, triples + 3 * p + 3), expected, 3 * epsilon<float>)) << p;
  }
  // Sixteen floats of constants follow the triples, and then come pairs. Pair 31 repeats the root
  // for u from triple 31, but pair 0 holds the cosine of an eighth of a turn in floats 16 and 19.
  const float* const constants = as_reals(triples + n / 4 * 3);
  EXPECT_EQ(std::tuple(constants[3], constants[4], constants[11], constants[16], constants[19]),
            std::tuple(triples[4].re, triples[7].re, triples[7].im, triples[4].re, triples[4].re));
  EXPECT_EQ(as_complex(constants + 16)[2 * 31 + 1], triples[3 * 31 + 1]);
}

TEST(Radix2Table, BitReversalLists) {
  const auto six = record_of_order(6);
  const Int* const lists = twiddles_of<Int>(six) + 2 * 64;
  EXPECT_EQ(std::vector(lists, lists + 6), (std::vector{0, 4, 0, 8, 4, 12}));
  EXPECT_EQ(std::vector(lists + 14, lists + 21), (std::vector{0, 1, 1, 0, 1, 55, 59}));

  const auto thirteen = record_of_order(13);
  const Int* const pairs = twiddles_of<Int>(thirteen) + 2 * 8192;
  // The second value counts the pairs of mirrored nine-bit indices that follow. Of 512 indices 32
  // are their own mirror image, so listing each pair once gives (512 + 32) / 2 = 272, and the last
  // one starts at 2 + 2 * 271 = 544.
  EXPECT_EQ(std::vector(pairs, pairs + 6), (std::vector{0, 272, 0, 0, 1, 256}));
  EXPECT_EQ(std::pair(pairs[544], pairs[545]), std::pair(511, 511));

  standin::settings().processor_class = 5;
  EXPECT_EQ(static_cast<float*>(record_of_order(3)->r2_table_c)[16 + 4], std::cos(0.7853981852531433F));
}

TEST(BitReversal, ByAListOfFloats) {
  std::vector<float> table(64);
  // The list starts after 2 * 32 floats, and its second value is the number of offsets to use.
  // Offsets count floats, so 2 and 62 exchange points 1 and 31. The final 6 and 8 lie beyond the
  // count of four and must have no effect.
  table.insert(table.end(), {0, 4, 2, 62, 10, 4, 6, 8});
  auto expected = Random().uniform<ComplexF>(32);
  auto x = expected;
  std::swap(expected[1], expected[31]);
  std::swap(expected[5], expected[2]);
  ryn_dft_avx_cbitrevs(x.data(), ptr(32), nullptr, table.data());
  std::swap(expected[1], expected[2]);
  ryn_dft_avx_cbitrevs(x.data(), ptr(4), nullptr, nullptr);
  EXPECT_EQ(x, expected);
}

template <class C>
class Radix2 : public ::testing::Test {
 protected:
  using R = RealOf<C>;

  // Replaces the twiddles of an earlier call, so a table pointer taken before this one is no
  // longer valid.
  void prepare(int order) {
    n = 1 << order;
    twiddles.emplace(order);
    table = twiddles->data();
    x = Random().uniform<C>(n);
  }

  /// `y` is the bit-reversed transform of x.
  void expect_spectrum(std::vector<C> y) const {
    // The permutation works in place on the by-value copy, so the caller's data stays bit-reversed
    // for the way back.
    by_precision<C>(ryn_dft_avx_cbitrevn, ryn_dft_avx_zbitrevn)(y.data(), &n, nullptr, table);
    EXPECT_TRUE(close(y, spectrum_of(widened(x)), 8 * epsilon<C>)) << n;
  }

  // Puts the real parts of each 32 bytes before the imaginary parts. In single precision a group
  // has four points, so point 5 goes to floats 1 and 5 of the second group. The size must be a
  // multiple of the group, or the last writes land past the end.
  static std::vector<C> regrouped(const std::vector<C>& interleaved) {
    constexpr Index points = 32 / sizeof(C);
    std::vector<C> groups = interleaved;
    for (Index k = 0; k < std::ssize(groups); ++k) {
      R* const re = as_reals(&groups[k - k % points]) + k % points;
      re[0] = interleaved[k].re;
      re[points] = interleaved[k].im;
    }
    return groups;
  }

  Int n = 0;
  const C* table = nullptr;
  std::vector<C> x;

 private:
  std::optional<Radix2Twiddles<C>> twiddles;
};
TYPED_TEST_SUITE(Radix2, ComplexTypes);

TYPED_TEST(Radix2, Permutations) {
  using C = TypeParam;
  for (int order = 0; order <= 9; ++order) {
    const auto x = Random().uniform<C>(1 << order);
    const Guarded<C> y(x, 8);
    by_precision<C>(ryn_dft_avx_cbitrevh, ryn_dft_avx_zbitrevh)(y.data(), ptr(1 << order), nullptr, nullptr);
    for (Index k = 0; k < y.size(); ++k) ASSERT_EQ(y[mirrored(k, order)], x[k]) << order;
  }
}

TYPED_TEST(Radix2, IndexedChunks) {
  using C = TypeParam;
  using R = RealOf<C>;
  constexpr Int order = 15;
  this->prepare(order);
  const C* const pairs = this->table + this->n / 4 * 3 + (is_single<C> ? 8 : 0);
  for (const Int stages : {1, 2, 5, 6}) {
    const Int size = this->n >> stages;
    auto y = this->x;
    // This form takes interleaved data and regroups it itself, while the plain form needs grouped
    // input. With a scale of one both must agree to the bit.
    by_precision<C>(ryn_dft_avx_cr22b0sh, ryn_dft_avx_zr22b0sh)(y.data(), &this->n, pairs, nullptr, &stages, ptr(R{1}));
    auto plain = this->regrouped(this->x);
    by_precision<C>(ryn_dft_avx_cr22b0h, ryn_dft_avx_zr22b0h)(plain.data(), &this->n, pairs, nullptr, &stages);
    EXPECT_TRUE(same_bits(plain, y)) << stages;

    for (Int k = 0; k < 1 << stages; ++k) {
      by_precision<C>(ryn_dft_avx_c1d_parh, ryn_dft_avx_z1d_parh)(&y[k * size], &size, nullptr, this->table, &stages,
                                                                  &order, &k);
    }
    if (stages % 5 == 1) this->expect_spectrum(y);
    for (Int k = 0; k < 1 << stages; ++k) {
      by_precision<C>(ryn_dft_avx_c1d_parfh, ryn_dft_avx_z1d_parfh)(&y[k * size], &size, nullptr, this->table, &stages,
                                                                    &order, &k);
    }
    plain = y;
    // The way back ends with the shared stages, and this pass takes the chunk size where the
    // opening one took n.
    by_precision<C>(ryn_dft_avx_cr22ibff, ryn_dft_avx_zr22ibff)(y.data(), &size, pairs, nullptr, &stages,
                                                                ptr(R{1} / this->n));
    EXPECT_TRUE(close(y, this->x, 16 * epsilon<C>)) << stages;
    by_precision<C>(ryn_dft_avx_cr22ib0f, ryn_dft_avx_zr22ib0f)(plain.data(), &size, pairs, nullptr, &stages);
    // The factor is a power of two, so scaling afterwards adds no rounding and the results can be
    // compared bit by bit.
    for (C& value : plain) value *= R{1} / this->n;
    EXPECT_TRUE(same_bits(plain, this->regrouped(y))) << stages;
  }
}

TYPED_TEST(Radix2, StagedChunks) {
  using C = TypeParam;
  using R = RealOf<C>;
  constexpr auto forward_chunk = by_precision<C>(ryn_dft_avx_c1d_par, ryn_dft_avx_z1d_par);
  constexpr auto backward_chunk = by_precision<C>(ryn_dft_avx_c1d_parf_dft, ryn_dft_avx_z1d_parf_dft);
  for (const auto& [order, stages] : {std::pair{13, 1}, {13, 3}, {4, 0}, {7, 0}}) {
    this->prepare(order);
    const Int size = this->n >> stages;
    // With no shared stages there is one chunk of all n points, and the test supplies grouped data
    // itself and expects grouped data back at the end.
    auto y = stages == 0 ? this->regrouped(this->x) : this->x;
    by_precision<C>(ryn_dft_avx_crad2bs, ryn_dft_avx_zrad2bs)(y.data(), ptr(0), &this->n, &stages, this->table, nullptr,
                                                              nullptr, nullptr, nullptr);
    for (Int k = 0; k < 1 << stages; ++k)
      forward_chunk(&y[k * size], &size, nullptr, this->table, &stages, &order, ptr(R{1}));
    this->expect_spectrum(y);

    // The factor 1 / n is applied here, because the closing pass takes no scale.
    for (Int k = 0; k < 1 << stages; ++k)
      backward_chunk(&y[k * size], nullptr, nullptr, this->table, &stages, ptr(R{1} / this->n), &order);
    by_precision<C>(ryn_dft_avx_cr2ibrev, ryn_dft_avx_zr2ibrev)(y.data(), &size, nullptr, this->table, nullptr,
                                                                &stages);
    EXPECT_TRUE(close(y, stages == 0 ? this->regrouped(this->x) : this->x, 16 * epsilon<C>)) << describe(order, stages);
  }
}

}  // namespace
}  // namespace ryn::test
