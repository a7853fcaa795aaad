// Every COO kernel: against a dense matrix on exact data, and against a scalar model on rounded data.
#include "ryn/spblas/coo.h"

#include "sparse/classic/division_model.h"
#include "sparse/classic/kernel_table.h"

namespace ryn::test {
namespace {

// Each list expands to pairs of a kernel's name as text and its function. The tests then choose
// signatures and expected results by the properties of the Kernel, some of them read from the name
// itself.
#define RYN_KERNEL(name) {#name, name},
const Kernel products[] = {
#include "ryn/spblas/coo_mm.def"
#include "ryn/spblas/coo_mv_par.def"
#include "ryn/spblas/coo_mv_seq.def"
};
const Kernel copied_products[] = {
#include "ryn/spblas/coo_mm_copied.def"
};
const Kernel solves[] = {
#include "ryn/spblas/coo_sm.def"
#include "ryn/spblas/coo_sv.def"
};

bool takes_matrix(const Kernel& kernel) { return kernel.name.find("mout") != std::string_view::npos; }

template <class T>
T op(const Kernel& kernel, T value) {
  return kernel.op == 's' ? conj(value) : value;
}

// Entries keep their positions in the base of the kernel, while append, row and column work from
// 0. With base 1, append(0, 2, v) stores 1 and 3. A position may occur several times, and dense
// adds up its values.
template <class T>
struct Entries {
  Int base;
  std::vector<Int> rows = {};
  std::vector<Int> columns = {};
  std::vector<T> values = {};

  /// Anywhere in a square of order m, so that positions repeat; NaN where the kernel must not look.
  template <class Value>
  static Entries scattered(const Kernel& kernel, Int m, Int count, Random& random, Value value) {
    Entries a{kernel.base};
    while (a.size() < count) {
      const Int i = random.integer(0, m - 1);
      const Int j = random.integer(0, m - 1);
      a.append(i, j, kernel.uses(i, j) ? value(i, j) : poison<T>());
    }
    return a;
  }

  void append(Int i, Int j, T value) {
    rows.push_back(i + base);
    columns.push_back(j + base);
    values.push_back(value);
  }

  Int size() const { return std::ssize(values); }
  Int row(Int e) const { return rows[e] - base; }
  Int column(Int e) const { return columns[e] - base; }

  Dense dense(Int m) const {
    Dense sum{m, m};
    for (Int e = 0; e < size(); ++e) sum(row(e), column(e)) += wide(values[e]);
    return sum;
  }
};

/// A dense operand in the layout of a kernel: a vector, or the columns 2 to 14 of a padded matrix. The rest is NaN.
template <class T>
struct Operand {
  template <class Value>
  Operand(const Kernel& kernel, Int m, Value value)
      : by_rows(kernel.by_rows),
        first(takes_matrix(kernel) ? 2 : 1),
        last(takes_matrix(kernel) ? 14 : 1),
        ld(!by_rows               ? m + 1
           : takes_matrix(kernel) ? last + 1
                                  : 1),
        cells((m + 1) * (last + 1), poison<T>()) {
    // Values are requested row by row in both layouts, so a random source is used up in the same
    // order whichever way the cells are stored.
    for (Int i = 0; i < m; ++i) {
      for (Int q = 0; q < width(); ++q) (*this)(i, q) = value(i, q);
    }
  }

  Int width() const { return last - first + 1; }
  // For a matrix kernel with m = 11, the first used cell is 12 by columns (ld 12) and 1 by rows
  // (ld 15), because column 1 is padding. For a vector both formulas reduce to cells[i].
  T& operator()(Int i, Int q) { return cells[by_rows ? i * ld + first - 1 + q : i + (first - 1 + q) * ld]; }
  Dense dense(Int m) {
    return Dense::generate(m, width(), [&](Index i, Index q) { return wide((*this)(i, q)); });
  }

  // Members are initialized in this order, not in that of the constructor's list: ld needs by_rows
  // and last, and cells needs last.
  bool by_rows;
  Int first;
  Int last;
  Int ld;
  std::vector<T> cells;
};

/// Passes null for all that the kernel must not read.
template <class T>
std::vector<T> multiply(const Kernel& kernel, Int m, T alpha, const Entries<T>& a, const Operand<T>& b, T beta,
                        const Operand<T>& old_c) {
  // The kernel writes to a copy, so the caller can run the same operands through a model or
  // another call. The whole array is returned, padding included, which lets a comparison catch
  // stray writes.
  const Guarded<T> c(old_c.cells);
  const Int size = a.size();
  const Int* count = kernel.structure == 'd' && kernel.unit ? nullptr : &size;
  const Int* unit_rows = kernel.unit ? &m : nullptr;
  const bool triangular = kernel.structure == 't';
  // Clears what earlier calls have recorded, so that the check at the end sees this kernel alone.
  standin::take_axpy_calls();
  if (takes_matrix(kernel)) {
    kernel.as<CooMatrixProduct<T>>()(&b.first, &b.last, triangular ? unit_rows : &m, triangular ? &m : nullptr, &alpha,
                                     a.values.data(), a.rows.data(), a.columns.data(), count, b.cells.data(), &b.ld,
                                     c.data(), &b.ld, &beta);
  } else if (kernel.structure == 'd') {
    kernel.as<CooDiagonalProduct<T>>()(unit_rows, nullptr, &alpha, a.values.data(), a.rows.data(), a.columns.data(),
                                       count, b.cells.data(), c.data());
  } else {
    const auto run = [&](const Int* first, const Int* last, const Int* order, const Int* entries) {
      kernel.as<CooVectorProduct<T>>()(first, last, order, nullptr, &alpha, a.values.data(), a.rows.data(),
                                       a.columns.data(), entries, b.cells.data(), c.data());
    };
    if (triangular || (kernel.structure == 'g' && kernel.base == 0)) {
      run(nullptr, nullptr, unit_rows, count);
    } else {
      // These kernels work on a range of entries, counted from 1 with both ends included. With 71
      // entries the calls cover 1 to 35 and 36 to 71. The first is given order 0, since otherwise
      // a unit diagonal would be added twice.
      run(ptr(1), ptr(size / 2), ptr(0), nullptr);
      run(ptr(size / 2 + 1), &size, unit_rows, nullptr);
    }
  }
  // Only the product with the identity goes to the core, whole.
  const Int calls = kernel.structure == 'd' && kernel.unit && !takes_matrix(kernel) ? 1 : 0;
  EXPECT_EQ(standin::take_axpy_calls(), (standin::AxpyCalls{calls, calls * m}));
  return c.values();
}

template <class T>
std::vector<T> solve(const Kernel& kernel, Int m, const Entries<T>& a, const Operand<T>& b) {
  const Guarded<T> x(b.cells);
  // A diagonal solve gets no order at all, so it has to manage with the entries alone.
  const Int* order = kernel.structure == 'd' ? nullptr : &m;
  if (takes_matrix(kernel)) {
    kernel.as<CooMatrixSolve<T>>()(&b.first, &b.last, order, nullptr, nullptr, a.values.data(), a.rows.data(),
                                   a.columns.data(), ptr(a.size()), x.data(), &b.ld);
  } else {
    kernel.as<CooVectorSolve<T>>()(order, nullptr, nullptr, a.values.data(), a.rows.data(), a.columns.data(),
                                   ptr(a.size()), nullptr, x.data());
  }
  return x.values();
}

template <class T>
Operand<T> operand_of(const Kernel& kernel, const Dense& x) {
  // Places the rounded values in the layout of the kernel with NaN around them, so that whole cell
  // arrays can be compared.
  return {kernel, static_cast<Int>(x.rows), [&](Int i, Int q) { return rounded<T>(x(i, q)); }};
}

template <class T>
class CooKernels : public ::testing::Test {};
TYPED_TEST_SUITE(CooKernels, AllTypes);

TYPED_TEST(CooKernels, ProductsMatchTheDenseMatrix) {
  using T = TypeParam;
  Random random;
  const auto small = [&](Int, Int) { return random.small<T>(); };
  for_each_kernel<T>(products, [&](const Kernel& kernel) {
    const Int m = 11;
    const auto a = Entries<T>::scattered(kernel, m, 71, random, small);
    Operand<T> b(kernel, m, small);
    Operand<T> c(kernel, m, small);
    const T alpha = rounded<T>(Wide{3, 2});
    // The vector products have no beta and add to what is there, which is the same as a beta of
    // one.
    const T beta = takes_matrix(kernel) ? rounded<T>(Wide{-2, 1}) : one<T>;
    const Dense product = wide(alpha) * (kernel.matrix(a.dense(m)) * b.dense(m));
    EXPECT_TRUE(same_values(multiply(kernel, m, alpha, a, b, beta, c),
                            operand_of<T>(kernel, product + wide(beta) * c.dense(m)).cells));
    if (!takes_matrix(kernel)) return;

    Operand<T> nans = c;
    // A beta of zero, even a negative one, must overwrite the old values. Multiplying them by it
    // would keep the NaN.
    std::ranges::fill(nans.cells, poison<T>());
    EXPECT_TRUE(same_values(multiply(kernel, m, alpha, a, b, -T{}, nans), operand_of<T>(kernel, product).cells));
    // The range of columns is now empty, so not even a beta of zero may clear anything.
    b.last = b.first - 1;
    EXPECT_TRUE(same_bits(multiply(kernel, m, alpha, a, b, T{}, c), c.cells));
  });
}

TYPED_TEST(CooKernels, ProductsGroupAndOrderTheirTerms) {
  using T = TypeParam;
  Random random;
  const auto uniform = [&](Int, Int) { return random.uniform<T>(); };
  for_each_kernel<T>(products, [&](const Kernel& kernel) {
    const Int m = 7;
    const auto a = Entries<T>::scattered(kernel, m, 41, random, uniform);
    Operand<T> b(kernel, m, uniform);
    const Operand<T> c(kernel, m, uniform);
    const T alpha = random.uniform<T>();
    const T beta = random.uniform<T>();
    // Rounding tells (alpha * v) * b from v * (alpha * b), so the model must group as the kernel
    // does. Off the diagonal this depends on the structure; diagonal entries always take alpha * v
    // first.
    const bool value_first = kernel.structure == 'a' ? takes_matrix(kernel) : !kernel.mirrored() && !kernel.unit;
    const auto term = [&](T v, Int i, Int j, Int q) {
      return value_first || i == j ? (alpha * v) * b(j, q) : v * (alpha * b(j, q));
    };
    Operand<T> model = c;
    for (Int q = 0; q < b.width(); ++q) {
      // The order of the steps matters for rounded data: scale by beta, add the entries as stored,
      // each followed by its mirror image, and add the unit diagonal last. An entry on the
      // diagonal has no mirror image, or it would count twice.
      for (Int i = 0; i < m && takes_matrix(kernel); ++i) model(i, q) *= beta;
      for (Int e = 0; e < a.size(); ++e) {
        const Int i = a.row(e);
        const Int j = a.column(e);
        if (!kernel.uses(i, j)) continue;
        const T v = op(kernel, a.values[e]);
        model(i, q) += term(v, i, j, q);
        if (!kernel.mirrored() || i == j) continue;
        model(j, q) += term(kernel.structure == 'h' ? conj(v) : kernel.structure == 'a' ? -v : v, j, i, q);
      }
      for (Int i = 0; i < m && kernel.unit; ++i) model(i, q) += alpha * b(i, q);
    }
    EXPECT_TRUE(same_values(multiply(kernel, m, alpha, a, b, beta, c), model.cells));
  });
}

TEST(CooProducts, ATriangleScalesKRowsAndAddsMOnes) {
  const std::vector<double> b = {1, 2, 3, 4};
  // With m = 2 and k = 3, the first three tens become 30 and the first two rows then gain 1 and 2,
  // which gives 31, 32, 30, 10. There are no entries, so their arrays may be null.
  for (const auto& [m, k, expected] :
       {std::tuple(2, 3, std::vector<double>{31, 32, 30, 10}), std::tuple(4, 1, std::vector<double>{31, 12, 13, 14})}) {
    std::vector<double> c(4, 10);
    ryn_spblas_avx_dcoo1ntluf__mmout_par(ptr(1), ptr(1), &m, &k, ptr(1.0), nullptr, nullptr, nullptr, ptr(0), b.data(),
                                         ptr(4), c.data(), ptr(4), ptr(3.0));
    EXPECT_EQ(c, expected);
  }
}

TEST(CooProducts, CoincidingColumnsAllAddUp) {
  // The leading dimension of c is 0, so all five columns share one cell, which must reach 2 * (1 +
  // 2 + 3 + 4 + 5) = 30. Clearing each column just before its own sum would leave only 2 * 5 = 10.
  const double b[] = {1, 2, 3, 4, 5};
  double c = 0;
  ryn_spblas_avx_dcoo1ng__f__mmout_par(ptr(1), ptr(5), ptr(1), nullptr, ptr(1.0), ptr(2.0), ptr(1), ptr(1), ptr(1), b,
                                       ptr(1), &c, ptr(0), ptr(0.0));
  EXPECT_EQ(c, 30);
}

TYPED_TEST(CooKernels, CopiedProductsReturnTheWholeWorkArrayByColumns) {
  using T = TypeParam;
  Random random;
  const auto small = [&](Int, Int) { return random.small<T>(); };
  for_each_kernel<T>(copied_products, [&](const Kernel& kernel) {
    // The larger of m and k is 9 each time and sets the height of the work arrays. In the last
    // case first is 12, past the last column, so that nothing of b is used.
    for (const auto& [m, k, first] : {std::tuple(9, 4, 1), std::tuple(4, 9, 3), std::tuple(9, 9, 12)}) {
      const Int height = 9;
      const Int last = 11;
      const auto a = Entries<T>::scattered(kernel, height, 31, random, small);
      const auto b = random.small<T>((height + 1) * last);
      const Guarded<T> work_b(height * last);
      const Guarded<T> work_c(random.small<T>(height * last));
      // Columns before first count as zeros, yet they are still part of the result: there the sum
      // is what work_c held before. That array is stored by rows, hence the transpositions.
      const Dense used_b = Dense::generate(
          height, last, [&](Index i, Index q) { return q + 1 < first ? 0 : wide(b[i + q * (height + 1)]); });
      const Dense sum = Dense::of(last, height, work_c.data(), last).op('T') + Wide{2} * (a.dense(height) * used_b);
      kernel.as<CooCopiedProduct<T>>()(&first, &last, &m, &k, ptr(from_real<T>(2)), a.values.data(), a.rows.data(),
                                       a.columns.data(), ptr(a.size()), b.data(), ptr(height + 1), nullptr, nullptr,
                                       work_b.data(), work_c.data());
      EXPECT_TRUE(same_values(work_b, sum.values));
      EXPECT_TRUE(same_values(work_c, sum.op('T').values));
    }
  });
}

// Solves.

TYPED_TEST(CooKernels, SolvesUndoTheDenseProductWhateverIsRefused) {
  using T = TypeParam;
  Random random;
  for_each_kernel<T>(solves, [&](const Kernel& kernel) {
    const Int m = 7;
    Entries<T> a{kernel.base};
    // 11 and 49 have no common factor, so n * 11 % 49 visits each cell of the 7 by 7 square once,
    // out of order: 0, 11, 22, 33, 44, 6 and so on. The solves must not count on sorted entries.
    for (Int n = 0; n < m * m; ++n) {
      const Int i = n * 11 % (m * m) / m;
      const Int j = n * 11 % m;
      a.append(i, j, !kernel.uses(i, j) ? poison<T>() : i == j ? rounded<T>(Wide{2, -2}) : random.small<T>());
    }
    Operand<T> x(kernel, m, [&](Int, Int) { return random.small<T>(); });
    const auto b = operand_of<T>(kernel, kernel.matrix(a.dense(m)) * x.dense(m));
    // Only the real single precision diagonal solves are allowed a rounding error here; all others
    // must return x exactly.
    const bool exact = kernel.type != 's' || kernel.structure != 'd';
    const int refusals = refuse_each_allocation([&] {
      Operand<T> solution = b;
      solution.cells = solve(kernel, m, a, b);
      EXPECT_TRUE(exact ? same_values(solution.cells, x.cells)
                        : close(solution.dense(m).values, x.dense(m).values, 4 * epsilon<T>));
    });
    // A solve with a stored diagonal makes five allocations, a unit one four and a diagonal one
    // none. The result must be the same whichever of them is refused.
    EXPECT_EQ(refusals, kernel.structure == 'd' ? 0 : kernel.unit ? 4 : 5);
  });
}

template <class T>
T three_sums(const std::vector<T>& terms) {
  std::array<T, 3> sums{};
  const std::size_t grouped = terms.size() / 4 * 4;
  // Terms 1 and 3 of each group of four share a sum, so four terms are added as (t0 + (t1 + t3)) +
  // t2. With ten terms the last two are left over and join afterwards.
  for (std::size_t k = 0; k < grouped; ++k) sums[k % 4 == 3 ? 1 : k % 4] += terms[k];
  return staged_sum<T>({terms.begin() + grouped, terms.end()}, {}, (sums[0] + sums[1]) + sums[2]);
}

/// The sum of the products of a row, given in storage order, when there is an index.
template <class T>
T indexed_sum(const Kernel& kernel, std::vector<T> terms) {
  // Rows of an upper triangle are summed from their last stored entry to the first.
  if (!kernel.lower) std::ranges::reverse(terms);
  const bool conjugated = kernel.op == 's';
  const Stage sixteen{16, {2, 1}};
  if (kernel.type == 'c' && kernel.lower && (conjugated || kernel.base == 0)) {
    return staged_sum(terms, {sixteen, {4, {2, 1}}});
  }
  if (kernel.type == 'c' && (kernel.lower || conjugated)) return staged_sum(terms, {sixteen});
  if (kernel.type == 'z' && kernel.lower) {
    // This case must come first: a conjugated kernel that takes a matrix and counts from 0 also
    // meets the next condition, but adds its terms in this way.
    if (takes_matrix(kernel) && kernel.base == 0) return staged_sum(terms, {{8, {2, 1}}});
    if (conjugated) return staged_sum(terms, {{8, {1}}});
  }
  return three_sums(terms);
}

/// The same without an index, given a term, often zero, for every entry.
template <class T>
T scanned_sum(const Kernel& kernel, const std::vector<T>& terms) {
  const bool in_lanes = !kernel.lower && kernel.unit && is_single<T> && !kernel.name.ends_with("ccoo1ntuuf__smout_par");
  if (!in_lanes) return staged_sum(terms, {});
  return staged_sum(terms, {is_complex<T> ? Stage{4, {2, 1}} : Stage{8, {4, 2, 1}}});
}

template <class T>
Operand<T> model_substitution(const Kernel& kernel, bool indexed, Int m, const Entries<T>& a, Operand<T> x) {
  std::vector<T> terms;
  for (Int step = 0; step < m * x.width(); ++step) {
    const Int q = step / m;
    // Columns are solved one after another, lower triangles from the top and upper ones from the
    // bottom. With m = 6, step 7 of an upper solve is column 1, row 4. The x read for a term is
    // therefore already final.
    const Int i = kernel.lower ? step % m : m - 1 - step % m;
    T divisor{};
    terms.clear();
    for (Int e = 0; e < a.size(); ++e) {
      const bool counts = a.row(e) == i && kernel.strictly_inside(i, a.column(e));
      // Without an index every entry keeps its place in the list, with a zero if it does not
      // count, because the place decides which terms are added together.
      if (counts || !indexed) terms.push_back(counts ? op(kernel, a.values[e]) * x(a.column(e), q) : T{});
      // If the diagonal entry is repeated, the last one stored is the divisor; if there is none,
      // it stays zero.
      if (a.row(e) == i && a.column(e) == i) divisor = op(kernel, a.values[e]);
    }
    x(i, q) -= indexed ? indexed_sum(kernel, terms) : scanned_sum(kernel, terms);
    if (!kernel.unit) x(i, q) = usual_quotient(x(i, q), divisor);
  }
  return x;
}

template <class T>
Operand<T> model_division(const Kernel& kernel, const Entries<T>& a, Operand<T> x) {
  // Columns in full groups take one form of division and the rest the other. Of 13 columns, 12 are
  // in full groups by rows and 8 by columns; a single vector has none. Repeated diagonal entries
  // each divide once more.
  const Int group = kernel.by_rows ? 4 : 8;
  for (Int e = 0; e < a.size(); ++e) {
    for (Int q = 0; q < x.width() && a.row(e) == a.column(e); ++q) {
      x(a.row(e), q) = model_quotient(x(a.row(e), q), op(kernel, a.values[e]), q < x.width() / group * group);
    }
  }
  return x;
}

TYPED_TEST(CooKernels, SolvesKeepTheirOrdersOfOperations) {
  using T = TypeParam;
  Random random;
  const auto uniform = [&](Int, Int) { return random.uniform<T>(); };
  for_each_kernel<T>(solves, [&](const Kernel& kernel) {
    const Int m = 6;
    // 303 entries in 36 cells must repeat positions, and with about 50 to a row the sums get long
    // enough for the larger groups.
    const auto a = Entries<T>::scattered(kernel, m, 303, random, uniform);
    const Operand<T> b(kernel, m, uniform);
    if (kernel.structure == 'd') {
      EXPECT_TRUE(same_values(solve(kernel, m, a, b), model_division(kernel, a, b).cells));
      return;
    }
    EXPECT_TRUE(same_values(solve(kernel, m, a, b), model_substitution(kernel, true, m, a, b).cells));
    // With no memory to be had, the solve has to scan all entries for each row, which rounds
    // differently. The refusal must end before the next kernel starts.
    standin::refuse_all_allocations();
    EXPECT_TRUE(same_values(solve(kernel, m, a, b), model_substitution(kernel, false, m, a, b).cells));
    standin::stop_refusing();
  });
}

TYPED_TEST(CooKernels, AMissingDiagonalIsZeroAndStrayRowsAreSkipped) {
  using T = TypeParam;
  for_each_kernel<T>(solves, [&](const Kernel& kernel) {
    Entries<T> a{kernel.base};
    if (kernel.structure == 't') {
      // These rows lie far outside the only row of the matrix, on both sides, and each has an
      // entry before, on and after its diagonal.
      for (const Int stray : {-9, 99999}) {
        for (const Int offset : {-1, 0, 1}) a.append(stray, stray + offset, one<T>);
      }
    }
    const Operand<T> b(kernel, 1, [](Int, Int) { return one<T>; });
    // With no diagonal entry stored, a triangle that needs one divides by zero; the others return
    // b as it was.
    const T kept = kernel.unit || kernel.structure == 'd' ? one<T> : usual_quotient(one<T>, T{});
    const Operand<T> expected(kernel, 1, [=](Int, Int) { return kept; });
    refuse_each_allocation([&] { EXPECT_TRUE(same_values(solve(kernel, 1, a, b), expected.cells)); });
    for (const Int m : {0, -1}) EXPECT_TRUE(same_bits(solve(kernel, m, a, b), b.cells));
  });
}

TEST(CooSolves, TheIndexIsBuiltEvenForNoColumns) {
  // All five entries are on the diagonal. The requests of 12 bytes match three rows of four bytes,
  // those of 20 match five entries. The values are null, so only positions can be read.
  const Int positions[] = {1, 2, 3, 3, 3};
  standin::take_requests();
  ryn_spblas_avx_dcoo1ntlnf__smout_par(ptr(1), ptr(0), ptr(3), nullptr, nullptr, nullptr, positions, positions, ptr(5),
                                       nullptr, ptr(3));
  const std::vector<standin::Request> expected = {{12, 128}, {12, 128}, {20, 128}, {20, 128}, {12, 128}};
  EXPECT_EQ(standin::take_requests(), expected);
}

TEST(CooSolves, DivisorsBeyondTheEstimateAreDivided) {
  for_each_kernel<float>(solves, [&](const Kernel& kernel) {
    if (kernel.structure != 'd') return;
    for (const float d : extreme_divisors) {
      Entries<float> a{kernel.base};
      a.append(0, 0, d);
      // A finite divisor is divided by itself, which gives 1 for any but zero, however large or
      // small it is. An infinite one would give NaN that way, so it divides 1 and gives 0.
      const float x = std::isinf(d) ? 1 : d;
      const Operand<float> expected(kernel, 1, [=](Int, Int) { return x / d; });
      EXPECT_TRUE(same_values(solve<float>(kernel, 1, a, {kernel, 1, [=](Int, Int) { return x; }}), expected.cells));
    }
  });
}

}  // namespace
}  // namespace ryn::test
