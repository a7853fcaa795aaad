// Every CSR kernel with one vector: against a dense matrix on exact data, and against a scalar model on rounded data.
#include "ryn/spblas/csr_mv.h"

#include "sparse/classic/csr_matrix.h"
#include "sparse/classic/kernel_table.h"

namespace ryn::test {
namespace {

// The includes below expand this macro once for each listed kernel, which puts its name as a
// string beside its function. takes_range() relies on that string, so a kernel's name has to keep
// its ending.
#define RYN_KERNEL(name) {#name, name},
const Kernel products[] = {
#include "ryn/spblas/csr_mv_par.def"
#include "ryn/spblas/csr_mv_seq.def"
};
const Kernel solves[] = {
#include "ryn/spblas/csr_sv.def"
};

bool takes_range(const Kernel& kernel) { return kernel.name.ends_with("par"); }
// A slice of these kernels scales y beyond its own rows, since mirrored and transposed rows add to
// elements elsewhere. When y is built up from slices, just the first may pass the real beta.
bool scales_all_of_y(const Kernel& kernel) { return !takes_range(kernel) || kernel.mirrored() || kernel.transposed(); }
bool plain_symmetric(const Kernel& kernel) { return kernel.structure == 's' && kernel.op == 'n' && !kernel.unit; }
// These sum the whole stored row first and correct for the unused entries afterwards, so they read
// both triangles. as_argument() must not put NaN there, and mirror() follows the same two steps.
bool two_pass(const Kernel& kernel) {
  return kernel.structure == 'a' || (kernel.mirrored() && kernel.base == 0 && !plain_symmetric(kernel));
}

template <class T>
std::vector<T> multiply(const Kernel& kernel, const CsrMatrix<T>& a, Int first, Int last, T alpha,
                        const std::vector<T>& x, T beta, const std::vector<T>& old_y) {
  const Bounds rows(a.pointers);
  const Guarded<T> y(old_y);
  // In an upper triangle, rows from first on touch no element before first - 1. These kernels
  // therefore get x and y from that element on and a shorter length: first = 18 with 41 elements
  // gives shift 17 and k = 24.
  const Int shift = plain_symmetric(kernel) && !kernel.lower ? first - 1 : 0;
  const Int k = y.size() - shift;
  if (takes_range(kernel)) {
    kernel.as<CsrRangeProduct<T>>()(&first, &last, nullptr, scales_all_of_y(kernel) ? &k : nullptr, &alpha,
                                    a.values.data(), a.columns.data(), rows.starts.data(), rows.ends.data(),
                                    x.data() + shift, y.data() + shift, &beta);
  } else {
    // There is no first row to pass here, so last is the number of rows and callers have to start
    // at 1.
    kernel.as<CsrWholeProduct<T>>()(&last, &k, &alpha, a.values.data(), a.columns.data(), rows.starts.data(),
                                    rows.ends.data(), x.data(), y.data(), &beta);
  }
  return y.values();
}

template <class T>
std::vector<T> solve(const Kernel& kernel, const CsrMatrix<T>& a, T alpha, const std::vector<T>& b) {
  const Bounds rows(a.pointers);
  const Guarded<T> y(b);
  // The solution replaces the right-hand side in y, which starts as a copy of b. A scale factor
  // goes to the diagonal kernels alone.
  kernel.as<CsrSolve<T>>()(ptr(a.rows()), kernel.structure == 'd' ? &alpha : nullptr, a.values.data(), a.columns.data(),
                           rows.starts.data(), rows.ends.data(), y.data());
  return y.values();
}

/// NaN in every entry that the kernel must ignore.
template <class T>
CsrMatrix<T> as_argument(const Kernel& kernel, Dense stored) {
  for (Index i = 0; i < stored.rows && !two_pass(kernel); ++i) {
    for (Index j = 0; j < stored.columns; ++j) {
      // Just the nonzero places turn into NaN, so the pattern of stored entries stays that of the
      // dense matrix.
      if (!kernel.uses(i, j) && stored(i, j) != Wide{}) stored(i, j) = wide(poison<T>());
    }
  }
  return CsrMatrix<T>::of(stored, kernel.base);
}

/// Rows from empty to full, so that every length of block is met.
template <class T>
Dense thickening_rows(Index rows, Index columns, Random& random) {
  // With 41 rows the draw is from 0 to 33: row 0 stays empty, row 10 fills about 10 places in 34,
  // and from row 34 on every place gets a draw of small().
  return Dense::generate(rows, columns,
                         [&](Index i, Index) { return random.integer(0, rows - 8) < i ? wide(random.small<T>()) : 0; });
}

template <class T>
class CsrVector : public ::testing::Test {};
TYPED_TEST_SUITE(CsrVector, AllTypes);

TYPED_TEST(CsrVector, ProductsMatchTheDenseMatrix) {
  using T = TypeParam;
  Random random;
  for_each_kernel<T>(products, [&](const Kernel& kernel) {
    const Int m = 41;
    const Dense stored = thickening_rows<T>(m, kernel.structure == 'g' ? 45 : m, random);
    const Dense op_a = kernel.matrix(stored);
    auto a = as_argument<T>(kernel, stored);
    // Descending columns make sure that the products do not count on sorted rows.
    a.reverse_rows();
    const T alpha = rounded<T>(Wide{3, 2});
    const T beta = rounded<T>(Wide{-2, 1});
    const auto x = random.small<T>(op_a.columns);
    const auto y = random.small<T>(op_a.rows);
    const auto product = op_a * widened(x);
    std::vector<Wide> scaled;
    std::vector<Wide> updated;
    for (Index i = 0; i < op_a.rows; ++i) {
      scaled.push_back(wide(alpha) * product[i]);
      updated.push_back(scaled[i] + wide(beta) * wide(y[i]));
    }
    // The old y is all NaN and beta is minus zero, so y has to be overwritten and not multiplied.
    EXPECT_TRUE(same_values(multiply(kernel, a, 1, m, alpha, x, -T{}, std::vector(y.size(), poison<T>())), scaled));

    // Two slices, the second adding to the first.
    const Int middle = takes_range(kernel) ? 17 : m;
    auto sliced = multiply(kernel, a, 1, middle, alpha, x, beta, y);
    // Where the first slice has scaled all of y, the second passes one, as beta would otherwise
    // count twice. The other kernels scale just rows 18 to 41 here and still need the real beta.
    if (middle < m)
      sliced = multiply(kernel, a, middle + 1, m, alpha, x, scales_all_of_y(kernel) ? one<T> : beta, sliced);
    EXPECT_TRUE(same_values(sliced, updated));

    // An empty range is no reason to skip the scaling: kernels that scale all of y must still
    // clear it, while the others have no row to write.
    const auto after_no_rows = multiply(kernel, a, 1, 0, alpha, x, T{}, y);
    EXPECT_TRUE(same_bits(after_no_rows, scales_all_of_y(kernel) ? std::vector<T>(y.size()) : y));
  });
}

TYPED_TEST(CsrVector, UnitDiagonalProductsHandAllRowsToTheCoreInOneCall) {
  using T = TypeParam;
  const CsrMatrix<T> no_entries{0, Ints(4, 0)};
  const std::vector<T> x(3, one<T>);
  for_each_kernel<T>(products, [&](const Kernel& kernel) {
    if (kernel.structure != 'd' || !kernel.unit) return;
    // The count goes to the core as it is, so even 0 and -1 must arrive there in exactly one call.
    for (const Int m : {3, 0, -1}) {
      standin::take_axpy_calls();
      multiply(kernel, no_entries, 1, m, one<T>, x, one<T>, x);
      EXPECT_EQ(standin::take_axpy_calls(), (standin::AxpyCalls{1, m}));
    }
  });
}

TYPED_TEST(CsrVector, SolvesUndoTheDenseProduct) {
  using T = TypeParam;
  Random random;
  for_each_kernel<T>(solves, [&](const Kernel& kernel) {
    const Int m = 41;
    Dense stored = sparse_integers<T>(m, m, 70, random);
    const Wide divisor = is_complex<T> ? Wide{1, -1} : 2;
    // For unit kernels the even rows store no diagonal and the odd rows hold one that must be
    // ignored. The divisors 2 and 1 - i have exact reciprocals, so the solution comes back without
    // rounding.
    for (Index i = 0; i < m; ++i) stored(i, i) = kernel.unit && i % 2 == 0 ? 0 : divisor;
    auto x = random.small<T>(m);
    const auto b = rounded<T>(kernel.matrix(stored) * widened(x));
    const T alpha = rounded<T>(Wide{3, 1});
    if (kernel.structure == 'd') {
      // The diagonal solve also multiplies by alpha, so the expected solution is alpha * x.
      for (T& element : x) element = alpha * element;
    }
    EXPECT_TRUE(same_values(solve(kernel, as_argument<T>(kernel, stored), alpha, b), x));

    const CsrMatrix<T> empty_row{kernel.base, {0, 0}};
    EXPECT_EQ(std::isfinite(real_part(solve(kernel, empty_row, alpha, {one<T>})[0])), kernel.unit);
  });
}

// The orders of operations.

bool conjugated(const Kernel& kernel) { return kernel.op == (kernel.structure == 'h' ? 't' : 'c') || kernel.op == 's'; }

// The order for general products, for the full first pass of two-pass kernels and for upper
// substitutions. It depends on type, structure and base, and for zero-based complex double also on
// conjugation.
Stages stages_of(const Kernel& kernel) {
  const bool general = kernel.structure == 'g';
  const bool zero_based = kernel.base == 0;
  const Stage eight{8, {4, 2, 1}};
  const Stage four{4, {2, 1}};
  const Stage two{2, {1}};
  switch (kernel.type) {
    case 's':
      if (general) return {eight};
      return {zero_based ? Stage{32, {8, 4, 2, 1}} : Stage{32, {8, 16, 4, 2, 1}}, eight};
    case 'd': return {general && !zero_based ? two : Stage{8, {2, 4, 1}}};
    case 'c':
      if (general) return {{zero_based ? 8 : 4, {2, 1}}};
      return {{16, {2, 1}}, four};
    default:
      if (general && !zero_based) return {two};
      if (zero_based && conjugated(kernel)) return {{8, {1}}, two};
      return {{8, {1}}};
  }
}

/// What one row adds to y, in the kernel's order of operations.
template <class T>
struct RowModel {
  const Kernel& kernel;
  const CsrMatrix<T>& a;
  Index i;
  T alpha;
  const std::vector<T>& x;
  std::vector<T>& y;

  template <class Visit>
  void entries(Visit visit) const {
    a.for_each_in_row(i, [&](Index j, T value) { visit(j, conjugated(kernel) ? conj(value) : value); });
  }

  std::vector<T> terms(bool only_used) const {
    std::vector<T> result;
    // An unused entry becomes a zero and is not dropped, because the places of the later terms
    // decide which partial sums they join.
    entries([&](Index j, T value) { result.push_back(only_used && !kernel.uses(i, j) ? T{} : value * x[j]); });
    return result;
  }

  T seed() const { return kernel.unit ? x[i] : T{}; }

  T gathered() const {
    if (kernel.structure == 'g') return staged_sum(terms(false), stages_of(kernel));
    if (kernel.type == 's') return staged_sum(terms(true), {{32, {4, 2, 1}}}, seed());
    if (kernel.type == 'c') return staged_sum(terms(true), {{16, {2, 1}}}, seed());
    return staged_sum(terms(true), {}, seed());
  }

  void scatter() const {
    entries([&](Index j, T value) {
      // The two products are equal in mathematics but round differently: unit kernels multiply
      // alpha into the entry, the others into x[i].
      if (kernel.uses(i, j)) y[j] += kernel.unit ? (alpha * value) * x[i] : (alpha * x[i]) * value;
    });
    if (kernel.unit) y[i] += alpha * x[i];
  }

  void diagonal() const {
    if (kernel.unit) return scatter();
    std::vector<T> lanes(kernel.type == 's' ? 8 : 4);
    // In single precision full blocks go to the lanes and the remainder straight to y[i]. With 8
    // lanes and 19 entries, a diagonal entry at position 10 joins lane 2, and one at position 17
    // goes to y[i]. Double types put nothing in the lanes.
    const std::size_t in_lanes = is_single<T> ? terms(false).size() / lanes.size() * lanes.size() : 0;
    std::size_t k = 0;
    entries([&](Index j, T value) {
      if (j == i) (k < in_lanes ? lanes[k % lanes.size()] : y[i]) += (alpha * value) * x[i];
      ++k;
    });
    y[i] += kernel.type == 's' ? tree_sum(lanes, {4, 2, 1}) : tree_sum(lanes, {2, 1});
  }

  void mirror() const {
    // A two-pass kernel starts from the sum of the whole row and repairs it below; the others sum
    // just the entries they use, starting from the unit diagonal if there is one.
    T sum = two_pass(kernel) ? staged_sum(terms(false), stages_of(kernel)) : staged_sum(terms(true), {}, seed());
    const bool replaces_diagonal = two_pass(kernel) && !kernel.uses(i, i);
    T excess{};
    entries([&](Index j, T value) {
      if (kernel.strictly_inside(i, j)) {
        const T image = kernel.structure == 'h' ? conj(value) : value;
        y[j] += (alpha * x[i]) * (kernel.structure == 'a' ? -image : image);
      } else if (replaces_diagonal) {
        // When the stored diagonal is not used, the unused terms are collected with alpha and
        // leave y[i] at the end. Otherwise they are taken from the sum before alpha is applied,
        // and the diagonal stays in.
        excess += (alpha * value) * x[j];
      } else if (two_pass(kernel) && j != i) {
        sum -= value * x[j];
      }
    });
    // The brackets fix the rounding. For a unit diagonal with a stored 5, and x[i], alpha and y[i]
    // being 1, 1 and 0, this gives 0 + 5 - 5, and the next line adds the 1.
    y[i] = (y[i] + alpha * sum) - excess;
    if (replaces_diagonal && kernel.unit) y[i] += alpha * x[i];
  }

  void add() const {
    // The order of these tests matters: a mirrored or diagonal kernel may be transposed too, and
    // must not end in scatter().
    if (kernel.mirrored()) return mirror();
    if (kernel.structure == 'd') return diagonal();
    if (kernel.transposed()) return scatter();
    y[i] += alpha * gathered();
  }
};

/// Row i has i entries, unsorted and with repeats, many of them on the diagonal.
template <class T>
CsrMatrix<T> rough_rows(Int m, Int base, Random& random) {
  CsrMatrix<T> a{base};
  for (Int i = 0; i < m; ++i) {
    for (Int k = 0; k < i; ++k) a.append(random.integer(0, 4) == 0 ? i : random.integer(0, m - 1), random.uniform<T>());
    a.end_row();
  }
  return a;
}

TYPED_TEST(CsrVector, ProductsKeepTheirOrderOfOperations) {
  using T = TypeParam;
  Random random;
  const Int m = 75;
  const CsrMatrix<T> by_base[] = {rough_rows<T>(m, 0, random), rough_rows<T>(m, 1, random)};
  const auto x = random.uniform<T>(m);
  const auto y = random.uniform<T>(m);
  const T alpha = random.uniform<T>();
  const T beta = random.uniform<T>();
  for_each_kernel<T>(products, [&](const Kernel& kernel) {
    const CsrMatrix<T>& a = by_base[kernel.base];
    auto expected = y;
    // All of y is scaled before the first row, because mirrored and transposed rows add to
    // elements of other rows.
    for (T& element : expected) element = beta * element;
    for (Index i = 0; i < m; ++i) RowModel<T>{kernel, a, i, alpha, x, expected}.add();
    EXPECT_TRUE(same_values(multiply(kernel, a, 1, m, alpha, x, beta, y), expected));
  });
}

TYPED_TEST(CsrVector, SubstitutionsKeepTheirOrderOfSummation) {
  using T = TypeParam;
  Random random;
  const Int m = 75;
  // A diagonal of ones makes the divisions exact, so a difference in the result comes from the
  // order of summation.
  const Dense stored =
      Dense::generate(m, m, [&](Index i, Index j) { return i == j ? 1 : wide(random.uniform<T>()) / 4.0L; });
  const CsrMatrix<T> by_base[] = {CsrMatrix<T>::of(stored, 0), CsrMatrix<T>::of(stored, 1)};
  const auto b = random.uniform<T>(m);
  for_each_kernel<T>(solves, [&](const Kernel& kernel) {
    if (kernel.transposed() || kernel.structure == 'd') return;
    auto x = b;
    for (Index step = 0; step < m; ++step) {
      const Index i = kernel.lower ? step : m - 1 - step;
      std::vector<T> terms;
      // RowModel serves here just to walk the row with its conjugation, so alpha and y do not
      // matter. Both matrices hold the same elements with columns counted from 0, so the first
      // will do for either base.
      RowModel<T>{kernel, by_base[0], i, T{}, x, x}.entries([&](Index j, T value) {
        // Entries outside the triangle are dropped here and not zeroed, so the blocks are counted
        // from the first used entry.
        if (kernel.strictly_inside(i, j)) terms.push_back(value * x[j]);
      });
      x[i] -= staged_sum(terms, kernel.lower ? Stages{} : stages_of(kernel));
    }
    EXPECT_TRUE(same_values(solve(kernel, by_base[kernel.base], T{}, b), x));
  });
}

TEST(CsrVectorQuotient, SquaresOfTheDivisorDoNotOverflow) {
  for_each_kernel<ComplexD>(solves, [](const Kernel& kernel) {
    if (kernel.unit) return;
    // The square of 2^700 is 2^1400, beyond the range of double, so a quotient formed with the
    // plain squared modulus would not give 1.
    const CsrMatrix<ComplexD> a{kernel.base, {0, 1}, {kernel.base}, {{0x1p700, 0}}};
    EXPECT_EQ(solve(kernel, a, one<ComplexD>, {{0x1p700, 0}})[0], one<ComplexD>);
  });
}

TEST(CsrThreeArray, PlainProductSumsInGroupsOfFour) {
  Random random;
  const Int m = 20;
  const auto a = rough_rows<double>(m, 1, random);
  const auto x = random.uniform<double>(m);
  std::vector<double> expected(m, poison<double>());
  // The call covers rows 1 to m - 1, so the last element has to keep its poison.
  for (Index i = 0; i < m - 1; ++i) {
    std::vector<double> groups(m);
    Index k = 0;
    // Four entries in a row share a group, and the groups are then added up: row 10 has groups of
    // 4, 4 and 2.
    a.for_each_in_row(i, [&](Index j, double value) { groups[k++ / 4] += value * x[j]; });
    expected[i] = staged_sum(groups, {});
  }
  const Guarded<double> y(m);
  ryn_spblas_avx_dcsr1ng__f__gemvout_par(ptr(1), ptr(m - 1), nullptr, nullptr, nullptr, a.values.data(),
                                         a.columns.data(), a.pointers.data(), nullptr, x.data(), y.data());
  EXPECT_TRUE(same_bits(y, expected));
}

TEST(CsrThreeArray, SymmetricProductAccumulates) {
  Random random;
  const Int m = 30;
  // Any value other than 0 selects the lower triangle, hence 5 and not 1.
  for (const Int lower : {0, 5}) {
    const Dense triangle = Dense::generate(m, m, [&](Index i, Index j) {
      // A diagonal entry is stored in rows 1, 4, 7 and so on, so the kernel meets rows with and
      // without one.
      const bool stored = i == j ? i % 3 == 1 : (j < i) == (lower != 0);
      return stored ? random.uniform<double>() : 0;
    });
    auto a = CsrMatrix<double>::of(triangle);
    const auto x = random.uniform<double>(m);
    auto expected = random.uniform<double>(m);
    const Guarded<double> y(expected);
    for (Index i = 0; i < m; ++i) {
      std::vector<double> terms;
      a.for_each_in_row(i, [&](Index j, double value) {
        expected[j] += x[i] * value;
        // The line above has already added the diagonal term to y[i], so it is left out of the sum
        // to count once.
        if (j != i) terms.push_back(value * x[j]);
      });
      expected[i] += staged_sum(terms, {{8, {1}}});
    }
    // This routine takes pointers from 0 with columns from 1. The change has to follow the model,
    // because for_each_in_row() subtracts the base from both.
    for (Int& pointer : a.pointers) --pointer;
    ryn_spblas_avx_dcsrsymmvs(&lower, &m, a.values.data(), a.columns.data(), a.pointers.data(), x.data(), y.data(),
                              nullptr, ptr(1));
    EXPECT_TRUE(same_bits(y, expected));
  }
}

}  // namespace
}  // namespace ryn::test
