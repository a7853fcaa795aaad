// The FFT method, through the execution of tasks: every rank, precision pair and job against naive sums, with strides
// of every sign, windows and decimation; the refusals of bad arguments and of memory.
#include <gtest/gtest.h>

#include "conv/problem.h"
#include "standin/control.h"

namespace ryn::test {
namespace {

constexpr Int conv = conv_job_convolution;
constexpr Int corr = conv_job_correlation;

struct Case {
  Problem p;
  bool transformed_1d = false;  ///< Long enough for the linear convolution to transform.
};

/// Problems with the default window (z the whole result) and with windows of their own.
std::vector<Case> cases() {
  // Sizes z from full(), so shapes 4 and 7 give 10 results. The start stays empty, which
  // naive_window reads as index 0 for a convolution and 1 - xshape for a correlation.
  const auto whole = [](Int job, std::vector<Int> xshape, std::vector<Int> yshape) {
    Problem p{job, xshape, yshape, {}};
    p.zshape = p.full();
    return p;
  };
  std::vector<Case> list;
  for (const Int job : {conv, corr}) {
    list.push_back({whole(job, {1}, {1})});
    list.push_back({whole(job, {4}, {7})});
    Problem strided = whole(job, {5}, {3});
    // With stride -2 the five elements of x span 9 places and index 0 lies at offset 8. Stride 0
    // makes the three elements of y one and the same, and -1 stores z backwards.
    strided.xstride = {-2};
    strided.ystride = {0};
    strided.zstride = {-1};
    list.push_back({strided});
    Problem window = whole(job, {4}, {9});
    window.zshape = {3};
    // Both starts lie one past the first index of the full result. The convolution has indices 0
    // to 11 and reads 1, 5 and 9; the correlation has -3 to 8 and reads -2, 2 and 6.
    window.start = {job == conv ? 1 : -2};
    window.decimation = {4};
    window.xstride = {3};
    list.push_back({window});
    Problem in_place = whole(job, {100}, {600});
    // The flag matters for the comparison: these 699 results come from a transform and carry
    // rounding errors, so they are not held to exact equality as the short problems of rank 1 are.
    list.push_back({in_place, true});
    Problem strided_long = in_place;
    strided_long.xstride = {-1};
    // Stride 2 spreads the 699 results over 1397 places, and the 698 between them must keep their
    // poison.
    strided_long.zstride = {2};
    list.push_back({strided_long, true});

    list.push_back({whole(job, {1, 1}, {1, 1})});
    list.push_back({whole(job, {2, 1}, {3, 1})});
    Problem plane = whole(job, {3, 2}, {3, 2});
    plane.xstride = {-1, 5};
    plane.ystride = {2, -7};
    // z has shape (5, 3): a row spans 13 places and the rows lie 16 apart, so they do not overlap.
    // The 15 results sit in a span of 45, which leaves 30 places to prove that nothing else is
    // written.
    plane.zstride = {3, -16};
    list.push_back({plane});
    Problem decimated = whole(job, {3, 2}, {3, 2});
    // Decimation 2 takes every other index of dimension 0: 0, 2, 4 for the convolution and -2, 0,
    // 2 for the correlation. Dimension 1 is kept whole.
    decimated.start = {job == conv ? 0 : -2, job == conv ? 0 : -1};
    decimated.decimation = {2, 1};
    decimated.zshape = {3, 3};
    list.push_back({decimated});

    list.push_back({whole(job, {1, 1, 1}, {1, 1, 1})});
    Problem box = whole(job, {2, 3, 2}, {3, 2, 4});
    // Stride 0 in the last dimension makes both planes of x the same data. z, of shape (4, 4, 5),
    // has the dense strides 1, 4, 16 with only the first reversed, so its 80 results fill their
    // span without gaps.
    box.xstride = {1, -2, 0};
    box.zstride = {-1, 4, 16};
    list.push_back({box});
    Problem slab = whole(job, {2, 2, 2}, {3, 3, 3});
    slab.zshape = {2, 3, 1};
    // The two starts name the same place in the full 4 x 4 x 4 result, since correlation indices
    // begin at -1 instead of 0. The last dimension keeps only its final plane, index 3 or 2.
    slab.start = {job == conv ? 1 : 0, job == conv ? 0 : -1, job == conv ? 3 : 2};
    list.push_back({slab});
    Problem four = whole(job, {2, 1, 2, 2}, {2, 3, 1, 2});
    // These are the dense strides of y with the signs of dimensions 1 and 3 turned, so the span
    // stays at 12 elements.
    four.ystride = {1, -2, 6, -6};
    list.push_back({four});
    list.push_back({whole(job, {2, 1, 2, 1, 2}, {1, 2, 2, 2, 1})});
    list.push_back({whole(job, {1, 2, 1, 1, 2, 1}, {2, 1, 1, 2, 1, 2})});
    Problem seven = whole(job, {2, 1, 1, 2, 1, 1, 2}, {1, 2, 1, 1, 2, 2, 1});
    // Stride 3 after a row of two leaves one unused place between rows: 64 results in a span of
    // 95, with 31 places that must stay poisoned.
    seven.zstride = {-1, 3, 6, 6, 12, 24, 48};
    list.push_back({seven});
  }
  return list;
}

// The pair is a template argument because it fixes the element type at compile time. Operands are
// small integers, which is what allows the exact comparison below.
template <Pair P>
void check_cases() {
  using T = ElementOf<P>;
  Random random(7);
  for (const Case& c : cases()) {
    const Problem& p = c.p;
    SCOPED_TRACE(describe("pair", name_of(P), "rank", p.rank(), "job", p.job, "xshape[0]", p.xshape[0], "zshape[0]",
                          p.zshape[0]));
    Operands<T> run(p, random);
    ConvTask* task = new_task(p, P);
    // A failed execution ends the function here, since the poison left in z would only produce
    // misleading differences.
    ASSERT_EQ(run.execute(p, task), conv_status_ok);
    EXPECT_EQ(ryn_conv_avx_deletetask(&task), conv_status_ok);
    // Reading the window also checks the places between its elements, so a stray write fails here
    // even when the results are right.
    const std::vector<T> got = run.window(p);
    const std::vector<Wide> wanted = naive_window(p, run.x, run.y);
    // Small integers keep direct sums exact. Sums in double are rounded once, to within half a unit of single.
    if (p.rank() == 1 && !c.transformed_1d) {
      EXPECT_TRUE(same_values(got, rounded<T>(wanted)));
    } else if (P == Pair::sd || P == Pair::cz) {
      EXPECT_TRUE(close(got, wanted, epsilon<float> / 2 + 64 * epsilon<double>));
    } else {
      // These pairs sum in the precision of their data, so the tolerance scales with the epsilon
      // of T itself.
      EXPECT_TRUE(close(got, wanted, 64 * epsilon<T>));
    }
  }
}

TEST(FftMethod, EveryPairRankJobAndLayout) {
  check_cases<Pair::d>();
  check_cases<Pair::sd>();
  check_cases<Pair::s>();
  check_cases<Pair::z>();
  check_cases<Pair::cz>();
  check_cases<Pair::c>();
}

// Multiplies i by i, which gives -1. Conjugating either factor, as many definitions of correlation
// do, would give +1 instead.
TEST(FftMethod, ComplexProductsAreNotConjugated) {
  for (const Int rank : {1, 2, 3}) {
    for (const Int job : {conv, corr}) {
      const std::vector<Int> one(rank, 1);
      const Problem p{job, one, one, one};
      std::vector<ComplexD> i = {{0, 1}};
      ComplexD z{};
      ConvTask* task = new_task(p, Pair::z);
      EXPECT_EQ(ryn_conv_avx_exec(task, i.data(), nullptr, i.data(), nullptr, &z, nullptr), conv_status_ok);
      EXPECT_EQ(z, (ComplexD{-1, 0})) << rank << ' ' << job;
      ryn_conv_avx_deletetask(&task);
    }
  }
}

// Works on the sum of squares of (4097, 1). The first product, 16785409, is odd, and singles above
// 2^24 are spaced by 2, so rounded alone it ties to the even 16785408; adding 1 ties back to the
// same value. Only a sum kept in double reaches 16785410.
TEST(FftMethod, SingleDataSummedInDoubleRoundsOnce) {
  // 4097 * 4097 + 1 * 1 rounds to 16785410 in single, while a single product would round first.
  for (const Int rank : {1, 2, 3}) {
    std::vector<Int> shape(rank, 1);
    shape[0] = 2;
    std::vector<Int> one(rank, 1);
    const Problem p{corr, shape, shape, one};
    std::vector<Int> start(rank, 0);
    const std::vector<float> x = {4097, 1};
    for (const Pair pair : {Pair::sd, Pair::s}) {
      Problem q = p;
      // The default start of this correlation would be -1, where the only product is 1 * 4097.
      // Index 0 pairs each element with itself.
      q.start = start;
      ConvTask* task = new_task(q, pair);
      float z = 0;
      ASSERT_EQ(ryn_conv_avx_exec(task, x.data(), nullptr, x.data(), nullptr, &z, nullptr), conv_status_ok);
      ryn_conv_avx_deletetask(&task);
      if (pair == Pair::sd) {
        EXPECT_EQ(z, 16785410.0f) << rank;
      } else {
        EXPECT_NE(z, 16785410.0f) << rank;
      }
    }
  }
}

/// The first failing test decides, in the order of the entries of one and of several dimensions.
TEST(FftMethod, RefusesBadArgumentsInOrder) {
  // The table fills Problem by position: job, the three shapes, the three strides, start,
  // decimation. The flags replace single operands by null, and the entries with several faults
  // show which one is reported.
  struct Refusal {
    Problem p;
    Int status;
    bool null_x = false, null_y = false, null_z = false;
  };
  // For shapes 2 and 3 a convolution has indices 0 to 3, so start 3 passes while -1 and 4 fail; a
  // correlation has -1 to 2. For shapes 4 and 4, three results at decimation 3 end at index 6, the
  // last one, while a fourth would need 9. INT32_MAX results at decimation 2 would end at 2^32 -
  // 4, which wraps to -4 in 32 bits and must not pass as small. With x (1, 0) and y (0, 1) the
  // fault of y is reported, as it lies in the earlier dimension.
  const std::vector<Refusal> refusals = {
      {{conv, {1}, {1}, {1}}, conv_status_null_x, true, false, true},
      {{conv, {1}, {1}, {1}}, conv_status_null_y, false, true, true},
      {{conv, {0}, {1}, {1}}, conv_status_bad_xshape},
      {{conv, {2}, {0}, {1}}, conv_status_bad_yshape},
      {{conv, {2}, {1}, {1}}, conv_status_null_z, false, false, true},
      {{conv, {2}, {1}, {0}}, conv_status_bad_zshape},
      {{conv, {2}, {1}, {1}, {}, {}, {0}}, conv_status_bad_zstride},
      {{corr, {2}, {3}, {1}, {}, {}, {}, {3}}, conv_status_bad_start},
      {{corr, {2}, {3}, {1}, {}, {}, {}, {-2}}, conv_status_bad_start},
      {{corr, {2}, {3}, {1}, {}, {}, {}, {2}}, conv_status_ok},
      {{conv, {2}, {3}, {1}, {}, {}, {}, {-1}}, conv_status_bad_start},
      {{conv, {2}, {3}, {1}, {}, {}, {}, {3}}, conv_status_ok},
      {{conv, {2}, {3}, {1}, {}, {}, {}, {4}}, conv_status_bad_start},
      {{conv, {4}, {4}, {3}, {}, {}, {}, {0}, {3}}, conv_status_ok},
      {{conv, {4}, {4}, {4}, {}, {}, {}, {0}, {3}}, conv_status_bad_decimation},
      {{conv, {4}, {4}, {2}, {}, {}, {}, {0}, {0}}, conv_status_bad_decimation},
      {{conv, {4}, {4}, {2}, {}, {}, {}, {0}, {INT32_MAX}}, conv_status_bad_decimation},
      {{corr, {4}, {4}, {INT32_MAX}, {}, {}, {}, {0}, {2}}, conv_status_bad_decimation},
      {{conv, {1, 1}, {1, 1}, {1, 1}}, conv_status_null_x, true, true, true},
      {{conv, {1, 1}, {1, 1}, {1, 1}}, conv_status_null_y, false, true, true},
      {{conv, {1, 1}, {1, 1}, {1, 1}}, conv_status_null_z, false, false, true},
      {{conv, {1, 0}, {0, 1}, {1, 1}}, conv_status_bad_yshape},
      {{conv, {1, 0}, {1, 1}, {1, 1}}, conv_status_bad_xshape},
      {{conv, {1, 1}, {1, 1}, {0, 1}}, conv_status_bad_zshape},
      {{conv, {1, 1}, {1, 1}, {1, 1}, {}, {}, {1, 0}}, conv_status_bad_zstride},
      {{corr, {2, 2}, {2, 2}, {1, 1}, {}, {}, {}, {0, -2}}, conv_status_bad_start},
      {{conv, {3, 2}, {3, 2}, {4, 3}, {}, {}, {}, {0, 0}, {2, 1}}, conv_status_bad_decimation},
      {{conv, {3, 2}, {3, 2}, {3, 3}, {}, {}, {}, {0, 0}, {2, 1}}, conv_status_ok},
      {{conv, {3, 2}, {3, 2}, {1, 1}, {}, {}, {}, {0, 4}, {1, 1}}, conv_status_bad_start},
  };
  for (const Pair pair : {Pair::d, Pair::c}) {
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(describe(name_of(pair), "rank", r.p.rank(), "status", r.status));
      // Sixteen double complex elements are large enough for either pair, which lets one set of
      // buffers serve real double and single complex tasks.
      std::vector<ComplexD> x(16, {1, 0});
      std::vector<ComplexD> y(16, {1, 0});
      Guarded<ComplexD> z(16);
      // Creation accepts even the bad shapes, as new_task expects success; the refusal comes from
      // execution.
      ConvTask* task = new_task(r.p, pair);
      EXPECT_EQ(ryn_conv_avx_exec(task, r.null_x ? nullptr : x.data(), nullptr, r.null_y ? nullptr : y.data(), nullptr,
                                  r.null_z ? nullptr : z.data(), or_null(r.p.zstride)),
                r.status);
      ryn_conv_avx_deletetask(&task);
      if (r.status != conv_status_ok) {
        // A refusal must come before the first write to z. Bits are compared, so the check does
        // not depend on how the poison compares as a number.
        for (const ComplexD& value : z) EXPECT_TRUE(same_bits(std::vector{value}, std::vector{poison<ComplexD>()}));
      }
    }
  }
}

/// The bytes and alignments of the blocks that the method asks for itself; the transforms' own have other alignments.
std::vector<standin::Request> own_requests() {
  std::vector<standin::Request> own;
  for (const standin::Request& r : standin::take_requests()) {
    if (r.alignment == 128) own.push_back(r);
  }
  return own;
}

TEST(FftMethod, AsksForTheStatedBuffers) {
  standin::settings().watch_memory = true;
  Random random;
  const auto requests_of = [&](const Problem& p, Pair pair) {
    std::vector<double> data(4096, 1);
    ConvTask* task = new_task(p, pair);
    // Drops what creating the task asked for, leaving only the requests of the execution.
    standin::take_requests();
    EXPECT_EQ(ryn_conv_avx_exec(task, data.data(), or_null(p.xstride), data.data(), or_null(p.ystride),
                                data.data() + 2048, or_null(p.zstride)),
              conv_status_ok);
    ryn_conv_avx_deletetask(&task);
    return own_requests();
  };
  using R = standin::Request;
  // Correlations reverse x; a window that is the whole unit-stride result is formed in z.
  EXPECT_EQ(requests_of({corr, {5}, {3}, {7}}, Pair::d), (std::vector<R>{{40, 128}}));
  // Dense operands in the precision of the sums, with z whole and dense, need no copies.
  EXPECT_EQ(requests_of({conv, {5}, {3}, {7}}, Pair::s), (std::vector<R>{}));
  // Each stride other than 1 costs a dense copy: 5, 3 and 7 singles of 4 bytes.
  EXPECT_EQ(requests_of({conv, {5}, {3}, {7}, {2}, {-1}, {-1}}, Pair::s),
            (std::vector<R>{{20, 128}, {12, 128}, {28, 128}}));
  // Single data summed in double is widened into buffers even when dense: 5, 3 and 7 elements of 8
  // bytes.
  EXPECT_EQ(requests_of({conv, {5}, {3}, {7}}, Pair::sd), (std::vector<R>{{40, 128}, {24, 128}, {56, 128}}));
  // Five complex elements take 80 bytes but are asked for as two blocks of 40, and y likewise as
  // two of 24. Three blocks of 7 doubles follow.
  EXPECT_EQ(requests_of({corr, {5}, {3}, {7}}, Pair::z),
            (std::vector<R>{{40, 128}, {40, 128}, {24, 128}, {24, 128}, {56, 128}, {56, 128}, {56, 128}}));
  // The same seven blocks with reals of 4 bytes.
  EXPECT_EQ(requests_of({corr, {5}, {3}, {7}}, Pair::c),
            (std::vector<R>{{20, 128}, {20, 128}, {12, 128}, {12, 128}, {28, 128}, {28, 128}, {28, 128}}));
  // Rank 2 pads to powers of two, (5, 3) to (8, 4), and transforms real data out of place.
  EXPECT_EQ(requests_of({conv, {3, 2}, {3, 2}, {1, 1}}, Pair::d),
            (std::vector<R>{{15 * 8, 128}, {32 * 16, 128}, {32 * 16, 128}, {32 * 8, 128}, {32 * 8, 128}}));
  // Complex data needs three blocks instead of five: 5 * 3 = 15 linear elements, then two of 8 * 4
  // = 32 padded ones.
  EXPECT_EQ(requests_of({conv, {3, 2}, {3, 2}, {1, 1}}, Pair::c),
            (std::vector<R>{{15 * 8, 128}, {32 * 8, 128}, {32 * 8, 128}}));
  // Rank 3 pads to multiples of 4, rank 4 to even lengths; ranks 5 to 7 keep the linear lengths.
  EXPECT_EQ(requests_of({corr, {3, 5, 8}, {3, 5, 9}, {1, 1, 1}}, Pair::s),
            (std::vector<R>{{5 * 9 * 16 * 4, 128}, {8 * 12 * 16 * 8, 128}, {8 * 12 * 16 * 8, 128}}));
  // The linear lengths (1, 5, 1, 4) become (2, 6, 2, 4), so 20 elements precede two blocks of 96.
  EXPECT_EQ(requests_of({conv, {1, 3, 1, 2}, {1, 3, 1, 3}, {1, 1, 1, 1}}, Pair::z),
            (std::vector<R>{{5 * 4 * 16, 128}, {2 * 6 * 2 * 4 * 16, 128}, {2 * 6 * 2 * 4 * 16, 128}}));
  // The linear lengths are (1, 5, 1, 4, 2), 40 elements. The first block holds doubles although
  // the data is single, because the sums are in double.
  EXPECT_EQ(requests_of({conv, {1, 3, 1, 2, 1}, {1, 3, 1, 3, 2}, {1, 1, 1, 1, 1}}, Pair::sd),
            (std::vector<R>{{5 * 4 * 2 * 8, 128}, {5 * 4 * 2 * 16, 128}, {5 * 4 * 2 * 16, 128}}));
}

/// The method's own buffers give -2001 when refused; what the transforms ask for gives -2800. Either way z is kept.
TEST(FftMethod, RefusedMemoryLeavesZAndNoBlock) {
  struct Refused {
    Problem p;
    Pair pair;
    // How many blocks the method asks for before the transforms do; it decides which status a
    // refusal gives.
    int own_buffers;
  };
  const std::vector<Refused> list = {
      {{corr, {70}, {500}, {569}, {2}, {}, {-1}}, Pair::d, 2},
      {{conv, {70}, {500}, {569}}, Pair::s, 0},
      {{conv, {70}, {500}, {569}}, Pair::sd, 3},
      {{corr, {70}, {500}, {5}}, Pair::cz, 7},
      {{conv, {3, 2}, {3, 2}, {5, 3}}, Pair::sd, 5},
      {{conv, {3, 2, 2}, {3, 2, 1}, {5, 3, 2}}, Pair::d, 3},
      {{corr, {3, 2, 2}, {3, 2, 1}, {5, 3, 2}}, Pair::c, 3},
  };
  for (const Refused& r : list) {
    SCOPED_TRACE(describe(name_of(r.pair), "rank", r.p.rank()));
    std::vector<ComplexD> x(600, {1, 1});
    Guarded<ComplexD> z(1200);
    ConvTask* task = new_task(r.p, r.pair);
    int granted = 0;
    // Each run gets one more request granted than the run before. With three own buffers, runs 0
    // to 2 fail with the method's status and later failures come from the transforms.
    const int runs = refuse_each_allocation([&] {
      const Int status =
          ryn_conv_avx_exec(task, x.data(), or_null(r.p.xstride), x.data(), nullptr, z.data(), or_null(r.p.zstride));
      if (status != conv_status_ok) {
        EXPECT_EQ(status, granted < r.own_buffers ? conv_status_no_work_memory : conv_status_transform_failed);
        for (const ComplexD& value : z) ASSERT_TRUE(same_bits(std::vector{value}, std::vector{poison<ComplexD>()}));
        // The failure stays in the task: another one is needed for the next run.
        ryn_conv_avx_deletetask(&task);
        task = new_task(r.p, r.pair);
      }
      ++granted;
    });
    // Proves that each own buffer was refused once. The count is a lower bound because the
    // transforms' requests are not fixed here.
    EXPECT_GE(runs, r.own_buffers);
    ryn_conv_avx_deletetask(&task);
  }
}

/// Work memory that no 32-bit process could address is refused.
TEST(FftMethod, OversizedProblemsGetNoWorkMemory) {
  const std::vector<double> x(4, 1);
  Guarded<double> z(4);
  // Zero strides place huge operands on one element, so no large arrays are needed. The full
  // lengths themselves leave the range of Int: twice INT32_MAX less 1 is 2^32 - 3, and INT32_MAX +
  // 2 - 1 is 2^31.
  for (const Problem& p : {Problem{conv, {INT32_MAX}, {INT32_MAX}, {1}, {0}, {0}},
                           Problem{corr, {INT32_MAX, 1}, {2, 1}, {1, 1}, {0, 0}, {1, 1}},
                           Problem{conv, {65536, 65536, 2}, {65536, 65536, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}}}) {
    for (const Pair pair : {Pair::d, Pair::z}) {
      SCOPED_TRACE(describe(name_of(pair), "rank", p.rank()));
      ConvTask* task = new_task(p, pair);
      EXPECT_EQ(ryn_conv_avx_exec(task, x.data(), p.xstride.data(), x.data(), p.ystride.data(), z.data(), nullptr),
                conv_status_no_work_memory);
      ryn_conv_avx_deletetask(&task);
    }
  }
  for (const double value : z) EXPECT_TRUE(same_bits(std::vector{value}, std::vector{poison<double>()}));
}

TEST(FftMethod, ConcurrentPassesShareTheWork) {
  for (const Int threads : {2, 5}) {
    standin::settings().threads = threads;
    Random random(threads);
    // The first window is the last plane, index 3, of a 4 x 4 x 4 result; the second is a whole
    // result of rank 5. Thread counts of 2 and 5 do not divide lengths such as 3 evenly.
    for (const Problem& p : {Problem{conv, {3, 2, 4}, {2, 3, 1}, {4, 4, 1}, {}, {}, {}, {0, 0, 3}},
                             Problem{corr, {2, 3, 2, 2, 2}, {3, 1, 2, 2, 1}, {4, 3, 3, 3, 2}}}) {
      Operands<ComplexF> run(p, random);
      ConvTask* task = new_task(p, Pair::cz);
      ASSERT_EQ(run.execute(p, task), conv_status_ok);
      ryn_conv_avx_deletetask(&task);
      // The tolerance is a full epsilon of single, twice the half unit that the final rounding
      // from double may cost.
      EXPECT_TRUE(close(run.window(p), naive_window(p, run.x, run.y), epsilon<float>));
    }
  }
}

}  // namespace
}  // namespace ryn::test
