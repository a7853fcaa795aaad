// BSR solves and smoother sweeps: substitutions against scalar models, and solves with full blocks by their residuals.
#include "frame/core/jit.h"
#include "frame/core/lapack.h"
#include "sparse/ie/bsr/matrix.h"
#include "sparse/ie/records.h"

namespace ryn::test {
namespace {

template <class T>
class BsrSolve : public ::testing::Test {};
TYPED_TEST_SUITE(BsrSolve, AllTypes);

// Each row is sorted and has its diagonal block. Analysis::factor needs that block, and the count
// that finds it needs the blocks left of the diagonal to come first.
const BlockPattern pattern = {{0, 1, 3}, {1}, {0, 1, 2, 3}, {0, 2, 3}};
constexpr Int sizes[] = {1, 2, 3, 4, 5, 6, 7, 15};
constexpr Int triangular = 23, block_triangular = 25, block_diagonal = 26, non_unit = 50, unit = 51;

template <class T>
constexpr long double tolerance = 64 * epsilon<T>;

/// The blocks of one side of the diagonal ('L', 'U' or neither), and the diagonal blocks.
Used side(char uplo) {
  // The match is by case: 'l' or 'D' equals neither side and leaves the diagonal blocks alone.
  return [=](Int i, Int j, Int, Int) { return i == j || uplo == (j < i ? 'L' : 'U'); };
}

/// A matrix whose diagonal blocks are well conditioned but need pivoting.
template <class T>
BlockMatrix<T> solvable(Int n, bool by_columns, Int base, const Used& used, const BlockPattern& blocks = pattern) {
  BlockMatrix<T> a(blocks, n, by_columns, base, used);
  for (Int i = 0; i < a.rows; ++i) {
    a.for_each(i, [&](Int p, Int j) {
      // The large number goes one place right of the diagonal, wrapping round. For n = 3, 8 is
      // added at (0, 1), (1, 2) and (2, 0), so the biggest element of a column is off the diagonal
      // and elimination has to swap rows.
      for (Int r = 0; r < n && j == i; ++r) a.at(p, r, (r + 1) % n) += from_real<T>(static_cast<RealOf<T>>(2 * n + 2));
    });
  }
  return a;
}

template <class T>
Dense dense(const BlockMatrix<T>& a, const Used& used) {
  const Int n = a.size;
  Dense result{a.rows * n, a.rows * n};
  for (Int i = 0; i < a.rows; ++i) {
    a.for_each(i, [&](Int p, Int j) {
      // The selection is asked once for each block, at element (0, 0), so it must not depend on r
      // or k. Blocks left out stay zero, which keeps their poison from the products that form
      // residuals.
      for (Int e = 0; e < n * n && used(i, j, 0, 0); ++e)
        result(i * n + e / n, j * n + e % n) = wide(a.at(p, e / n, e % n));
    });
  }
  return result;
}

template <class T>
std::vector<T> times(T alpha, std::vector<T> x) {
  for (T& element : x) element = alpha * element;
  return x;
}

/// What the core's analysis provides. The block rows are listed last one first.
template <class T>
struct Analysis {
  // One list serves both directions: a lower solve walks it from the back and an upper solve from
  // the front.
  std::vector<Int> order;
  // The zero-based position of each diagonal block. In block row 2 of the pattern it is 4 + 2 = 6.
  // Without a diagonal block it is where one would stand, which may be the end of the row.
  std::vector<Int> positions;
  // Arbitrary numbers, unrelated to the matrix. The model multiplies by the same ones, so only
  // their use is tested.
  std::vector<T> reciprocals;
  std::vector<T> lu;
  std::vector<Int> pivots;
  sparse::StoreAuxiliary record{};

  explicit Analysis(const BlockMatrix<T>& a)
      : reciprocals(Random(5).uniform<T>(a.rows * a.size)), lu(a.rows * a.size * a.size), pivots(a.rows * a.size) {
    for (Int i = 0; i < a.rows; ++i) {
      order.push_back(a.rows - 1 - i);
      positions.push_back(a.starts[i] - a.base);
      a.for_each(i, [&](Int, Int j) { positions.back() += j < i; });
    }
    // The record points into the vectors of this object, so it must not outlive them, and they
    // must not be resized.
    record.inverse_diagonal = reciprocals.data();
    record.block_factors = lu.data();
    record.block_pivots = pivots.data();
  }

  /// Factors the diagonal blocks, read by columns or by rows.
  void factor(const BlockMatrix<T>& a, bool by_columns) {
    const auto getrf = by_type<T>(ryn_lapack_sgetrf, ryn_lapack_dgetrf, ryn_lapack_cgetrf, ryn_lapack_zgetrf);
    const Int n = a.size;
    for (Int i = 0, status = 0; i < a.rows; ++i) {
      // getrf reads its input by columns. Filling lu by rows therefore factors the transposed
      // block: for n = 2, lu[1] is element (1, 0) by columns and (0, 1) by rows.
      for (Int e = 0; e < n * n; ++e)
        lu[i * n * n + e] = by_columns ? a.at(positions[i], e % n, e / n) : a.at(positions[i], e / n, e % n);
      getrf(&n, &n, &lu[i * n * n], &n, &pivots[i * n], &status);
    }
  }

  std::vector<T> solve(const BlockMatrix<T>& a, char uplo, Int type, bool is_unit, bool transposed, T alpha,
                       const std::vector<T>& x) const {
    // Every element of y must come from the kernel, one block row per call. The calls go in order
    // of dependence, since each row uses parts of y solved before it.
    const Guarded<T> y(std::ssize(x));
    const auto kernel = uplo == 'L' ? RYN_BSR_KERNEL(bsr_ntl_sv_ker) : RYN_BSR_KERNEL(bsr_ntu_sv_ker);
    for (Int step = 0; step < a.rows; ++step) {
      // A lower solve gets the row starts and an upper one the row ends, which the offset of one
      // into starts selects. With a unit diagonal no record is passed, so the kernel has to do
      // without it.
      EXPECT_EQ(kernel(is_unit, uplo == 'L' ? a.rows - 1 - step : step, a.size, a.by_columns, alpha, a.values.data(),
                       a.columns.data(), &a.starts[uplo == 'U'], order.data(), positions.data(), x.data(), y.data(),
                       a.base, is_unit ? nullptr : &record, type, transposed),
                0);
    }
    return y.values();
  }
};

/// Substitution in y, by the elements that are not poisoned. No streams means that each block is summed on its own.
template <class T>
std::vector<T> model(const BlockMatrix<T>& a, char uplo, int streams, const T* reciprocals, std::vector<T> y) {
  const Int n = a.size;
  for (Int step = 0; step < a.rows * n; ++step) {
    // Scalar rows go downwards for 'L' and upwards for 'U', so every y on the right-hand side is
    // already solved.
    const Int row = uplo == 'L' ? step : a.rows * n - 1 - step;
    std::vector<T> within;
    a.for_each(row / n, [&](Int position, Int j) {
      std::vector<T> p;
      for (Int k = 0; k < n; ++k) {
        // Poison marks the elements that take no part, so the matrix itself carries the selection.
        // The products are negated and then added, as a solve subtracts them.
        if (!is_nan(a.at(position, row % n, k))) p.push_back(-(a.at(position, row % n, k) * y[j * n + k]));
      }
      if (j == row / n) {
        // The diagonal block's terms wait until all other blocks are in, wherever the block is
        // stored in its row.
        within = p;
      } else {
        y[row] = streams == 0 ? y[row] + in_order(T{}, p) : in_streams(streams, y[row], p);
      }
    });
    y[row] = in_order(y[row], within);
    // No reciprocals means a unit diagonal.
    if (reciprocals != nullptr) y[row] *= reciprocals[row];
  }
  return y;
}

TYPED_TEST(BsrSolve, SubstitutionFollowsItsOrder) {
  using T = TypeParam;
  // The triangular solve divides through the reciprocals, so a diagonal block may be absent. Here
  // only block row 1 has one, and positions then mark where the upper blocks begin.
  const BlockPattern without_some_diagonals = {{1, 3}, {1, 2}, {0, 1, 3}, {2}};
  Random random;
  for (const Int n : sizes) {
    for (const bool by_columns : {false, true}) {
      for (const auto& [uplo, blocks] : {std::pair{'L', pattern}, {'U', pattern}, {'U', without_some_diagonals}}) {
        SCOPED_TRACE(describe("size", n, "by columns", by_columns, uplo));
        const bool lower = uplo == 'L';
        // Keeps the strict scalar triangle. For n = 3, row 4 of a lower matrix keeps columns 0 to
        // 3. The scalar diagonal is poisoned too, so it may come only from the reciprocals or be
        // taken as one.
        const BlockMatrix<T> a(blocks, n, by_columns, n % 2, [=](Int i, Int j, Int r, Int k) {
          return lower ? j * n + k < i * n + r : j * n + k > i * n + r;
        });
        const Analysis analysis(a);
        const T alpha = random.uniform<T>();
        const auto x = random.uniform<T>(a.rows * n);
        // Sizes 2 and 3 sum each block on its own. Blocks by columns and size 5 go term by term,
        // and the rest use two streams, or three for complex double.
        const int streams = n == 2 || n == 3 ? 0 : by_columns || n == 5 ? 1 : by_type<T>(2, 2, 2, 3);
        for (const bool is_unit : {false, true}) {
          EXPECT_TRUE(
              same_values(analysis.solve(a, uplo, triangular, is_unit, false, alpha, x),
                          model(a, uplo, streams, is_unit ? nullptr : analysis.reciprocals.data(), times(alpha, x))));
        }
      }
    }
  }
}

template <class T>
Int solve_without_analysis(const BlockMatrix<T>& a, char uplo, Int diag, T alpha, const T* x, T* y) {
  // Row starts and row ends are given as two arrays, here overlapping views of the same vector. No
  // order, positions or factors are passed.
  return RYN_BSR_KERNEL(bsr_nt_sv_noopt)(a.rows, a.size, a.by_columns, alpha, a.values.data(), a.columns.data(),
                                         &a.starts[0], &a.starts[1], x, y, diag, a.base, uplo);
}

TYPED_TEST(BsrSolve, UnitDiagonalBlocksAreNotRead) {
  using T = TypeParam;
  Random random;
  for (const Int n : sizes) {
    for (const bool by_columns : {false, true}) {
      SCOPED_TRACE(describe("size", n, "by columns", by_columns));
      // Only blocks left of the diagonal hold numbers, so a solve that read a diagonal block would
      // return poison.
      const BlockMatrix<T> a(pattern, n, by_columns, 1, [](Int i, Int j, Int, Int) { return j < i; });
      const T alpha = random.uniform<T>();
      const auto x = random.uniform<T>(a.rows * n);
      const int streams = by_columns ? 1 : n == 5 ? by_type<T>(1, 1, 2, 1) : by_type<T>(2, 2, 2, 3);
      auto y = x;
      // Solves in place, with y as both right-hand side and result. The model starts from the
      // untouched x.
      EXPECT_EQ(solve_without_analysis(a, 'L', unit, alpha, y.data(), y.data()), 0);
      EXPECT_TRUE(same_values(y, model<T>(a, 'L', streams, nullptr, times(alpha, x))));
      // The analysed solve may sum in another order, so it is held to a tolerance and not to equal
      // values.
      EXPECT_TRUE(close(Analysis(a).solve(a, 'L', block_diagonal, true, false, alpha, x), y, tolerance<T>));
    }
  }
}

TYPED_TEST(BsrSolve, FullDiagonalBlocksLeaveNoResidual) {
  using T = TypeParam;
  Random random;
  for (const Int n : sizes) {
    for (const bool by_columns : {false, true}) {
      // For 'l', side keeps only the diagonal blocks, so the kernel must leave both triangles
      // unread and solve with the diagonal alone.
      for (const char uplo : {'L', 'U', 'l'}) {
        SCOPED_TRACE(describe("size", n, "by columns", by_columns, uplo));
        const auto a = solvable<T>(n, by_columns, n % 2, side(uplo));
        const Dense triangle = dense(a, side(uplo));
        const T alpha = random.uniform<T>();
        const auto x = random.uniform<T>(a.rows * n);
        const Guarded<T> y(a.rows * n);
        EXPECT_EQ(solve_without_analysis(a, uplo, non_unit, alpha, x.data(), y.data()), 0);
        // The order inside a factorization is not modelled. Multiplying back must give alpha * x,
        // within the tolerance.
        EXPECT_TRUE(close(triangle * widened(y), times(alpha, x), tolerance<T>));
        // Analysis::solve would take any letter but 'L' for an upper solve.
        if (uplo == 'l') continue;

        Analysis analysis(a);
        for (const bool transposed : {false, true}) {
          // Without transposition the blocks are factored as they lie in memory, with it in the
          // opposite order, and the kernel is told which. Both must solve the same system.
          analysis.factor(a, by_columns != transposed);
          const auto solution =
              analysis.solve(a, uplo, transposed ? block_diagonal : block_triangular, false, transposed, alpha, x);
          EXPECT_TRUE(close(triangle * widened(solution), times(alpha, x), tolerance<T>));
        }
      }
    }
  }
}

TYPED_TEST(BsrSolve, WithoutAnalysisTakesTheLastDiagonalBlockOrNone) {
  using T = TypeParam;
  // Block row 0 holds its diagonal block twice and block row 1 has none. With the second block set
  // to 2, the solution is 6 / 2 = 3 and the unchanged 5.
  const BlockMatrix<T> a({{0, 0}, {}}, 1, false, 0);
  a.values[1] = from_real<T>(2);
  const std::vector<T> x = {from_real<T>(6), from_real<T>(5)};
  const int refusals = refuse_each_allocation([&] {
    std::vector<T> y(2);
    const Int status = solve_without_analysis(a, 'U', non_unit, one<T>, x.data(), y.data());
    // Status 2 reports a refused allocation, and y must then still be zero.
    EXPECT_TRUE(same_values(y, status == 2 ? std::vector<T>(2) : std::vector{from_real<T>(3), from_real<T>(5)}));
    // Both requests are expected in every round, so the second is made even when the first was
    // refused.
    EXPECT_EQ(standin::take_requests(), (std::vector<standin::Request>{{sizeof(T), 4096}, {sizeof(Int), 4096}}));
  });
  EXPECT_EQ(refusals, 2);
}

TYPED_TEST(BsrSolve, BlockDiagonalLeavesNoResidual) {
  using T = TypeParam;
  Random random;
  for (const Int n : {1, 3, 6}) {
    const auto a = solvable<T>(n, true, 0, side('D'));
    const Dense diagonal = dense(a, side('D'));
    Analysis analysis(a);
    analysis.factor(a, true);
    const Int rows = a.rows * n;
    const T alpha = random.uniform<T>();
    for (const char trans : {'N', 'T'}) {
      const auto x = random.uniform<T>(rows);
      const Guarded<T> y(rows);
      // The blocks do not depend on each other, so each call solves one block row and their order
      // is free.
      for (Int i = 0; i < a.rows; ++i)
        EXPECT_EQ(RYN_BSR_KERNEL(bsr_ntd_sv_ker)(trans, i, n, alpha, -1, x.data(), y.data(), &analysis.record), 0);
      EXPECT_TRUE(close(diagonal.op(trans) * widened(y), times(alpha, x), tolerance<T>));
    }
    for (const auto& [layout, columns] : {std::pair{101, 1}, {101, 2}, {101, 7}, {102, 5}}) {
      const auto x = random.uniform<T>(rows * columns);
      const Guarded<T> y(rows * columns);
      for (Int i = 0; i < a.rows; ++i)
        EXPECT_EQ(
            RYN_BSR_KERNEL(bsr_ntd_sm_ker)(i, a.rows, n, layout, columns, alpha, x.data(), y.data(), &analysis.record),
            0);
      // For layout 101 the vectors lie side by side by rows. Read by columns, y is then the
      // transpose of the solution, and multiplying by the transposed diagonal from the right gives
      // the transposed product, whose elements lie in the same order as x.
      const Dense product = layout == 101 ? Dense::of(columns, rows, y.data(), columns) * diagonal.op('T')
                                          : diagonal * Dense::of(rows, columns, y.data(), rows);
      EXPECT_TRUE(close(product.values, times(alpha, x), tolerance<T>)) << describe(n, layout, columns);
    }
  }
}

/// A matrix with all that both kinds of sweep need. The "inverses" are arbitrary blocks.
template <class T>
struct Smoother {
  // The blocks of one strict triangle, packed in the order a sweep visits them. There are counts
  // instead of starts, indexed by block row and not by visit.
  struct Part {
    std::vector<T> values;
    std::vector<Int> counts = std::vector<Int>(4);
    std::vector<Int> columns;
  };

  // Declared first because the initializers of a and inverses use it.
  Int n;
  BlockMatrix<T> a{{{3, 0, 1}, {1}, {1, 3, 0}, {3, 2}}, n, false, n % 2, [](Int i, Int j, Int, Int) { return i != j; }};
  std::vector<T> inverses = Random(9).uniform<T>(4 * n * n);

  Part part(char uplo) const {
    Part result;
    for (Int step = 0; step < a.rows; ++step) {
      // The upper part is packed from the last block row up. Its columns come out as 3, 3, 1
      // before the base is added, while counts is {2, 0, 1, 0}.
      const Int i = uplo == 'L' ? step : a.rows - 1 - step;
      a.for_each(i, [&](Int p, Int j) {
        if (i == j || !side(uplo)(i, j, 0, 0)) return;
        result.values.insert(result.values.end(), &a.at(p, 0, 0), &a.at(p, 0, 0) + n * n);
        result.columns.push_back(j + a.base);
        ++result.counts[i];
      });
    }
    return result;
  }

  /// v := block * u.
  static void multiply(Int size, const T* block, const T* u, T* v) {
    // The block is read by rows. As v is cleared and filled while u is still being read, the two
    // must not overlap.
    for (Int r = 0; r < size; ++r) {
      v[r] = T{};
      for (Int k = 0; k < size; ++k) v[r] += block[r * size + k] * u[k];
    }
  }

  /// Runs the fused sweeps. The complex lower sweep goes by single rows, whose diagonal step is taken here.
  void fused(T* r, T* x, T* y, T* work) const {
    const Part l = part('L'), u = part('U');
    const auto lower = RYN_BSR_KERNEL(bsr_ng_fused_lower_solve);
    const auto upper = RYN_BSR_KERNEL(bsr_ng_fused_upper_solve);
    if constexpr (is_complex<T>) {
      // p counts the blocks of the rows before i, so each call gets pointers to its own row's
      // blocks and columns. The counts are passed whole.
      for (Int i = 0, p = 0; i < 4; p += l.counts[i++]) {
        EXPECT_EQ(lower(i, i + 1, nullptr, n, -1, a.base, &l.values[p * n * n], l.counts.data(), &l.columns[p], r, x),
                  0);
        // The kernel has only updated r, and x of this row is still poison. It must be filled
        // before the next call, since later rows use it.
        EXPECT_TRUE(is_nan(x[i * n]));
        multiply(n, &inverses[i * n * n], r + i * n, x + i * n);
      }
      EXPECT_EQ(
          upper(0, 4, inverses.data(), n, -1, a.base, u.values.data(), u.counts.data(), u.columns.data(), x, y, work),
          0);
    } else {
      // The real kernels leave the product with an inverse to a callback. The lambda captures
      // nothing, so the block size travels in type_code.
      Jitter jitter{};
      jitter.type_code = n;
      jitter.kernel = [](Jitter* self, const void* block, const void* from, void* to) {
        multiply(self->type_code, static_cast<const T*>(block), static_cast<const T*>(from), static_cast<T*>(to));
      };
      sparse::BsrFusedSolve record{};
      record.jitter = &jitter;
      // Here the range 1 to 4 covers all four block rows, as the test compares the whole of x. The
      // upper sweep names the same rows 0 to 4.
      EXPECT_EQ(lower(1, 4, inverses.data(), n, -1, a.base, l.values.data(), l.counts.data(), l.columns.data(), r, x,
                      &record),
                0);
      EXPECT_EQ(upper(0, 4, inverses.data(), n, -1, a.base, u.values.data(), u.counts.data(), u.columns.data(), x, y,
                      work, &record),
                0);
    }
  }

  Int lower(Int first, Int end, T* r, T* x) const {
    return RYN_BSR_KERNEL(bsr_ng_lu_smoother_lower_solve_def)(first, end, inverses.data(), n, -1, a.values.data(),
                                                              a.starts.data(), a.columns.data(), r, x);
  }

  // The size is separate from n and the number of block columns from the matrix, so that a test
  // can pass values that do not match.
  Int upper(Int first, Int end, Int block_columns, Int size, T* x, T* y) const {
    return RYN_BSR_KERNEL(bsr_ng_lu_smoother_upper_solve_def)(first, end, block_columns, inverses.data(), size, -1,
                                                              a.values.data(), a.starts.data(), a.columns.data(), x, y);
  }

  /// x + P * S * x, with P the inverses and S the blocks of one side.
  std::vector<Wide> coupled(char uplo, const std::vector<T>& x) const {
    // The stored diagonal blocks are poisoned, so they are left out here and count as zero.
    const Dense strict = dense(a, [=](Int i, Int j, Int, Int) { return i != j && side(uplo)(i, j, 0, 0); });
    return (Dense::identity(4 * n) + diagonal() * strict) * widened(x);
  }

  Dense diagonal() const {
    return Dense::generate(4 * n, 4 * n,
                           [&](Index i, Index j) { return i / n == j / n ? wide(inverses[i * n + j % n]) : Wide{}; });
  }
};

TYPED_TEST(BsrSolve, PlainAndFusedSweepsSolveBothTriangles) {
  using T = TypeParam;
  for (const Int n : {1, 2, 3, 4, 5, 15}) {
    SCOPED_TRACE(describe("size", n));
    Smoother<T> smoother{n};
    // Dividing by n keeps the inverses from growing the solution as blocks get larger.
    smoother.inverses = times(from_real<T>(1 / static_cast<RealOf<T>>(n)), smoother.inverses);
    const auto b = Random().uniform<T>(4 * n);
    const Guarded<T> r(b), x(4 * n), y(b);
    EXPECT_EQ(smoother.lower(1, 4, r.data(), x.data()), 0);
    const auto z = x.values();
    // The lower sweep gives z = P * (b - L * z), or z + P * L * z = P * b. The next check shows
    // that r was overwritten with b - L * z.
    EXPECT_TRUE(close(smoother.coupled('L', z), smoother.diagonal() * widened(b), tolerance<T>));
    EXPECT_TRUE(close(z, smoother.diagonal() * widened(r), tolerance<T>));
    // The lower half goes first, because the upper rows need its finished x. Splitting the range
    // must not change the result.
    EXPECT_EQ(smoother.upper(2, 4, 4, n, x.data(), y.data()), 0);
    EXPECT_EQ(smoother.upper(0, 2, 4, n, x.data(), y.data()), 0);
    EXPECT_TRUE(close(smoother.coupled('U', x.values()), z, tolerance<T>));
    // The upper sweep also adds the final x to y, which started as b. This is a single addition,
    // so equality is exact.
    for (Int k = 0; k < 4 * n; ++k) EXPECT_EQ(y[k], b[k] + x[k]);

    const Guarded<T> fused_r(b), fused_x(4 * n), fused_y(b), work(is_complex<T> ? n : 2 * n);
    // The first n elements of work go in as zeros and must come back as zeros. For real types the
    // other n stay poisoned.
    std::fill_n(work.data(), n, T{});
    smoother.fused(fused_r.data(), fused_x.data(), fused_y.data(), work.data());
    EXPECT_TRUE(close(fused_r, r, tolerance<T>));
    EXPECT_TRUE(close(fused_x, x, tolerance<T>));
    EXPECT_TRUE(close(fused_y, y, tolerance<T>));
    EXPECT_TRUE(std::all_of(work.data(), work.data() + n, is_zero<T>));
  }
}

TYPED_TEST(BsrSolve, UpperSweepSkipsFarColumnsAndReportsMissingMemory) {
  using T = TypeParam;
  Smoother<T> smoother{3};
  // With poisoned inverses, any block that was applied would spoil x.
  std::ranges::fill(smoother.inverses, poison<T>());
  const auto z = Random().uniform<T>(12);
  auto x = z;
  std::vector<T> y(12);
  // A block of this size has 2^30 elements, 4 GiB even at four bytes each. The sweep must answer
  // 2, and the only request listed below is the one for nine elements.
  EXPECT_EQ(smoother.upper(0, 4, 4, 32768, x.data(), y.data()), 2);
  standin::refuse_allocations(0);
  EXPECT_EQ(smoother.upper(0, 4, 4, 3, x.data(), y.data()), 2);
  EXPECT_EQ(standin::take_requests(), (std::vector<standin::Request>{{9 * sizeof(T), 4096}}));
  // With one block column, every block right of the diagonal is out of range. So x keeps its
  // values, and y, which was zero, becomes a copy of them.
  EXPECT_EQ(smoother.upper(0, 4, 1, 3, x.data(), y.data()), 0);
  EXPECT_TRUE(same_values(x, z));
  EXPECT_TRUE(same_values(y, z));
}

}  // namespace
}  // namespace ryn::test
