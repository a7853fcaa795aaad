// The routines that write one triangle: syrk, herk, syr2k, her2k and gemmt.
#include <limits>

#include "blas/level3/symmetric/triangles.h"

namespace ryn::test {
namespace {

// Runs each routine on random operands and compares the stored C with an expectation worked out
// from the definition by plain loops. An Update holds one call: its constructor poisons what must
// not be read and saves C, run() restores C and makes the call, and check() builds the expectation
// and compares it with memory granted and refused. Some tests call run() directly to pin down
// finer behaviour, such as how infinities spread, in which order terms are added, how often option
// letters are compared and which work areas are requested. Those that need another input change
// alpha, beta, n or old_c between construction and run().
enum class Routine { syrk, syr2k, gemmt, herk, her2k };

// Relies on the Hermitian routines standing last in the enumeration; an enumerator added after
// them would count as Hermitian too.
bool is_hermitian(Routine routine) { return routine >= Routine::herk; }

template <class T>
struct Update {
  /// The letters are uplo and trans, and for gemmt transb.
  Update(Routine which, const char* all_letters, Int order, Int depth, T beta_value, Data data = Data::exact)
      : routine(which),
        hermitian(is_hermitian(which)),
        letters(all_letters),
        n(order),
        k(depth),
        alpha(number<T>(2, which == Routine::herk ? 0 : -1)),
        beta(hermitian ? from_real<T>(real_part(beta_value)) : beta_value),
        a(meaning_of(letters[1]), n, k, random, data),
        b(which == Routine::gemmt ? TestMatrix<T>(letters[2], k, n, random, data)
                                  : TestMatrix<T>(a.letter, n, k, random, data)),
        c('N', n, n, random, data) {
    // The order matters: old_c is saved last, so it holds the poison as well, and both run() and
    // check() start from it.
    keep_triangle(c, n, letters[0], hermitian);
    // With a beta of zero C must be overwritten without being read, so its own triangle is
    // poisoned too.
    if (is_zero(beta)) std::ranges::fill(c.values, poison<T>());
    old_c = c.values.values();
  }

  // The letter that describes how A is really used, while run() passes on the caller's own. In a
  // rank update every letter but N selects the transposed form, so T counts as C for herk and C
  // counts as T for syrk. gemmt keeps its letter, because there T and C differ.
  char meaning_of(char trans) const {
    if (routine == Routine::gemmt || trans == 'N' || trans == 'n') return trans;
    return hermitian ? 'C' : 'T';
  }

  void run() {
    // Each run starts from the saved input, so a test may call run() repeatedly. To change the
    // input, change old_c; a change to c would be lost here.
    std::ranges::copy(old_c, c.values.begin());
    // With a zero alpha the operands must not be read, and null pointers make any such read fail.
    const T* const x = is_zero(alpha) ? nullptr : a.values.data();
    const T* const y = is_zero(alpha) ? nullptr : b.values.data();
    T* const z = c.values.data();
    const char* const uplo = letters;
    const char* const trans = letters + 1;
    if (routine == Routine::syrk) RYN_TYPED(x, syrk)(uplo, trans, &n, &k, &alpha, x, &a.ld, &beta, z, &c.ld);
    if (routine == Routine::syr2k)
      RYN_TYPED(x, syr2k)(uplo, trans, &n, &k, &alpha, x, &a.ld, y, &b.ld, &beta, z, &c.ld);
    if (routine == Routine::gemmt) {
      RYN_TYPED(x, gemmt)(uplo, trans, letters + 2, &n, &k, &alpha, x, &a.ld, y, &b.ld, &beta, z, &c.ld);
    }
    // Real element types have no parts to take the address of, hence the compile-time branch. herk
    // takes alpha and beta as real numbers and her2k only beta, which is why the constructor drops
    // their imaginary parts.
    if constexpr (is_complex<T>) {
      const auto herk = by_precision<T>(ryn_blas_avx_xcherk, ryn_blas_avx_xzherk);
      const auto her2k = by_precision<T>(ryn_blas_avx_xcher2k, ryn_blas_avx_xzher2k);
      if (routine == Routine::herk) herk(uplo, trans, &n, &k, &alpha.re, x, &a.ld, &beta.re, z, &c.ld);
      if (routine == Routine::her2k) her2k(uplo, trans, &n, &k, &alpha, x, &a.ld, y, &b.ld, &beta.re, z, &c.ld);
    }
  }

  // Term l of the sum for element (i, j), with a and b indexed as the operands after any
  // transposition. On the diagonal of her2k the two halves are conjugates of each other, so their
  // sum is real.
  T term(Index i, Index j, Index l) const {
    const auto mirror = [&](T x) { return hermitian ? conj(x) : x; };
    if (routine == Routine::gemmt) return alpha * a(i, l) * b(l, j);
    if (routine == Routine::syrk || routine == Routine::herk) return alpha * a(i, l) * mirror(a(j, l));
    return alpha * a(i, l) * mirror(b(j, l)) + mirror(alpha) * b(i, l) * mirror(a(j, l));
  }

  void check() {
    SCOPED_TRACE(describe("routine", int(routine), letters, n, k, alpha, beta));
    std::vector<T> expected = old_c;
    // With beta one and nothing to add, C must stay as it is, including the poisoned imaginary
    // parts of a Hermitian diagonal. In every other case those parts become zero.
    const bool untouched = is_one(beta) && (is_zero(alpha) || k == 0);
    for (Index j = 0; j < n && !untouched; ++j) {
      for (Index i = 0; i < n; ++i) {
        // The other triangle keeps its poison in the expectation, so a write outside the chosen
        // triangle fails the comparison.
        if (!in_triangle(letters[0], i, j)) continue;
        T& x = expected[i + j * c.ld];
        // A zero beta gives a plain zero instead of a product, since x is poison then.
        x = is_zero(beta) ? T{} : beta * (hermitian && i == j ? from_real<T>(real_part(x)) : x);
        for (Index l = 0; l < k; ++l) x += term(i, j, l);
      }
    }
    with_and_without_memory([&] {
      run();
      EXPECT_TRUE(same_values(c.values, expected));
    });
  }

  // Members are initialised in the order of declaration. The generator must precede the matrices
  // that draw from it, and routine, hermitian, letters, n and k must precede a, whose shape
  // depends on them.
  Random random;
  Routine routine;
  bool hermitian;
  // Only the pointer is kept, so the string must outlive the Update.
  const char* letters;
  Int n;
  Int k;
  T alpha;
  T beta;
  TestMatrix<T> a;
  TestMatrix<T> b;
  TestMatrix<T> c;
  std::vector<T> old_c;
};

template <class T>
class Updates : public ::testing::Test {
 protected:
  static void for_each_form(const std::function<void(Routine, const char* letters)>& body) {
    for (Routine routine : {Routine::syrk, Routine::syr2k, Routine::gemmt, Routine::herk, Routine::her2k}) {
      // run() has no Hermitian entry to call for real types, so C would merely be left as
      // restored.
      if (is_hermitian(routine) && !is_complex<T>) continue;
      // Together these cover both triangles, upper and lower case, and N, T and C as trans. Only
      // gemmt reads the third letter.
      for (const char* letters : {"UNN", "lnT", "uTC", "LCn"}) body(routine, letters);
    }
  }
};
TYPED_TEST_SUITE(Updates, AllTypes);

TYPED_TEST(Updates, AddTheProductToOneTriangle) {
  using T = TypeParam;
  this->for_each_form([](Routine routine, const char* letters) {
    // A depth of 0 leaves just the scaling by beta.
    for (auto [n, k] : {std::pair{1, 1}, {7, 0}, {8, 5}, {13, 37}, {34, 0}}) {
      for (T beta : betas<T>()) Update<T>(routine, letters, n, k, beta).check();
    }
    Update<T>(routine, letters, 35, 34, one<T>).check();
    Update<T>(routine, letters, 131, 4, number<T>(2)).check();
  });
}

TYPED_TEST(Updates, ZeroAlphaOnlyScales) {
  using T = TypeParam;
  this->for_each_form([](Routine routine, const char* letters) {
    for (T beta : betas<T>()) {
      Update<T> update(routine, letters, 19, 3, beta);
      // The depth stays 3, so it is alpha alone that rules out the product.
      update.alpha = {};
      update.check();
    }
  });
}

TYPED_TEST(Updates, GemmtTakesEveryPairOfLetters) {
  for (const char* pair : all_letters) {
    for (const std::string uplo : {"U", "L"}) {
      // The temporary string lives until the end of this full expression, and so does the Update
      // that points into it. Giving the Update a name would leave its letters dangling.
      Update<TypeParam>(Routine::gemmt, (uplo + pair).c_str(), 33, 19, one<TypeParam>).check();
    }
  }
}

TEST(Updates, DsyrkDescendsThroughAllItsLevels) {
  for (const char* letters : {"UN", "LN", "UT", "LT"}) {
    // Two letters are enough, because the third is read for gemmt only.
    Update<double>(Routine::syrk, letters, 515, letters[1] == 'N' ? 17 : 2, 1).check();
    Update<double>(Routine::syrk, letters, 37, 259, 1).check();
  }
}

TEST(Updates, DsyrkAddsNothingForAnEmptySum) {
  for (const std::string letters : {"UN", "LN", "UT", "LT"}) {
    for (const Int n : {3, 4, 12}) {
      SCOPED_TRACE(describe(letters, n));
      Update<double> update(Routine::syrk, letters.c_str(), n, 0, 2);
      // Multiplying an empty sum by this alpha would give infinity times zero, a NaN, in C.
      // Element (1, 1) lies in both triangles, so one check serves all the letters.
      update.alpha = std::numeric_limits<double>::infinity();
      update.run();
      EXPECT_EQ(update.c(1, 1), 2 * update.old_c[1 + update.c.ld]);
    }
  }
}

TEST(Updates, SomeComplexUpdatesMultiplyByABetaOfOne) {
  const auto spreads_infinity = [](Routine routine, const char* letters) {
    Update<ComplexD> update(routine, letters, 2, 1, one<ComplexD>);
    // This is element (1, 0), in the lower triangle. Multiplied by 1 + 0i, its imaginary part
    // becomes infinity * 0 + im * 1, a NaN; if the multiplication is skipped, it stays finite.
    // her2k has a real beta and so no such cross term.
    update.old_c[1].re = std::numeric_limits<double>::infinity();
    update.run();
    return std::isnan(update.c(1, 0).im);
  };
  EXPECT_FALSE(spreads_infinity(Routine::syrk, "LN"));
  EXPECT_TRUE(spreads_infinity(Routine::syrk, "LT"));
  EXPECT_TRUE(spreads_infinity(Routine::syr2k, "LN"));
  EXPECT_FALSE(spreads_infinity(Routine::her2k, "LN"));
}

/// The single complex updates without memory, transposed: each sum over k in four interleaved parts over whole blocks
/// of eight terms, added as (0 + 2) + (1 + 3), and then the rest one by one. A Hermitian diagonal is a running sum.
TEST(Updates, WithoutMemoryTheTransposedComplexSumsHaveTheirFixedOrder) {
  using T = ComplexF;
  const auto interleaved = [](Index k, const auto& term) {
    std::array<T, 4> parts{};
    // For k = 21 the first 16 terms go to the four parts, part 0 taking terms 0, 4, 8 and 12, and
    // terms 16 to 20 follow singly. For k = 7 there is no whole block, and all terms are added in
    // sequence.
    const Index blocked = k / 8 * 8;
    for (Index l = 0; l < blocked; ++l) parts[l % 4] += term(l);
    T sum = (parts[0] + parts[2]) + (parts[1] + parts[3]);
    for (Index l = blocked; l < k; ++l) sum += term(l);
    return sum;
  };
  for (auto [routine, letters] :
       {std::pair{Routine::syrk, "LT"}, {Routine::herk, "UC"}, {Routine::syr2k, "UT"}, {Routine::her2k, "LC"}}) {
    for (Int k : {7, 21}) {
      // Rounding data make the order of additions visible in the result, so check(), which scales
      // and adds term by term, would not serve here.
      Update<T> u(routine, letters, 4, k, one<T>, Data::rounding);
      SCOPED_TRACE(describe("routine", int(routine), letters, k));
      std::vector<T> expected = u.old_c;
      for (Index j = 0; j < u.n; ++j) {
        for (Index i = 0; i < u.n; ++i) {
          if (!in_triangle(letters[0], i, j)) continue;
          const T old = u.old_c[i + j * u.c.ld];
          const auto sum = [&](const TestMatrix<T>& x, const TestMatrix<T>& y) {
            return interleaved(k, [&](Index l) { return x(i, l) * (u.hermitian ? conj(y(j, l)) : y(j, l)); });
          };
          T& x = expected[i + j * u.c.ld];
          // Alpha multiplies the finished sum once, not each term.
          if (routine == Routine::syrk || (routine == Routine::herk && i != j)) x = u.alpha * sum(u.a, u.a) + old;
          if (routine == Routine::herk && i == j) {
            float squares = 0;
            for (Index l = 0; l < k; ++l) squares += real_part(conj(u.a(i, l)) * u.a(i, l));
            x = from_real<T>(u.alpha.re * squares + old.re);
          }
          // syr2k joins its two sums before scaling, whereas her2k adds two scaled products to the
          // old value in turn. The grouping decides the rounding.
          if (routine == Routine::syr2k) x = u.alpha * (sum(u.a, u.b) + sum(u.b, u.a)) + old;
          if (routine == Routine::her2k) x = (old + u.alpha * sum(u.a, u.b)) + conj(u.alpha) * sum(u.b, u.a);
          // The old imaginary part is poison on the diagonal; addition keeps it out of the real
          // part, so clearing it here is enough.
          if (routine == Routine::her2k && i == j) x.im = 0;
        }
      }
      standin::refuse_all_allocations();
      u.run();
      standin::stop_refusing();
      EXPECT_TRUE(same_values(u.c.values, expected));
    }
  }
}

/// Every entry but dsyrk and gemmt asks the core about uplo and trans before anything else. The routines that take
/// over without memory ask again: uplo first, and trans once they have a product to add. gemmt asks through the syrk
/// that scales its triangle, and without memory asks about uplo, transb and transa in turn.
TYPED_TEST(Updates, AskTheCoreAboutTheirLetters) {
  using T = TypeParam;
  constexpr bool is_double = std::is_same_v<T, double>;
  constexpr bool is_single_complex = std::is_same_v<T, ComplexF>;
  const auto asked = [](Routine routine, bool zero_alpha, bool without_memory) -> std::int64_t {
    const std::int64_t product = zero_alpha ? 0 : 1;
    switch (routine) {
      // For example, single complex syrk without memory and with a product counts 2 + 1 + 1 = 4,
      // and with a zero alpha 3.
      case Routine::syrk: return (is_double ? 0 : 2) + (without_memory && is_complex<T> ? 1 + product : 0);
      case Routine::herk: return 2 + (without_memory && is_single_complex ? 1 + product : 0);
      case Routine::syr2k: return 2 + (without_memory && (is_double || is_single_complex) ? 2 * product : 0);
      case Routine::her2k: return 2 + (without_memory && is_single_complex ? 2 * product : 0);
      case Routine::gemmt: {
        // The letters are T for transa and C for transb, which is compared with N and T only.
        const std::int64_t scaling = (is_double ? 0 : 2) + (without_memory && is_complex<T> ? 1 : 0);
        // One comparison for uplo and two for each of transb and transa. Single complex data
        // without memory thus give 3 + 5 = 8, double data 0 + 5 = 5.
        return scaling + (without_memory ? product * (1 + 2 + 2) : 0);
      }
    }
    return -1;
  };
  this->for_each_form([&](Routine routine, const char* letters) {
    // The counts above hold for these letters only, as an N would be settled by fewer comparisons.
    if (std::string(letters) != "uTC") return;
    for (const bool zero_alpha : {false, true}) {
      Update<T> update(routine, letters, 3, 2, number<T>(2));
      if (zero_alpha) update.alpha = {};
      for (const bool without_memory : {false, true}) {
        SCOPED_TRACE(describe("routine", int(routine), zero_alpha, without_memory));
        if (without_memory) standin::refuse_all_allocations();
        standin::take_queries();
        update.run();
        standin::stop_refusing();
        EXPECT_EQ(standin::take_queries().letters, asked(routine, zero_alpha, without_memory));
      }
    }
    // An empty C does not spare the entries their first two questions, but gemmt and dsyrk ask
    // nothing.
    Update<T> update(routine, letters, 0, 2, number<T>(2));
    standin::take_queries();
    update.run();
    EXPECT_EQ(standin::take_queries().letters,
              routine == Routine::gemmt || (is_double && routine == Routine::syrk) ? 0 : 2);
  });
}

TYPED_TEST(Updates, AskForTheirWorkAreas) {
  using T = TypeParam;
  const std::string type = routine_name<T>.substr(0, 1);
  // A size of 0 means that this type makes no request. The types with a size are the same ones
  // that ask about their letters again without memory in the test above.
  const WorkArea syrk = {by_type<T>(0U, 0U, 131072U, 262144U), 128, type + "SYRK"};
  const WorkArea syr2k = {by_type<T>(0U, 131072U, 131072U, 0U), 128, type + "SYR2K"};
  const WorkArea herk = {by_precision<T>(131072U, 0U), 128, "CHERK"};
  const WorkArea her2k = {by_precision<T>(131072U, 0U), 128, "CHER2K"};
  const WorkArea gemmt = {1024 * sizeof(T), 128, ""};

  const auto expect = [](Routine routine, const WorkArea& to_add, const WorkArea& to_scale) {
    SCOPED_TRACE(int(routine));
    // The four runs share one Update and build on each other: a product to add, then nothing to
    // do, then only scaling, then an empty C. A single element keeps the product too small for
    // gemm to make requests of its own.
    Update<T> update(routine, "UNN", 1, 1, one<T>);
    expect_request(to_add, [&] { update.run(); });
    update.alpha = {};
    expect_request({}, [&] { update.run(); });
    update.beta = {};
    expect_request(to_scale, [&] { update.run(); });
    update.n = 0;
    expect_request({}, [&] { update.run(); });
  };
  expect(Routine::syrk, syrk, syrk);
  expect(Routine::syr2k, syr2k, {});
  expect(Routine::gemmt, gemmt, syrk);
  if (is_complex<T>) {
    expect(Routine::herk, herk, herk);
    expect(Routine::her2k, her2k, {});
  }
}

}  // namespace
}  // namespace ryn::test
