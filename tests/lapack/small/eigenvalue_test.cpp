// The eigenvalue driver.
#include "problem.h"

namespace ryn::test {
namespace {

// Runs the double eigenvalue driver on a range of matrices and judges the results by what defines
// them: residuals, normalisation and trace. Building an Eigensystem first queries the workspace
// size with an lwork of -1, then solves with exactly that much, and the tests read its members
// afterwards. value and vector unpack the real output into complex numbers, which
// expect_eigenvector checks against the input. The member a must stay first, since the sizes of
// the other arrays come from a.n.
struct Eigensystem {
  /// Vectors that are not wanted are null pointers; the workspace has exactly the size that a query reports.
  Eigensystem(const Dense& matrix, char jobvl, char jobvr)
      : a(matrix), vl(Dense{a.n, a.n}), vr(Dense{a.n, a.n}), wr(a.n), wi(a.n) {
    const auto call = [&](double* work, Int lwork) {
      ryn_lapack_ps_avx_dgeev_small(&jobvl, &jobvr, &a.n, a.data(), &a.ld, wr.data(), wi.data(),
                                    jobvl == 'N' ? nullptr : vl.data(), &vl.ld, jobvr == 'N' ? nullptr : vr.data(),
                                    &vr.ld, work, &lwork, &info);
    };
    double size = -1;
    call(&size, -1);
    EXPECT_EQ(size, (jobvl == 'N' && jobvr == 'N' ? 3 : 4) * a.n);
    const Guarded<double> work(static_cast<Index>(size));
    call(work.data(), work.size());
  }

  Wide value(Index j) const { return {wr[j], wi[j]}; }

  Dense vector(const Argument<double>& v, Index j) const {
    return Dense::generate(a.n, 1, [&](Index i, Index) {
      // A conjugate pair shares two real columns. The eigenvalue with positive imaginary part, at
      // j, has the vector v(j) + i v(j + 1); its partner at j + 1 reads the same columns and
      // negates the imaginary part.
      if (wi[j] == 0) return Wide(v(i, j));
      return wi[j] > 0 ? Wide(v(i, j), v(i, j + 1)) : Wide(v(i, j - 1), -v(i, j));
    });
  }

  Argument<double> a;
  Argument<double> vl;
  Argument<double> vr;
  Guarded<double> wr;
  Guarded<double> wi;
  Int info = -7;
};

long double largest_modulus(const Dense& a) {
  long double largest = 0;
  for (const Wide& x : a.values) largest = std::max(largest, std::abs(x));
  return largest;
}

// The residual bound is relative to the largest element of a, so for a zero matrix the residual
// must vanish exactly. The vector must also have unit Euclidean length and be turned so that a
// component of largest modulus is real.
void expect_eigenvector(const Dense& a, Wide value, const Dense& x) {
  const long double tolerance = 16 * a.rows * epsilon<double>;
  EXPECT_LE(largest_modulus(a * x + -value * x), tolerance * largest_modulus(a));
  EXPECT_LE(std::abs((x.op('C') * x)(0, 0) - 1.0L), tolerance);
  const long double largest = largest_modulus(x);
  EXPECT_TRUE(
      std::ranges::any_of(x.values, [&](Wide z) { return z.imag() == 0 && std::abs(z) >= largest - tolerance; }));
}

std::vector<Dense> test_matrices() {
  const auto cycle = [](Int n) { return Dense::generate(n, n, [=](Index i, Index j) { return i == (j + 1) % n; }); };
  // The only eigenvalue is 2 and it has a single independent eigenvector, so the computed vectors
  // nearly coincide.
  const auto defective = [](Index i, Index j) { return i == j ? 2 : j > i ? 1e3 : 0; };
  // Diagonal blocks {{0, 1}, {-1, 0}} repeat the eigenvalues i and -i, coupled by large elements
  // above them.
  const auto defective_pairs = [](Index i, Index j) { return j / 2 > i / 2 ? 1e3 : i / 2 == j / 2 ? j - i : 0; };
  // Row 2 and column 4 are zero off the diagonal, so balancing can isolate both eigenvalues. The
  // powers of 4 are a diagonal similarity that it can undo.
  const auto graded_reducible = [dense = random_matrix<double>(7, 7)](Index i, Index j) {
    return i != j && (i == 2 || j == 4) ? 0 : dense(i, j) * std::pow(4.0L, i - j);
  };
  std::vector<Dense> all{cycle(3),
                         cycle(4),
                         cycle(7),
                         Dense{3, 3},
                         by_rows({{1, 2}, {-3, 4}}),
                         by_rows({{1, 1}, {-1, 3}}),
                         by_rows({{1, 1e-17}, {1e-17, 1}}),
                         Dense::generate(24, 24, defective),
                         Dense::generate(40, 40, defective_pairs),
                         Dense::generate(7, 7, graded_reducible)};
  for (const Int n : {1, 2, 3, 4, 5, 8, 19}) all.push_back(random_matrix<double>(n, n, n));
  for (const Wide size : {1e-300, 1e140, 1e300}) all.push_back(size * random_matrix<double>(6, 6));
  return all;
}

TEST(Eigenvalues, VectorsSatisfyTheirEquationsAndAreNormalised) {
  for (int number = 0; const Dense& matrix : test_matrices()) {
    SCOPED_TRACE(describe("matrix", number++));
    const Eigensystem both(matrix, 'V', 'v');
    ASSERT_EQ(both.info, 0);
    Wide excess_trace = 0;
    for (Index j = 0; j < matrix.rows; ++j) {
      // The eigenvalues sum to the trace, and the imaginary parts of conjugate pairs cancel.
      excess_trace += both.value(j) - matrix(j, j);
      expect_eigenvector(matrix, both.value(j), both.vector(both.vr, j));
      // A left eigenvector of a real matrix is a right eigenvector of its transpose for the
      // conjugate eigenvalue.
      expect_eigenvector(matrix.op('T'), std::conj(both.value(j)), both.vector(both.vl, j));
    }
    EXPECT_LE(std::abs(excess_trace), 16 * matrix.rows * epsilon<double> * largest_modulus(matrix));

    EXPECT_TRUE(identical(Eigensystem(matrix, 'V', 'N').vl, both.vl));
    EXPECT_TRUE(identical(Eigensystem(matrix, 'N', 'V').vr, both.vr));
    const Eigensystem values_only(matrix, 'N', 'N');
    EXPECT_TRUE(same_bits(values_only.wr, both.wr));
    EXPECT_TRUE(same_bits(values_only.wi, both.wi));
  }
}

TEST(Eigenvalues, BalancingKeepsThoseOfABadlyScaledMatrix) {
  // This is {{2, 1, 0}, {1, 2, 1}, {0, 1, 2}} under the similarity diag(1, 1e30, 1e60), which
  // leaves the eigenvalues 2 and 2 ± sqrt(2) unchanged.
  const Dense matrix = by_rows({{2, 1e-30, 0}, {1e30, 2, 1e-30}, {0, 1e30, 2}});
  std::vector<double> values = Eigensystem(matrix, 'N', 'N').wr.values();
  std::ranges::sort(values);
  EXPECT_TRUE(close(values, std::vector{2 - std::sqrt(2.0), 2.0, 2 + std::sqrt(2.0)}, 16 * epsilon<double>));
}

TEST(Eigenvalues, ANanIsReportedOnceAndNothingConverges) {
  const Wide huge = 0x1p1000L;
  for (const Dense& matrix :
       {by_rows({{1, 2}, {NAN, 4}}), by_rows({{0, 1e-300}, {NAN, 0}}), by_rows({{1, huge}, {huge, NAN}})}) {
    const Eigensystem system(matrix, 'V', 'V');
    // An info equal to the order, 2, means that no eigenvalue converged.
    EXPECT_EQ(system.info, 2);
    EXPECT_EQ(standin::take_argument_error(), (standin::ArgumentError{"DGEBAL", 3}));
    EXPECT_TRUE(same_values(system.wr, std::vector<double>(2, NAN)));
    EXPECT_TRUE(same_values(system.wi, std::vector<double>(2, NAN)));
  }
}

TEST(Eigenvalues, TooSmallAWorkspaceIsReported) {
  double work = 0;
  Int info = 0;
  // Order 3 with right vectors needs 4 * 3 = 12 doubles, so 11 is one too few. The null arrays
  // show that the check comes before any access to them.
  ryn_lapack_ps_avx_dgeev_small("X", "V", ptr(3), nullptr, ptr(3), nullptr, nullptr, nullptr, ptr(1), nullptr, ptr(3),
                                &work, ptr(11), &info);
  EXPECT_EQ(info, -13);
  EXPECT_EQ(work, 12);
  EXPECT_EQ(standin::take_argument_error(), (standin::ArgumentError{"DGEEV", 13}));
  EXPECT_EQ(Eigensystem(Dense{}, 'V', 'N').info, 0);
}

}  // namespace
}  // namespace ryn::test
