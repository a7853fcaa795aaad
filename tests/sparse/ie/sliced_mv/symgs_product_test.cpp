// Products with a matrix optimised for symmetric Gauss-Seidel.
#include "ryn/sparse_mv.h"
#include "sparse/ie/models.h"
#include "sparse/ie/records.h"

namespace ryn::test {
namespace {

template <class T>
class SymgsProduct : public ::testing::Test {};
TYPED_TEST_SUITE(SymgsProduct, AllTypes);

template <class T>
Stages dot_stages(bool full) {
  if (full)
    return stages_for<T>({{16, {8, 4, 2, 1}}, {8, {4, 2, 1}}}, {{16, {4, 2, 1}}, {4, {2, 1}}}, {{8, {2, 1}}},
                         {{4, {1}}});
  return stages_for<T>({{16, {8, 4, 2, 1}}}, {{16, {4, 8, 2, 1}}, {4, {2, 1}}}, {{8, {2, 1}}}, {{8, {1}}, {2, {1}}});
}

/// Thread 0 has block 1; thread 1 the blocks 3, 2 (which is empty) and 0; thread 2 none.
template <class T>
void check_sliced_products(Int height) {
  Random random(height);
  // With height 4 the starts are 0, 11, 15, 15 and 22: block 0 has slices of 4, 4 and 3 rows,
  // block 1 one full slice, and block 3 slices of 4 and 3 rows.
  std::vector<Int> block_start{0, 3 * height - 1, 4 * height - 1, 4 * height - 1, 5 * height + 2};
  // Thread t runs the tasks from task_start[t] up to task_start[t + 1]. Block 1 fills exactly one
  // slice, so those of thread 1 start at 1.
  std::vector<Int> task_start{0, 1, 4, 4}, task_block{1, 3, 2, 0}, slice_start{0, 1};
  const Int order = block_start.back();
  const auto rows = random_rows<T>(random, order, 8);
  const auto lower_rows = filtered(rows, std::greater{}), upper_rows = filtered(rows, std::less{});
  auto x = random.uniform<T>(order), diagonal = random.uniform<T>(order);
  Sliced<T> lower{height}, upper{height};
  // Slices are stored in task order, not block order, which keeps those of one thread together.
  for (const Int b : task_block) {
    lower.add_rows(lower_rows, block_start[b], block_start[b + 1]);
    upper.add_rows(upper_rows, block_start[b], block_start[b + 1]);
  }
  const sparse::StoreAuxiliary auxiliary{.diagonal = diagonal.data()};
  const sparse::SymgsSchedule schedule{.slice_height = height,
                                       .block_start = block_start.data(),
                                       .thread_task_start = task_start.data(),
                                       .task_block = task_block.data(),
                                       .thread_slice_start = slice_start.data(),
                                       .lower = {lower.starts.data(), lower.columns.data(), lower.values.data()},
                                       .upper = {upper.starts.data(), upper.columns.data(), upper.values.data()}};

  // The rows of block 1 keep this poison, which same_values matches with any NaN, so a number
  // written there by thread 1 shows.
  std::vector<T> upper_product(order, poison<T>()), whole = upper_product;
  T expected_dot = one<T>;
  for (const Int b : {3, 0}) {
    // Each block has its own sum, which runs on from slice to slice and joins the dot at the end;
    // one running total could round differently.
    T sum{};
    for (Int top = block_start[b]; top < block_start[b + 1]; top += height) {
      const Int count = std::min(height, block_start[b + 1] - top);
      for (Int i = top; i < top + count; ++i) {
        upper_product[i] = model_sum(terms_of(upper_rows[i], x.data()));
        whole[i] = model_sum(terms_of(lower_rows[i], x.data()), {}, upper_product[i]) + diagonal[i] * x[i];
      }
      sum = model_sum(dot_terms(&x[top], &whole[top], count), dot_stages<T>(count == height), sum);
    }
    expected_dot += sum;
  }

  Guarded<T> y(order), dotted(order), general(order);
  T dot = one<T>;
  SPARSE_KERNEL(dotmv_symgs_ker)(nullptr, &schedule, 23, 41, 0, x.data(), y.data(), 1, &dot);
  SPARSE_KERNEL(mv_symgs_ker)(nullptr, &schedule, 23, 42, 0, x.data(), y.data(), 1);
  // Thread 2 has no tasks, its range being 4 to 4, so y must stay as thread 1 left it.
  SPARSE_KERNEL(mv_symgs_ker)(nullptr, &schedule, 20, 42, 0, x.data(), y.data(), 2);
  EXPECT_TRUE(same_values(y, upper_product));
  // Here y already holds the upper product and must become the whole one. The next two calls start
  // from poison, so they have to produce both parts themselves.
  SPARSE_KERNEL(dotmv_symgs_ker)(&auxiliary, &schedule, 23, 40, 0, x.data(), y.data(), 1, &dot);
  SPARSE_KERNEL(dotmv_symgs_ker)(&auxiliary, &schedule, 21, 40, 0, x.data(), dotted.data(), 1, &dot);
  SPARSE_KERNEL(mv_symgs_ker)(&auxiliary, &schedule, 25, 41, 0, x.data(), general.data(), 1);
  for (const auto* result : {&y, &dotted, &general}) EXPECT_TRUE(same_values(*result, whole));
  // Three calls were given dot, yet the sum may be in it only once, on top of its initial one.
  EXPECT_EQ(dot, expected_dot);
}

TYPED_TEST(SymgsProduct, AThreadComputesTheRowsAndTheDotOfItsBlocks) {
  // Height 1 gives only full slices; with the others, block 0 ends in a slice of height - 1 rows
  // and block 3 in one of 3.
  for (const Int height : {1, 4, 8, 15, 29, 31, 46, 47, 63}) {
    SCOPED_TRACE(height);
    check_sliced_products<TypeParam>(height);
  }
}

TYPED_TEST(SymgsProduct, DenseProductsSumInDoublePrecision) {
  using T = TypeParam;
  Random random;
  // Read by columns as a matrix of order 8 for the upper product, and by rows as one of order 64
  // for the lower.
  auto block = random.uniform<T>(64 * 64);
  const auto old = random.uniform<T>(64);
  const Stages lower_stages = is_complex<T> ? Stages{} : Stages{{8, {4, 2, 1}}};
  for (const auto kernel : {SPARSE_KERNEL(mv_symgs_ker_1thr), SPARSE_KERNEL(dotmv_symgs_ker_1thr)}) {
    const Guarded<T> x(random.uniform<T>(64), kernel == SPARSE_KERNEL(mv_symgs_ker_1thr) ? 0 : sizeof(T));
    auto upper = old, lower = old;
    for (Int i = 0; i < 64; ++i) {
      std::vector<decltype(as_double(T{}))> right, left;
      // The product is formed in T and widened afterwards, so only the sum has the higher
      // precision.
      for (Int j = i + 1; j < 8; ++j) right.push_back(as_double(block[i + 8 * j] * x[j]));
      for (Int j = 0; j <= i; ++j) left.push_back(as_double(block[64 * i + j] * x[j]));
      // The upper product replaces the first 8 old values; the lower one, which includes the
      // diagonal, is added to all 64.
      if (i < 8) upper[i] = from_double<T>(model_sum(right));
      lower[i] = from_double<T>(model_sum(left, lower_stages, {}, x.data()) + as_double(old[i]));
    }
    const auto run = [&](Int order, Int type, Int fill) {
      const sparse::SymgsSchedule schedule{.dense_order = order, .dense_values = block.data()};
      auto y = old;
      kernel(nullptr, &schedule, type, fill, 0, x.data(), y.data());
      return y;
    };
    EXPECT_TRUE(same_values(run(8, 23, 41), upper));
    EXPECT_TRUE(same_values(run(64, 23, 40), lower));
    // None of these combinations of order, type and fill may touch y, though each differs from a
    // working one above in a single argument or two.
    for (const auto& y : {run(8, 23, 40), run(64, 23, 41), run(16, 23, 40), run(8, 20, 41), run(64, 23, 42)}) {
      EXPECT_TRUE(same_values(y, old));
    }
  }
}

}  // namespace
}  // namespace ryn::test
