// The symmetric and Hermitian rank-2 and rank-2k panel updates.
#include <optional>
#include <tuple>

#include "panels.h"

namespace ryn::test {
namespace {

// Tests two kinds of panel update: rank-2, which adds alpha x y^H + conj(alpha) y x^H to A, and
// rank-2k, which subtracts A B^H + B A^H from C. PanelMatrix holds the updated triangle, and
// Rank2Call and Rank2kCall put the operands beside it. A test copies the matrix, runs the kernel
// in place, and compares the panel with values worked out from that copy. Exact data are checked
// against a wide-precision result; uniform data are checked bit by bit against the order of
// additions predicted for the variant that the placement selects.
template <class T>
class PanelUpdate : public ::testing::Test {};
TYPED_TEST_SUITE(PanelUpdate, AllTypes);

template <class T>
constexpr auto rank2 = by_type<T>(ryn_lapack_ps_avx_ssyr2_nb, ryn_lapack_ps_avx_dsyr2_nb, ryn_lapack_ps_avx_cher2_nb,
                                  ryn_lapack_ps_avx_zher2_nb);
template <class T>
constexpr auto rank2k = by_type<T>(ryn_lapack_ps_avx_ssyr2k_nb, ryn_lapack_ps_avx_dsyr2k_nb,
                                   ryn_lapack_ps_avx_cher2k_nb, ryn_lapack_ps_avx_zher2k_nb);

/// A square matrix argument with NaN outside the panel, rows below n included.
template <class T>
struct PanelMatrix {
  // The constructor fills only the panel, so the rest keeps its NaN and betrays a kernel that
  // reads it into a result.
  PanelMatrix(char triangle, Int order, Int width, std::size_t offset, Index ld, Random& random, bool exact)
      : uplo(triangle), n(order), nb(width), lda(static_cast<Int>(ld)), a(lda * n, offset) {
    for (Index j = 0; j < n; ++j) {
      for (Index i = 0; i < n; ++i) {
        if (in_panel(upper(), n, nb, i, j)) a[i + j * lda] = exact ? random.small<T>() : random.uniform<T>();
      }
    }
  }

  bool upper() const { return uplo == 'U' || uplo == 'u'; }
  // The test i < n matters for the lower triangle, where in_panel asks only for i >= j and would
  // accept the spare rows between n and lda.
  bool used(Index i, Index j) const { return i < n && in_panel(upper(), n, nb, i, j); }
  // Const, yet it returns a writable element, so tests can hold a call as const and still set
  // single elements.
  T& operator()(Index i, Index j) const { return a[i + j * lda]; }

  /// Every element outside the panel is as it was.
  ::testing::AssertionResult untouched_outside(const std::vector<T>& before) const {
    std::vector<T> outside, original;
    for (Index j = 0; j < n; ++j) {
      // Runs to lda, not n, so that writes into the spare rows are caught too. The comparison is
      // by bits because NaN never equals itself.
      for (Index i = 0; i < lda; ++i) {
        if (used(i, j)) continue;
        outside.push_back(a[i + j * lda]);
        original.push_back(before[i + j * lda]);
      }
    }
    return same_bits(outside, original);
  }

  char uplo;
  Int n;
  Int nb;
  // Must stay ahead of a, whose size is computed from lda and n.
  Int lda;
  Guarded<T> a;
};

template <class T>
struct Rank2Call {
  Rank2Call(char uplo, Int n, Int nb, const Placement& p, Random& random, bool exact)
      : a(uplo, n, nb, p.matrix, p.template ld<T>(n), random, exact), x(n, p.operand), y(n, p.result) {
    for (Index i = 0; i < n; ++i) {
      x[i] = exact ? random.small<T>() : random.uniform<T>();
      y[i] = exact ? random.small<T>() : random.uniform<T>();
      if constexpr (is_complex<T>) {
        // Adding to NaN would leave NaN, so a finite result proves that the kernel overwrites the
        // imaginary part of the diagonal.
        if (a.used(i, i)) a(i, i).im = poison<RealOf<T>>();
      }
    }
  }

  // Updates the matrix in place, so a copy has to be taken first. The null arguments after x and y
  // would fault if the kernel read them.
  void run(T alpha) const {
    rank2<T>(&a.uplo, &a.n, &a.nb, &alpha, x.data(), nullptr, y.data(), nullptr, a.a.data(), &a.lda);
  }

  PanelMatrix<T> a;
  Guarded<T> x;
  Guarded<T> y;
};

TYPED_TEST(PanelUpdate, Rank2ExactDataGiveTheDenseUpdateOnEveryPath) {
  using T = TypeParam;
  Random random(11);
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const Placement& placement : placements<T>()) {
      for (const Int n : panel_orders) {
        for (const Int nb : panel_widths(n)) {
          for (const char uplo : {'U', 'L', 'u', 'x'}) {
            SCOPED_TRACE(describe("reproducible", reproducible, placement, "n", n, "nb", nb, uplo));
            const Rank2Call<T> call(uplo, n, nb, placement, random, true);
            const T alpha = random.small<T>();
            const std::vector<T> before = call.a.a.values();
            call.run(alpha);
            ASSERT_TRUE(call.a.untouched_outside(before));
            for (Index j = 0; j < n; ++j) {
              for (Index i = 0; i < n; ++i) {
                if (!call.a.used(i, j)) continue;
                // The second product carries conj(alpha) and swaps x and y, which keeps the
                // updated matrix Hermitian; for real data both conjugations do nothing.
                Wide expected = wide(before[i + j * call.a.lda]) +
                                wide(alpha) * wide(call.x[i]) * std::conj(wide(call.y[j])) +
                                std::conj(wide(alpha)) * wide(call.y[i]) * std::conj(wide(call.x[j]));
                // Of a Hermitian diagonal element only the real part is updated, and the imaginary part cleared.
                if (i == j)
                  expected =
                      wide(before[i + j * call.a.lda]).real() + (expected - wide(before[i + j * call.a.lda])).real();
                ASSERT_TRUE(same_values(std::vector{call.a(i, j)}, std::vector{expected})) << i << ' ' << j;
                if (i == j && is_complex<T>) {
                  // The cleared part must be +0; a comparison by value takes -0 for equal.
                  ASSERT_FALSE(std::signbit(imag_part(call.a(i, j))));
                }
              }
            }
          }
        }
      }
    }
  }
}

// The three groupings agree in exact arithmetic but not after rounding. In single precision with a
// = 1 and p = q = 2^-24, chained gives 1, since each addition is a tie that rounds back to 1,
// while products_first gives 1 + 2^-23.
enum class Grouping { chained, products_first, q_first };

/// Where an element of the fast path falls, and so how it groups its two products.
template <class T>
Grouping fast_grouping(const PanelMatrix<T>& a, int k, Index i, Index j) {
  const Index n = a.n;
  // Columns are updated in pairs, and an odd width leaves one single column at the end.
  const Index pairs = a.nb / 2;
  const Index place = a.upper() ? n - 1 - j : j;
  if (place >= 2 * pairs) return Grouping::chained;  // the single column
  // Finds the left column of the pair, counting from the right edge for the upper triangle. With n
  // = 9 and nb = 3, columns 8 and 7 have places 0 and 1 and both give j0 = 7; column 6 has place 2
  // and is the single one.
  const Index j0 = a.upper() ? j - (place % 2 == 0) : j - (place % 2);
  const Index j1 = j0 + 1;
  const bool aligned = k >= 0;
  // The two columns of a pair share their rows except for one diagonal corner: (j1, j1) in the
  // upper triangle and (j0, j0) in the lower. It is updated by itself, with a grouping of its own.
  if (a.upper() && i == j1 && j == j1) return aligned ? Grouping::chained : Grouping::q_first;
  if (!a.upper() && i == j0 && j == j0) return Grouping::products_first;
  const Index begin = a.upper() ? 0 : j0 + 1;
  const Index end = a.upper() ? j1 : n;
  const Index e = period<T>;
  // Rows ahead of the first aligned one, e being added because the remainder can be negative. For
  // double in the lower triangle with n = 12, j0 = 0 and k = 0, row 1 leads, rows 2 to 9 fill two
  // vectors, and rows 10 and 11 are left over.
  const Index leading = aligned ? std::min(((k - begin) % e + e) % e, end - begin) : 0;
  const Index lanes = 32 / sizeof(T);
  const Index vectors = (end - begin - leading) / lanes * lanes;
  const Index r = i - begin;
  const bool in_vector = r >= leading && r < leading + vectors;
  if (!in_vector) return Grouping::products_first;
  // Within the vectors, only the aligned upper variant adds the two products first.
  return a.upper() && aligned ? Grouping::products_first : Grouping::chained;
}

template <class T>
T grouped(Grouping g, T a, T p, T q) {
  switch (g) {
    case Grouping::chained: return (a + p) + q;
    case Grouping::products_first: return a + (p + q);
    default: return (a + q) + p;
  }
}

TYPED_TEST(PanelUpdate, Rank2GroupsItsProductsAsEachPathSays) {
  using T = TypeParam;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const Placement& placement : placements<T>()) {
      for (const Int n : {1, 2, 5, 9, 12, 19, 24}) {
        for (const Int nb : {1, 2, 3, 6, n}) {
          if (nb > n) continue;
          for (const char uplo : {'U', 'L'}) {
            SCOPED_TRACE(describe("reproducible", reproducible, placement, "n", n, "nb", nb, uplo));
            // The same seed for each placement and triangle: a difference between placements then
            // comes from the grouping, not from the data.
            Random random(n * 31 + nb);
            const Rank2Call<T> call(uplo, n, nb, placement, random, false);
            const T alpha = random.uniform<T>();
            const std::vector<T> before = call.a.a.values();
            call.run(alpha);
            const int k = placement.template common_class<T>();
            for (Index j = 0; j < n; ++j) {
              // alpha is multiplied into the column's element once, before the row's element.
              // Forming alpha x[i] first would round differently and break the comparison of bits.
              T of_x = alpha * call.y[j], of_y = alpha * call.x[j];
              if constexpr (is_complex<T>) of_x = alpha * conj(call.y[j]), of_y = conj(alpha * call.x[j]);
              for (Index i = 0; i < n; ++i) {
                if (!call.a.used(i, j)) continue;
                // The reproducible path has one grouping for all elements, whatever the placement;
                // only the fast path depends on k.
                const Grouping g = reproducible ? Grouping::chained : fast_grouping(call.a, k, i, j);
                T expected = grouped(g, before[i + j * call.a.lda], call.x[i] * of_x, call.y[i] * of_y);
                if constexpr (is_complex<T>) {
                  if (i == j) expected.im = 0;
                }
                ASSERT_TRUE(same_bits(std::vector{call.a(i, j)}, std::vector{expected})) << i << ' ' << j;
              }
            }
          }
        }
      }
    }
  }
}

TYPED_TEST(PanelUpdate, Rank2OfNothingTouchesNothing) {
  using T = TypeParam;
  Random random(2);
  const Rank2Call<T> call('L', 4, 2, {}, random, true);
  const std::vector<T> before = call.a.a.values();
  // A zero and a negative value are tried for n and for nb while the other stays positive, so
  // either one alone must stop the call.
  for (const auto& [n, nb] : {std::pair{0, 1}, {-3, 1}, {4, 0}, {4, -1}}) {
    rank2<T>("L", &n, &nb, &one<T>, call.x.data(), nullptr, call.y.data(), nullptr, call.a.a.data(), &call.a.lda);
  }
  EXPECT_TRUE(same_bits(call.a.a.values(), before));
}

TYPED_TEST(PanelUpdate, Rank2AlphaZeroIsNoShortcut) {
  using T = TypeParam;
  const T infinity = value_of<T>(std::numeric_limits<double>::infinity());
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    Random random(4);
    const Rank2Call<T> call('U', 5, 3, {}, random, true);
    // Column 1 is outside panel columns 2 to 4, so the infinity can show only in row 1, as x[1]
    // times alpha y[j]. A kernel that returned early for alpha = 0 would leave that row finite.
    call.x[1] = infinity;
    call.run(T{});
    // Every element of row 1 and of column 1 (in the panel) meets 0 times infinity.
    for (Index j = 2; j < 5; ++j) {
      for (Index i = 0; i <= j; ++i) EXPECT_EQ(is_nan(call.a(i, j)), i == 1) << i << ' ' << j;
    }
  }
}

template <class T>
struct Rank2kCall {
  // One leading dimension serves A, B and C, which is why the tests may index a copy of C with ld.
  // Unlike in Rank2Call, the imaginary parts of the diagonal are ordinary data.
  Rank2kCall(char uplo, Int n, Int depth, Int nb, const Placement& p, Random& random, bool exact)
      : k(depth),
        ld(static_cast<Int>(p.template ld<T>(n))),
        a(ld * k, p.matrix),
        b(ld * k, p.operand),
        c(uplo, n, nb, p.result, ld, random, exact) {
    for (Index p = 0; p < k; ++p) {
      for (Index i = 0; i < n; ++i) {
        a[i + p * ld] = exact ? random.small<T>() : random.uniform<T>();
        b[i + p * ld] = exact ? random.small<T>() : random.uniform<T>();
      }
    }
  }

  // No scale factor is passed: the kernel subtracts both products as they are. The null arguments
  // would fault if it read them.
  void run() const {
    rank2k<T>(&c.uplo, nullptr, &c.n, &k, &c.nb, nullptr, a.data(), &ld, b.data(), &ld, nullptr, c.a.data(), &c.lda);
  }

  T a_at(Index i, Index p) const { return a[i + p * ld]; }
  T b_at(Index i, Index p) const { return b[i + p * ld]; }

  /// Step after step: x - B(j, p) A(i, p) - A(j, p) B(i, p), conjugating B(j, p) and A(j, p) for complex data.
  T chain(Index i, Index j, T x, Index first, Index last) const {
    // Each product is subtracted and rounded by itself, B's multiplier before A's. The range of
    // steps lets separate_diagonal run the same chain in pieces.
    for (Index p = first; p < last; ++p) {
      x = x - conj(b_at(j, p)) * a_at(i, p);
      x = x - conj(a_at(j, p)) * b_at(i, p);
    }
    return x;
  }

  Int k;
  Int ld;
  Guarded<T> a;
  Guarded<T> b;
  PanelMatrix<T> c;
};

TYPED_TEST(PanelUpdate, Rank2kExactDataGiveTheDenseUpdate) {
  using T = TypeParam;
  Random random(13);
  for (const Placement& placement : placements<T>()) {
    for (const Int n : {1, 2, 3, 5, 8, 9, 17, 20}) {
      // Depths on both sides of multiples of four: 3 has no full block of four steps, 4 has one, 5
      // has one and a step over, and 13 has three and a step over.
      for (const Int k : {1, 3, 4, 5, 8, 13}) {
        for (const Int nb : panel_widths(n)) {
          for (const char uplo : {'U', 'L', 'u', 'l'}) {
            SCOPED_TRACE(describe(placement, "n", n, "k", k, "nb", nb, uplo));
            const Rank2kCall<T> call(uplo, n, k, nb, placement, random, true);
            const std::vector<T> before = call.c.a.values();
            call.run();
            ASSERT_TRUE(call.c.untouched_outside(before));
            for (Index j = 0; j < n; ++j) {
              for (Index i = 0; i < n; ++i) {
                if (!call.c.used(i, j)) continue;
                // On the diagonal the two products are conjugates and their sum is real, so the
                // imaginary part of C is expected to stay as it was, not to be cleared.
                Wide expected = wide(before[i + j * call.ld]);
                for (Index p = 0; p < k; ++p) {
                  expected -= wide(call.a_at(i, p)) * std::conj(wide(call.b_at(j, p))) +
                              wide(call.b_at(i, p)) * std::conj(wide(call.a_at(j, p)));
                }
                ASSERT_TRUE(same_values(std::vector{call.c(i, j)}, std::vector{expected})) << i << ' ' << j;
              }
            }
          }
        }
      }
    }
  }
}

/// The diagonal element that the aligned variant forms apart, if (j, j) is one.
template <class T>
std::optional<T> separate_diagonal(const Rank2kCall<T>& call, Index j, const T& start) {
  const PanelMatrix<T>& c = call.c;
  const Index place = c.upper() ? c.n - 1 - j : j;
  // Only the first column of a complete pair qualifies. With nb = 3 that is place 0; place 2 has
  // no partner and follows the plain chain.
  if (place % 2 != 0 || place + 1 >= c.nb) return std::nullopt;
  const Index blocks = call.k / 4;
  if constexpr (!is_complex<T>) {
    T x = start;
    // On a real diagonal the two products are equal, so they are merged into one term with a
    // factor of -2 and a single addition.
    const auto term = [&](Index p) { return (-2 * call.b_at(j, p)) * call.a_at(j, p); };
    for (Index p0 = 0; p0 < 4 * blocks; p0 += 4) {
      // Each block of four steps is added from its last step to its first, and the leftover steps
      // go forward: k = 5 gives the order 3, 2, 1, 0, 4.
      for (Index p = p0 + 3; p >= p0; --p) x = term(p) + x;
    }
    for (Index p = 4 * blocks; p < call.k; ++p) x = term(p) + x;
    return x;
  } else {
    // Among complex types only double precision in the lower triangle, with at least 8 steps,
    // departs from the chain.
    if (is_single<T> || c.upper() || blocks < 2) return std::nullopt;
    // Blocks alternate between two partial sums, and only the first starts from C. For k = 13,
    // steps 0-3 go to even and 4-7 to odd; after the two are added, steps 8-11 and then step 12
    // follow in the chain.
    T even = start, odd{};
    for (Index m = 0; m < blocks / 2; ++m) {
      even = call.chain(j, j, even, 8 * m, 8 * m + 4);
      odd = call.chain(j, j, odd, 8 * m + 4, 8 * m + 8);
    }
    T x = even + odd;
    if (blocks % 2 == 1) x = call.chain(j, j, x, 4 * blocks - 4, 4 * blocks);
    return call.chain(j, j, x, 4 * blocks, call.k);
  }
}

TYPED_TEST(PanelUpdate, Rank2kChainsEveryElementAndFormsSomeDiagonalsApart) {
  using T = TypeParam;
  for (const Placement& placement : placements<T>()) {
    for (const Int n : {4, 9, 13}) {
      for (const Int k : {3, 5, 8, 13, 16}) {
        for (const Int nb : {1, 3, 4, 7, n}) {
          if (nb > n) continue;
          for (const char uplo : {'U', 'L'}) {
            SCOPED_TRACE(describe(placement, "n", n, "k", k, "nb", nb, uplo));
            Random random(n + k + nb);
            const Rank2kCall<T> call(uplo, n, k, nb, placement, random, false);
            const std::vector<T> before = call.c.a.values();
            call.run();
            // The general variant chains its diagonals like other elements, so the separate form
            // is considered only when all arrays share a class.
            const bool aligned = placement.template common_class<T>() >= 0;
            for (Index j = 0; j < n; ++j) {
              for (Index i = 0; i < n; ++i) {
                if (!call.c.used(i, j)) continue;
                const T start = before[i + j * call.ld];
                const auto apart = i == j && aligned ? separate_diagonal(call, j, start) : std::nullopt;
                const T expected = apart ? *apart : call.chain(i, j, start, 0, k);
                ASSERT_TRUE(same_bits(std::vector{call.c(i, j)}, std::vector{expected})) << i << ' ' << j;
              }
            }
          }
        }
      }
    }
  }
}

TYPED_TEST(PanelUpdate, Rank2kSkipsNoZeroMultiplier) {
  using T = TypeParam;
  Random random(6);
  const Rank2kCall<T> call('L', 6, 2, 3, {}, random, true);
  // Rows 0 to 2 of step 1 are the multipliers for the three panel columns. With them zero and A(5,
  // 1) infinite, row 5 meets 0 times infinity and must become NaN; a kernel that skipped zero
  // multipliers would leave it finite.
  for (Index j = 0; j < 3; ++j) call.a[j + 1 * call.ld] = call.b[j + 1 * call.ld] = T{};
  call.a[5 + 1 * call.ld] = value_of<T>(std::numeric_limits<double>::infinity());
  call.run();
  for (Index j = 0; j < 3; ++j) {
    for (Index i = j; i < 6; ++i) EXPECT_EQ(is_nan(call.c(i, j)), i == 5) << i << ' ' << j;
  }
}

TYPED_TEST(PanelUpdate, Rank2kOfNothingTouchesNothing) {
  using T = TypeParam;
  Random random(2);
  const Rank2kCall<T> call('U', 4, 2, 2, {}, random, true);
  const std::vector<T> before = call.c.a.values();
  // Each of n, k and nb is zero and then negative while the other two stay valid, so any one of
  // them alone must leave C as it is.
  for (const auto& [n, k, nb] : {std::tuple{0, 2, 2}, {-1, 2, 2}, {4, 0, 2}, {4, -1, 2}, {4, 2, 0}, {4, 2, -5}}) {
    rank2k<T>("U", nullptr, &n, &k, &nb, nullptr, call.a.data(), &call.ld, call.b.data(), &call.ld, nullptr,
              call.c.a.data(), &call.c.lda);
  }
  EXPECT_TRUE(same_bits(call.c.a.values(), before));
}

}  // namespace
}  // namespace ryn::test
