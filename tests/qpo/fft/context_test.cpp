// Byte counts, statuses and ownership of FFT contexts.
#include "plan.h"
#include "qpo/fft/tables.h"

namespace ryn::qpo {
namespace {

using namespace test;
using Counts = std::array<Int, 3>;
using enum Kind;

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
  EXPECT_EQ(byte_counts<double>(interleaved, 18),
            (Counts{(1 << 21) + (1 << 18) + 2176 + 192, (1 << 19) + 128, (1 << 18) + 64}));

  // Two levels: their tables, the in-cache table, the partners of the tiles, and the rest.
  EXPECT_EQ(byte_counts<double>(interleaved, 26),
            (Counts{(8 << 26) + (8 << 18) + (16 << 14) + (4 << 16) + 64 + 1088 + 192, (2 << 26) + 128, 262144 + 64}));
  EXPECT_EQ(byte_counts<float>(split, 28),
            (Counts{(4 << 28) + (4 << 20) + (8 << 16) + (1 << 18) + 64 + 4160 + 192, (1 << 28) + 128, (8 << 16) + 64}));
}

TEST(FftContext, FirstFailingCheckDecides) {
  Int n = 0;
  EXPECT_EQ(qpo_fft_get_size<double>(interleaved, 31, 3, 0, &n, &n, nullptr), qpo_status_bad_order);
  EXPECT_EQ(qpo_fft_get_size<double>(interleaved, 28, 3, 0, &n, &n, nullptr), qpo_status_null_pointer);
  EXPECT_EQ(qpo_fft_get_size<double>(interleaved, 28, 3, 0, &n, &n, &n), qpo_status_bad_scale_flag);
  EXPECT_EQ(qpo_fft_get_size<double>(interleaved, 28, 1, 0, &n, &n, &n), qpo_status_bad_order);
  EXPECT_EQ(qpo_fft_get_size<float>(real, 29, 1, 0, &n, &n, &n), qpo_status_ok);
  EXPECT_EQ(qpo_fft_get_size<float>(real, 30, 1, 0, &n, &n, &n), qpo_status_bad_order);

  const Guarded<char> memory(byte_counts<double>(split, 11)[0]);
  FftContext<double>* context = nullptr;
  EXPECT_EQ(qpo_fft_init<double>(split, nullptr, -1, 3, 0, nullptr, nullptr), qpo_status_null_pointer);
  EXPECT_EQ(qpo_fft_init(split, &context, 28, 3, 0, nullptr, nullptr), qpo_status_bad_order);
  EXPECT_EQ(qpo_fft_init(split, &context, 10, 3, 0, nullptr, nullptr), qpo_status_null_pointer);
  EXPECT_EQ(qpo_fft_init(split, &context, 11, 1, 0, memory.data(), nullptr), qpo_status_null_pointer);
  EXPECT_EQ(qpo_fft_init(split, &context, 11, 3, 0, memory.data(), nullptr), qpo_status_bad_scale_flag);
  EXPECT_EQ(memory[0], qpo_kind_none);
  EXPECT_EQ(qpo_fft_init_alloc_real(&context, 29, 3, 0), qpo_status_bad_scale_flag);
  EXPECT_EQ(qpo_fft_init_alloc_real(&context, 29, 1, 0), qpo_status_bad_order);
  EXPECT_EQ(context, nullptr);

  ASSERT_EQ(qpo_fft_init(split, &context, 10, 1, 0, memory.data() + 8, nullptr), qpo_status_ok);
  EXPECT_EQ(static_cast<void*>(context), memory.data() + 64);
  EXPECT_EQ(qpo_fft_get_bufsize(real, context, nullptr), qpo_status_null_pointer);
  EXPECT_EQ(qpo_fft_get_bufsize(real, context, &n), qpo_status_wrong_context);
  EXPECT_EQ(qpo_fft_free_real(context), qpo_status_wrong_context);
  double x = 0;
  EXPECT_EQ(qpo_fft<double>(Direction::forward, nullptr, nullptr, nullptr, nullptr), qpo_status_null_pointer);
  EXPECT_EQ(qpo_fft(Direction::forward, nullptr, nullptr, context, nullptr), qpo_status_wrong_context);
  EXPECT_EQ(qpo_fft_split(Direction::inverse, {&x, &x}, {&x, nullptr}, context, nullptr), qpo_status_null_pointer);
}

TEST(FftContext, InCallerMemoryIsOnlyMarkedFree) {
  const Plan<float> plan(real, 3, qpo_scale_sqrt);
  EXPECT_EQ(plan.context->kind, 6);
  EXPECT_EQ(plan.context->scale_factor, 0.35355338F);
  EXPECT_EQ(qpo_fft_free_real(plan.context), qpo_status_ok);
  EXPECT_EQ(qpo_fft_free_real(plan.context), qpo_status_wrong_context);
}

TEST(FftContext, RefusedMemoryLeavesNothingBehind) {
  const auto x = Random().uniform<double>(2048);
  const int refusals = refuse_each_allocation([&] {
    FftContext<double>* context = nullptr;
    if (const Status status = qpo_fft_init_alloc_real(&context, 11, qpo_scale_none, 0)) {
      EXPECT_EQ(status, qpo_status_no_memory);
      EXPECT_EQ(context, nullptr);
      return;
    }
    std::vector<double> y(x.size(), 7);
    const Status status = qpo_fft_inv_real_nyq_second(x.data(), y.data(), context, nullptr);
    EXPECT_EQ(status == qpo_status_no_memory, y == std::vector<double>(x.size(), 7));
    EXPECT_EQ(qpo_fft_free_real(context), qpo_status_ok);
  });
  EXPECT_EQ(refusals, 3);
  EXPECT_EQ(standin::take_requests().back(), (standin::Request{16 * 1024, 64}));
}

TEST(FftTables, StaticSinesAreRoundedSines) {
  for (int i = 0; i <= 256; ++i) {
    const long double sine = root_of_unity(i, 1024).imag();
    EXPECT_EQ(qpo_sine_quarter_1024<float>().sines[i], static_cast<float>(sine));
    EXPECT_LE(std::abs(qpo_sine_quarter_1024<double>().sines[i] - sine), 0.501L * epsilon<double> * sine);
  }
}

}  // namespace
}  // namespace ryn::qpo
