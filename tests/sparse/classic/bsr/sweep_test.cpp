// The Gauss-Seidel sweeps and the division by the diagonal.
#include <xmmintrin.h>

#include "sparse/classic/bsr/block_matrix.h"

namespace ryn::test {
namespace {

// Each line holds its diagonal block, and its blocks are in ascending order. `solve_line` relies
// on both when it splits a line at the diagonal.
const Pattern pattern = {{0, 1, 3}, {0, 1, 2, 3}, {2}, {0, 1, 3}};

/// Solves in two slices, which meet at block row or block column 2.
template <class T>
std::vector<T> solve(const BlockKernel& kernel, const BlockMatrix<T>& a, Int forward, Int use_diag,
                     const Operand<T>& b) {
  const Guarded<T> x(b.values);
  // The second slice depends on the unknowns of the first, so a backward sweep has to begin with
  // the lower half.
  for (const Int first : {forward != 0 ? 0 : 2, forward != 0 ? 2 : 0}) {
    const T* values = a.values.data() + a.position(first) * a.lb * a.lb;
    const auto call = [&](auto* routine, auto... flags) {
      routine(flags..., ptr(2), &b.n, &a.lb, values, a.columns.data() + a.position(first), &a.pointers[first],
              &a.pointers[first + 1], x.data() + b.offset(first * a.lb), &b.ld, ptr(a.shift(first)));
    };
    if (kernel.is("gauss")) {
      call(kernel.as<BlockSweep<T>>(), &forward, &use_diag);
    } else {
      call(kernel.as<BsrInverseDiagonal<T>>());
    }
  }
  return x.values();
}

/// Column k of a sweep with a unit triangle, each operation in its place.
template <class T>
struct SweepModel {
  const BlockMatrix<T>& a;
  bool by_columns;
  bool forward;
  Operand<T>& x;
  Index k;

  // `at` takes a stored line for a row. In the column kernels it is a column, so the indices
  // within the block swap.
  T element(Index p, Index r, Index c) const { return by_columns ? a.at(p, c, r) : a.at(p, r, c); }

  void subtract(Index p, Index i, Index r, Index j, Index first, Index past) {
    const bool descending = by_columns && a.base == 0 && !forward;
    for (Index step = first; step < past; ++step) {
      // Walks the same range from its end: 1 to 4 gives columns 3, 2, 1. Each product is
      // subtracted from x by itself, so the direction affects the rounding.
      const Index c = descending ? first + past - 1 - step : step;
      x(i + r, k) -= element(p, r, c) * x(j + c, k);
    }
  }

  T accumulated(T sum, Index p, Index r, Index j) const {
    std::vector<T> t;
    for (Index c = 0; c < a.lb; ++c) t.push_back(element(p, r, c) * x(j + c, k));
    if (a.base == 1 || (a.lb == 5 && !std::is_same_v<T, ComplexF>)) return staged_sum(t, {}, sum);
    if (!std::is_same_v<T, ComplexD>) return staged_sum(t, {{2, {1}}}, sum);
    // Zero-based ComplexD kernels keep three partial sums. For lb = 11, the first takes terms 0
    // and 4 on top of `sum`, the second 1, 3, 5 and 7, the third 2 and 6. Terms 8 to 10 follow
    // once the three are joined.
    std::array<T, 3> chains = {sum};
    for (Index c = 0; c < a.lb / 4 * 4; ++c) chains[c % 2 == 1 ? 1 : c % 4] += t[c];
    return staged_sum<T>({t.begin() + a.lb / 4 * 4, t.end()}, {}, (chains[0] + chains[1]) + chains[2]);
  }

  void solve_line(Index line) {
    const Index i = line * a.lb;
    const Index diagonal = a.position(line) + (std::ranges::find(a.pattern[line], line) - a.pattern[line].begin());
    // Blocks before the diagonal are used when a forward sweep goes by rows, as their unknowns are
    // solved, or when a backward sweep goes by columns, as their rows are still open. The other
    // two combinations use the blocks after it.
    const Index first = forward != by_columns ? a.position(line) : diagonal + 1;
    const Index past = forward != by_columns ? diagonal : a.position(line + 1);
    const auto other = [&](Index p) { return (a.columns[p] - a.base) * a.lb; };
    for (Index r = 0; r < a.lb && !by_columns; ++r) {
      T sum{};
      for (Index p = first; p < past; ++p) {
        // Zero-based kernels with several columns subtract every product directly. The sum then
        // stays zero, and the subtraction after the loop changes nothing.
        if (a.base == 0 && x.n > 1) {
          subtract(p, i, r, other(p), 0, a.lb);
        } else {
          sum = accumulated(sum, p, r, other(p));
        }
      }
      x(i + r, k) -= sum;
    }
    for (Index step = 0; step < a.lb; ++step) {
      // Substitution within the diagonal block uses the rows already solved. For lb = 4, the
      // second backward step solves row 2 from column 3 alone. There is no division, as the
      // diagonal is taken as one.
      forward ? subtract(diagonal, i, step, i, 0, step) : subtract(diagonal, i, a.lb - 1 - step, i, a.lb - step, a.lb);
    }
    // By columns, the line's unknowns must be final before they are eliminated from the other
    // rows, so this follows the substitution, whereas the row form gathers its terms before it.
    for (Index p = first; p < past && by_columns; ++p) {
      for (Index r = 0; r < a.lb; ++r) subtract(p, other(p), r, i, 0, a.lb);
    }
  }
};

template <class T>
class BlockSolve : public ::testing::Test {
 protected:
  Random random;
};
TYPED_TEST_SUITE(BlockSolve, AllTypes);

TYPED_TEST(BlockSolve, UndoesAProduct) {
  using T = TypeParam;
  const auto check = [&](const BlockKernel& kernel, Int lb) {
    // The -1 shows that any nonzero value means forward.
    for (const auto& [forward, n] : {std::pair{-1, 1}, {0, 1}, {1, 6}, {0, 6}}) {
      if (kernel.is("invdiag") && kernel.base() == 1 && n > 1) continue;
      Dense triangle{4 * lb, 4 * lb};
      const BlockMatrix<T> a(kernel.base(), lb, pattern, [&](Index i, Index j) {
        // The column kernels see the stored (i, j) as element (j, i), so the indices swap before
        // the triangle is chosen.
        if (kernel.is("bsc")) std::swap(i, j);
        if (i != j && (kernel.is("invdiag") || (j < i) != (forward != 0))) return poison<T>();
        // The diagonal gets a weight of 8 * lb against at most 4 * lb elements in a row, which
        // keeps the growth of rounding errors small enough for the tolerance below.
        const T value = this->random.template uniform<T>() + from_real<T>(i == j ? 8 * lb : 0);
        triangle(i, j) = wide(value);
        return value;
      });
      const Operand<T> wanted(a.base, a.rows(), n, this->random.template uniform<T>(a.rows() * n));
      Operand<T> x(a.base, a.rows(), n, rounded<T>((triangle * wanted.dense()).values));
      x.values = solve(kernel, a, forward, 5, x);
      EXPECT_TRUE(close(x.dense().values, wanted.dense().values, 16 * epsilon<T>)) << describe(forward, n);
    }
  };
  for_each_case<T>("gauss", {1, 3, 4, 5, 9}, check);
  for_each_case<T>("invdiag", {1, 9}, check);
}

TYPED_TEST(BlockSolve, KeepsItsOrder) {
  using T = TypeParam;
  for_each_case<T>("gauss", {1, 2, 3, 4, 5, 6, 7, 11}, [&](const BlockKernel& kernel, Int lb) {
    // The sweeps run with use_diag = 0, so the diagonal is NaN to show that it is not read.
    const BlockMatrix<T> a(kernel.base(), lb, pattern,
                           [&](Index i, Index j) { return i == j ? poison<T>() : this->random.template uniform<T>(); });
    for (const auto& [forward, n] : {std::pair{true, 1}, {false, 1}, {true, 11}, {false, 3}}) {
      Operand<T> x(a.base, a.rows(), n, this->random.template uniform<T>(a.rows() * n));
      const auto result = solve(kernel, a, forward, 0, x);
      for (Index k = 0; k < n; ++k) {
        // The columns of x do not affect one another, so the model may finish one before the next,
        // whatever order the kernel uses across them.
        SweepModel<T> model{a, kernel.is("bsc"), forward, x, k};
        for (Index step = 0; step < a.mb; ++step) model.solve_line(forward ? step : a.mb - 1 - step);
      }
      EXPECT_TRUE(same_values(result, x.values)) << describe(forward, n);
    }
  });
}

TYPED_TEST(BlockSolve, PassesOverLinesWithoutBlocks) {
  using T = TypeParam;
  const auto check = [&](const BlockKernel& kernel, Int lb) {
    // No block is stored, so the empty element function is never called.
    const BlockMatrix<T> a(kernel.base(), lb, Pattern(4), nullptr);
    const Operand<T> b(a.base, a.rows(), 1, this->random.template uniform<T>(a.rows()));
    for (const Int forward : {0, 1}) EXPECT_TRUE(same_bits(solve(kernel, a, forward, 1, b), b.values));
  };
  for_each_case<T>("gauss", {2}, check);
  for_each_case<T>("invdiag", {2}, check);
}

// One Newton step on the approximate reciprocal e, 2e - d * e * e, and then the product with y.
// The grouping is part of the expected rounding.
float refined(float y, float d) {
  const float estimate = _mm_cvtss_f32(_mm_rcp_ps(_mm_set1_ps(d)));
  return y * ((estimate + estimate) - (estimate * d) * estimate);
}

/// Of a run of six, four elements go through the reciprocal, unless it has no usable estimate.
TEST(BlockDivision, SingleRealRefinesAReciprocal) {
  constexpr Int run = 6;
  const auto check = [&](const BlockKernel& kernel, Int lb) {
    // Both orders yield runs of six: six columns of a one-row block, or six rows of a single
    // column.
    const Int n = lb == 1 ? run : 1;
    const bool refines = kernel.is("invdiag") || (kernel.base() == 0 && n > 1);
    if (kernel.is("invdiag") && kernel.base() == 1 && n > 1) return;
    // Only 0.7 has an ordinary reciprocal. That of 3e38 is subnormal, the subnormal -1e-39 gives
    // an infinite estimate, and infinity gives zero.
    for (const float d : {0.7F, 3e38F, -1e-39F, std::numeric_limits<float>::infinity()}) {
      const BlockMatrix<float> a(kernel.base(), lb, {{0}, {1}, {2}, {3}},
                                 [=](Index i, Index j) { return i == j ? d : 0; });
      Operand<float> x(a.base, a.rows(), n, Random().uniform<float>(a.rows() * n));
      // Keeps the quotients in range: a value near 1 becomes about 1e30 / 3e38 = 3e-9, or 1e-3 /
      // 1e-39 = 1e36, still below the largest float.
      for (float& value : x.values) value *= d > 1 ? 1e30F : 1e-3F;
      const auto result = solve(kernel, a, 1, 1, x);
      // An emulator's estimate for a huge entry is subnormal, where a processor's is zero.
      const bool has_estimate = d == 0.7F || (d == 3e38F && emulated());
      for (Index e = 0; e < a.rows() * n; ++e) {
        float& value = x(e / n, e % n);
        value = refines && has_estimate && e % run < 4 ? refined(value, d) : value / d;
      }
      EXPECT_TRUE(same_values(result, x.values)) << d;
    }
  };
  for_each_case<float>("gauss", {1, run}, check);
  for_each_case<float>("invdiag", {1, run}, check);
}

TEST(BlockDivision, OneBasedKernelTakesOneVector) {
  for (const Int n : {0, -1, 5}) {
    std::vector<ComplexF> x = {{25, 0}, {1, 1}};
    ryn_spblas_avx_cbsr_invdiag(ptr(1), &n, ptr(1), ptr(ComplexF{3, 4}), ptr(1), ptr(1), ptr(2), x.data(), nullptr,
                                ptr(0));
    // 25 / (3 + 4i) is 3 - 4i. A count of 0 leaves x alone, while -1 and 5 both divide a single
    // vector, so the second element must survive.
    EXPECT_EQ(x, (std::vector<ComplexF>{n == 0 ? ComplexF{25, 0} : ComplexF{3, -4}, {1, 1}}));
  }
}

}  // namespace
}  // namespace ryn::test
