// Every DIA kernel: against a dense matrix on exact data, and against a scalar model on rounded data.
#include "ryn/spblas/dia.h"

#include "sparse/classic/division_model.h"
#include "sparse/classic/kernel_table.h"

namespace ryn::test {
namespace {

// Must stay defined through the three tables, since the lists included there expand it into pairs
// of a kernel's name and its address.
#define RYN_KERNEL(name) {#name, name},
const Kernel products[] = {
#include "ryn/spblas/dia_mm.def"
#include "ryn/spblas/dia_mv.def"
};
const Kernel triangular_solves[] = {
#include "ryn/spblas/dia_sm.def"
#include "ryn/spblas/dia_sv.def"
};
const Kernel diagonal_solves[] = {
#include "ryn/spblas/dia_diagonal_sm.def"
#include "ryn/spblas/dia_diagonal_sv.def"
};

using Ints = std::vector<Int>;

// The answer picks the function type that the address is cast to in multiply() and solve(), so a
// wrong one would call a kernel with the wrong arguments.
bool takes_matrix(const Kernel& kernel) { return kernel.name.find("mout") != std::string_view::npos; }
// True where op(A) has the stored distances negated and the stored shape turned round. A symmetric
// or Hermitian matrix stays in its own shape under transposition, and a skew-symmetric one is
// walked this way for 't' but not for 'c'.
bool walks_transpose(const Kernel& kernel) {
  return kernel.mirrored() ? kernel.structure == 'a' && kernel.op == 't' : kernel.transposed();
}

/// The kernel with the triangle that it takes from storage, which a transposed skew-symmetric one names the other way.
Kernel as_stored(Kernel kernel) {
  if (kernel.structure == 'a' && kernel.op == 't') kernel.lower = !kernel.lower;
  return kernel;
}

/// NaN in all that the kernel must not read.
template <class T>
struct Diagonals {
  // The initialiser of values reads ld and count, which works because both are declared before it.
  // Moving values above them would size it from indeterminate numbers.
  template <class Value>
  Diagonals(const Kernel& kernel, Int height, Int width, const Ints& stored, Value value)
      : rows(height), columns(width), distances(stored), values(ld * count, poison<T>()) {
    const Kernel reader = as_stored(kernel);
    for (Int p = 0; p < count; ++p) {
      // Whether an entry is used depends on the side of the main diagonal it lies on, so (0, d)
      // answers for the whole diagonal d: for a lower triangle, d = -1 gives -1 < 0 and is filled.
      // Other diagonals stay NaN.
      for (Int i = 0; i < rows && reader.uses(0, distances[p]); ++i) {
        if (inside(i, p)) values[i + p * ld] = value(distances[p]);
      }
    }
  }

  // Compares without forming i + distance, which would overflow for INT32_MAX as soon as i is 1.
  bool inside(Int i, Int p) const { return distances[p] >= -i && distances[p] < columns - i; }
  T operator()(Int i, Int p) const { return values[i + p * ld]; }

  // Repeated distances add up, as they must in the products. NaN from a diagonal that the kernel
  // does not use lands where Kernel::matrix() does not look.
  Dense dense() const {
    Dense sum{rows, columns};
    for (Int p = 0; p < count; ++p) {
      for (Int i = 0; i < rows; ++i) {
        if (inside(i, p)) sum(i, i + distances[p]) += wide((*this)(i, p));
      }
    }
    return sum;
  }

  Int rows;
  Int columns;
  Ints distances;
  Int ld = rows + 1;
  Int count = std::ssize(distances);
  std::vector<T> values;
};

/// The columns 2 to n + 1 of a padded matrix, the rest of which is NaN.
template <class T>
struct Operand {
  Operand(Int height, Int width, const std::vector<T>& values) : rows(height), n(width) {
    for (Int q = 0; q < n; ++q) std::copy_n(values.begin() + q * rows, rows, &(*this)(0, q));
  }
  explicit Operand(const Dense& x) : Operand(x.rows, x.columns, rounded<T>(x.values)) {}

  // Skips the leading padding column. Each column also ends in one padding cell, because ld is
  // rows + 1.
  T& operator()(Int i, Int q) { return cells[i + (q + 1) * ld]; }
  Dense dense() const { return Dense::of(rows, n, &cells[ld], ld); }

  Int rows;
  Int n;
  Int ld = rows + 1;
  std::vector<T> cells = std::vector<T>(ld * (n + 2), poison<T>());
};

template <class T>
std::vector<T> multiply(const Kernel& kernel, Int m, Int k, T alpha, const Diagonals<T>& a, const Operand<T>& b,
                        const Operand<T>& old_c) {
  const Guarded<T> c(old_c.cells);
  // Kernels of structure 'd' get no column count, which is why the tests of other values of k
  // leave them out.
  const Int* columns = kernel.structure == 'd' ? nullptr : &k;
  standin::take_axpy_calls();
  if (takes_matrix(kernel)) {
    // Matrix kernels get the start of the padded arrays and an inclusive range of columns counted
    // from 1. With b.n = 0 the range is 2 to 1, which is empty.
    kernel.as<DiaMatrixProduct<T>>()(ptr(2), ptr(b.n + 1), &m, columns, &alpha, a.values.data(), &a.ld,
                                     a.distances.data(), &a.count, b.cells.data(), &b.ld, nullptr, c.data(), &old_c.ld);
  } else {
    // Vector kernels have no column range, so they are pointed straight at the column after the
    // padding.
    kernel.as<DiaVectorProduct<T>>()(nullptr, nullptr, &m, columns, &alpha, a.values.data(), &a.ld, a.distances.data(),
                                     &a.count, &b.cells[b.ld], &c[old_c.ld]);
  }
  // A unit diagonal is the core's, a column at a time, unless the matrix has no rows or columns.
  const Int calls = kernel.unit && m != 0 && k != 0 ? b.n : 0;
  // Zero is what suppresses the calls, not a negative size: m = -1 with five columns expects five
  // calls and -5 elements in total.
  EXPECT_EQ(standin::take_axpy_calls(), (standin::AxpyCalls{calls, calls * m}));
  return c.values();
}

template <class T>
class DiaKernels : public ::testing::Test {};
TYPED_TEST_SUITE(DiaKernels, AllTypes);

TYPED_TEST(DiaKernels, ProductsMatchTheDenseMatrix) {
  using T = TypeParam;
  Random random;
  for_each_kernel<T>(products, [&](const Kernel& kernel) {
    const Int m = 43;
    const Int k = kernel.structure == 'g' ? 50 : m;
    const Int n = takes_matrix(kernel) ? 5 : 1;
    // Unsorted, with -1 and 0 repeated. Some distances reach just a few rows, such as 42 in a
    // matrix 43 wide, and 50, -50 and the two extremes of the integer type miss the matrix
    // altogether.
    const Ints distances = {2, -1, 0, 5, -3, -1, 0, 42, INT32_MIN, -40, 50, 1, INT32_MAX, -50};
    const bool turned = walks_transpose(kernel);
    const Diagonals<T> a(kernel, turned ? k : m, turned ? m : k, distances, [&](Int) { return random.small<T>(); });
    Dense op_a = as_stored(kernel).matrix(a.dense());
    // Kernel::matrix() conjugates the whole Hermitian matrix for 't', but the kernels take the
    // main diagonal as stored. Conjugating it again restores it: a stored 2 + 3i became 2 - 3i and
    // is 2 + 3i once more.
    for (Int i = 0; i < m && kernel.structure == 'h' && kernel.op == 't'; ++i) op_a(i, i) = std::conj(op_a(i, i));
    const Operand<T> b(k, n, random.small<T>(k * n));
    const Operand<T> c(m, n, random.small<T>(m * n));
    const T alpha = rounded<T>(Wide{3, 2});
    const Operand<T> expected(c.dense() + wide(alpha) * (op_a * b.dense()));
    // Compares the padding as well as the n columns, so a write outside them shows up.
    EXPECT_TRUE(same_values(multiply(kernel, m, k, alpha, a, b, c), expected.cells));
    if (takes_matrix(kernel)) {
      EXPECT_TRUE(same_bits(multiply(kernel, m, k, alpha, a, Operand<T>(k, 0, {}), c), c.cells));
    }

    for (const Int no_rows : {0, -1}) EXPECT_TRUE(same_bits(multiply(kernel, no_rows, k, alpha, a, b, c), c.cells));
    if (kernel.structure == 'd') return;
    EXPECT_TRUE(same_bits(multiply(kernel, m, 0, alpha, a, b, c), c.cells));
    // With k = -1 no stored diagonal contributes, yet a unit diagonal is still added, unlike with
    // k = 0 just above.
    const Operand<T> only_ones = kernel.unit ? Operand<T>(c.dense() + wide(alpha) * b.dense()) : c;
    EXPECT_TRUE(same_values(multiply(kernel, m, -1, alpha, a, b, c), only_ones.cells));
  });
}

/// The terms of diagonal p in the rows [first, past) of op(A), one at a time.
template <class T>
void model_diagonal(const Kernel& kernel, const Diagonals<T>& a, Int p, Int first, Int past, T alpha, Operand<T>& b,
                    Operand<T>& c) {
  // The distance within op(A). A value stored at row 4 with distance 2 belongs to column 6, so in
  // the transpose it sits at row 6 with d = -2, and value(6) finds it again at stored row 6 - 2 =
  // 4. Distances must be small enough to negate, which INT32_MIN is not.
  const Int d = walks_transpose(kernel) ? -a.distances[p] : a.distances[p];
  const bool hermitian = kernel.structure == 'h';
  const bool conjugated = hermitian ? kernel.op == 't' && d != 0 : kernel.op == 'c';
  const auto value = [&](Int i) {
    const T v = a(walks_transpose(kernel) ? i + d : i, p);
    return conjugated ? conj(v) : v;
  };
  // The term of the entry reflected across the main diagonal, which reads b at i and adds to c at
  // i + d. The main diagonal is its own reflection and would otherwise count twice.
  const auto add_image = [&](Int i) {
    if (!kernel.mirrored() || d == 0) return;
    const T term = (alpha * (hermitian ? conj(value(i)) : value(i))) * b(i, 0);
    c(i + d, 0) += kernel.structure == 'a' ? -term : term;
  };
  // Where alpha is multiplied in changes the rounding, so the grouping has to follow the kernel.
  const bool operand_first = kernel.structure == 'd' && !takes_matrix(kernel);
  for (Int i = first; i < past; ++i) {
    c(i, 0) += operand_first ? value(i) * (alpha * b(i, 0)) : (alpha * value(i)) * b(i + d, 0);
    // Matrix kernels alternate between an entry and its reflection, while vector kernels finish
    // the direct terms of the range first. With d = 1, c(1) therefore gets the reflected term of
    // row 0 before its own direct term here, and after it in the loop below. The order shows in
    // the rounded sum.
    if (takes_matrix(kernel)) add_image(i);
  }
  for (Int i = first; i < past && !takes_matrix(kernel); ++i) add_image(i);
}

/// The tiles end at the listed rows and columns of op(A). Mirrored terms reach up to the larger of the two.
template <class T>
void expect_model_product(const Kernel& kernel, const Ints& distances, const Ints& row_ends, const Ints& column_ends) {
  Random random;
  const Int m = row_ends.back();
  const Int k = column_ends.back();
  const Int both = std::max(m, k);
  const bool turned = walks_transpose(kernel);
  const Diagonals<T> a(kernel, turned ? k : m, turned ? m : k, distances, [&](Int) { return random.uniform<T>(); });
  Operand<T> b(both, 1, random.uniform<T>(both));
  Operand<T> c(both, 1, random.uniform<T>(both));
  const T alpha = random.uniform<T>();
  // Has to run before the model, which updates c in place.
  const auto actual = multiply(kernel, m, k, alpha, a, b, c);
  // The unit diagonal comes before the tiles and covers all m rows, even when k is smaller.
  for (Int i = 0; i < m && kernel.unit; ++i) c(i, 0) += alpha * b(i, 0);
  for (Int top = 0; const Int bottom : row_ends) {
    for (Int left = 0; const Int right : column_ends) {
      for (Int p = 0; p < a.count; ++p) {
        if (!as_stored(kernel).uses(0, distances[p])) continue;
        const Int d = walks_transpose(kernel) ? -distances[p] : distances[p];
        // Keeps row i within the row tile and column i + d within the column tile. For d = -3000,
        // rows 0 to 20000 and columns 5000 to 10000 give the rows from 8000 up to 13000. A
        // diagonal that misses the tile gives first >= past and adds nothing.
        model_diagonal(kernel, a, p, std::max(top, left - d), std::min(bottom, right - d), alpha, b, c);
      }
      left = right;
    }
    top = bottom;
  }
  EXPECT_TRUE(same_values(actual, c.cells));
}

TYPED_TEST(DiaKernels, ProductsGroupAndOrderTheirTerms) {
  for_each_kernel<TypeParam>(products, [](const Kernel& kernel) {
    const Ints distances = {7, -2, 0, 1, -9, 60, 3, 0, -1, -70};
    expect_model_product<TypeParam>(kernel, distances, {83}, {83});
    if (kernel.structure == 'd') return;
    expect_model_product<TypeParam>(kernel, distances, {83}, {61});
    expect_model_product<TypeParam>(kernel, distances, {61}, {83});
  });
}

TEST(DiaProducts, TilesOrderTheTerms) {
  for_each_kernel<double>(products, [](const Kernel& kernel) {
    const std::string_view kind = kernel.letters.substr(5, 4);
    if (kind != "ng__" && kind != "tg__" && kind != "nsln" && kind != "nsuu" && kind != "tal_") return;
    // Tiles are 20000 rows by 5000 columns, and the last of each takes in the remainder instead of
    // leaving a short tile: 24999 rows and 9999 columns.
    expect_model_product<double>(kernel, {4000, -3000, 1, -1, 0, -21000, 2, -100}, {20000, 44999},
                                 {5000, 10000, 15000, 20000, 25000, 30000, 35000, 44999});
  });
}

// Solves.

/// Positions count from 1.
struct Positions {
  Int first;
  Int last;
  Int main;
};

template <class T>
std::vector<T> solve(const Kernel& kernel, Int m, const Diagonals<T>& a, Positions at, const Operand<T>& b) {
  const Guarded<T> y(b.cells);
  // The position of the main diagonal goes in the slot of the kernel's own triangle, and the other
  // slot is null. Unit kernels get null in both.
  const Int* upper = kernel.unit || kernel.lower ? nullptr : &at.main;
  const Int* lower = kernel.unit || !kernel.lower ? nullptr : &at.main;
  const T* values = a.values.data();
  const Int* distances = a.distances.data();
  if (kernel.structure == 'd' && takes_matrix(kernel)) {
    kernel.as<DiaDiagonalMatrixSolve<T>>()(&m, &b.n, values, &a.ld, distances, &a.count, &y[b.ld], &b.ld);
  } else if (kernel.structure == 'd') {
    kernel.as<DiaDiagonalVectorSolve<T>>()(&m, values, &a.ld, distances, &a.count, &y[b.ld]);
  } else if (takes_matrix(kernel)) {
    kernel.as<DiaMatrixSolve<T>>()(ptr(2), ptr(b.n + 1), &m, values, &a.ld, distances, nullptr, y.data(), &b.ld,
                                   &at.first, &at.last, upper, lower);
  } else {
    kernel.as<DiaVectorSolve<T>>()(&m, values, &a.ld, distances, &y[b.ld], &at.first, &at.last, upper, lower);
  }
  return y.values();
}

// Eleven is one group of eight columns and three left over, so both kinds of quotient in
// model_substitution() occur.
Int columns_for(const Kernel& kernel) { return takes_matrix(kernel) ? 11 : 1; }

/// Both triangles, the nearest diagonals `gap` from the main one.
Ints band(Int gap) { return {-99, -2 * gap - 1, -gap - 1, -gap, 0, gap, gap + 1, 2 * gap + 1, 99}; }
// In band(), positions 1 to 4 lie below the main diagonal, 5 is the main one and 6 to 9 lie above.
// The outermost, at -99 and 99, fall outside the matrices tested here.
Positions band_positions(const Kernel& kernel) { return kernel.lower ? Positions{1, 4, 5} : Positions{6, 9, 5}; }

TYPED_TEST(DiaKernels, TriangularSolvesUndoTheDenseProduct) {
  using T = TypeParam;
  Random random;
  for_each_kernel<T>(triangular_solves, [&](const Kernel& kernel) {
    const Int m = 14;
    const Int n = takes_matrix(kernel) ? 3 : 1;
    for (const Int gap : {1, 3}) {
      const Diagonals<T> a(kernel, m, m, band(gap), [&](Int d) {
        return d == 0 ? rounded<T>(Wide{2, -2}) : random.small<T>();
      });
      const Operand<T> x(m, n, random.small<T>(m * n));
      const Operand<T> b(kernel.matrix(a.dense()) * x.dense());
      // b was formed as op(A) x, so the solve has to give x back.
      EXPECT_TRUE(same_values(solve(kernel, m, a, band_positions(kernel), b), x.cells));
      EXPECT_TRUE(same_bits(solve(kernel, 0, a, band_positions(kernel), b), b.cells));
    }
  });
}

/// Row by row: each gathers its terms by the block of their source, and within a block by position.
template <class T>
void model_substitution(const Kernel& kernel, const Diagonals<T>& a, Positions at, Int height, Operand<T>& y, Int q) {
  const Int m = a.rows;
  // A lower triangle is solved from the top and an upper one from the bottom; transposing swaps
  // the two.
  const bool forward = kernel.lower != kernel.transposed();
  const auto op = [&](T value) { return kernel.op == 'c' ? conj(value) : value; };
  // Blocks are numbered in the order they are solved, so a backward solve has block 0 at the last
  // rows.
  const auto block_of = [&](Int i) { return (forward ? i : m - 1 - i) / height; };
  for (Int step = 0; step < m; ++step) {
    const Int i = forward ? step : m - 1 - step;
    // Stops short of the row's own block. That loses no term as long as height is no more than the
    // nearest distance, because rows of one block then do not depend on each other.
    for (Int block = 0; block < block_of(i); ++block) {
      for (Int k = at.first; k <= at.last; ++k) {
        // A transposed lower triangle is taken from the last position to the first, the others in
        // ascending order.
        const Int p = (kernel.lower && kernel.transposed() ? at.first + at.last - k : k) - 1;
        const Int j = kernel.transposed() ? i - a.distances[p] : i + a.distances[p];
        if (j >= 0 && j < m && block_of(j) == block) y(i, q) -= op(a(kernel.transposed() ? j : i, p)) * y(j, q);
      }
    }
    const Int size = std::min(height, m - block_of(i) * height);
    // The place counts from the block's top row in both directions. For m = 42 and height 11, a
    // backward solve starts at row 41 with place 10, so rows 31 to 38 are the estimated ones and
    // 39 to 41 are divided.
    const Int place = forward ? step % height : size - 1 - step % height;
    const bool estimated = takes_matrix(kernel) ? q < y.n / 8 * 8 : place < size / 8 * 8;
    if (!kernel.unit) y(i, q) = model_quotient(y(i, q), op(a(i, at.main - 1)), estimated);
  }
}

TYPED_TEST(DiaKernels, TriangularSolvesKeepTheirOrdersOfOperations) {
  using T = TypeParam;
  Random random;
  for_each_kernel<T>(triangular_solves, [&](const Kernel& kernel) {
    const Int m = 42;
    const Int n = columns_for(kernel);
    const auto check = [&](Int gap, Positions at, Int height) {
      SCOPED_TRACE(describe(gap, at.first, at.last));
      const Diagonals<T> a(kernel, m, m, band(gap), [&](Int) { return random.uniform<T>(); });
      Operand<T> y(m, n, random.uniform<T>(m * n));
      const auto actual = solve(kernel, m, a, at, y);
      for (Int q = 0; q < n; ++q) model_substitution(kernel, a, at, height, y, q);
      EXPECT_TRUE(same_values(actual, y.cells));
    };
    // The nearest distance sets the block height. In vector kernels, blocks of 1 or 3 rows have no
    // group of eight, while those of 11 have one and three rows over.
    for (const Int gap : {1, 3, 11}) check(gap, band_positions(kernel), gap);

    // Empty triangles, whose near end is at position 0, the main diagonal, the other triangle and their own.
    check(11, kernel.lower ? Positions{1, 0, 5} : Positions{0, 9, 5}, m);
    check(11, {5, 5, 5}, m);
    check(11, kernel.lower ? Positions{7, 6, 5} : Positions{4, 3, 5}, m);
    // Nothing is subtracted here either, but the near end now lies in the kernel's own triangle,
    // so its distance sets blocks of 11 rows. In vector kernels that moves the estimated
    // quotients: 8 in each block, where a single block of 42 has 40 in a row.
    check(11, kernel.lower ? Positions{5, 4, 5} : Positions{6, 5, 5}, 11);
  });
}

TYPED_TEST(DiaKernels, DiagonalSolvesDivideByEachMainDiagonalInTurn) {
  using T = TypeParam;
  Random random;
  for_each_kernel<T>(diagonal_solves, [&](const Kernel& kernel) {
    const Int m = 23;
    const Int n = columns_for(kernel);
    const auto uniform = [&](Int) { return random.uniform<T>(); };
    Operand<T> y(m, n, random.uniform<T>(m * n));
    // Without a main diagonal among the distances, the right-hand side must come back unchanged.
    EXPECT_TRUE(same_bits(solve<T>(kernel, m, {kernel, m, m, {-1, 1}, uniform}, {}, y), y.cells));

    const Diagonals<T> a(kernel, m, m, {1, 0, -1, 0}, uniform);
    const auto actual = solve(kernel, m, a, {}, y);
    // Distance 0 is stored twice, at these two indices, and y is divided by both in that order.
    for (const Int p : {1, 3}) {
      for (Int q = 0; q < n; ++q) {
        // The split is by row for matrix kernels too, and comes at 20 of 23 rows, where groups of
        // eight would end at 16.
        for (Int i = 0; i < m; ++i)
          y(i, q) = model_quotient(y(i, q), kernel.op == 'c' ? conj(a(i, p)) : a(i, p), i < 20);
      }
    }
    EXPECT_TRUE(same_values(actual, y.cells));
  });
}

TEST(DiaSolves, DivisorsBeyondTheEstimateAreDividedButZeroIsNot) {
  const auto check = [](const Kernel& kernel) {
    if (kernel.unit) return;
    // Eight rows, and eight columns for matrix kernels, leave no remainder, so the elements all
    // fall where the estimate would be used.
    const Int m = 8;
    const Int n = takes_matrix(kernel) ? 8 : 1;
    const auto expect = [&](float x, float d, float quotient) {
      const Diagonals<float> a(kernel, m, m, {0}, [=](Int) { return d; });
      const auto actual = solve<float>(kernel, m, a, {1, 1, 1}, {m, n, std::vector(m * n, x)});
      EXPECT_TRUE(same_values(actual, Operand<float>(m, n, std::vector(m * n, quotient)).cells));
    };
    // A finite d divided by itself is exactly 1. For an infinite d the estimate is r = 0, and r *
    // d would turn the result into NaN instead of 0.
    for (const float d : extreme_divisors) std::isinf(d) ? expect(1, d, 0) : expect(d, d, 1);
    // Division would give infinity. The estimate of 1 / 0 is infinite, and multiplying it by the
    // zero divisor gives NaN, which is the result expected here.
    expect(1, 0, poison<float>());
  };
  for_each_kernel<float>(triangular_solves, check);
  for_each_kernel<float>(diagonal_solves, check);
}

}  // namespace
}  // namespace ryn::test
