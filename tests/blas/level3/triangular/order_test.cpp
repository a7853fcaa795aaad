// The order of operations inside a diagonal block, pinned by scalar models on data that round at every step.

#include <limits>

#include "cases.h"
#include "support/staged_sum.h"

namespace ryn::test {
namespace {

/// One system, with its elements numbered from the one that is coupled to no other.
template <class T>
struct System {
  const Case<T>& p;
  // A reference, so a model may take the System by value and its writes through x() still reach
  // the caller's vector.
  std::vector<T>& values;
  Index number;

  // With order 5, element 0 is index 0 when after_lower holds and index 4 otherwise.
  Index index(Index d) const { return p.after_lower ? d : p.order - 1 - d; }
  T& x(Index d) const { return values[index(d)]; }
  T c(Index d, Index k) const { return p.c(index(d), index(k)); }
  T term(Index d, Index k) const { return c(d, k) * x(k); }

  /// The terms of element d for the elements in [begin, end), from either end.
  std::vector<T> terms(Index d, Index begin, Index end, bool rising) const {
    // For [2, 5) falling, k = 2, 3, 4 gives elements 4, 3, 2. An end at or below begin gives an
    // empty list.
    std::vector<T> list;
    for (Index k = begin; k < end; ++k) list.push_back(term(d, rising ? k : begin + end - 1 - k));
    return list;
  }

  // Without after_lower the index falls as the element number rises, so the list starts from its
  // far end: order 5 and end 3 give elements 2, 1, 0, which are indexes 2, 3, 4.
  std::vector<T> terms_by_index(Index d, Index end) const { return terms(d, 0, end, p.after_lower); }
};

/// Whole steps of `step` terms go to `lanes` partial sums, which are folded by halves.
struct InLanes {
  std::size_t lanes;
  std::size_t step;
};

template <class T>
T staged_sum(T sum, const std::vector<T>& terms, const std::vector<InLanes>& stages = {}) {
  Stages staged;
  for (const auto [count, step] : stages) {
    Stage stage{static_cast<Index>(step), {}};
    for (std::size_t half = count / 2; half > 0; half /= 2) stage.tree.push_back(half);
    staged.push_back(stage);
  }
  return staged_sum(terms, staged, sum);
}

/// The diagonals are real powers of two for complex data, so that the precision of their reciprocals plays no part.
template <class T, class Model>
void expect_order(Routine<T> routine, const char* sides, const std::vector<Int>& orders, T alpha, Model model) {
  for (const auto& options : all_options<T>(sides)) {
    for (const Int order : orders) {
      Case<T> p{options, order, 7};
      Random random(order);
      // Real diagonals of 3 plus a random part mostly have inexact reciprocals, so division and
      // multiplication by the reciprocal can round differently, and the solve models can tell them
      // apart.
      p.fill([&] { return random.uniform<T>(); },
             [&] { return from_real<T>(is_complex<T> ? 2 : 3 + random.uniform<RealOf<T>>()); });
      const auto expected = p.each_system([&](std::vector<T>& x, Index number) { model(System<T>{p, x, number}); });
      EXPECT_TRUE(same_values(p.run(routine, alpha), expected)) << describe(options, order);
    }
  }
}

// The reciprocal is rounded first and the product second, so the result can differ in the last bit
// from a division.
template <class T>
T times_reciprocal(const System<T>& s, Index d, T value) {
  return (1 / real_part(s.c(d, d))) * value;
}

template <class T>
class RealOrder : public ::testing::Test {};
TYPED_TEST_SUITE(RealOrder, RealTypes);

TYPED_TEST(RealOrder, ProductOnTheLeftScalesFirstAndPairsRows) {
  using T = TypeParam;
  const T alpha = T(0.7);
  expect_order(trmm<T>, "L", {22, 31}, alpha, [&](System<T> s) {
    for (T& x : s.values) x *= alpha;
    const std::vector<InLanes> stages = {{32 / sizeof(T), 32 / sizeof(T)}};
    // Elements go from last to first because the product overwrites x in place and element d needs
    // the old values of the lower ones. An odd order ends with d = 0 alone, which has no terms.
    for (Index d = s.p.order - 1; d >= 0; d -= 2) {
      // The nearest term joins the diagonal term ahead of the lanes, so the lanes of both rows
      // cover the same elements, 0 to d - 2.
      const T partner = d > 0 ? s.term(d, d - 1) : 0;
      s.x(d) = staged_sum(s.term(d, d) + partner, s.terms_by_index(d, d - 1), stages);
      if (d > 0) s.x(d - 1) = staged_sum(s.term(d - 1, d - 1), s.terms_by_index(d - 1, d - 1), stages);
    }
  });
}

TYPED_TEST(RealOrder, ProductOnTheRightFoldsAlphaIntoTheCoefficients) {
  using T = TypeParam;
  const T alpha = T(0.7);
  expect_order(trmm<T>, "R", {8}, alpha, [&](System<T> s) {
    for (Index d = s.p.order - 1; d >= 0; --d) {
      s.x(d) *= alpha * s.c(d, d);
      for (Index step = 0; step < d; ++step) {
        // For d = 3 the terms come as 0, 1, 2 in the first case and as 2, 1, 0 otherwise.
        const Index k = s.p.op == 'N' && s.p.upper ? step : d - 1 - step;
        s.x(d) += alpha * s.c(d, k) * s.x(k);
      }
    }
  });
}

TYPED_TEST(RealOrder, SolveOnTheRightMultipliesByReciprocals) {
  using T = TypeParam;
  expect_order(trsm<T>, "R", {19}, T{1}, [](System<T> s) {
    for (Index d = 0; d < s.p.order; ++d) {
      for (const T term : s.terms(d, 0, d, s.p.op != 'N' || s.p.upper)) s.x(d) -= term;
      s.x(d) = times_reciprocal(s, d, s.x(d));
    }
  });
}

// Solves [begin, end), whose length must be a positive multiple of four, since the recursion stops
// at exactly four. Order 28 splits into 16 and 12, and the 12 into 8 and 4.
void solve_by_halving(const System<double>& s, Index begin, Index end) {
  if (end - begin == 4) {
    for (Index d = begin; d < end; ++d) {
      for (const double term : s.terms(d, begin, d, true)) s.x(d) -= term;
      s.x(d) /= s.c(d, d);
    }
    return;
  }
  const Index middle = begin + (end - begin > 16 ? 16 : end - begin > 8 ? 8 : 4);
  solve_by_halving(s, begin, middle);
  // Must run between the two recursive calls: it reads the solved first part and reduces the
  // right-hand side of the second. The terms are summed from zero and subtracted once, unlike
  // those inside a block of four.
  for (Index d = middle; d < end; ++d) s.x(d) -= staged_sum(0.0, s.terms(d, begin, middle, s.p.after_lower), {{2, 2}});
  solve_by_halving(s, middle, end);
}

TEST(SolveOrder, DoubleOnTheLeftHalvesAndDivides) {
  expect_order(trsm<double>, "L", {28, 32}, 1.0, [](System<double> s) { solve_by_halving(s, 0, s.p.order); });
}

/// Rows in groups of four, two and one, each with the stages that `stages_of` gives for its size.
template <class T, class Stages, class Apart>
void solve_in_groups(const System<T>& s, Stages stages_of, Apart nearest_apart) {
  const Index grouped = s.p.order / 4 * 4;
  for (Index d = 0; d < s.p.order; ++d) {
    // Order 31 gives groups of four up to row 27, the pair 28 and 29, and row 30 alone.
    const Index rows = d < grouped ? 4 : d < s.p.order / 2 * 2 ? 2 : 1;
    const Index base = d / rows * rows;
    const bool apart = d > base && nearest_apart(rows, d - base);
    const T outer = staged_sum(T{}, s.terms_by_index(d, base), stages_of(rows));
    // `d - apart` leaves out the nearest term when it is set apart. For d = 6 in a group of four,
    // terms 0 to 3 make outer, term 4 is added to it, and term 5 is subtracted from x(6) before
    // the sum is.
    const T sum = staged_sum(outer, s.terms(d, base, d - apart, true));
    s.x(d) = times_reciprocal(s, d, (apart ? s.x(d) - s.term(d, d - 1) : s.x(d)) - sum);
  }
}

TEST(SolveOrder, SingleOnTheLeft) {
  expect_order(trsm<float>, "L", {31}, 1.0F, [](System<float> s) {
    const InLanes quad = s.p.op == 'T' && !s.p.unit ? InLanes{4, 4} : InLanes{8, 8};
    solve_in_groups(
        s,
        [&](Index rows) {
          return std::vector{rows == 4 ? quad : InLanes{8, 16}};
        },
        [](Index, Index) { return true; });
  });
}

template <class T>
class ComplexOrder : public ::testing::Test {};
TYPED_TEST_SUITE(ComplexOrder, ComplexTypes);

TYPED_TEST(ComplexOrder, SolveOnTheLeft) {
  using T = TypeParam;
  expect_order(trsm<T>, "L", {23}, one<T>, [](System<T> s) {
    const auto stages_of = [](Index rows) {
      return std::vector{is_single<T> ? InLanes{4, rows == 4 ? 4U : 8U} : InLanes{2, std::size_t(8 / rows)}};
    };
    // With a unit diagonal no term is set apart. Otherwise, in a group of four with after_lower,
    // just the last row sets its nearest term apart.
    solve_in_groups(s, stages_of,
                    [&](Index rows, Index row) { return !s.p.unit && (rows == 2 || row == 3 || !s.p.after_lower); });
  });
}

template <class T>
std::vector<InLanes> stages_of_single_row(const Case<T>& p) {
  if (p.order == 5) return {};
  if (p.op == 'N') return {is_single<T> ? InLanes{4, 8} : InLanes{2, p.unit ? 8U : 4U}};
  if (!p.unit) return {{2, 4}};
  if (is_single<T> && p.op == 'C') return {{4, 8}};
  return {{2, 8}, {2, 2}};
}

TYPED_TEST(ComplexOrder, SolveOnTheRight) {
  using T = TypeParam;
  expect_order(trsm<T>, "R", {5, 23}, one<T>, [](System<T> s) {
    // The systems solved as a group are numbers 0 to 3 in one direction and those from 3 up in the
    // other, so number 3 belongs to a group both ways.
    const bool in_group = s.p.after_lower ? s.number < 4 : s.number >= 3;
    const auto stages =
        in_group ? std::vector{is_single<T> ? InLanes{4, 4} : InLanes{2, 2}} : stages_of_single_row(s.p);
    for (Index d = 0; d < s.p.order; ++d) {
      s.x(d) = times_reciprocal(s, d, s.x(d) - staged_sum(T{}, s.terms_by_index(d, d), stages));
    }
  });
}

constexpr ComplexD complex_alpha = {0.7, -0.3};

TEST(ProductOrder, DoubleComplexOnTheLeft) {
  expect_order(trmm<ComplexD>, "L", {14, 19}, complex_alpha, [](System<ComplexD> s) {
    Index base = s.p.order - 4;
    // Order 14 visits bases 10, 6 and 2 and stops at -2, which leaves rows 1 and 0 to the loop
    // below; order 19 leaves rows 2 to 0.
    for (; base >= 0; base -= 4) {
      for (Index d = base + 3; d >= base; --d) {
        const ComplexD inside = staged_sum({}, s.terms(d, base, d, false));
        const auto outer = s.terms(d, 0, base, s.p.op != 'N' && s.p.upper);
        s.x(d) = complex_alpha * (staged_sum(inside, outer, {{2, 2}}) + s.term(d, d));
      }
    }
    for (Index d = base + 3; d >= 0; --d) {
      auto terms = s.terms_by_index(d, d);
      // In index order the diagonal comes after the other terms when after_lower holds, and before
      // them otherwise.
      terms.insert(s.p.after_lower ? terms.end() : terms.begin(), s.term(d, d));
      s.x(d) = complex_alpha * staged_sum({}, terms);
    }
  });
}

TEST(ProductOrder, DoubleComplexOnTheRight) {
  expect_order(trmm<ComplexD>, "R", {23}, complex_alpha, [](System<ComplexD> s) {
    std::vector<InLanes> stages;
    if (s.number >= 4) stages.push_back({2, 8});
    if (s.number < 4 || s.p.op != 'N' || s.p.upper) stages.push_back({2, 2});
    for (Index d = s.p.order - 1; d >= 0; --d) {
      s.x(d) = complex_alpha * staged_sum(s.term(d, d), s.terms(d, 0, d, false), stages);
    }
  });
}

/// The last unknown of A^T * x = b, whose 35 terms are subtracted in lanes. The first one has the subnormal diagonal.
template <class T>
void expect_unblocked_order(std::size_t lanes, const std::vector<std::size_t>& tree) {
  constexpr Int terms = 35;
  constexpr Int stepped = 32;
  Case<T> p{"LUTN", terms + 1, 9};
  Random random;
  p.fill([&] { return random.uniform<T>(); }, [] { return from_real<T>(4); });
  p.a[0] = from_real<T>(std::numeric_limits<RealOf<T>>::denorm_min());
  // The same value as the first diagonal, so the first unknown is exactly 1, although the
  // reciprocal of the smallest subnormal would overflow to infinity.
  for (Index j = 0; j < p.n; ++j) p.b[j * p.ldb] = p.a[0];
  const std::vector<T> solved = p.run(trsm<T>, one<T>);
  for (Index j = 0; j < p.n; ++j) {
    const T* const x = &solved[j * p.ldb];
    std::vector<T> sums(lanes);
    // The right-hand side starts lane 0 and the other lanes start at zero. The 32 stepped terms
    // fill the lanes evenly, and the last three are subtracted after the lanes are folded.
    sums[0] = p.b[terms + j * p.ldb];
    for (Index k = 0; k < stepped; ++k) sums[k % lanes] -= p.c(terms, k) * x[k];
    T rest = tree_sum(sums, tree);
    for (Index k = stepped; k < terms; ++k) rest -= p.c(terms, k) * x[k];
    EXPECT_EQ(x[terms], rest / 4);
  }
}

TEST(SolveOrder, UnblockedDotProducts) {
  expect_unblocked_order<float>(16, {8, 4, 2, 1});
  expect_unblocked_order<double>(16, {4, 8, 2, 1});
  expect_unblocked_order<ComplexF>(4, {2, 1});
  expect_unblocked_order<ComplexD>(2, {1});
}

TYPED_TEST(RealOrder, UnblockedPackedProductPairsRowsInGroupsOfFourColumns) {
  using T = TypeParam;
  for (const char* options : {"LUNN", "LLNN"}) {
    Case<T> p{options, 12, 7};
    Random random;
    p.fill([&] { return random.uniform<T>(); }, [&] { return random.uniform<T>(); });
    const auto expected = p.each_system([&](std::vector<T>& x, Index number) {
      const System<T> s{p, x, number};
      for (Index d = p.order - 1; d >= 0; --d) {
        T sum = s.term(d, d);
        Index k = d - 1;
        // An odd d takes its nearest term alone so that the rest pair up: d = 5 adds term 4, then
        // terms 3 and 2, then 1 and 0.
        if (d % 2 == 1) sum += s.term(d, k--);
        for (; k > 0; k -= 2) {
          // The first four systems add the two terms to each other before the sum; the others add
          // them one by one, which can round differently.
          sum = number < 4 ? sum + (s.term(d, k) + s.term(d, k - 1)) : sum + s.term(d, k) + s.term(d, k - 1);
        }
        s.x(d) = sum;
      }
    });
    standin::refuse_allocations(0);
    EXPECT_TRUE(same_values(p.run_packed(1), expected)) << options;
  }
}

}  // namespace
}  // namespace ryn::test
