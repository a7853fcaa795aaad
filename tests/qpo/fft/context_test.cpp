// Byte counts, statuses and ownership of FFT contexts.
#include "plan.h"
#include "qpo/fft/tables.h"

#include <span>

#include "qpo/util/twiddles.h"

namespace ryn::qpo {
namespace {

using namespace test;
using Counts = std::array<Int, 3>;
using enum Kind;

// The counts are the bytes for the context, for the buffer used while initialising, and for the
// work buffer. The second is 0 in the small orders here; at order 11 it covers 2^11 / 4 = 512
// sines of 8 bytes plus 128, which is 4224. The third includes 64 bytes of slack: order 7 in
// double has 2^7 * 16 + 64 = 2112.
TEST(FftContext, ByteCounts) {
  EXPECT_EQ(byte_counts<double>(interleaved, 6), (Counts{160, 0, 0}));
  EXPECT_EQ(byte_counts<float>(real, 4), (Counts{152, 0, 0}));
  EXPECT_EQ(byte_counts<double>(interleaved, 7), (Counts{2496, 0, 2112}));
  EXPECT_EQ(byte_counts<double>(split, 11), (Counts{35136, 4224, 32832}));
  EXPECT_EQ(byte_counts<float>(interleaved, 7), (Counts{1472, 0, 1088}));
  EXPECT_EQ(byte_counts<float>(split, 18), (Counts{(1 << 21) + (1 << 18) + 320, (1 << 18) + 128, (1 << 21) + 64}));
  EXPECT_EQ(byte_counts<double>(real, 5), (Counts{448, 0, 0}));
  EXPECT_EQ(byte_counts<double>(real, 8), (Counts{4544, 0, 2112}));
  EXPECT_EQ(byte_counts<float>(real, 8), (Counts{2496, 0, 1088}));
  EXPECT_EQ(byte_counts<double>(real, 18), (Counts{(1 << 21) + (1 << 17) + 20800, (1 << 19) + 128, (1 << 21) + 64}));
  // The terms match the layout that LargeOrderTables checks: 2176 bytes before the twiddles, 1 <<
  // 18 of twiddles, then the level table of 1 << 21.
  EXPECT_EQ(byte_counts<double>(interleaved, 18),
            (Counts{(1 << 21) + (1 << 18) + 2176 + 192, (1 << 19) + 128, (1 << 18) + 64}));

  // Two levels: their tables, the in-cache table, the partners of the tiles, and the rest.
  EXPECT_EQ(byte_counts<double>(interleaved, 26),
            (Counts{(8 << 26) + (8 << 18) + (16 << 14) + (4 << 16) + 64 + 1088 + 192, (2 << 26) + 128, 262144 + 64}));
  EXPECT_EQ(byte_counts<float>(split, 28),
            (Counts{(4 << 28) + (4 << 20) + (8 << 16) + (1 << 18) + 64 + 4160 + 192, (1 << 28) + 128, (8 << 16) + 64}));
}

// Most calls carry several errors at once, so the status shows which check comes first. Reordering
// the checks in the library changes these results even if each check stays correct.
TEST(FftContext, FirstFailingCheckDecides) {
  Int n = 0;
  // The size query tests the range of the order, then null pointers, then the flag, and last
  // whether this kind and precision allow the order. Order 28 passes the first test, so it is
  // refused only once the rest is valid.
  EXPECT_EQ(qpo_fft_get_size<double>(interleaved, 31, 3, 0, &n, &n, nullptr), qpo_status_bad_order);
  EXPECT_EQ(qpo_fft_get_size<double>(interleaved, 28, 3, 0, &n, &n, nullptr), qpo_status_null_pointer);
  EXPECT_EQ(qpo_fft_get_size<double>(interleaved, 28, 3, 0, &n, &n, &n), qpo_status_bad_scale_flag);
  EXPECT_EQ(qpo_fft_get_size<double>(interleaved, 28, 1, 0, &n, &n, &n), qpo_status_bad_order);
  EXPECT_EQ(qpo_fft_get_size<float>(real, 29, 1, 0, &n, &n, &n), qpo_status_ok);
  EXPECT_EQ(qpo_fft_get_size<float>(real, 30, 1, 0, &n, &n, &n), qpo_status_bad_order);

  const Guarded<char> memory(byte_counts<double>(split, 11)[0]);
  FftContext<double>* context = nullptr;
  EXPECT_EQ(qpo_fft_init<double>(split, nullptr, -1, 3, 0, nullptr, nullptr), qpo_status_null_pointer);
  // Unlike the size query, initialisation refuses order 28 before it looks at the flag or the
  // memory.
  EXPECT_EQ(qpo_fft_init(split, &context, 28, 3, 0, nullptr, nullptr), qpo_status_bad_order);
  EXPECT_EQ(qpo_fft_init(split, &context, 10, 3, 0, nullptr, nullptr), qpo_status_null_pointer);
  EXPECT_EQ(qpo_fft_init(split, &context, 11, 1, 0, memory.data(), nullptr), qpo_status_null_pointer);
  // The flag is checked before the missing initialisation buffer, which alone decided the call
  // above.
  EXPECT_EQ(qpo_fft_init(split, &context, 11, 3, 0, memory.data(), nullptr), qpo_status_bad_scale_flag);
  // After the refusals the memory is marked as holding no context.
  EXPECT_EQ(memory[0], qpo_kind_none);
  // The allocating form checks the flag before it refuses order 29, and neither failure sets the
  // context pointer.
  EXPECT_EQ(qpo_fft_init_alloc_real(&context, 29, 3, 0), qpo_status_bad_scale_flag);
  EXPECT_EQ(qpo_fft_init_alloc_real(&context, 29, 1, 0), qpo_status_bad_order);
  EXPECT_EQ(context, nullptr);

  // Order 10 needs no initialisation buffer, so null is accepted here, whereas order 11 was
  // refused above. The context goes to the next 64-byte boundary, so a start at byte 8 puts it at
  // byte 64.
  ASSERT_EQ(qpo_fft_init(split, &context, 10, 1, 0, memory.data() + 8, nullptr), qpo_status_ok);
  EXPECT_EQ(static_cast<void*>(context), memory.data() + 64);
  EXPECT_EQ(qpo_fft_get_bufsize(real, context, nullptr), qpo_status_null_pointer);
  EXPECT_EQ(qpo_fft_get_bufsize(real, context, &n), qpo_status_wrong_context);
  EXPECT_EQ(qpo_fft_free_real(context), qpo_status_wrong_context);
  double x = 0;
  EXPECT_EQ(qpo_fft<double>(Direction::forward, nullptr, nullptr, nullptr, nullptr), qpo_status_null_pointer);
  // The kind of the context is checked before the data pointers, which are null too.
  EXPECT_EQ(qpo_fft(Direction::forward, nullptr, nullptr, context, nullptr), qpo_status_wrong_context);
  EXPECT_EQ(qpo_fft_split(Direction::inverse, {&x, &x}, {&x, nullptr}, context, nullptr), qpo_status_null_pointer);
}

TEST(FftContext, InCallerMemoryIsOnlyMarkedFree) {
  const Plan<float> plan(real, 3, qpo_scale_sqrt);
  EXPECT_EQ(plan.context->kind, 6);
  // The factor is 1 / sqrt(2^3), or 1 / sqrt(8).
  EXPECT_EQ(plan.context->scale_factor, 0.35355338F);
  EXPECT_EQ(qpo_fft_free_real(plan.context), qpo_status_ok);
  // The first call only changed the mark, so the context can still be read here and is refused as
  // no longer real.
  EXPECT_EQ(qpo_fft_free_real(plan.context), qpo_status_wrong_context);
}

TEST(FftContext, RefusedMemoryLeavesNothingBehind) {
  const auto x = Random().uniform<double>(2048);
  const int refusals = refuse_each_allocation([&] {
    FftContext<double>* context = nullptr;
    // Order 11 is above the range of the static sine table, so creation asks for an initialisation
    // buffer as well as the context.
    if (const Status status = qpo_fft_init_alloc_real(&context, 11, qpo_scale_none, 0)) {
      EXPECT_EQ(status, qpo_status_no_memory);
      EXPECT_EQ(context, nullptr);
      return;
    }
    std::vector<double> y(x.size(), 7);
    const Status status = qpo_fft_inv_real_nyq_second(x.data(), y.data(), context, nullptr);
    // The two sides must agree: a refused work buffer leaves the fill of 7 untouched, and success
    // has to overwrite it.
    EXPECT_EQ(status == qpo_status_no_memory, y == std::vector<double>(x.size(), 7));
    EXPECT_EQ(qpo_fft_free_real(context), qpo_status_ok);
  });
  // Two refusals fall in the creation and one in the inverse, which was given no work buffer. That
  // last request is 2^11 doubles of 8 bytes, or 16 KiB.
  EXPECT_EQ(refusals, 3);
  EXPECT_EQ(standin::take_requests().back(), (standin::Request{16 * 1024, 64}));
}

TEST(FftTables, StaticSinesAreRoundedSines) {
  // Index 256 is a quarter turn, so the table has 257 entries with both ends included.
  for (int i = 0; i <= 256; ++i) {
    const long double sine = root_of_unity(i, 1024).imag();
    EXPECT_EQ(qpo_sine_quarter_1024<float>().sines[i], static_cast<float>(sine));
    // The bound is relative and just above half an epsilon. At i = 0 it is 0, so that entry must
    // be exactly zero.
    EXPECT_LE(std::abs(qpo_sine_quarter_1024<double>().sines[i] - sine), 0.501L * epsilon<double> * sine);
  }
}

TEST(FftContext, CodeletOrdersNeedNoWork) {
  // These are the largest orders that run without work memory; ByteCounts shows a work count for
  // interleaved 7 and real 8.
  for (const auto& [kind, order] : {std::pair{interleaved, 6}, {split, 6}, {real, 7}}) {
    SCOPED_TRACE(describe("kind", int(kind), "order", order));
    const Plan<double> plan(kind, order);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    Int work_bytes = -1;
    EXPECT_EQ(qpo_fft_get_bufsize(kind, plan.context, &work_bytes), qpo_status_ok);
    EXPECT_EQ(work_bytes, 0);
    // Each case comes to 128 doubles: 1 << 7 real values, or 2 << 6 for 64 complex ones. The split
    // case keeps its imaginary parts in the upper 64.
    const Index reals = kind == real ? Index{1} << order : Index{2} << order;
    std::vector<double> x = Random().uniform<double>(reals);
    double* half = x.data() + reals / 2;
    Status status = qpo_status_ok;
    if (kind == interleaved) {
      status = qpo_fft(Direction::forward, as_complex(x.data()), as_complex(x.data()), plan.context, nullptr);
    } else if (kind == split) {
      status = qpo_fft_split(Direction::inverse, {x.data(), half}, {x.data(), half}, plan.context, nullptr);
    } else {
      status = qpo_fft_fwd_real_nyq_second(x.data(), x.data(), plan.context, nullptr);
    }
    EXPECT_EQ(status, qpo_status_ok);
    EXPECT_TRUE(standin::take_requests().empty());
  }
}

/// Entry k of a run of `lanes` values from `record`, as a complex number.
template <class R>
Complex<R> lane_of(const R* record, int lanes, int part, int k) {
  // Each part is a run of real parts followed by a run of imaginary parts. With 4 lanes, part 1
  // and k = 2 give reals 10 and 14.
  return {record[2 * lanes * part + k], record[2 * lanes * part + lanes + k]};
}

template <class R>
class FftTableLayout : public ::testing::Test {};
TYPED_TEST_SUITE(FftTableLayout, RealTypes);

TYPED_TEST(FftTableLayout, InCacheAndRecombinationTables) {
  using R = TypeParam;
  const SineTable<R> sines = qpo_sine_quarter_1024<R>();
  alignas(64) std::array<std::byte, 4096> memory{};

  auto* end = qpo_fft_bitrev_table(5, memory.data());
  const auto* index = reinterpret_cast<const Int*>(memory.data());
  // Entry i is i reversed in three bits and doubled, so 1 becomes 4 and then 8; a 0 closes the
  // list. The nine entries are padded to a 64-byte boundary.
  EXPECT_TRUE(std::ranges::equal(std::span(index, 9), std::array{0, 8, 4, 12, 2, 10, 6, 14, 0}));
  EXPECT_EQ(end, memory.data() + 64);

  // Order 3 has no section, so nothing is taken and the pointer comes back unchanged.
  EXPECT_EQ(qpo_fft_radix4_twiddles(3, sines, memory.data()), memory.data());
  // Order 5: one section of span 8, w = exp(-2 pi i / 32); its records hold w^k, w^2k and w^3k by lanes.
  EXPECT_EQ(qpo_fft_radix4_twiddles(5, sines, memory.data()), memory.data() + (sizeof(Complex<R>) << 5));
  const R* records = reinterpret_cast<const R*>(memory.data());
  constexpr int lanes = lanes_of<R>;
  for (int k = 0; k < 8; ++k) {
    for (int power = 1; power <= 3; ++power) {
      // A record holds three powers of 2 * lanes reals each. With 4 lanes, k = 6 is lane 2 of the
      // record that starts at real 24.
      const R* record = records + k / lanes * 6 * lanes;
      EXPECT_EQ(lane_of(record, lanes, power - 1, k % lanes), sines.root(power * k, 5)) << k << ' ' << power;
    }
  }
  // The comparison above cannot tell -0 from 0, so the sign bit is tested separately.
  EXPECT_TRUE(std::signbit(records[lanes]));  // Im w^0 is -0.

  // Order 6, flat: the forward table holds (cos / 2, 1 / 2 - sin / 2), the inverse (cos, -sin); doubles pair their
  // entries by parts, floats by entries with the later one first.
  for (const Direction direction : {Direction::forward, Direction::inverse}) {
    end = qpo_fft_real_twiddles(direction, 6, sines, memory.data());
    EXPECT_EQ(end - memory.data(), 16 * sizeof(Complex<R>));
    for (int k = 1; k <= 16; ++k) {
      const R* pair = records + (k - 1) / 2 * 4;
      // For k = 1 and 2 a float pair holds entry 2 and then entry 1, while a double pair holds
      // both real parts and then both imaginary parts.
      const Complex<R> entry = is_single<R> ? Complex<R>{pair[2 * (k % 2)], pair[2 * (k % 2) + 1]}
                                            : Complex<R>{pair[(k - 1) % 2], pair[2 + (k - 1) % 2]};
      const Complex<R> w = sines.root(k, 6);
      // The imaginary part is computed in double and rounded once, also for floats.
      const Complex<R> expected =
          direction == Direction::inverse ? w : Complex<R>{R{0.5} * w.re, static_cast<R>(0.5 + 0.5 * w.im)};
      EXPECT_EQ(entry, expected) << k;
    }
  }
}

TYPED_TEST(FftTableLayout, TwoLevelRecombinationTable) {
  using R = TypeParam;
  constexpr Int order = 18;
  std::vector<R> sines((1 << order) / 4 + 1 + 16);
  const SineTable<R> table = qpo_sine_quarter_build(order, table_at<R>(sines.data()));
  const Guarded<std::byte> memory(recombination_table_bytes<R>(order));
  const auto* end = qpo_fft_real_twiddles(Direction::forward, order, table, memory.data());
  // The fine part takes 8192 bytes, which is 512 entries in double. The 2^18 / 4 = 65536 steps
  // then need 128 coarse entries of 16 bytes, or 2^(18 - 7) bytes; in float 64 entries of 8 bytes
  // give 2^(18 - 9).
  EXPECT_EQ(end - memory.data(), 8192 + (Int{1} << (order - by_precision<R>(9, 7))));
  const auto* coarse = reinterpret_cast<const Complex<R>*>(memory.data() + 8192);
  EXPECT_EQ(coarse[0].re, 1);
  EXPECT_TRUE(coarse[0].im == 0 && std::signbit(coarse[0].im));
  EXPECT_EQ(coarse[1], table.root(fine_entries<R>, order));
  // The fine part is unhalved in both directions.
  const R* fine = reinterpret_cast<const R*>(memory.data());
  // Floats store the later entry of a pair first, so their table begins with entry 2 and that of
  // doubles with entry 1.
  EXPECT_EQ(fine[0], table.root(by_precision<R>(2, 1), order).re);
}

TEST(FftTableLayout, LargeOrderTables) {
  const Plan<double> plan(interleaved, 18);
  const auto* base = reinterpret_cast<const std::byte*>(plan.context);
  const Int* partners = plan.context->index_tables;
  EXPECT_EQ(static_cast<const void*>(partners), base + sizeof(FftContext<double>));
  EXPECT_EQ(partners[0], 0);
  // Each partner is the index reversed in eight bits and shifted by 5, so 1 maps to 128.
  EXPECT_EQ(partners[1], 128 << 5);
  EXPECT_EQ(partners[255], 255 << 5);

  // The swap table of a tile of 32 x 32: pairs, a 0, the palindromes from the back, a 0.
  const Int* swaps = partners + 256;
  // Entries are 4 times an eight-bit index, paired with 4 times its reversal: 1 goes with 128,
  // giving 4 and 512. Sixteen of the 256 indices are palindromes, which leaves 120 pairs in 240
  // entries. Listing the smaller index first keeps a pair from being swapped twice.
  EXPECT_EQ(swaps[0], 4);
  EXPECT_EQ(swaps[1], 512);
  for (int i = 0; i < 240; i += 2) EXPECT_LT(swaps[i], swaps[i + 1]) << i;
  EXPECT_EQ(swaps[240], 0);
  EXPECT_EQ(swaps[241], 4 * 255);
  // The smallest nonzero palindrome is 24, or 00011000 in binary. Index 0 is left out, so 15
  // palindromes fill places 241 to 255.
  EXPECT_EQ(swaps[255], 4 * 24);
  EXPECT_EQ(swaps[256], 0);

  const auto* twiddles = reinterpret_cast<const std::byte*>(plan.context->twiddles);
  EXPECT_EQ(twiddles, base + 2176);
  const double* level = plan.context->level_tables[0];
  // The in-cache twiddles take 2^14 complex values of 16 bytes, and the level table starts right
  // behind them.
  EXPECT_EQ(reinterpret_cast<const std::byte*>(level), twiddles + (16 << 14));
  EXPECT_EQ(level[0], 1);
  // Real and imaginary parts alternate in runs of four, so place 4 is the imaginary part of the
  // first entry, w^0 = 1.
  EXPECT_TRUE(level[4] == 0 && std::signbit(level[4]));
  // The context records the work size without the 64 bytes of slack that the size query adds.
  EXPECT_EQ(plan.context->work_bytes, 1 << 18);
}

}  // namespace
}  // namespace ryn::qpo
