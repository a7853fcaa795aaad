// The rows of a sparse sum.
#include "sparse/ie/algebra/operands.h"

namespace ryn::test {
namespace {

// Checks the kernels that form one row of alpha * A + B against a scalar model. The operands and
// the model's rows are stored in several bases and block layouts, the kernel runs row by row into
// guarded outputs, and columns and value bits must agree. The sorted kernel gets its rows in
// column order, the unsorted one as they were generated, with a marker that it must hand back
// cleared. The last test fixes what repeated columns do.
template <class T>
class SparseSum : public ::testing::Test {};
TYPED_TEST_SUITE(SparseSum, AllTypes);

constexpr Int rows = 5;
constexpr Int columns = 6;

/// alpha * A + B: the entries of A, then the other ones of B.
template <class T>
BlockRows<T> sum_of(T alpha, BlockRows<T> a, const BlockRows<T>& b) {
  for (Int i = 0; i < rows; ++i) {
    for (auto& entry : a[i]) {
      for (T& value : entry.value) value = alpha * value;
    }
    // Appending in the order of B fixes the order expected of the unsorted kernel: A with columns
    // 4, 1 and B with 1, 3 give 4, 1, 3.
    for (const auto& [j, block] : b[i]) {
      const auto entry = std::ranges::find(a[i], j, &Entry<std::vector<T>>::column);
      if (entry == a[i].end()) {
        a[i].push_back({j, block});
      } else {
        for (std::size_t e = 0; e < block.size(); ++e) entry->value[e] += block[e];
      }
    }
  }
  return a;
}

template <class T>
BlockRows<T> sorted(BlockRows<T> matrix) {
  for (auto& row : matrix) std::ranges::sort(row, {}, &Entry<std::vector<T>>::column);
  return matrix;
}

/// The bits of `variant` are the layouts of A, B and C, and with the size they choose the bases.
template <class T, class... Marker>
void check_sum(sparse::AddRow<T, Marker...>* kernel, T alpha, const BlockRows<T>& a_rows, const BlockRows<T>& b_rows,
               const BlockRows<T>& c_rows, Int size, Int variant, Marker... marker) {
  // Variant 5 is 0b101: A and C by columns, B by rows. With size 2 the sum 7 gives each of them
  // base 1, with size 3 the sum 8 gives base 0.
  const auto layout = [=](int k) { return variant >> k & 1; };
  const auto store = [=](const BlockRows<T>& matrix, int k) {
    return Stored<T>(matrix, (variant + size) >> k & 1, size, "rc"[layout(k)], Gaps::none);
  };
  const Stored<T> a = store(a_rows, 0), b = store(b_rows, 1), c = store(c_rows, 2);
  Guarded<Int> c_columns(std::ssize(c.columns));
  Guarded<T> c_values(std::ssize(c.values));
  for (Int i = rows - 1; i >= 0; --i) {
    // Zero-based positions of the row: a start of 4 with base 1 is entry 3, whose block of size 3
    // begins at value 27.
    const Int p = a.starts[i] - a.base, q = b.starts[i] - b.base, slot = c.starts[i] - c.base, area = size * size;
    kernel(size, columns, a.base, b.base, c.base, layout(0), layout(1), layout(2), &a.starts[i], &a.ends[i],
           a.columns.data() + p, a.values.data() + p * area, &b.starts[i], &b.ends[i], b.columns.data() + q,
           b.values.data() + q * area, c_columns.data() + slot, c_values.data() + slot * area, alpha, marker...);
  }
  EXPECT_EQ(c_columns.values(), c.columns);
  EXPECT_TRUE(same_bits(c_values, c.values));
}

TYPED_TEST(SparseSum, ConvertsEveryBlockToTheLayoutOfTheResult) {
  using T = TypeParam;
  Random random;
  const T alpha = random.uniform<T>();
  for (const Int size : {1, 2, 3, 9}) {
    auto a = random_blocks<T>(random, rows, columns, 5, size), b = random_blocks<T>(random, rows, columns, 5, size);
    // Row 1 is empty in both operands already, so these add a row with B alone and one with A
    // alone.
    a[2].clear();
    b[3].clear();
    const auto c = sum_of(alpha, a, b);
    for (Int variant = 0; variant < 8; ++variant) {
      SCOPED_TRACE(describe(size, variant));
      check_sum<T>(SPARSE_KERNEL(add_sorted_ker), alpha, sorted(a), sorted(b), sorted(c), size, variant);
      Guarded<Int> marker{std::vector<Int>(columns)};
      check_sum<T, Int*>(SPARSE_KERNEL(add_unsorted_ker), alpha, a, b, c, size, variant, marker.data());
      // The marker serves five rows in turn, so a place left set could spoil a later row.
      EXPECT_EQ(marker.values(), std::vector<Int>(columns));
    }
  }
}

TEST(UnsortedSum, RepeatedColumnsMeetTheLastEntryOfA) {
  const Int bounds[] = {0, 2, 5}, a_columns[] = {1, 1}, b_columns[] = {0, 1, 0};
  const float a[] = {1, 2}, b[] = {10, 20, 30};
  for (const Int size : {1, -1}) {
    Int marker[2] = {};
    std::vector<Int> c_columns(4);
    std::vector<float> c(4);
    // The pointers to B already stand at the row, so its bounds 2 and 5 give just the length. The
    // second 1 of A takes 2 * 2 + 20 = 24, and the two zeros of B stay separate entries.
    ryn_sparse_s_add_unsorted_ker_i4_avx(size, 0, 0, 0, 0, 0, 0, 0, bounds, bounds + 1, a_columns, a, bounds + 1,
                                         bounds + 2, b_columns, b, c_columns.data(), c.data(), 2, marker);
    EXPECT_EQ(c_columns, (std::vector<Int>{1, 1, 0, 0}));
    // A negative size still yields the columns but leaves the values as they were.
    EXPECT_EQ(c, (size == 1 ? std::vector<float>{2, 24, 10, 30} : std::vector<float>(4)));
  }
}

}  // namespace
}  // namespace ryn::test
