// symm and hemm.
#include "blas/level3/symmetric/triangles.h"

namespace ryn::test {
namespace {

// Multiplies by a symmetric or Hermitian matrix of which one triangle is stored, and compares with
// a plain triple loop over the full matrix. A SymmProblem owns the operands: run puts C back to
// its first state and calls the routine, and check forms the expected C from full_a and runs with
// and without a work area. Tests may change alpha, the sizes or A between construction and run.
// The later tests watch the requests for memory and the questions about letters, and then the
// order of summation when memory is refused.
template <class T>
struct SymmProblem {
  SymmProblem(bool is_hermitian, const char* side_and_uplo, Int order, Int lines, T beta_value, Data data = Data::exact)
      : hermitian(is_hermitian),
        letters(side_and_uplo),
        left(letters[0] == 'L' || letters[0] == 'l'),
        m(left ? order : lines),
        n(left ? lines : order),
        beta(beta_value),
        a('N', order, order, random, data),
        b('N', m, n, random, data),
        c('N', m, n, random, data) {
    keep_triangle(a, order, letters[1], hermitian);
    // With a zero beta the old C must not enter the result, and poison would show if it did. The
    // copy in old_c comes after this, so each run starts from the poison.
    if (is_zero(beta)) std::ranges::fill(c.values, poison<T>());
    old_c = c.values.values();
  }

  // Restoring C first lets one problem run several times, as check does, without one result
  // feeding the next.
  void run() {
    auto routine = RYN_TYPED(x, symm);
    // hemm exists only for complex types, so the choice must not be compiled for real ones.
    if constexpr (is_complex<T>) {
      if (hermitian) routine = by_precision<T>(ryn_blas_avx_xchemm, ryn_blas_avx_xzhemm);
    }
    std::ranges::copy(old_c, c.values.begin());
    routine(letters, letters + 1, &m, &n, &alpha, a.values.data(), &a.ld, b.values.data(), &b.ld, &beta,
            c.values.data(), &c.ld);
  }

  // Rebuilds an element from the stored triangle alone: (i, j) on the other side is read at (j,
  // i), conjugated for hemm. The diagonal of a Hermitian matrix counts as real whatever imaginary
  // part is stored.
  T full_a(Index i, Index j) const {
    if (i == j && hermitian) return from_real<T>(real_part(a(i, i)));
    return in_triangle(letters[1], i, j) ? a(i, j) : hermitian ? conj(a(j, i)) : a(j, i);
  }

  void check() {
    SCOPED_TRACE(describe(hermitian ? "hemm" : "symm", letters, m, n, alpha, beta));
    std::vector<T> expected = old_c;
    for (Index j = 0; j < n; ++j) {
      for (Index i = 0; i < m; ++i) {
        T sum{};
        // A stands on the left with order m or on the right with order n, so the inner length
        // follows the side.
        for (Index l = 0; l < (left ? m : n); ++l) sum += left ? full_a(i, l) * b(l, j) : b(i, l) * full_a(l, j);
        T& x = expected[i + j * c.ld];
        // A zero factor drops its term instead of multiplying by it, because A or C may hold
        // poison then and 0 * NaN is NaN.
        x = (is_zero(alpha) ? T{} : alpha * sum) + (is_zero(beta) ? T{} : beta * x);
      }
    }
    with_and_without_memory([&] {
      run();
      EXPECT_TRUE(same_values(c.values, expected));
    });
  }

  Random random;
  bool hermitian;
  const char* letters;
  bool left;
  Int m;
  Int n;
  T alpha = number<T>(2, -1);
  T beta;
  TestMatrix<T> a;
  TestMatrix<T> b;
  TestMatrix<T> c;
  std::vector<T> old_c;
};

template <class T>
class Symm : public ::testing::Test {
 protected:
  // The bound parts_of<T> decides whether the Hermitian form is run as well. The letters cover
  // each side with each triangle, in mixed case.
  static void for_each_form(const std::function<void(bool hermitian, const char* letters)>& body) {
    for (int hermitian = 0; hermitian < parts_of<T>; ++hermitian) {
      for (const char* letters : {"LU", "ll", "Ru", "RL"}) body(hermitian == 1, letters);
    }
  }
};
TYPED_TEST_SUITE(Symm, AllTypes);

TYPED_TEST(Symm, MultipliesByTheFullMatrix) {
  using T = TypeParam;
  this->for_each_form([](bool hermitian, const char* letters) {
    for (Int order : {1, 3, 5, 8, 43}) {
      for (T beta : betas<T>()) SymmProblem<T>(hermitian, letters, order, 11, beta).check();
    }
    // One dimension is made long at a time while the other stays at 2, which keeps the triple loop
    // affordable.
    SymmProblem<T>(hermitian, letters, 259, 2, number<T>(2)).check();
    SymmProblem<T>(hermitian, letters, 2, 5001, one<T>).check();
  });
}

TYPED_TEST(Symm, ZeroAlphaOnlyScales) {
  using T = TypeParam;
  this->for_each_form([](bool hermitian, const char* letters) {
    for (T beta : betas<T>()) {
      SymmProblem<T> problem(hermitian, letters, 6, 5, beta);
      problem.alpha = {};
      // A zero alpha must keep the routine from using A at all. The model's own sum is spoiled as
      // well, but check discards it.
      std::ranges::fill(problem.a.values, poison<T>());
      problem.check();
    }
  });
}

TYPED_TEST(Symm, AsksForOneBlockAndOnlyHemmLooksAtTheSizesFirst) {
  using T = TypeParam;
  this->for_each_form([](bool hermitian, const char* letters) {
    SymmProblem<T> problem(hermitian, letters, 2, 2, one<T>);
    const std::string type = routine_name<T>.substr(0, 1);
    // Only double complex symm asks for a different size depending on the side.
    const std::size_t symm_bytes = by_type<T>(262144, 524288, 524288, problem.left ? 1048576 : 262144);
    const WorkArea area = hermitian ? WorkArea{by_precision<T>(132096U, 264192U), 128, type + "HEMM"}
                                    : WorkArea{symm_bytes, 64, type + "SYMM"};
    expect_request(area, [&] { problem.run(); });
    // With no rows hemm returns before it asks for memory, whereas symm makes the same request as
    // before. Neither may write to C.
    problem.m = 0;
    expect_request(hermitian ? WorkArea{} : area, [&] { problem.run(); });
    EXPECT_TRUE(same_bits(problem.c.values, problem.old_c));
  });
}

/// symm looks at its letters itself, and hemm asks the core about side and uplo first. Without memory, chemm asks about
/// both again at once; the others ask about uplo, and about side once they have a product to form.
TYPED_TEST(Symm, AskTheCoreAboutTheirLetters) {
  using T = TypeParam;
  this->for_each_form([](bool hermitian, const char* letters) {
    const bool asks_both = hermitian && std::is_same_v<T, ComplexF>;
    for (const auto& [m, n, zero_alpha] : {std::tuple{3, 2, false}, {3, 2, true}, {0, 2, false}, {3, 0, false}}) {
      SymmProblem<T> problem(hermitian, letters, 3, 2, number<T>(2));
      problem.m = m;
      problem.n = n;
      if (zero_alpha) problem.alpha = {};
      for (const bool without_memory : {false, true}) {
        SCOPED_TRACE(describe(letters, m, n, zero_alpha, without_memory));
        // hemm returns before it asks for memory when there is nothing to do.
        const bool empty = m == 0 || n == 0;
        const bool falls_back = without_memory && !(hermitian && empty);
        // Chemm asks twice in any case. The others ask once, and once more if there is a product:
        // zhemm at 3 by 2 comes to 2 + 2 = 4 without memory, but with a zero alpha to 2 + 1 = 3.
        const std::int64_t again = asks_both ? 2 : 1 + (!empty && !zero_alpha ? 1 : 0);
        if (without_memory) standin::refuse_all_allocations();
        // Clears what was counted earlier, so that only this run's questions are left.
        standin::take_queries();
        problem.run();
        standin::stop_refusing();
        EXPECT_EQ(standin::take_queries().letters, (hermitian ? 2 : 0) + (falls_back ? again : 0));
      }
    }
  });
}

TYPED_TEST(Symm, WithoutMemoryARowIsSummedInItsFixedOrder) {
  using T = TypeParam;
  // Terms enter the lanes in whole steps, and a step may fill the lanes more than once: for
  // double, 16 terms go twice round 8 lanes.
  constexpr Index step = by_type<T>(16, 16, 8, 4);
  constexpr Index lanes = by_type<T>(16, 8, 4, 2);
  standin::refuse_all_allocations();
  for (const auto& [hermitian, letters] : {std::pair{false, "LU"}, {false, "Ll"}, {true, "lu"}, {true, "LL"}}) {
    if (hermitian && !is_complex<T>) continue;
    for (Int order : {5, 6, 44}) {
      SymmProblem<T> p(hermitian, letters, order, 9, number<T>(0.7, 0.2), Data::rounding);
      p.run();
      // The row that is done last sums over all the others, which come after it (lower) or before it (upper).
      const bool upper = letters[1] == 'U' || letters[1] == 'u';
      const Index i = upper ? order - 1 : 0;
      const Index first = upper ? 0 : 1;
      // Order 5 uses no lanes, even for double complex, where its 4 other terms would make a whole
      // step. Order 6 has 5 terms there, 4 in lanes and 1 after them.
      const Index in_lanes = order == 5 ? 0 : (order - 1) / step * step;
      for (Index j = 0; j < p.n; ++j) {
        // Row i is read from the stored column i, hence the conjugate for a Hermitian matrix.
        const auto term = [&](Index position) {
          const T a = p.a(first + position, i);
          return p.b(first + position, j) * (hermitian ? conj(a) : a);
        };
        std::array<T, lanes> sums{};
        for (Index k = 0; k < in_lanes; ++k) sums[k % lanes] += term(k);
        // Folds the upper half of the lanes onto the lower until one is left: with four lanes, 0 +
        // 2 and 1 + 3, then those two sums.
        for (Index half = lanes / 2; half > 0; half /= 2) {
          for (Index k = 0; k < half; ++k) sums[k] += sums[k + half];
        }
        // The leftover terms join after the folding, one at a time.
        for (Index k = in_lanes; k < order - 1; ++k) sums[0] += term(k);
        // A Hermitian diagonal is a real factor.
        T diagonal = p.alpha * p.b(i, j) * p.a(i, i);
        if constexpr (is_complex<T>) {
          if (hermitian) diagonal = p.alpha * p.b(i, j) * real_part(p.a(i, i));
        }
        // The scaled old element takes the diagonal product first and the scaled sum last; with
        // rounding data another grouping could give another result.
        EXPECT_EQ(p.c(i, j), (p.beta * p.old_c[i + j * p.c.ld] + diagonal) + p.alpha * sums[0])
            << letters << ' ' << order;
      }
    }
  }
  // The refusal is a global state, so it has to be lifted before other tests run.
  standin::stop_refusing();
}

}  // namespace
}  // namespace ryn::test
