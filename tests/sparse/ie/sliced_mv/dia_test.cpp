// The product with blocked diagonal storage.
#include "ryn/sparse_mv.h"
#include "sparse/ie/models.h"

namespace ryn::test {
namespace {

// Compares the blocked diagonal kernel with sums formed entry by entry while the storage is built.
// Blocks have 8 rows, and the shapes include no rows, a short last block and very few columns.
template <class T>
class DiaMv : public ::testing::Test {};
TYPED_TEST_SUITE(DiaMv, AllTypes);

TYPED_TEST(DiaMv, DiagonalsAreClippedAtBothEnds) {
  using T = TypeParam;
  Random random;
  const T alpha = random.uniform<T>();
  for (const auto& [nrows, ncols] : {std::pair{0, 4}, {3, 20}, {16, 3}, {21, 8}, {29, 17}}) {
    for (const T beta : {T{}, random.uniform<T>()}) {
      const Guarded<T> x(random.uniform<T>(ncols));
      // The starts count from 7 rather than 0, so the kernel must take them relative to the first.
      std::vector<Int> starts{7}, columns;
      std::vector<T> values, sums(nrows);
      for (Int top = 0; top < nrows; top += 8) {
        // Every diagonal that touches the block and some that miss it, with NaN outside the matrix; block 2 is empty.
        for (Int column = ncols + 1; column >= -9 && top != 16; --column) {
          columns.push_back(column);
          for (Int k = 0; k < 8; ++k) {
            const bool inside = top + k < nrows && column + k >= 0 && column + k < ncols;
            values.push_back(inside ? random.uniform<T>() : poison<T>());
            if (inside) sums[top + k] += values.back() * x[column + k];
          }
        }
        starts.push_back(7 + static_cast<Int>(columns.size()));
      }
      auto expected = old_output(random, nrows, beta);
      Guarded<T> y(expected);
      for (Int i = 0; i < nrows; ++i) expected[i] = scaled(alpha, sums[i], beta, expected[i]);
      SPARSE_KERNEL(dia_mv_ker)
      (nrows / 8, nrows % 8, ncols, starts.data(), columns.data(), values.data(), alpha, beta, x.data(), y.data());
      EXPECT_TRUE(same_values(y, expected)) << describe(nrows, ncols);
    }
  }
}

}  // namespace
}  // namespace ryn::test
