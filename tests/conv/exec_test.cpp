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

}  // namespace
}  // namespace ryn::test
