// Symmetric Gauss-Seidel on CSR arrays, and the LU smoother.
#include "ryn/sparse_solve.h"
#include "sparse/ie/models.h"

namespace ryn::test {
namespace {

// Tests two iterative smoothers against models that spell out the same arithmetic. The symmetric
// Gauss-Seidel kernels read one triangle of the matrix and use its transpose for the other half;
// SymgsModel runs a forward and then a backward sweep, and can form the matrix product from the
// final x. The LU smoother takes its diagonal separately and is run on plain CSR arrays and on a
// compact format with short offsets, both checked by smoothed. Status codes, memory requests and
// refused allocations are checked as well.
template <class T>
class Smoother : public ::testing::Test {};
TYPED_TEST_SUITE(Smoother, AllTypes);

constexpr Int order = 30;

/// The iteration as separate steps over the triangle in use.
template <class T>
struct SymgsModel {
  // The model only refers to the matrix, diagonal and right-hand side, so they must outlive it; x
  // is its own copy and changes with each sweep.
  const SparseRows<T>& rows;
  const Csr<T>& stored;
  const std::vector<T>& diagonal;
  const std::vector<T>& b;
  bool lower;
  std::vector<T> x;
  // Built from rows and lower through this, so it has to stay declared after both: members are
  // initialized in order of declaration.
  SparseRows<T> triangle = filtered(rows, [this](Int i, Int j) { return uses(i, j); });

  bool uses(Int i, Int j) const { return lower ? j < i : j > i; }

  /// x := b - triangle * x.
  void subtract_by_rows() {
    constexpr Index lanes = 32 / sizeof(T);
    auto next = b;
    for (Int i = 0; i < order; ++i) {
      // Lanes are assigned by position in the whole stored row, so entries outside the triangle
      // keep their places although they add nothing. With n = 13, begin = 2 and 4 lanes, positions
      // 2 to 9 go to the lanes, and 0, 1 and 10 to 12 to singles.
      const Index n = std::ssize(rows[i]), begin = leading_terms(stored.values_of(i), n, lanes);
      std::vector<T> sums(lanes);
      T singles{};
      for (Index k = 0; k < n; ++k) {
        const auto [j, value] = rows[i][k];
        if (uses(i, j))
          (k >= begin && k < n - (n - begin) % lanes ? sums[(k - begin) % lanes] : singles) += value * x[j];
      }
      std::vector<std::size_t> tree;
      // Eight lanes are folded at distances 4, 2 and 1.
      for (std::size_t distance = lanes / 2; distance > 0; distance /= 2) tree.push_back(distance);
      next[i] -= singles + tree_sum(sums, tree);
    }
    // x is replaced only now, because the rows above must all read the old values.
    x = next;
  }

  /// x := b - transpose(triangle) * x.
  void subtract_by_columns() {
    std::vector<T> product(order);
    for (Int i = 0; i < order; ++i) {
      for (const auto& [j, value] : triangle[i]) product[j] += value * x[i];
    }
    for (Int i = 0; i < order; ++i) x[i] = b[i] - product[i];
  }

  void sweep(bool forward) {
    // Going forward with the lower triangle, or backward with the upper, the stored rows hold the
    // unknowns already solved, so the solve runs by rows and the transpose goes to the right-hand
    // side first. In the other two cases the roles swap: the rows go to the right-hand side and
    // the solve runs by columns.
    const bool by_rows = forward == lower;
    by_rows ? subtract_by_columns() : subtract_by_rows();
    for (Int step = 0; step < order; ++step) {
      const Int i = forward ? step : order - 1 - step;
      if (by_rows) x[i] = model_sum(terms_of(triangle[i], x.data(), true), {}, x[i]);
      x[i] = model_quotient(x[i], diagonal[i]);
      if (by_rows) continue;
      // Once x[i] is final, its share is taken out of the unknowns still to be solved.
      for (const auto& [j, value] : triangle[i]) x[j] -= value * x[i];
    }
  }

  std::vector<T> product() const {
    std::vector<T> y(order);
    for (Int i = 0; i < order; ++i) {
      const auto terms = terms_of(triangle[i], x.data());
      // With the upper triangle, earlier rows have already scattered into y[i], so the row sum
      // must be added to it and not replace it. Real types add that value after the sum, complex
      // types start from it, which rounds differently.
      y[i] = (is_complex<T> ? model_sum(terms, {}, y[i]) : model_sum(terms) + y[i]) + diagonal[i] * x[i];
      for (const auto& [j, value] : triangle[i]) y[j] += value * x[i];
    }
    return y;
  }
};

TYPED_TEST(Smoother, SymgsUsesOneTriangleAndTheLastDiagonalEntry) {
  using T = TypeParam;
  Random random;
  for (const Int fill : {40, 41, 42}) {
    const Int base = fill % 2;
    auto rows = random_rows<T>(random, order, 40);
    std::vector<T> diagonal;
    for (Int i = 0; i < order; ++i) {
      auto& row = rows[i];
      // Entries outside the chosen triangle become NaN, including any diagonal entries drawn at
      // random, so using one would show in the result.
      for (auto& [j, value] : row) value = (fill == 40 ? j < i : j > i) ? value : poison<T>();
      diagonal.push_back(from_real<T>(4) + random.uniform<T>());
      // The true diagonal goes right after the last entry of column i, or to the front if there is
      // none. In row 5, columns 2, 5, 5, 9 become 2, 5, 5, 5, 9, and only the third 5 counts.
      const auto after_last = std::find_if(row.rbegin(), row.rend(), [=](auto entry) { return entry.column == i; });
      row.insert(after_last.base(), {i, diagonal[i]});
    }
    const Csr<T> a(rows, base);
    const T alpha = random.uniform<T>();
    const auto b = random.uniform<T>(order), start = random.uniform<T>(order);
    SymgsModel<T> model{rows, a, diagonal, b, fill == 40, start};
    // alpha scales the starting x once, before the first sweep.
    for (T& element : model.x) element *= alpha;
    model.sweep(true);
    model.sweep(false);

    Guarded<T> x(start), x_of_product(start), y(order);
    EXPECT_EQ(SPARSE_KERNEL(csr__g_n_symgs_def)(order, base, a.values.data(), &a.starts[0], &a.starts[1],
                                                a.columns.data(), alpha, b.data(), x.data(), 0, fill),
              0);
    // Taking the requests here lets the check after the second call count that call's two requests
    // alone.
    EXPECT_EQ(standin::take_requests(), std::vector<standin::Request>(2, {order * sizeof(T), 128}));
    EXPECT_EQ(
        SPARSE_KERNEL(csr__g_n_symgs_mv_def)(order, base, a.values.data(), &a.starts[0], &a.starts[1], a.columns.data(),
                                             alpha, b.data(), x_of_product.data(), y.data(), 0, fill),
        0);
    EXPECT_EQ(standin::take_requests().size(), 2U);
    EXPECT_TRUE(same_bits(x, model.x)) << fill;
    EXPECT_TRUE(same_bits(x_of_product, model.x)) << fill;
    EXPECT_TRUE(same_values(y, model.product())) << fill;
  }
}

TYPED_TEST(Smoother, SymgsReportsAMissingDiagonalAndRefusedMemory) {
  using T = TypeParam;
  const T two = from_real<T>(2);
  const Csr<T> a(SparseRows<T>{{{0, two}}, {{0, two}, {2, two}}, {{2, two}}});
  const std::vector<T> ones(3, one<T>);
  for (const Int fill : {40, 41}) {
    std::vector<Int> statuses;
    refuse_each_allocation([&] {
      auto x = ones, y = ones;
      statuses.push_back(SPARSE_KERNEL(csr__g_n_symgs_mv_def)(3, 0, a.values.data(), &a.starts[0], &a.starts[1],
                                                              a.columns.data(), two, ones.data(), x.data(), y.data(), 0,
                                                              fill));
      // Row 1 has no diagonal entry. When memory is refused x stays as it was; otherwise x is
      // scaled row by row until the gap is found, so x[0] and x[1] are doubled and x[2] is still
      // one.
      EXPECT_EQ(x, statuses.back() == 2 ? ones : (std::vector{two, two, one<T>}));
      EXPECT_EQ(y, ones);
    });
    // The first two runs each lose one of the two allocations; the third gets both and reports the
    // missing diagonal.
    EXPECT_EQ(statuses, (std::vector<Int>{2, 2, 3}));
  }
  EXPECT_EQ(SPARSE_KERNEL(csr__g_n_symgs_def)(0, 0, nullptr, nullptr, nullptr, nullptr, two, nullptr, nullptr, 0, 40),
            0);
}

/// Both sweeps over rows that consist of the given groups of entries.
template <class T>
std::vector<T> smoothed(const std::vector<SparseRows<T>>& groups, const std::vector<T>& diagonal,
                        const std::vector<T>& b, std::vector<T> x) {
  const Int m = static_cast<Int>(b.size());
  for (Int step = 0; step < 2 * m; ++step) {
    // With m = 24, steps 0 to 23 go up through the rows and steps 24 to 47 come back down, so row
    // 23 is updated twice running.
    const Int k = step < m ? step : 2 * m - 1 - step;
    T rest = b[k];
    for (const auto& group : groups) rest = model_sum(terms_of(group[k], x.data(), true), {{2, {1}}}, rest);
    x[k] = model_quotient(rest, diagonal[k]);
  }
  return x;
}

TYPED_TEST(Smoother, LuSmootherSweepsBothWaysInEitherFormat) {
  using T = TypeParam;
  constexpr Int m = order - 6;
  Random random;
  auto by_row = random_rows<T>(random, order, 7), by_end = random_rows<T>(random, order, 3);
  // The near and far counts of row 4 add up to 255, the largest value an 8-bit count can hold; the
  // filler repeats column 9.
  by_row[4].resize(255 - by_end[4].size(), {9, from_real<T>(0.01F)});
  const auto b = random.uniform<T>(m), start = random.uniform<T>(order);
  auto diagonal = random.uniform<T>(m);
  for (T& element : diagonal) element += from_real<T>(3);

  const Csr<T> a(by_row);
  Guarded<T> x(start);
  // The pointers already stand at the first row to solve, so the range 5 to 5 + m matters only for
  // its length of 24.
  EXPECT_EQ(SPARSE_KERNEL(csr_lu_smoother_def_ker)(5, 5 + m, 0, diagonal.data(), a.values.data(), a.starts.data(),
                                                   a.columns.data(), x.data(), b.data()),
            0);
  EXPECT_TRUE(same_values(x, smoothed<T>({by_row}, diagonal, b, start)));

  std::vector<std::uint8_t> near_count, far_count;
  std::vector<std::int16_t> offsets;
  std::vector<T> values;
  for (Int k = 0; k < m; ++k) {
    near_count.push_back(by_row[k].size());
    far_count.push_back(by_end[k].size());
    for (const auto& [row, origin] : {std::pair{by_row[k], k}, {by_end[k], m}}) {
      for (const auto& [j, value] : row) {
        // Near columns are stored relative to the row and far ones relative to m = 24, so column 9
        // in row 4 becomes 5 as near and -15 as far. Values are pushed in the same order as
        // offsets and have to stay in step with them.
        offsets.push_back(j - origin);
        values.push_back(value);
      }
    }
  }
  Guarded<T> compact_x(start);
  EXPECT_EQ(SPARSE_KERNEL(csr_lu_smoother_opt_ker)(m, 0, near_count.data(), far_count.data(), offsets.data(),
                                                   values.data(), diagonal.data(), compact_x.data(), b.data()),
            0);
  EXPECT_TRUE(same_values(compact_x, smoothed<T>({by_row, by_end}, diagonal, b, start)));
}

}  // namespace
}  // namespace ryn::test
