/*
 * Checks how a length is split into the factors of a plan, which tables and padded lengths follow,
 * and how contexts are sized, built, used and freed. The plan tests read the factors directly,
 * from a bare plan or from the context inside an OwnedDft. The context tests take two routes:
 * create, which finds its own memory, or get_size and then init on memory of the caller; free ends
 * both. A context carries its kind, and calls for another kind are refused. Failures are pinned by
 * their status and, in several tests, by data or pointers that must stay unchanged.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "qpo/dft/bluestein.h"
#include "qpo/dft/owned.h"

namespace ryn::qpo {
namespace {

using namespace test;

/// The levels and then the leaf; empty if the length has no plan.
template <class R>
std::vector<Int> radices(Int n) {
  MixedRadixPlan<R> plan{};
  std::vector<Int> found;
  if (!plan.factorise(n)) return found;
  // The leaf is stored right after the last level, so 192 with last_level 1 gives the three
  // entries 3, 4 and 16.
  for (Int k = 0; k <= plan.last_level + 1; ++k) found.push_back(plan.factors[k].radix);
  return found;
}

TEST(DftPlan, OrdersTheFactors) {
  // The entries multiply to n. A prime without a plan of its own can still be a factor: 89 has
  // none, but 267 = 3 * 89 has one.
  const std::pair<Int, std::vector<Int>> cases[] = {
      {18, {3, 6}},      {24, {3, 8}},     {48, {3, 16}},          {54, {3, 3, 6}}, {70, {7, 5, 2}},
      {192, {3, 4, 16}}, {105, {3, 5, 7}}, {194, {97, 2}},         {267, {3, 89}},  {291, {}},
      {89, {}},          {9797, {}},       {3360, {7, 4, 3, 5, 8}}};
  for (const auto& [n, expected] : cases) EXPECT_EQ(radices<double>(n), expected) << n;
  EXPECT_EQ(radices<float>(106), std::vector<Int>{});
  EXPECT_EQ(radices<float>(212), (std::vector{53, 4}));
}

// A generic radix takes the roots of the last generic level if it has the same radix, and else a table of its own.
TEST(DftPlan, SharesTheRootsOfEqualNeighbours) {
  // 4913 is 17 cubed, so neighbouring levels have the same radix. In the other length 17 stands
  // between two 19s, so the second 19 gets a separate table with equal roots.
  const OwnedDft<double> cube(Kind::interleaved, 4913), apart(Kind::interleaved, 2 * 17 * 19 * 19);
  const auto& shared = cube.context->plan.factors;
  EXPECT_EQ(shared[1].generic_table, shared[0].generic_table);
  EXPECT_EQ(shared[2].generic_table, shared[0].generic_table);
  const auto& levels = apart.context->plan.factors;
  ASSERT_EQ(radices<double>(2 * 17 * 19 * 19), (std::vector<Int>{19, 17, 19, 2}));
  EXPECT_NE(levels[2].generic_table, levels[0].generic_table);
  EXPECT_NE(levels[2].generic_table, levels[1].generic_table);
  EXPECT_EQ(levels[2].generic_table[1], levels[0].generic_table[1]);
}

/// Checks the twiddles of level 0, whose radix is generic, against runs of `run` columns: rows of all p inputs for one
/// column, or for each input the real parts of the run and then its imaginary parts.
template <class R>
void expect_generic_twiddles(Int n, Int run) {
  const OwnedDft<R> owned(Kind::interleaved, n);
  const Factor<R>& level = owned.context->plan.factors[0];
  ASSERT_TRUE(is_generic(level.radix)) << n;
  const R* table = as_reals(level.twiddles);
  const Int p = level.radix;
  for (Int j = 0; j < level.sub_length; ++j) {
    // Input 0 is checked too: its factor is 1, but it takes up a place in the table, and the
    // indices below count on that.
    for (Int t = 0; t < p; ++t) {
      const long double angle = -2 * std::numbers::pi_v<long double> * j * t / level.length();
      // The division comes first, so j / run is the number of a block of 2 * run * p reals. With
      // run 2, column 1 and input 3 have their real part at 12 + 1 = 13 and their imaginary part
      // at 15.
      const Index re = run == 1 ? 2 * (j * p + t) : j / run * 2 * run * p + 2 * run * t + j % run;
      const Index im = run == 1 ? re + 1 : re + run;
      EXPECT_NEAR(table[re], std::cos(angle), 8 * epsilon<R>) << n << " column " << j << " input " << t;
      EXPECT_NEAR(table[im], std::sin(angle), 8 * epsilon<R>) << n << " column " << j << " input " << t;
    }
  }
}

TEST(DftPlan, GivesGenericTwiddlesTheirFirstInput) {
  expect_generic_twiddles<double>(289, 1);
  expect_generic_twiddles<double>(34, 2);
  expect_generic_twiddles<float>(102, 1);
  expect_generic_twiddles<float>(68, 4);
}

TEST(DftPlan, PadsBluesteinToAGoodLength) {
  // The padded length must hold 2 * n - 1 points: 97 needs 193 and fits in 200, while 101 needs
  // 201 and goes on to 256.
  for (const auto& [n, padded] :
       {std::pair(53, 128), {91, 192}, {97, 200}, {101, 256}, {3200, 6400}, {3201, 8192}, {4097, 16384}}) {
    EXPECT_EQ(bluestein_length(n), padded);
  }
}

TEST(DftContext, AsksForTheWorkOfItsAlgorithm) {
  // A complex number takes 16 bytes here. A real signal of 34 works on 17 complex points. 97 is
  // padded to 200 and needs those points as well as the work of a 200-point transform: 3200 + 3328
  // + 64 bytes.
  const std::tuple<Kind, Int, Int> cases[] = {
      {Kind::interleaved, 16, 0},
      {Kind::real, 30, 0},
      {Kind::split, 17, 16 * 17 + 64},
      {Kind::real, 17, 8 * 17 + 64},
      {Kind::real, 34, 16 * 17 + 64},
      {Kind::interleaved, 60, 16 * 60 + 128},
      {Kind::interleaved, 194, 16 * (194 + 2 * 97) + 128},
      {Kind::real, 267, 16 * (267 + 89) + 128},
      {Kind::interleaved, 97, 16 * 200 + (16 * 200 + 128) + 64},
  };
  for (const auto& [kind, n, expected] : cases) {
    Int bytes = -1;
    EXPECT_EQ(qpo_dft_get_bufsize(kind, OwnedDft<double>(kind, n).context, &bytes), qpo_status_ok);
    EXPECT_EQ(bytes, expected) << n;
  }
}

TEST(DftContext, RefusesWhatItCannotBuild) {
  // Length 0 with flag 3 breaks two rules and gets the size status, so the length is checked
  // before the flag.
  const std::tuple<Int, Int, Status> cases[] = {
      {0, 3, qpo_status_bad_size},
      {5, 3, qpo_status_bad_scale_flag},
      {1 << 28, qpo_scale_none, qpo_status_bad_order},
      {(1 << 26) + 2, qpo_scale_none, qpo_status_bad_size},
      {33554467, qpo_scale_none, qpo_status_bad_size},
      {33554393, qpo_scale_none, qpo_status_no_memory},  // A prime whose figures pass 2^31.
  };
  for (const auto& [n, flag, expected] : cases) {
    Int bytes = 0;
    DftContext<double>* context = nullptr;
    EXPECT_EQ(qpo_dft_get_size<double>(Kind::interleaved, n, flag, 0, &bytes, &bytes, &bytes), expected) << n;
    EXPECT_EQ(qpo_dft_create(Kind::interleaved, &context, n, flag, 0), expected) << n;
    EXPECT_EQ(context, nullptr);
  }
  // The same for single precision, and for the half length of a real signal.
  Int bytes = 0;
  DftContext<float>* single = nullptr;
  EXPECT_EQ(qpo_dft_get_size<float>(Kind::split, 67108859, qpo_scale_none, 0, &bytes, &bytes, &bytes),
            qpo_status_no_memory);
  EXPECT_EQ(qpo_dft_create(Kind::split, &single, 67108859, qpo_scale_none, 0), qpo_status_no_memory);
  EXPECT_EQ(single, nullptr);
  DftContext<double>* real = nullptr;
  EXPECT_EQ(qpo_dft_create(Kind::real, &real, 2 * 33554393, qpo_scale_none, 0), qpo_status_no_memory);
  EXPECT_EQ(real, nullptr);
  // All these refusals come before memory is requested, so even qpo_status_no_memory follows from
  // the computed sizes and not from a failed allocation.
  EXPECT_TRUE(standin::take_requests().empty());
}

TEST(DftContext, ChecksItsArgumentsInTheirOrder) {
  Int bytes = 0;
  EXPECT_EQ(qpo_dft_get_size<double>(Kind::real, 0, 0, 0, &bytes, &bytes, nullptr), qpo_status_null_pointer);
  EXPECT_EQ(qpo_dft_get_size<float>(Kind::split, 0, 0, 0, &bytes, &bytes, &bytes), qpo_status_bad_size);
  EXPECT_EQ(qpo_dft_create<float>(Kind::real, nullptr, 0, 0, 0), qpo_status_null_pointer);
  EXPECT_EQ(qpo_dft_init<double>(0, 0, 0, nullptr, nullptr), qpo_status_null_pointer);
  EXPECT_EQ(qpo_dft_free<double>(Kind::real, nullptr), qpo_status_null_pointer);
  EXPECT_EQ(qpo_dft_get_bufsize<double>(Kind::real, nullptr, nullptr), qpo_status_null_pointer);

  // A refused flag leaves what the header already holds.
  DftContext<double> header{};
  EXPECT_EQ(qpo_dft_init<double>(19, 3, 5, &header, nullptr), qpo_status_bad_scale_flag);
  // The header started as zeros, so the call itself wrote these three values before it refused the
  // flag.
  EXPECT_EQ(std::tuple(header.kind, header.length, header.hint), std::tuple(16, 19, 5));

  const OwnedDft<float> real(Kind::real, 45);
  EXPECT_EQ(qpo_dft_get_bufsize<float>(Kind::real, real.context, nullptr), qpo_status_null_pointer);
  EXPECT_EQ(qpo_dft_get_bufsize(Kind::split, real.context, &bytes), qpo_status_wrong_context);
  EXPECT_EQ(qpo_dft_free(Kind::interleaved, real.context), qpo_status_wrong_context);

  // The context is checked before the data.
  std::vector<float> x(46, 1);
  EXPECT_EQ(qpo_dft_fwd_real_nyq_second<float>(x.data(), x.data(), nullptr, nullptr), qpo_status_null_pointer);
  EXPECT_EQ(qpo_dft_split<float>(Direction::forward, {nullptr, nullptr}, {nullptr, nullptr}, real.context, nullptr),
            qpo_status_wrong_context);
  EXPECT_EQ(qpo_dft_inv_real_cplx_half<float>(x.data(), nullptr, real.context, nullptr), qpo_status_null_pointer);
  EXPECT_TRUE(std::ranges::all_of(x, [](float v) { return v == 1; }));
}

TEST(DftContext, SurvivesEachRefusedAllocation) {
  const int refusals = refuse_each_allocation([] {
    DftContext<float>* context = nullptr;
    std::vector<ComplexF> x(101, {1, 0});
    Status status = qpo_dft_create(Kind::interleaved, &context, 101, qpo_scale_fwd, 0);
    if (status == qpo_status_ok) status = qpo_dft(Direction::forward, x.data(), x.data(), context, nullptr);
    EXPECT_TRUE(status == qpo_status_ok || status == qpo_status_no_memory);
    // Bin 1 of a constant signal is 0 after success. After a failure x must be untouched and still
    // hold 1.
    EXPECT_NEAR(x[1].re, status == qpo_status_ok ? 0 : 1, 1e-6);
    // A null context is turned down with a status, so this call also serves after a failed create.
    qpo_dft_free(Kind::interleaved, context);
  });
  EXPECT_EQ(refusals, 3);
}

TEST(DftContext, FitsTheReportedMemoryAndKnowsItsKind) {
  for (const Int n : {16, 19, 256, 4913, 97, 2053}) {
    Int context_bytes, init_bytes, work_bytes;
    ASSERT_EQ(
        qpo_dft_get_size<double>(Kind::interleaved, n, qpo_scale_inv, 0, &context_bytes, &init_bytes, &work_bytes),
        qpo_status_ok);
    // The buffers are just as long as reported and start at offsets of 8, 1 and 1 bytes, so
    // alignment has to be found within the reported sizes.
    const Guarded<char> memory(context_bytes, 8), init_buffer(init_bytes, 1), work(work_bytes, 1);
    auto* const context = reinterpret_cast<DftContext<double>*>(memory.data());
    // Length 19 needs an init buffer and is refused without one. The same memory must still accept
    // the init for n that follows.
    EXPECT_EQ(qpo_dft_init(19, qpo_scale_inv, 0, context, nullptr), qpo_status_null_pointer);
    ASSERT_EQ(qpo_dft_init(n, qpo_scale_inv, 0, context, init_buffer.data()), qpo_status_ok);

    const auto x = Random().uniform<ComplexD>(n);
    auto y = x;
    // The flag puts the factor 1 / n on the inverse, so the round trip returns x.
    qpo_dft(Direction::forward, y.data(), y.data(), context, work.data());
    qpo_dft(Direction::inverse, y.data(), y.data(), context, work.data());
    EXPECT_TRUE(close(y, x, 32 * epsilon<double>)) << n;

    EXPECT_EQ(qpo_dft(Direction::forward, nullptr, y.data(), context, nullptr), qpo_status_null_pointer);
    EXPECT_EQ(qpo_dft_free(Kind::split, context), qpo_status_wrong_context);
    // The refused free before this must leave the context intact. This one ends it but not the
    // caller's memory, so the pointer can be passed once more, and the null data that gave a null
    // pointer status before now gives a wrong context.
    EXPECT_EQ(qpo_dft_free(Kind::interleaved, context), qpo_status_ok);
    EXPECT_EQ(qpo_dft(Direction::forward, nullptr, y.data(), context, nullptr), qpo_status_wrong_context);
  }
}

}  // namespace
}  // namespace ryn::qpo
