// Every CSR product with a dense matrix: against dense mathematics on exact data, and against a scalar model of its
// order of operations on rounded data.
#include "ryn/spblas/csr_mm.h"
#include "sparse/classic/csr_mm/operand.h"

namespace ryn::test {
namespace {

#define RYN_KERNEL(name) {#name, name},
const Kernel products[] = {
#include "ryn/spblas/csr_mm/diagonal.def"
#include "ryn/spblas/csr_mm/general.def"
#include "ryn/spblas/csr_mm/skew.def"
#include "ryn/spblas/csr_mm/symmetric.def"
#include "ryn/spblas/csr_mm/transposed.def"
#include "ryn/spblas/csr_mm/triangular.def"
};

bool direct_general(const Kernel& kernel) { return kernel.structure == 'g' && !kernel.transposed(); }
bool takes_rows(const Kernel& kernel) { return direct_general(kernel) && kernel.by_rows; }
// These kernels run over whole stored rows and take the entries outside their part off again. A
// NaN there would survive the subtraction, so the tests have to store ordinary numbers in those
// places.
bool reads_all(const Kernel& kernel) { return kernel.structure == 't' || kernel.structure == 'a'; }
bool scatters(const Kernel& kernel) { return kernel.transposed() && !kernel.mirrored() && kernel.structure != 'd'; }

/// Passes null for every argument that must not be read. A range of rows is given in two slices.
template <class T>
std::vector<T> multiply(const Kernel& kernel, T alpha, const CsrMatrix<T>& a, const Operand<T>& b, T beta,
                        const Operand<T>& old_c, Int claimed_n = 1) {
  // Bounds adds 7 to each pointer: {1, 3, 4} becomes starts {8, 10} and ends {10, 11}. The kernel
  // is not told this origin, so it must count positions from the first start.
  const Bounds rows(a.pointers);
  const Guarded<T> c(old_c.stored);
  const Int m = a.rows();
  // place(0, 0) skips the NaN margin, one element by rows and one column of ld elements by
  // columns. Kernels that take a count of columns start here; those that take a range get the
  // whole storage.
  const T* const b_start = b.stored.data() + b.place(0, 0);
  T* const c_start = c.data() + old_c.place(0, 0);
  if (kernel.structure == 'd') {
    const auto unless_unit = [&](const auto& array) { return kernel.unit ? nullptr : array.data(); };
    kernel.as<CsrDiagonalProduct<T>>()(&m, &b.columns, nullptr, &alpha, unless_unit(a.values), unless_unit(a.columns),
                                       unless_unit(rows.starts), unless_unit(rows.ends), b_start, &b.ld, c_start,
                                       &old_c.ld, &beta);
  } else if (takes_rows(kernel)) {
    // Ranges count from 1 and include both ends: m = 9 gives rows 5 to 9, then 1 to 4, and m = 0
    // gives two empty ranges. Each call must scale just its own rows, or beta would be applied
    // twice.
    for (const auto& [first, last] : {std::pair{m / 2 + 1, m}, {1, m / 2}}) {
      kernel.as<CsrMatrixProduct<T>>()(&first, &last, nullptr, &b.columns, nullptr, &alpha, a.values.data(),
                                       a.columns.data(), rows.starts.data(), rows.ends.data(), b_start, &b.ld, c_start,
                                       &old_c.ld, &beta);
    }
  } else {
    // The range 2 to columns + 1 leaves out the margins; with no columns it is 2 to 1 and so
    // empty. Scattering kernels also need the row count of c, since m is the length of b for them.
    kernel.as<CsrMatrixProduct<T>>()(&b.first, ptr(b.last()), &m, direct_general(kernel) ? &claimed_n : nullptr,
                                     scatters(kernel) ? &old_c.rows : nullptr, &alpha, a.values.data(),
                                     a.columns.data(), rows.starts.data(), rows.ends.data(), b.stored.data(), &b.ld,
                                     c.data(), &old_c.ld, &beta);
  }
  // The margins are returned too, so a comparison with a whole Operand also catches writes outside
  // the range.
  return c.values();
}

/// Row i has i entries in any columns. These repeat, except for the kernels that forbid it.
template <class T>
CsrMatrix<T> growing_rows(const Kernel& kernel, Int m, Random& random) {
  CsrMatrix<T> a{kernel.base};
  for (Int i = 0; i < m; ++i) {
    const Int start = random.integer(0, m - 1);
    for (Int k = 0; k < i; ++k) {
      const Int any = random.integer(0, 3) == 0 ? i : random.integer(0, m - 1);
      // Adding m - 1 modulo m steps back one column at a time: m = 19 and start = 2 give 2, 1, 0,
      // 18 and so on. Row i has fewer than m entries, so no column repeats.
      a.append(scatters(kernel) ? (start + k * (m - 1)) % m : any, random.uniform<T>());
    }
    a.end_row();
  }
  return a;
}

Stage dot_order(const Kernel& kernel) {
  if (kernel.type == 's') return {8, {4, 2, 1}};
  return kernel.type == 'c' ? Stage{4, {2, 1}} : Stage{2, {1}};
}

Stage skew_order(const Kernel& kernel) {
  if (kernel.type == 's') return {16, {8, 4, 2, 1}};
  if (kernel.type == 'c') return {8, {2, 1}};
  if (kernel.type == 'd' && !kernel.by_rows) return {8, {2, 4, 1}};
  if (kernel.type == 'd') return kernel.base == 0 ? Stage{8, {4, 2, 1}} : Stage{16, {4, 8, 2, 1}};
  // The indices are conjugation, base and layout: op 'c' with base 1 selects {4, 8}, which means 4
  // by rows and 8 by columns.
  const Index blocks[2][2][2] = {{{4, 8}, {8, 8}}, {{4, 4}, {4, 8}}};
  return {blocks[kernel.op == 'c'][kernel.base][!kernel.by_rows], {1}};
}

/// One column of a product, operation by operation.
template <class T>
struct Model {
  const Kernel& kernel;
  T alpha;
  const CsrMatrix<T>& a;
  const Operand<T>& b;
  // Holds the old values before run() and the result after it. The const methods write through
  // this reference, so a test must call the kernel on the operand before it runs the model.
  Operand<T>& c;
  Index column;

  T x(Index i) const { return b(i, column); }
  T& y(Index i) const { return c(i, column); }

  T op(T v) const {
    // A Hermitian matrix equals its conjugate transpose, so its plain transpose is its conjugate:
    // there op 't' conjugates and 'c' does not.
    return (kernel.structure == 'h' ? kernel.op == 't' : kernel.op == 'c' || kernel.op == 's') ? conj(v) : v;
  }

  /// The terms (factor * a) * b of row i.
  std::vector<T> terms(Index i, T factor) const {
    std::vector<T> all;
    all.reserve(a.rows());
    // The factor is multiplied in before x(j), which fixes the rounding. dot_product() passes one
    // and applies alpha to the finished sum; whole_row() passes alpha and rounds it into each
    // term.
    a.for_each_in_row(i, [&](Index j, T v) { all.push_back((factor * op(v)) * x(j)); });
    return all;
  }

  T excluded(Index i) const {
    T sum{};
    a.for_each_in_row(i, [&](Index j, T v) { sum += kernel.uses(i, j) ? T{} : (alpha * op(v)) * x(j); });
    return sum;
  }

  void dot_product(Index i, const Stage& order) const { y(i) += alpha * staged_sum(terms(i, one<T>), {order}); }

  void whole_row(Index i) const {
    y(i) = staged_sum(terms(i, alpha), {}, y(i));
    if (kernel.unit) y(i) += alpha * x(i);
    y(i) -= excluded(i);
  }

  void scatter(Index i) const {
    // All entries go in first and the excluded ones come out in a second pass. That leaves (y + t)
    // - t, which need not be y: in double, y = 1 and t = 2^53 give 0.
    a.for_each_in_row(i, [&](Index j, T v) { y(j) += (alpha * x(i)) * op(v); });
    a.for_each_in_row(i, [&](Index j, T v) { y(j) -= kernel.uses(i, j) ? T{} : (alpha * x(i)) * op(v); });
    if (kernel.unit) y(i) += alpha * x(i);
  }

  void symmetric(Index i) const {
    T sum = kernel.unit && !kernel.by_rows ? x(i) : T{};
    a.for_each_in_row(i, [&](Index j, T v) {
      // A stored entry off the diagonal acts twice, here as its mirror image on y(j) and below in
      // the sum for y(i).
      if (kernel.strictly_inside(i, j)) y(j) += (kernel.structure == 'h' ? conj(op(v)) : op(v)) * (alpha * x(i));
      if (kernel.uses(i, j)) sum += op(v) * x(j);
    });
    y(i) += alpha * (kernel.unit && kernel.by_rows ? sum + x(i) : sum);
  }

  void skew_correction(Index i) const {
    // The first pass in run() has already added the stored entries as they stand. Here each used
    // one adds its mirror image with the opposite sign: a 3 at (1, 0) takes alpha * 3 * x(1) from
    // y(0).
    a.for_each_in_row(i, [&](Index j, T v) { y(j) -= kernel.uses(i, j) ? (alpha * op(v)) * x(i) : T{}; });
    y(i) -= excluded(i);
  }

  void diagonal(Index i) const {
    std::vector<T> all;
    // Entries off the diagonal become zeros and are not dropped, because the position in the row
    // decides which sum an entry joins. In type 's' a row of 19 puts the first 16 into blocks of
    // eight, and the last 3 go onto y(i) directly.
    a.for_each_in_row(i, [&](Index j, T v) { all.push_back(j == i ? (alpha * op(v)) * x(i) : T{}); });
    const auto rest = all.begin() + (kernel.type == 's' ? all.size() / 8 * 8 : 0);
    y(i) = staged_sum<T>({rest, all.end()}, {}, y(i)) + staged_sum<T>({all.begin(), rest}, {{8, {4, 2, 1}}});
  }

  void run(T beta, const Stage& order) const {
    for (Index i = 0; i < c.rows; ++i) y(i) = beta * y(i);
    // This pass has to finish for all rows first. skew_correction() also changes y(j) of other
    // rows, so with merged loops later sums would start from corrected values and round
    // differently.
    for (Index i = 0; i < a.rows() && kernel.structure == 'a'; ++i) {
      y(i) = staged_sum(terms(i, alpha), {skew_order(kernel)}, y(i));
    }
    for (Index i = 0; i < a.rows(); ++i) {
      if (kernel.structure == 'a') {
        skew_correction(i);
      } else if (kernel.structure == 'd') {
        diagonal(i);
      } else if (kernel.mirrored()) {
        symmetric(i);
      } else if (scatters(kernel)) {
        scatter(i);
      } else if (kernel.structure == 'g' && !kernel.by_rows) {
        dot_product(i, order);
      } else {
        whole_row(i);
      }
    }
  }
};

template <class T>
class CsrProduct : public ::testing::Test {};
TYPED_TEST_SUITE(CsrProduct, AllTypes);

TYPED_TEST(CsrProduct, MatchesTheDenseMatrix) {
  using T = TypeParam;
  Random random;
  for_each_kernel<T>(products, [&](const Kernel& kernel) {
    const Dense stored = sparse_integers<T>(9, kernel.structure == 'g' ? 12 : 9, 60, random);
    const Dense matrix = kernel.matrix(stored);
    const Dense b = sparse_integers<T>(matrix.columns, 5, 100, random);
    const Dense c = sparse_integers<T>(matrix.rows, 5, 100, random);
    // NaN is not equal to zero, so of() stores it in every place that the kernel must leave alone,
    // and using one of them would spoil the result.
    const auto a = CsrMatrix<T>::of(Dense::generate(stored.rows, stored.columns,
                                                    [&](Index i, Index j) {
                                                      return reads_all(kernel) || kernel.uses(i, j) ? stored(i, j)
                                                                                                    : wide(poison<T>());
                                                    }),
                                    kernel.base);
    const T alpha = rounded<T>(Wide{2, -1});
    const T beta = rounded<T>(Wide{-3, 1});
    const Dense product = wide(alpha) * (matrix * b);
    const auto operand = [&](const Dense& x) { return Operand<T>::of(kernel, x); };
    EXPECT_TRUE(same_values(multiply(kernel, alpha, a, operand(b), beta, operand(c)),
                            operand(product + wide(beta) * c).stored));

    // Minus zero has to count as a zero beta: this c is all NaN, and multiplying by zero would
    // keep the NaN.
    const auto unread = Operand<T>::filled(kernel, c.rows, c.columns, poison<T>());
    EXPECT_TRUE(same_values(multiply(kernel, alpha, a, operand(b), -T{}, unread), operand(product).stored));
  });
}

TYPED_TEST(CsrProduct, RoundsInItsOwnOrderInEveryTile) {
  using T = TypeParam;
  Random random;
  for_each_kernel<T>(products, [&](const Kernel& kernel) {
    if (kernel.structure == 'd' && kernel.unit) return;  // The rounding is the core's.
    // The longest row has m - 1 entries: 34 make two blocks of 16 and a remainder of 2, and 18
    // make two blocks of 8 and a remainder of 2.
    const Int m = kernel.structure == 'a' || kernel.structure == 'd' ? 35 : 19;
    const Int n = kernel.by_rows ? every_tile<T> : 7;
    const auto a = growing_rows<T>(kernel, m, random);
    const auto b = Operand<T>::uniform(kernel, m, n, random);
    auto c = Operand<T>::uniform(kernel, m, n, random);
    const T alpha = random.uniform<T>();
    const T beta = random.uniform<T>();
    const auto result = multiply(kernel, alpha, a, b, beta, c);
    for (Index j = 0; j < n; ++j) Model<T>{kernel, alpha, a, b, c, j}.run(beta, dot_order(kernel));
    EXPECT_TRUE(same_bits(result, c.stored));
  });
}

TYPED_TEST(CsrProduct, LoopOrderShowsOnlyInPairedDoubleColumns) {
  using T = TypeParam;
  // With 21 rows of 10.3 entries on average, double data leave the column order at n = 67444. Up to 3 columns then go
  // row by row, and more in blocks of 3 rows.
  const struct {
    Int n;
    Int width;
    bool clears;
    // How many leading columns are summed in the paired order: with width 3 and paired 2, columns
    // 0 and 1 use {4, {2, 1}} and column 2 uses dot_order().
    Int paired;
  } cases[] = {{67443, 3, false, 0}, {67444, 3, false, 2}, {67444, 2, false, 2},
               {67444, 3, true, 0},  {67444, 4, false, 0}, {INT32_MAX, 9, false, 0}};
  Random random;
  for_each_kernel<T>(products, [&](const Kernel& kernel) {
    if (!direct_general(kernel) || kernel.by_rows) return;
    const auto a = growing_rows<T>(kernel, 21, random);
    for (const auto& [n, width, clears, paired] : cases) {
      SCOPED_TRACE(describe(n, width, clears));
      const auto b = Operand<T>::uniform(kernel, 21, width, random);
      auto c = Operand<T>::uniform(kernel, 21, width, random);
      const T beta = clears ? T{} : random.uniform<T>();
      // The operands hold just width columns whatever n claims, so the kernel may choose its loop
      // order by n but must not reach into memory by it.
      const auto result = multiply(kernel, one<T>, a, b, beta, c, n);
      for (Index j = 0; j < width; ++j) {
        const Stage order = kernel.type == 'd' && j < paired ? Stage{4, {2, 1}} : dot_order(kernel);
        Model<T>{kernel, one<T>, a, b, c, j}.run(beta, order);
      }
      EXPECT_TRUE(same_values(result, c.stored));
    }
  });
}

TYPED_TEST(CsrProduct, ZeroAlphaIsNoShortcutAndExcludedInfinitiesShow) {
  using T = TypeParam;
  for_each_kernel<T>(products, [&](const Kernel& kernel) {
    const CsrMatrix<T> a{kernel.base, {kernel.base, kernel.base + 1}, {kernel.base}, {from_real<T>(INFINITY)}};
    const auto ones = Operand<T>::filled(kernel, 1, 1, one<T>);
    const T result = multiply(kernel, T{}, a, ones, one<T>, ones)[ones.place(0, 0)];
    // Zero times infinity is NaN. A unit kernel that reads all entries adds this term and
    // subtracts it again, which is NaN too; the other unit kernels must not touch the stored
    // diagonal.
    EXPECT_EQ(is_nan(result), reads_all(kernel) || !kernel.unit);
  });
}

TYPED_TEST(CsrProduct, UnitDiagonalsHandEveryLineToTheCore) {
  using T = TypeParam;
  // Rows and columns of the product. Rows stored by rows are the lines, and so are columns stored by columns.
  const std::pair<Int, Int> shapes[] = {{2, 3}, {2, 0}, {0, 3}};
  for_each_kernel<T>(products, [&](const Kernel& kernel) {
    if (kernel.structure != 'd' || !kernel.unit) return;
    for (const auto& [m, n] : shapes) {
      SCOPED_TRACE(describe(m, n));
      auto ones = Operand<T>::filled(kernel, 2, 3, one<T>);
      ones.columns = n;
      standin::take_axpy_calls();
      multiply(kernel, one<T>, CsrMatrix<T>{kernel.base, Ints(m + 1, kernel.base)}, ones, one<T>, ones);
      // Stored by rows, 2 by 3 expects 2 calls with 6 elements in all; by columns, 3 calls with 6.
      // Empty lines are handed over as well: 2 by 0 by rows means 2 calls with 0 elements.
      const Int lines = kernel.by_rows ? m : n;
      EXPECT_EQ(standin::take_axpy_calls(), (standin::AxpyCalls{lines, lines * (kernel.by_rows ? n : m)}));
    }
  });
}

TYPED_TEST(CsrProduct, EmptyProductsWriteNothingButBeta) {
  using T = TypeParam;
  const T two = from_real<T>(2);
  for_each_kernel<T>(products, [&](const Kernel& kernel) {
    const auto ones = Operand<T>::filled(kernel, 2, 3, one<T>);
    const auto twos = Operand<T>::filled(kernel, 2, 3, two);
    const CsrMatrix<T> no_rows{kernel.base};
    // With m = 0 the scattering kernels still know the length of c and scale it to 2; for the
    // others m is that length, so c stays as it was.
    EXPECT_TRUE(same_bits(multiply(kernel, two, no_rows, ones, two, ones), (scatters(kernel) ? twos : ones).stored));

    // The second row ends before it starts.
    const CsrMatrix<T> no_entries{kernel.base, {5, 5, 3}};
    auto no_columns = ones;
    no_columns.columns = 0;
    EXPECT_TRUE(same_bits(multiply(kernel, two, no_entries, no_columns, two, ones), ones.stored));
    if (kernel.unit) return;
    const auto unread = Operand<T>::filled(kernel, 2, 3, poison<T>());
    EXPECT_TRUE(same_bits(multiply(kernel, two, no_entries, unread, two, ones), twos.stored));
  });
}

}  // namespace
}  // namespace ryn::test
