// The default CSR and CSC products: every combination of options against a dense matrix, and each order of summation.
#include "ryn/sparse_mv.h"
#include "sparse/ie/models.h"

namespace ryn::test {
namespace {

template <class T>
class DefaultMv : public ::testing::Test {};
TYPED_TEST_SUITE(DefaultMv, AllTypes);

constexpr Int order = 14;

// One descriptor together with the storage format. The predicates below say what a correct product
// does with it, and both the dense check and the scalar model rely on them.
struct Options {
  bool csc;
  Int operation;
  Int type;
  Int fill = 42;
  Int diag = 50;

  bool symmetric() const { return type == 21 || type == 22; }
  bool triangular() const { return type == 23 || type == 25; }
  bool diagonal() const { return type == 24 || type == 26; }
  // Type 20 has no implied diagonal whatever its code says.
  bool unit() const { return type != 20 && diag == 51; }

  /// Whether the entry with index q of stored row p is part of the matrix.
  bool uses(Int p, Int q) const {
    if (p == q) return !unit();
    // For triangles the fill refers to the stored rows, even in CSC. There, fill 40 keeps q < p,
    // which is the upper triangle of the matrix itself. Fill 42 acts like 41.
    if (triangular()) return (q < p) == (fill == 40);
    // For symmetric types the fill refers to the matrix, so CSC, which stores columns, flips the
    // comparison.
    if (symmetric() && fill != 42) return (q < p) == ((fill == 40) != csc);
    return !diagonal();
  }

  /// Whether the product is added into y, unscaled.
  bool accumulates() const {
    if (diagonal()) return false;
    // Stored rows match the rows of the result in CSR without an operation and in CSC with one. In
    // the two other cases each entry is scattered into y.
    if (!symmetric()) return (operation == 10) == csc;
    // One stored triangle always scatters its mirrored half. With both stored, type 21 equals its
    // transpose, so only conjugation needs scattering; type 22 equals its conjugate transpose, so
    // only one of the two formats scatters for a given operation.
    return fill != 42 || (type == 21 ? operation == 12 : (operation == 11) != csc);
  }

  std::string text() const { return describe(csc, operation, type, fill, diag); }
};

template <class T>
std::vector<T> multiply(Options o, const Csr<T>& a, T alpha, T beta, const std::vector<T>& x,
                        const std::vector<T>& old) {
  Guarded<T> y(old);
  const auto kernel = o.csc ? SPARSE_KERNEL(csc_mv_def_ker) : SPARSE_KERNEL(csr_mv_def_ker);
  // Two calls share the rows and the same y. Scattered products of the second call must add to
  // what the first one left, and row sums must not touch the other's rows.
  for (const auto& [first, end] : {std::pair{0, 5}, {5, order}}) {
    EXPECT_EQ(kernel(first, end, a.starts[0], &a.starts[0], &a.starts[1], a.columns.data(), a.values.data(), alpha,
                     beta, x.data(), y.data(), o.operation, o.type, o.fill, o.diag),
              0);
  }
  return y.values();
}

/// A matrix of small integers that has the symmetry of the type.
template <class T>
Dense dense_of_type(Random& random, Options o) {
  Dense a = Dense::generate(order, order, [&](Index, Index) { return wide(random.small<T>()); });
  // Adding its own transpose, or conjugate transpose, gives small integers the required symmetry
  // without rounding.
  if (o.symmetric()) a = a + a.op(o.type == 21 ? 'T' : 'C');
  for (Int i = 0; i < order; ++i) {
    for (Int j = 0; j < order; ++j) {
      // A stored row of CSC is a column of the matrix, so the indices change places.
      if (!o.symmetric() && !(o.csc ? o.uses(j, i) : o.uses(i, j))) a(i, j) = 0;
    }
    // The implied ones replace the diagonal here, while the stored diagonal becomes NaN below.
    if (o.unit()) a(i, i) = 1;
  }
  return a;
}

/// Entries that are no part of the matrix are stored as NaN.
template <class T>
void check_against_dense(Random& random, Options o) {
  const Dense a = dense_of_type<T>(random, o);
  SparseRows<T> rows(order);
  for (Int p = 0; p < order; ++p) {
    // Every position is stored, including those outside the matrix, so a kernel has to skip
    // entries by index.
    for (Int q = 0; q < order; ++q)
      rows[p].push_back({q, o.uses(p, q) ? rounded<T>(o.csc ? a(q, p) : a(p, q)) : poison<T>()});
  }
  const T alpha = from_real<T>(5) + random.small<T>();
  const T beta = random.integer(0, 1) == 0 ? T{} : from_real<T>(6) + random.small<T>();
  const auto x = random.small<T>(order);
  // Unused old values may be poison only if the product overwrites y. Accumulating products keep y
  // even with a zero beta and need real numbers there.
  const auto old = is_zero(beta) && !o.accumulates() ? old_output(random, order, beta) : random.small<T>(order);

  auto expected = rounded<T>(a.op("NTC"[o.operation - 10]) * widened(x));
  // Accumulating products ignore both alpha and beta.
  for (Int i = 0; i < order; ++i)
    expected[i] = o.accumulates() ? expected[i] + old[i] : scaled(alpha, expected[i], beta, old[i]);
  EXPECT_TRUE(same_values(multiply(o, Csr<T>(rows, random.integer(0, 1)), alpha, beta, x, old), expected)) << o.text();
}

TYPED_TEST(DefaultMv, EveryCombinationOfOptionsUsesOnlyItsEntries) {
  Random random;
  // Covers 2 formats, 3 operations, 7 types, 3 fills and 2 diagonals, 252 combinations.
  for (const bool csc : {false, true}) {
    for (Int operation = 10; operation <= 12; ++operation) {
      for (Int type = 20; type <= 26; ++type) {
        for (Int fill = 40; fill <= 42; ++fill) {
          for (const Int diag : {50, 51}) check_against_dense<TypeParam>(random, {csc, operation, type, fill, diag});
        }
      }
    }
  }
}

TYPED_TEST(DefaultMv, AnInfinityMetOnlyByUnusedEntriesStaysOut) {
  using T = TypeParam;
  SparseRows<T> rows(order);
  for (auto& row : rows) {
    for (Int q = 0; q < order; ++q) row.push_back({q, one<T>});
  }
  std::vector<T> x(order, one<T>);
  // Multiplying an unused entry by zero instead of skipping it would turn this infinity into NaN.
  x.back() = from_real<T>(std::numeric_limits<RealOf<T>>::infinity());
  // Under each of these, only the last element of y depends on the last of x.
  for (const Options o : {Options{false, 10, 23, 40}, {true, 12, 23, 40}, {false, 11, 23, 41}, {true, 10, 23, 41}}) {
    const auto y = multiply(o, Csr<T>(rows), one<T>, T{}, x, std::vector<T>(order));
    // Row i sums i + 1 ones. The last element is left out, as it does meet the infinity.
    for (Int i = 0; i < order - 1; ++i) EXPECT_EQ(y[i], from_real<T>(i + 1)) << o.text();
  }
}

TYPED_TEST(DefaultMv, UnlistedCodesTakeTheirDefaults) {
  using T = TypeParam;
  Random random;
  const Csr<T> a(random_rows<T>(random, order, 20));
  const auto x = random.uniform<T>(order);
  const auto run = [&](Options o) { return multiply(o, a, one<T>, one<T>, x, x); };
  // Unknown types succeed without writing y.
  EXPECT_TRUE(same_bits(run({false, 10, 19}), x));
  EXPECT_TRUE(same_bits(run({true, 10, 27}), x));
  // Zero is no valid code for the other options. Triangles then take operation 12, fill 41 and a
  // unit diagonal.
  EXPECT_TRUE(same_bits(run({false, 0, 23, 0, 0}), run({false, 12, 23, 41, 51})));
  // The symmetric type falls back to no operation and full storage, still with a unit diagonal.
  // The diagonal type below reads its stored diagonal instead.
  EXPECT_TRUE(same_bits(run({false, 0, 21, 0, 0}), run({false, 10, 21, 42, 51})));
  EXPECT_TRUE(same_bits(run({false, 0, 24, 0, 0}), run({false, 10, 24, 40, 50})));
}

/// sum + value * x; with the value conjugated, in double precision.
template <class T>
T step(T sum, T value, T x, bool conjugate) {
  // The conjugated step is rounded back to T after each term, not only at the end of a sum.
  return conjugate ? from_double<T>(as_double(sum) + conj(as_double(value)) * as_double(x)) : sum + value * x;
}

TYPED_TEST(DefaultMv, SumsKeepTheirOrdersAndPrecisions) {
  using T = TypeParam;
  enum Scatter { none, plain, conjugated };
  // `row_sum` and `conjugate` describe how a stored row is gathered, `scatter` how its entries are
  // added into y. A single stored triangle does both, and may conjugate only one of the two.
  struct Case {
    Options options;
    Stages row_sum;
    bool conjugate;
    Scatter scatter;
  };
  const Stage pairs{2, {1}}, fours{4, {2, 1}}, eights{8, {2, 1}};
  const Stages real_pairs = stages_for<T>({pairs}, {pairs}, {}, {});
  const Case cases[] = {
      {{false, 10, 20}, stages_for<T>({pairs}, {pairs}, {eights}, {{8, {1}}, pairs}), false, none},
      {{true, 11, 23, 40, 51}, stages_for<T>({pairs}, {pairs}, {eights}, {fours}), false, none},
      {{false, 10, 22, 42, 51}, stages_for<T>({pairs}, {pairs}, {eights}, {fours}), false, none},
      {{true, 12, 20}, stages_for<T>({}, {}, {fours}, {{4, {1}}}), true, none},
      {{true, 12, 23, 41}, stages_for<T>({}, {}, {fours}, {fours}), true, none},
      {{false, 11, 20}, {}, false, plain},
      {{false, 12, 23, 40, 51}, {}, false, conjugated},
      {{true, 12, 21}, {}, false, conjugated},
      {{true, 12, 22}, {}, false, plain},
      {{false, 11, 21, 40}, real_pairs, false, plain},
      {{false, 12, 21, 41, 51}, {}, true, conjugated},
      {{false, 12, 22, 41}, real_pairs, false, conjugated},
      {{true, 10, 22, 40}, {}, true, plain},
  };
  Random random;
  const T alpha = random.uniform<T>(), beta = random.uniform<T>();
  const auto x = random.uniform<T>(order), old = random.uniform<T>(order);
  const auto rows = random_rows<T>(random, order, 40);
  const Csr<T> a(rows);
  for (const Case& c : cases) {
    const Options o = c.options;
    // Each entry off the diagonal works twice: in the sum of its row and scattered to its mirrored
    // place.
    const bool mirrored = o.symmetric() && o.fill != 42;
    auto y = old;
    for (Int p = 0; p < order; ++p) {
      const auto add = [&](T sum, Index k) {
        const auto [q, value] = rows[p][k];
        // Unused entries add nothing but keep their position k, so they still count when terms are
        // dealt out to partial sums.
        return o.uses(p, q) ? step(sum, value, x[q], c.conjugate) : sum;
      };
      const Index n = std::ssize(rows[p]);
      // Only complex row sums align their groups, by the address of the values. Real ones start
      // grouping at the first entry.
      const Index leading =
          is_complex<T> && !c.row_sum.empty() ? leading_terms(a.values_of(p), n, c.row_sum[0].block) : 0;
      const T sum = staged_sum(n, add, c.row_sum, T{}, leading);
      if (c.scatter == none) {
        // The unit diagonal joins the sum before alpha is applied.
        y[p] = scaled(alpha, o.unit() ? sum + x[p] : sum, beta, y[p]);
        continue;
      }
      for (const auto& [q, value] : rows[p]) {
        // The diagonal entry of a mirrored type is already in the row sum and must not be
        // scattered as well.
        if (o.uses(p, q) && !(mirrored && p == q)) y[q] = step(y[q], value, x[p], c.scatter == conjugated);
      }
      // The row's sum is added after its entries have been scattered, then the unit term. A
      // different order would round differently.
      if (mirrored) y[p] += sum;
      if (o.unit()) y[p] += x[p];
    }
    EXPECT_TRUE(same_values(multiply(o, a, alpha, beta, x, old), y)) << o.text();
  }
}

TYPED_TEST(DefaultMv, DiagonalTypeUsesTheFirstDiagonalEntryIfAny) {
  using T = TypeParam;
  Random random;
  const T alpha = random.uniform<T>(), beta = random.uniform<T>();
  const auto x = random.uniform<T>(order), old = random.uniform<T>(order), d = random.uniform<T>(order);
  SparseRows<T> rows(order);
  // Row 0 stays empty. Each other row has poison off the diagonal and again in a second diagonal
  // entry, so only the middle entry may be read.
  for (Int p = 1; p < order; ++p) rows[p] = {{0, poison<T>()}, {p, d[p]}, {p, poison<T>()}};
  // Without a diagonal entry only the scaled old value remains.
  std::vector<T> plain{beta * old[0]}, conjugated = plain;
  for (Int p = 1; p < order; ++p) {
    // Alpha multiplies x before the diagonal entry does.
    plain.push_back(beta * old[p] + d[p] * (alpha * x[p]));
    // The conjugated form rounds beta * y in T, then does the rest in double and rounds once more.
    conjugated.push_back(
        from_double<T>(as_double(beta * old[p]) + conj(as_double(d[p])) * (as_double(alpha) * as_double(x[p]))));
  }
  EXPECT_TRUE(same_values(multiply({false, 11, 24}, Csr<T>(rows), alpha, beta, x, old), plain));
  EXPECT_TRUE(same_values(multiply({true, 12, 26}, Csr<T>(rows), alpha, beta, x, old), conjugated));
}

}  // namespace
}  // namespace ryn::test
