// Triangular solves: by rows, on dense blocks, and over a schedule of slices.
#include "ryn/sparse_solve.h"
#include "sparse/ie/models.h"

namespace ryn::test {
namespace {

// Tests triangular solves in three forms: one CSR row per call, small dense blocks by columns, and
// whole matrices split into slices plus a row part. Each check computes the solution in a model
// that follows the kernel's order of operations, solving unknowns in order of dependency, and then
// compares it with the kernel's output. Many solves run in place, so right-hand side and solution
// share one array. NaN is planted in places a kernel must not use, such as the stored diagonal of
// a unit triangle.
template <class T>
class SparseSolve : public ::testing::Test {};
TYPED_TEST_SUITE(SparseSolve, AllTypes);

/// A strict triangle whose entries are small enough to keep a solution tame.
template <class T>
SparseRows<T> random_triangle(Random& random, Int order, Int longest, bool upper) {
  auto rows = filtered(random_rows<T>(random, order, longest), [=](Int i, Int j) { return upper ? j > i : j < i; });
  for (auto& row : rows) {
    for (auto& entry : row) entry.value *= RealOf<T>(0.125);
  }
  return rows;
}

template <class T>
void check_row_solve(bool upper, bool unit, Int base) {
  constexpr Int order = 40;
  Random random(base + 1);
  const auto left = random_triangle<T>(random, order, 70, false), right = random_triangle<T>(random, order, 70, true);
  const T alpha = random.uniform<T>();
  std::vector<T> diagonal;
  std::vector<Int> diag_pos, row_order;
  SparseRows<T> rows = left;
  // position counts the entries of the rows before i. The step adds the size of row i after the
  // body has completed it, and only then moves on.
  for (Int i = 0, position = 0; i < order; position += static_cast<Int>(rows[i++].size())) {
    diagonal.push_back(unit ? one<T> : from_real<T>(2) + random.uniform<T>());
    // Stays zero-based even when the matrix is one-based. It marks the end of the left part, where
    // the diagonal sits if it is stored.
    diag_pos.push_back(position + static_cast<Int>(left[i].size()));
    // An upper triangle is solved from the last row up, so call 0 handles row 39.
    row_order.push_back(upper ? order - 1 - i : i);
    // With a unit diagonal, even rows store a NaN there and odd rows store nothing, so the kernel
    // can neither use the entry nor count on its being present.
    if (!unit || i % 2 == 0) rows[i].push_back({i, unit ? poison<T>() : diagonal[i]});
    rows[i].insert(rows[i].end(), right[i].begin(), right[i].end());
  }
  const Csr<T> a(rows, base);
  const Stages stages =
      stages_for<T>({{16, {8, 4, 2, 1}}}, {{16, {4, 8, 2, 1}}, {4, {2, 1}}}, {{8, {2, 1}}}, {{8, {1}}, {2, {1}}});
  auto expected = random.uniform<T>(order);
  Guarded<T> y(expected);
  const auto kernel = upper ? SPARSE_KERNEL(csr_ntu_sv_ker) : SPARSE_KERNEL(csr_ntl_sv_ker);
  for (Int call = 0; call < order; ++call) {
    const Int i = row_order[call];
    // The address of the first term in use: the row's start for the lower triangle, or its end
    // less the length of the right part for the upper.
    const T* lead = upper ? a.values_of(i + 1) - right[i].size() : a.values_of(i);
    const auto terms = terms_of(upper ? right[i] : left[i], expected.data(), true);
    // expected[i] still holds the right-hand side at this point, so alpha is applied to it only
    // when its own row is solved.
    expected[i] = model_quotient(model_sum(terms, stages, alpha * expected[i], lead), diagonal[i]);
    // Indexing the starts with upper shifts them by one, so the upper kernel is given row ends
    // where the lower one is given row starts.
    EXPECT_EQ(kernel(unit, call, alpha, a.values.data(), a.columns.data(), &a.starts[upper], row_order.data(),
                     diag_pos.data(), y.data(), y.data(), base),
              0);
  }
  EXPECT_TRUE(same_values(y, expected)) << describe(upper, unit, base);
}

TYPED_TEST(SparseSolve, RowsAreSolvedInPlaceInTheirOrders) {
  for (const bool upper : {false, true}) {
    for (const bool unit : {false, true}) {
      for (const Int base : {0, 1}) check_row_solve<TypeParam>(upper, unit, base);
    }
  }
}

TYPED_TEST(SparseSolve, DiagonalRowsDivide) {
  using T = TypeParam;
  Random random;
  const Int diag_pos[] = {0, 1};
  for (int round = 0; round < 20; ++round) {
    // Round 0 tests the unit case, in which values[1] must not affect the result.
    const bool unit = round == 0;
    const T alpha = random.uniform<T>();
    const auto values = random.uniform<T>(2), b = random.uniform<T>(2);
    const T d = unit ? one<T> : values[1];
    std::vector<T> y(2), conjugated(2);
    EXPECT_EQ(
        SPARSE_KERNEL(csr_ntd_sv_ker)(unit, 1, alpha, values.data(), nullptr, nullptr, diag_pos, b.data(), y.data()),
        0);
    EXPECT_EQ(SPARSE_KERNEL(csr_ctd_sv_ker)(unit, 1, alpha, values.data(), nullptr, nullptr, diag_pos, b.data(),
                                            conjugated.data()),
              0);
    // Only row 1 is solved, so y[0] keeps its zero.
    EXPECT_EQ(y, (std::vector{T{}, model_quotient(alpha * b[1], d)}));
    EXPECT_EQ(conjugated, (std::vector{T{}, is_complex<T> ? model_quotient(alpha * b[1], conj(d), true) : T{}}));
  }
}

TYPED_TEST(SparseSolve, DenseBlocksAreSolvedByColumns) {
  using T = TypeParam;
  Random random;
  for (const auto& [kernel, n, upper] : {std::tuple{SPARSE_KERNEL(dense_l_sv8x8), 8, false},
                                         {SPARSE_KERNEL(dense_u_sv8x8), 8, true},
                                         {SPARSE_KERNEL(dense_l_sv64x64), 64, false},
                                         {SPARSE_KERNEL(dense_u_sv64x64), 64, true}}) {
    const auto b = random.uniform<T>(n), inv_diag = random.uniform<T>(n);
    Guarded<T> block(n * n), x(n, sizeof(T)), in_place(b);
    auto expected = b;
    for (Int step = 0; step < n; ++step) {
      const Int j = upper ? n - 1 - step : step;
      expected[j] *= inv_diag[j];
      for (Int i = upper ? 0 : j + 1; i < (upper ? j : n); ++i) {
        // Only the strict triangle is filled. The diagonal and the other half keep the NaN that a
        // Guarded made from a size starts with, so reading them would spoil x. Storage is by
        // columns: with n = 8 and j = 2, rows 3 to 7 lie at 19 to 23.
        block[i + j * n] = random.uniform<T>();
        expected[i] -= expected[j] * block[i + j * n];
      }
    }
    kernel(block.data(), b.data(), x.data(), inv_diag.data());
    // The first call writes to a separate x and leaves b alone; this one solves over its own input
    // and must give the same values.
    kernel(block.data(), in_place.data(), in_place.data(), inv_diag.data());
    EXPECT_TRUE(same_values(x, expected)) << describe(n, upper);
    EXPECT_TRUE(same_values(in_place, expected)) << describe(n, upper);
  }
}

template <class T>
Stages row_part_stages(bool in_tail) {
  const Stages single = in_tail ? Stages{{32, {8, 16, 4, 2, 1}}, {8, {4, 2, 1}}} : Stages{{16, {8, 4, 2, 1}}};
  return stages_for<T>(single, {{16, {4, 8, 2, 1}}}, {{8, {2, 1}}}, {{8, {1}}, {2, {1}}});
}

struct Shape {
  Int height;
  Int order;
  Int longest;
};
// Covers slices of one row, a short last slice (19 rows in eights leave 3), an exact fit (20 in
// fives), a matrix smaller than one slice, long rows, and slices of several hundred rows.
constexpr Shape shapes[] = {{1, 5, 4}, {8, 19, 12}, {5, 20, 12}, {8, 5, 9}, {23, 45, 200}, {530, 1050, 4}};

// The order matters: check_forward compares with >= to pick the variants that record values before
// scaling.
enum class Variant { unit, scaled, recording, corrected };

/// Solves in place. Each slice stores one more column than it is to apply.
template <class T>
void check_forward(Shape shape, Variant variant) {
  const auto [height, order, longest] = shape;
  Random random;
  SolveSchedule<T> a(random_triangle<T>(random, order, longest, false), height, false);
  // A copy, because the model below still needs the outside entries without padding.
  auto padded = a.outside;
  for (Int i = 0; i < order; ++i) {
    padded[i].resize(a.widths[i / height]);
    // Rows are first brought to the width of their slice, so the NaN lands in one extra column.
    // The kernel has to take its width from a.widths; a width derived from the slice starts would
    // pull the NaN into y.
    padded[i].push_back({0, poison<T>()});
  }
  a.slices = sliced(padded, height);
  const auto b = random.uniform<T>(order), inv_diag = random.uniform<T>(order), corrections = random.uniform<T>(order);
  std::vector<T> expected(order), rests(order);
  for (Int i = 0; i < order; ++i) {
    const T start = model_sum(terms_of(a.outside[i], expected.data(), true), {}, b[i]);
    // The last argument of the stages depends on the row lying in the short last slice. With 19
    // rows in slices of 8 these are rows 16 to 18; with 20 in fives there are none.
    rests[i] = model_sum(terms_of(a.inside[i], expected.data(), true), row_part_stages<T>(i >= order - order % height),
                         start, a.row_part.values_of(i));
    // The rest is recorded before correction and scaling. A rest of 6, a correction of 2 and an
    // inverse diagonal of 0.5 record 6 and give y = 2.
    const T rest = variant == Variant::corrected ? rests[i] - corrections[i] : rests[i];
    expected[i] = variant == Variant::unit ? rest : rest * inv_diag[i];
  }

  Guarded<T> y(b), pre_scale(order), correction(corrections);
  // Passes the arguments the four kernels share; the variant's own arrays follow at the end, in
  // the order that kernel expects.
  const auto solve = [&](auto kernel, auto... extra) {
    kernel(shape.height, a.slices.count(), shape.order % shape.height, a.slices.columns.data(), a.slices.values.data(),
           a.slices.starts.data(), a.widths.data(), nullptr, a.row_part.starts.data(), a.row_part.columns.data(),
           a.row_part.values.data(), y.data(), y.data(), y.data(), extra...);
  };
  switch (variant) {
    case Variant::unit: solve(SPARSE_KERNEL(sv_fwd_ker_u)); break;
    case Variant::scaled: solve(SPARSE_KERNEL(sv_fwd_ker_n), inv_diag.data()); break;
    case Variant::recording: solve(SPARSE_KERNEL(sv_fwd_ker0), pre_scale.data(), inv_diag.data()); break;
    case Variant::corrected:
      solve(SPARSE_KERNEL(sv_fwd_ker1), pre_scale.data(), correction.data(), inv_diag.data());
      break;
  }
  EXPECT_TRUE(same_values(y, expected));
  EXPECT_TRUE(same_values(pre_scale, variant >= Variant::recording ? rests : std::vector<T>(order, poison<T>())));
  // The correcting kernel uses up its corrections and leaves zeros; the other variants must not
  // touch the array.
  EXPECT_TRUE(same_values(correction, variant == Variant::corrected ? std::vector<T>(order) : corrections));
}

template <class T>
void check_backward(Shape shape, Variant variant) {
  const auto [height, order, longest] = shape;
  Random random;
  // The slices are used as built, without an extra column, since the backward kernels are not
  // given the widths.
  const SolveSchedule<T> a(random_triangle<T>(random, order, longest, true), height, true);
  const auto b = random.uniform<T>(order), inv_diag = random.uniform<T>(order);
  std::vector<T> expected(order), sums(order);
  for (Int i = order - 1; i >= 0; --i) {
    const T start = model_sum(terms_of(a.outside[i], expected.data()));
    // Terms are summed with their own sign and taken from b in one subtraction, unlike the forward
    // solve, which subtracts them from b one after another. The recorded value is therefore this
    // sum, not the rest.
    sums[i] = model_sum(terms_of(a.inside[i], expected.data()), row_part_stages<T>(i >= order - order % height), start,
                        a.row_part.values_of(i));
    expected[i] = variant == Variant::unit ? b[i] - sums[i] : (b[i] - sums[i]) * inv_diag[i];
  }

  Guarded<T> y(b), row_sums(order);
  // The first row of the last slice, where the backward solve begins: 20 rows in fives give four
  // slices and an anchor of 15. Row starts, y and the extra arrays are passed from there, while
  // the middle y pointer stays at element 0 because columns count from the front.
  const Int anchor = (a.slices.count() - 1) * height;
  const Int count = order < height ? 0 : a.slices.count();  // A short slice is solved even when it is not counted.
  const auto solve = [&](auto kernel, auto... extra) {
    kernel(shape.height, count, shape.order % shape.height, a.slices.columns.data(), a.slices.values.data(),
           a.slices.starts.data(), nullptr, &a.row_part.starts[anchor], a.row_part.columns.data(),
           a.row_part.values.data(), &y[anchor], y.data(), &y[anchor], (extra + anchor)...);
  };
  if (variant == Variant::unit) solve(SPARSE_KERNEL(sv_bwd_ker0_u));
  if (variant == Variant::scaled) solve(SPARSE_KERNEL(sv_bwd_ker0), inv_diag.data());
  if (variant == Variant::recording) solve(SPARSE_KERNEL(sv_bwd_ker1), row_sums.data(), inv_diag.data());
  EXPECT_TRUE(same_values(y, expected));
  // Only the recording variant may write the row sums; in the others they must still be NaN.
  EXPECT_TRUE(same_values(row_sums, variant == Variant::recording ? sums : std::vector<T>(order, poison<T>())));
}

TYPED_TEST(SparseSolve, ScheduledSolvesApplyTheSliceThenTheRowPart) {
  for (const Shape shape : shapes) {
    for (const Variant variant : {Variant::unit, Variant::scaled, Variant::recording, Variant::corrected}) {
      SCOPED_TRACE(describe(shape.height, shape.order, static_cast<int>(variant)));
      check_forward<TypeParam>(shape, variant);
      // There is no backward kernel for corrections here, so that variant runs forward only.
      if (variant != Variant::corrected) check_backward<TypeParam>(shape, variant);
    }
  }
}

}  // namespace
}  // namespace ryn::test
