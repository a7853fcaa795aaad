// The merges of partial results.
#include "ryn/sparse_mv.h"
#include "sparse/ie/models.h"

namespace ryn::test {
namespace {

// Checks two kernels that fold partial vectors, laid one after another at a fixed stride, into one
// output over a range of rows. The expected sums follow a set grouping, because floating-point
// addition in another order can change the last bits. One test adds the parts to y unscaled; the
// other applies alpha to the parts and beta to y.
template <class T>
class Merge : public ::testing::Test {};
TYPED_TEST_SUITE(Merge, AllTypes);

constexpr Int first = 2;
constexpr Int end = 29;
constexpr Int stride = 31;

template <class T>
T merged(const std::vector<T>& p, T y, bool in_vector) {
  // Counts 0, 8, 10 and 11 take y as the start of the sum; the others sum parts first and bring y
  // in later.
  if (p.empty() || p.size() == 8 || p.size() > 9) return model_sum(p, {}, y);
  if (!is_complex<T> && in_vector) {
    if (p.size() == 7) return ((p[0] + p[1]) + (p[2] + p[3])) + ((p[6] + y) + (p[4] + p[5]));
    if (p.size() == 9) return ((p[4] + p[5]) + (p[6] + p[7])) + ((p[8] + y) + ((p[0] + p[1]) + (p[2] + p[3])));
  }
  return model_sum(p) + y;
}

TYPED_TEST(Merge, AddingGroupsThePartsByTheirCount) {
  using T = TypeParam;
  Random random;
  for (Int count = 0; count <= 11; ++count) {
    const auto parts = random.uniform<T>(count * stride);
    auto expected = random.uniform<T>(stride);
    Guarded<T> y(expected);
    for (Int i = first; i < end; ++i) {
      std::vector<T> elements;
      for (Int k = 0; k < count; ++k) elements.push_back(parts[k * stride + i]);
      // The range has 27 rows: 2 to 25 use the vector grouping, 26 to 28 the plain one.
      expected[i] = merged(elements, expected[i], i < first + 24);
    }
    SPARSE_KERNEL(csr_mv_merge1)(first, end, stride, count, parts.data(), y.data());
    // Swapped bounds make the range empty, so this second call must add nothing to y.
    SPARSE_KERNEL(csr_mv_merge1)(end, first, stride, count, parts.data(), y.data());
    EXPECT_TRUE(same_values(y, expected)) << count;
  }
}

TYPED_TEST(Merge, ScalingMultipliesEachPart) {
  using T = TypeParam;
  Random random;
  const T alpha = random.uniform<T>();
  const auto parts = random.uniform<T>(3 * stride);
  for (const Int count : {1, 3}) {
    for (const T beta : {T{}, random.uniform<T>()}) {
      auto expected = old_output(random, stride, beta);
      Guarded<T> y(expected);
      for (Int i = first; i < end; ++i) {
        expected[i] = scaled(alpha, parts[i], beta, expected[i]);
        for (Int k = 1; k < count; ++k) expected[i] += alpha * parts[k * stride + i];
      }
      SPARSE_KERNEL(csr_mv_merge)(first, end, stride, count, alpha, beta, parts.data(), y.data());
      EXPECT_TRUE(same_values(y, expected)) << count;
    }
  }
}

}  // namespace
}  // namespace ryn::test
