// Execution: the defaults that a task leaves open, the choice of entry, and the status kept in the task.
#include <gtest/gtest.h>

#include "conv/problem.h"
#include "standin/control.h"

namespace ryn::test {
namespace {

TEST(Exec, NullTasks) {
  const double x = 1;
  double z = 0;
  EXPECT_EQ(ryn_conv_avx_exec(nullptr, &x, nullptr, &x, nullptr, &z, nullptr), conv_status_null_pointer);
  EXPECT_EQ(ryn_conv_avx_execx(nullptr, &x, nullptr, &z, nullptr), conv_status_null_pointer);
}

/// Dense strides, dimension 0 fastest, and the start of the whole result for each job.
TEST(Exec, DefaultsGiveTheWholeResultOfDenseOperands) {
  Random random(3);
  for (const Int job : {conv_job_convolution, conv_job_correlation, 0, 3}) {
    const bool defaults_to_lag_0 = job != conv_job_convolution && job != conv_job_correlation;
    Problem p{job, {4, 5, 6}, {2, 1, 3}, {}};
    // Only job 2 starts at the first lag by default; other correlations start at lag 0, and reach the last lag.
    p.zshape = defaults_to_lag_0 ? p.yshape : p.full();
    Operands<double> run(p, random);
    ConvTask* task = new_task(p, Pair::d);
    ASSERT_EQ(run.execute(p, task), conv_status_ok);
    EXPECT_EQ(task->status, conv_status_ok);
    EXPECT_EQ(task->executed, 1);
    EXPECT_EQ(task->start, nullptr);
    ryn_conv_avx_deletetask(&task);
    Problem expected = p;
    if (defaults_to_lag_0) expected.start = {0, 0, 0};
    EXPECT_TRUE(close(run.window(p), naive_window(expected, run.x, run.y), 64 * epsilon<double>)) << job;
  }
}

TEST(Exec, DoubleDataComputedInSingleIsRefusedInOneDimension) {
  const Int single = conv_precision_single;
  const std::vector<double> x = {1, 2, 3, 4};
  std::vector<double> z(9, -1);
  for (const Int rank : {1, 2}) {
    const std::vector<Int> two(rank, 2);
    const std::vector<Int> three(rank, 3);
    ConvTask* task = nullptr;
    ASSERT_EQ(ryn_conv_avx_newtask(&task, conv_job_convolution, 0, 0, 0, 0, rank, two.data(), two.data(), three.data()),
              conv_status_ok);
    ASSERT_EQ(ryn_conv_avx_edittask(task, conv_edit_internal_precision, &single), conv_status_ok);
    const Int status = ryn_conv_avx_exec(task, x.data(), nullptr, x.data(), nullptr, z.data(), nullptr);
    if (rank == 1) {
      EXPECT_EQ(status, conv_status_bad_precision_mix);
      EXPECT_EQ(task->status, conv_status_bad_precision_mix);
      EXPECT_EQ(z[0], -1);
    } else {
      EXPECT_EQ(status, conv_status_ok);
      EXPECT_NEAR(z[0], 1, 1e-15);
    }
    ryn_conv_avx_deletetask(&task);
  }
}

TEST(Exec, TheTasksOwnOperand) {
  const std::vector<Int> two = {2};
  const std::vector<Int> three = {3};
  const std::vector<float> x = {1, 2, 3};
  std::vector<float> z(3);
  const Int backwards = -2;
  ConvTask* task = nullptr;
  ASSERT_EQ(ryn_conv_avx_newtaskx(&task, conv_job_convolution, 0, 0, 0, conv_precision_single, 1, two.data(),
                                  two.data(), three.data(), x.data(), &backwards),
            conv_status_ok);
  EXPECT_EQ(ryn_conv_avx_execx(task, x.data(), nullptr, z.data(), nullptr), conv_status_ok);
  EXPECT_EQ(z, (std::vector<float>{3, 7, 2}));
  ryn_conv_avx_deletetask(&task);

  ASSERT_EQ(ryn_conv_avx_newtask(&task, conv_job_convolution, 0, 0, 0, 0, 1, two.data(), two.data(), three.data()),
            conv_status_ok);
  EXPECT_EQ(ryn_conv_avx_execx(task, x.data(), nullptr, z.data(), nullptr), conv_status_null_x);
  EXPECT_EQ(task->status, conv_status_null_x);
  ryn_conv_avx_deletetask(&task);
}

/// Only method 1 is direct; every other method transforms.
TEST(Exec, EveryMethodButOneTransforms) {
  const std::vector<Int> two = {2, 1};
  const std::vector<Int> three = {3, 1};
  const std::vector<double> x = {1, 2};
  for (const Int method : {0, 2, -1}) {
    std::vector<double> z(3);
    ConvTask* task = nullptr;
    ASSERT_EQ(
        ryn_conv_avx_newtask(&task, conv_job_convolution, 0, method, 0, 0, 2, two.data(), two.data(), three.data()),
        conv_status_ok);
    EXPECT_EQ(ryn_conv_avx_exec(task, x.data(), nullptr, x.data(), nullptr, z.data(), nullptr), conv_status_ok);
    EXPECT_NEAR(z[1], 4, 1e-14) << method;
    ryn_conv_avx_deletetask(&task);
  }
}

/// Problems for the direct method, with the defaults of execution and with strides, windows and decimation of their
/// own, in ranks 1, 2, 3 and 7.
std::vector<Problem> direct_cases() {
  std::vector<Problem> list;
  for (const Int job : {conv_job_convolution, conv_job_correlation}) {
    const bool conv = job == conv_job_convolution;
    const auto whole = [&](std::vector<Int> xshape, std::vector<Int> yshape) {
      Problem p{job, xshape, yshape, {}};
      p.zshape = p.full();
      return p;
    };
    list.push_back(whole({4}, {37}));
    list.push_back(whole({29}, {6}));
    Problem strided = whole({5}, {23});
    strided.xstride = {-2};
    strided.ystride = {0};
    strided.zstride = {-3};
    list.push_back(strided);
    Problem window = whole({4}, {40});
    window.zshape = {9};
    window.start = {conv ? 1 : -2};
    window.decimation = {4};
    window.ystride = {3};
    list.push_back(window);
    list.push_back(whole({3, 2}, {9, 7}));
    Problem plane = whole({3, 2}, {6, 9});
    plane.xstride = {-1, 5};
    plane.ystride = {2, -13};
    plane.zstride = {3, -25};
    list.push_back(plane);
    Problem decimated = whole({3, 3}, {9, 8});
    decimated.start = {conv ? 0 : -2, conv ? 1 : -1};
    decimated.decimation = {2, 1};
    decimated.zshape = {5, 9};
    list.push_back(decimated);
    Problem box = whole({2, 3, 2}, {5, 6, 3});
    box.xstride = {1, -2, 0};
    list.push_back(box);
    list.push_back(whole({2, 1, 1, 2, 1, 1, 2}, {3, 2, 1, 1, 2, 2, 1}));
  }
  return list;
}

/// Small integers keep every sum exact, in any order: the direct method gives the naive sums rounded once.
template <Pair P>
void check_direct_method() {
  using T = ElementOf<P>;
  Random random(11);
  for (const Problem& p : direct_cases()) {
    SCOPED_TRACE(describe("pair", name_of(P), "rank", p.rank(), "job", p.job, "xshape[0]", p.xshape[0]));
    Operands<T> run(p, random);
    ConvTask* task = new_task(p, P, conv_method_direct);
    ASSERT_EQ(run.execute(p, task), conv_status_ok);
    EXPECT_EQ(ryn_conv_avx_deletetask(&task), conv_status_ok);
    EXPECT_TRUE(same_values(run.window(p), rounded<T>(naive_window(p, run.x, run.y))));
  }
}

TEST(Exec, TheDirectMethodSumsEveryPairExactly) {
  check_direct_method<Pair::d>();
  check_direct_method<Pair::sd>();
  check_direct_method<Pair::s>();
  check_direct_method<Pair::z>();
  check_direct_method<Pair::cz>();
  check_direct_method<Pair::c>();
}

/// Single data summed in double keeps what single sums lose: 2^24 + 1 - 2^24 at lag 0, in one and two dimensions.
template <Pair P>
RealOf<ElementOf<P>> direct_cancellation(Int rank) {
  using T = ElementOf<P>;
  const Problem p = rank == 1 ? Problem{conv_job_correlation, {3}, {3}, {1}, {}, {}, {}, {0}}
                              : Problem{conv_job_correlation, {3, 1}, {3, 1}, {1, 1}, {}, {}, {}, {0, 0}};
  Random random(1);
  Operands<T> run(p, random);
  run.x = {from_real<T>(1), from_real<T>(1), from_real<T>(1)};
  run.y = {from_real<T>(16777216), from_real<T>(1), from_real<T>(-16777216)};
  ConvTask* task = new_task(p, P, conv_method_direct);
  EXPECT_EQ(run.execute(p, task), conv_status_ok);
  ryn_conv_avx_deletetask(&task);
  return real_part(run.window(p)[0]);
}

TEST(Exec, TheDirectMethodSumsInThePairsPrecision) {
  for (const Int rank : {1, 2}) {
    SCOPED_TRACE(rank);
    EXPECT_EQ(direct_cancellation<Pair::sd>(rank), 1.0F);
    EXPECT_EQ(direct_cancellation<Pair::cz>(rank), 1.0F);
    EXPECT_EQ(direct_cancellation<Pair::s>(rank), 0.0F);
    EXPECT_EQ(direct_cancellation<Pair::c>(rank), 0.0F);
  }
}

/// On dense operands the direct method copies only the reversed smaller operand of a convolution, where the
/// transforms would ask for padded buffers of both.
template <Pair P>
void check_direct_requests() {
  using T = ElementOf<P>;
  using R = standin::Request;
  standin::settings().watch_memory = true;
  const auto requests_of = [&](const Problem& p) {
    std::vector<T> data(256, T{});
    ConvTask* task = new_task(p, P, conv_method_direct);
    standin::take_requests();
    EXPECT_EQ(ryn_conv_avx_exec(task, data.data(), nullptr, data.data(), nullptr, data.data() + 128, nullptr),
              conv_status_ok);
    std::vector<R> own = standin::take_requests();
    ryn_conv_avx_deletetask(&task);
    return own;
  };
  const Int size = sizeof(T);
  SCOPED_TRACE(name_of(P));
  EXPECT_EQ(requests_of({conv_job_correlation, {5}, {3}, {7}}), (std::vector<R>{}));
  EXPECT_EQ(requests_of({conv_job_convolution, {5}, {3}, {7}}), (std::vector<R>{{std::size_t(3 * size), 128}}));
  EXPECT_EQ(requests_of({conv_job_correlation, {3, 2}, {2, 4}, {4, 5}}), (std::vector<R>{}));
  EXPECT_EQ(requests_of({conv_job_convolution, {3, 2}, {2, 4}, {4, 5}}),
            (std::vector<R>{{std::size_t(6 * size), 128}}));
}

TEST(Exec, TheDirectMethodAsksForNoTransformBuffers) {
  check_direct_requests<Pair::d>();
  check_direct_requests<Pair::sd>();
  check_direct_requests<Pair::s>();
  check_direct_requests<Pair::z>();
  check_direct_requests<Pair::cz>();
  check_direct_requests<Pair::c>();
}

/// Single tasks of one dimension without a decimation array give the bits of those with decimation 1.
TEST(Exec, SingleTasksWithoutDecimationSumAsWithDecimationOne) {
  Random random(5);
  for (const Int job : {conv_job_convolution, conv_job_correlation}) {
    for (const std::vector<Int>& strides : {std::vector<Int>{}, std::vector<Int>{-2}}) {
      Problem p{job, {19}, {300}, {150}, strides, strides, strides, {job == conv_job_convolution ? 7 : -11}};
      SCOPED_TRACE(describe("job", p.job, "strided", !strides.empty()));
      Operands<float> plain(p, random);
      for (float& v : plain.x) v = random.uniform<float>();
      for (float& v : plain.y) v = random.uniform<float>();
      Operands<float> decimated(p, random);
      decimated.x = plain.x;
      decimated.y = plain.y;
      ConvTask* task = new_task(p, Pair::s, conv_method_direct);
      ASSERT_EQ(plain.execute(p, task), conv_status_ok);
      ryn_conv_avx_deletetask(&task);
      Problem one = p;
      one.decimation = {1};
      task = new_task(one, Pair::s, conv_method_direct);
      ASSERT_EQ(decimated.execute(one, task), conv_status_ok);
      ryn_conv_avx_deletetask(&task);
      const std::vector<float> got = plain.window(p);
      EXPECT_TRUE(same_bits(got, decimated.window(one)));
      EXPECT_TRUE(close(got, naive_window(p, plain.x, plain.y), 64 * epsilon<float>));
    }
  }
}

/// The mended faults hold through execution: a window that fits only when its last index wraps, and a buffer that
/// cannot be had for a huge shape repeated by zero strides, are refused with z untouched and the status kept.
TEST(Exec, TheDirectMethodRefusesWrappingWindowsAndBuffers) {
  const auto refused = [](ConvTask* task, const void* x, const Int* xstride, const void* y, void* z, Int status) {
    EXPECT_EQ(ryn_conv_avx_exec(task, x, xstride, y, nullptr, z, nullptr), status);
    EXPECT_EQ(task->status, status);
    ryn_conv_avx_deletetask(&task);
  };
  const std::vector<ComplexF> c(3, ComplexF{1, 0});
  Guarded<ComplexF> cz(3);
  for (const Int job : {conv_job_convolution, conv_job_correlation}) {
    // The last index 2 (2^31 - 1) wraps in 32 bits to -2, below the end of either full result.
    const Problem p{job, {2}, {3}, {3}, {}, {}, {}, {0}, {INT32_MAX}};
    refused(new_task(p, Pair::c, conv_method_direct), c.data(), nullptr, c.data(), cz.data(),
            conv_status_bad_decimation);
    EXPECT_TRUE(same_bits(std::vector<ComplexF>{cz[0], cz[1], cz[2]}, std::vector<ComplexF>(3, poison<ComplexF>())));
  }
  // 2^32 elements of x repeated by zero strides: its count wraps to 0 in 32 bits, and its reversed copy cannot be had.
  const Problem huge{conv_job_convolution, {65536, 65536}, {1, 1}, {1, 1}};
  const std::vector<Int> zero = {0, 0};
  const double x = 2, y = 3;
  Guarded<double> z(1);
  refused(new_task(huge, Pair::d, conv_method_direct), &x, zero.data(), &y, z.data(), conv_status_no_work_memory);
  EXPECT_TRUE(same_bits(std::vector<double>{z[0]}, std::vector<double>{poison<double>()}));
}

}  // namespace
}  // namespace ryn::test
