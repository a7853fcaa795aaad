// Triangular operations on small integers, for which the product is exact and the solve is its exact inverse.
#include <cctype>
#include <cmath>
#include <limits>

#include "cases.h"

namespace ryn::test {
namespace {

/// A power of two, on the imaginary axis if there is one: its reciprocal is exact.
template <class T>
T turned(RealOf<T> magnitude) {
  // Its square is real in both cases: turned(2) squared is -4 for complex types and 4 for real
  // ones.
  if constexpr (is_complex<T>) {
    return {0, magnitude};
  } else {
    return -magnitude;
  }
}

template <class T>
Case<T> exact_case(const std::string& options, Int order, Int systems) {
  Case<T> problem{options, order, systems};
  // Seeding with the order makes a case repeatable.
  Random random(order);
  // Every diagonal element has a magnitude of 2 or 4, so its reciprocal, 0.5 or 0.25 in size, is
  // exact and the solve can return the integers it started from.
  problem.fill([&] { return random.small<T>(); },
               [&] { return random.integer(0, 1) == 0 ? turned<T>(2) : from_real<T>(4); });
  return problem;
}

template <class T>
std::vector<T> product(const Case<T>& p, T alpha) {
  return p.each_system([&](std::vector<T>& x, Index) {
    // Each sum needs the original elements, while x is overwritten as the loop goes on.
    const std::vector<T> old = x;
    for (Index i = 0; i < p.order; ++i) {
      T sum{};
      // Only the stored triangle is visited, so no poison enters the sum. For order 3 and i = 1, k
      // runs over 0 and 1 if the element depends on lower ones, else over 1 and 2.
      for (Index k = p.after_lower ? 0 : i; k < (p.after_lower ? i + 1 : p.order); ++k) sum += p.c(i, k) * old[k];
      x[i] = alpha * sum;
    }
  });
}

template <class T>
std::vector<T> scaled(const Case<T>& p, T alpha) {
  return p.each_system([&](std::vector<T>& x, Index) {
    for (T& element : x) element = alpha * element;
  });
}

template <class T>
void expect_product_and_inverse(const std::string& options, Int order, Int systems) {
  SCOPED_TRACE(describe(options, order, systems));
  Case<T> p = exact_case<T>(options, order, systems);
  // Orders divisible by 3 use an alpha of one, so both plain and scaled calls are covered.
  const T alpha = order % 3 == 0 ? one<T> : turned<T>(2);
  const std::vector<T> multiplied = product(p, alpha);
  // The product is alpha * op(A) * B, and solving with the same alpha gives alpha * alpha * B: 4 B
  // for real types, where alpha is -2, and -4 B for complex ones, where it is 2i. This must be
  // worked out before p.b is replaced below.
  const std::vector<T> solved = scaled(p, alpha * alpha);
  EXPECT_TRUE(same_values(p.run(trmm<T>, alpha), multiplied));
  if constexpr (!is_complex<T>) {
    EXPECT_TRUE(same_values(p.run_packed(alpha), multiplied));
  }
  // The solve starts from the reference product, not from the output of trmm, so an error in one
  // does not hide or cause a failure in the other.
  p.b = multiplied;
  EXPECT_TRUE(same_values(p.run(trsm<T>, alpha), solved));
}

template <class T>
class Triangular : public ::testing::Test {
  void SetUp() override { standin::settings().watch_memory = false; }
};
TYPED_TEST_SUITE(Triangular, AllTypes);

TYPED_TEST(Triangular, EveryCaseWithinAndAroundADiagonalBlock) {
  for (const auto& options : all_options<TypeParam>()) {
    // The number of systems varies from 1 to 7 with the order: 6 for order 1, 1 for order 7 and 3
    // for order 13.
    for (Int order = 1; order <= 13; ++order) expect_product_and_inverse<TypeParam>(options, order, 1 + order * 5 % 7);
    for (const Int order : {28, 33, 70}) expect_product_and_inverse<TypeParam>(options, order, 39);
  }
}

TYPED_TEST(Triangular, BeyondTheOuterBlocksAndPanels) {
  for (const auto& options : all_options<TypeParam>("LR", "N")) {
    // First a long triangle with few systems, then a short one with many, so that each dimension
    // is stretched on its own.
    expect_product_and_inverse<TypeParam>(options, is_complex<TypeParam> ? 263 : 550, 5);
    expect_product_and_inverse<TypeParam>(options, 5, 2051);
  }
}

TYPED_TEST(Triangular, NeedsNoMemory) {
  standin::refuse_all_allocations();
  for (const auto& options : all_options<TypeParam>()) expect_product_and_inverse<TypeParam>(options, 71, 10);
  // Refusal is global state and would otherwise carry over into later tests. A failed EXPECT does
  // not return, so this line is still reached.
  standin::stop_refusing();
}

TYPED_TEST(Triangular, ZeroAlphaClearsAndEmptyProblemsTouchNothing) {
  using T = TypeParam;
  for (const Routine<T> routine : {trmm<T>, trsm<T>}) {
    for (const char* options : {"LUNN", "RLTU"}) {
      // The case is never filled, so A and B are all poison, and zeros can come only from
      // overwriting B.
      Case<T> p{options, 6, 5};
      // Alpha is a negative zero, yet the comparison of bits demands positive zeros.
      EXPECT_TRUE(same_bits(p.run(routine, -T{}), p.each_system([](auto& x, Index) { x.assign(x.size(), T{}); })));
      // An empty or negative size must leave B alone, even though alpha is zero and would
      // otherwise clear it.
      for (const auto& [m, n] : {std::pair(0, 5), std::pair(5, 0), std::pair(-1, 5), std::pair(5, -1)}) {
        p.m = m;
        p.n = n;
        EXPECT_TRUE(same_bits(p.run(routine, T{}), p.b));
      }
    }
  }
}

TYPED_TEST(Triangular, LettersInLowerCase) {
  using T = TypeParam;
  for (const auto& options : all_options<T>()) {
    const Case<T> p = exact_case<T>(options, 6, 5);
    Case<T> lower = p;
    // Only the text passed to the routine changes; the fields derived from it were set at
    // construction and copied.
    for (char& letter : lower.options) letter = static_cast<char>(std::tolower(letter));
    // For real data C means the same as T, and all_options offers no C for these types.
    if (!is_complex<T> && p.op == 'T') lower.options[2] = 'c';
    EXPECT_TRUE(same_bits(lower.run(trmm<T>, one<T>), p.run(trmm<T>, one<T>)));
    EXPECT_TRUE(same_bits(lower.run(trsm<T>, one<T>), p.run(trsm<T>, one<T>)));
  }
}

/// The element that is coupled to no other has a diagonal whose reciprocal overflows.
TYPED_TEST(Triangular, SubnormalDiagonalIsDividedBy) {
  using T = TypeParam;
  for (const auto& options : all_options<T>("LR", "N")) {
    SCOPED_TRACE(options);
    Case<T> p = exact_case<T>(options, 37, 11);
    // For double this is 2^-1028, whose reciprocal 2^1028 is beyond the largest finite number,
    // while dividing by it is exact. The first or last element is chosen so that the tiny value
    // enters one equation only.
    p.a[(p.after_lower ? 0 : p.order - 1) * (p.lda + 1)] = turned<T>(std::numeric_limits<RealOf<T>>::min() / 64);
    const std::vector<T> solved = scaled(p, turned<T>(2));
    p.b = product(p, one<T>);
    EXPECT_TRUE(same_values(p.run(trsm<T>, turned<T>(2)), solved));
  }
}

TYPED_TEST(Triangular, ZeroOnTheDiagonalIsNotDetected) {
  using T = TypeParam;
  for (const char* options : {"LUNN", "RUNN"}) {
    Case<T> p{options, 1, 1};
    p.fill([] { return one<T>; }, [] { return T{}; });
    const auto x = real_part(p.run(trsm<T>, one<T>)[0]);
    // Real data compute 1 / 0, an infinity; complex division by zero yields a NaN instead.
    EXPECT_TRUE(is_complex<T> ? std::isnan(x) : std::isinf(x));
  }
}

TEST(DoubleComplexSolve, ReciprocalsHaveExtendedRange) {
  for (const double magnitude : {0x1p700, 0x1p-700}) {
    Case<ComplexD> p{"LUNN", 1, 1};
    // 2m / (m + mi) is 1 - i for any m. The squared modulus 2m^2 would be 2^1401 or 2^-1399, which
    // overflows or vanishes in double precision.
    p.fill([&] { return ComplexD{2 * magnitude, 0}; }, [&] { return ComplexD{magnitude, magnitude}; });
    EXPECT_EQ(p.run(trsm<ComplexD>, one<ComplexD>)[0], (ComplexD{1, -1}));
  }
}

TEST(DoubleComplexSolve, MultipliesByAnAlphaOfOne) {
  Case<ComplexD> p{"LUNU", 1, 1};
  p.b[0] = {INFINITY, 0};
  const ComplexD x = p.run(trsm<ComplexD>, one<ComplexD>)[0];
  // (infinity + 0i) * (1 + 0i) has the imaginary part infinity * 0 + 0 * 1, a NaN, which would be
  // absent if an alpha of one were skipped.
  EXPECT_TRUE(std::isinf(x.re) && std::isnan(x.im));
}

template <class T>
class PackedTriangular : public ::testing::Test {};
TYPED_TEST_SUITE(PackedTriangular, RealTypes);

TYPED_TEST(PackedTriangular, AsksForOneWorkAreaUnlessThinOrZero) {
  using T = TypeParam;
  const Case<T> p = exact_case<T>("RUNN", 4, 4);
  p.run_packed(1);
  // Taking the requests also empties the record, so the last check sees only the thin and the
  // zero-alpha calls.
  EXPECT_EQ(standin::take_requests(), (std::vector<standin::Request>{{by_precision<T>(524288U, 1024000U), 128}}));
  exact_case<T>("LUNN", 9, 3).run_packed(1);
  EXPECT_TRUE(same_values(p.run_packed(0), scaled(p, T{0})));
  EXPECT_TRUE(standin::take_requests().empty());
}

/// The work area and the packed block of B are the first two allocations. Later ones are the general product's.
TYPED_TEST(PackedTriangular, LargeProblemsSurviveRefusals) {
  using T = TypeParam;
  standin::settings().watch_memory = false;
  for (const char* options : {"LUNN", "LUTU"}) {
    const Case<T> p = exact_case<T>(options, by_precision<T>(2049, 1025), 5);
    const std::vector<T> expected = product(p, T{2});
    EXPECT_TRUE(same_values(p.run_packed(2), expected));
    for (const int granted : {1, 2}) {
      SCOPED_TRACE(describe(options, granted));
      standin::refuse_allocations(granted, INT32_MAX);
      EXPECT_TRUE(same_values(p.run_packed(2), expected));
      // The count must be 1 when only the work area is granted, and anything else when the packed
      // block is granted too.
      EXPECT_EQ(standin::stop_refusing() == 1, granted == 1);
    }
  }
}

TEST(PackedTriangularOnTheRight, SeveralPiecesOfColumns) {
  standin::settings().watch_memory = false;
  for (const char* options : {"RUNN", "RLTN", "RLNU"}) {
    const Case<double> p = exact_case<double>(options, 1160, 4);
    // The literal must be 2.0, since T is deduced from both arguments and an int would conflict
    // with double.
    EXPECT_TRUE(same_values(p.run_packed(2), product(p, 2.0))) << options;
  }
}

}  // namespace
}  // namespace ryn::test
