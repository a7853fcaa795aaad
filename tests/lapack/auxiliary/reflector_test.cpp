// The unrolled reflectors against the per-line formula, bit for bit, and the general orders against dense products.
#include <cmath>

#include "ryn/lapack_auxiliary.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

// Applies elementary reflectors I - tau v v^H from either side and checks the result. For orders 1
// to 10 plain_line recomputes one column (left) or one row (right) at a time, and the whole buffer
// must match bit for bit. Larger orders may sum differently, so they are held to a tolerance
// around a dense product. The remaining tests cover overlapping columns, a zero tau, empty sizes
// and the sign of a zero. Only double and single complex have an entry, which is why the suite
// lists just these two types.
template <class T>
constexpr auto larfx = by_type<T>(nullptr, ryn_lapack_ps_avx_dlarfx, ryn_lapack_ps_avx_clarfx, nullptr);

/// The per-line formula of one order: s = a_1 c_1 + ... + a_k c_k left to right, c_i := c_i - s t_i.
template <class T>
void plain_line(bool left, Index k, const std::vector<T>& v, T tau, std::vector<T*> c) {
  // Order 1 collapses to a scale factor 1 - tau v conj(v), formed once and then multiplied in. The
  // general formula below would round differently.
  if (k == 1) {
    const T p = tau * v[0] * conj(v[0]);
    T t;
    if constexpr (is_complex<T>) {
      // Subtracting from 0 keeps the imaginary part +0 when p.im is +0, where a negation would
      // give -0.
      t = {1 - p.re, 0 - p.im};
    } else {
      t = 1 - p;
    }
    *c[0] = t * *c[0];
    return;
  }
  // From the left the sum is v^H C and the update uses v. From the right the sum is C v and the
  // update uses conj(v).
  const auto a = [&](Index i) { return left ? conj(v[i]) : v[i]; };
  // The sum starts from two products and not from 0, since 0 + (-0) is +0 and would lose the sign
  // of a zero. It must be complete before any element of the line is overwritten.
  T s = a(0) * *c[0] + a(1) * *c[1];
  for (Index i = 2; i < k; ++i) s = s + a(i) * *c[i];
  // The product of tau and the vector element is formed first, then multiplied by s. Grouping s
  // with tau instead could change the last bit.
  for (Index i = 0; i < k; ++i) *c[i] = *c[i] - s * (left ? tau * v[i] : tau * conj(v[i]));
}

template <class T>
class Larfx : public ::testing::Test {};
using LarfxTypes = ::testing::Types<double, ComplexF>;
TYPED_TEST_SUITE(Larfx, LarfxTypes);

TYPED_TEST(Larfx, UnrolledOrdersFollowTheLineFormula) {
  using T = TypeParam;
  Random random;
  // The 'x' stands for any letter other than L: the kernel is expected to treat it as the right
  // side.
  for (const char side : {'L', 'l', 'R', 'x'}) {
    const bool left = side == 'L' || side == 'l';
    for (Int k = 1; k <= 10; ++k) {
      for (const Int lines : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17}) {
        SCOPED_TRACE(describe(side, "k", k, "lines", lines));
        const Int m = left ? k : lines;
        const Int n = left ? lines : k;
        const Int ldc = m + 2;
        const std::vector<T> v = random.uniform<T>(k);
        const T tau = random.uniform<T>();
        std::vector<T> expected =
            Dense::generate(m, n, [&](Index, Index) { return wide(random.uniform<T>()); }).template stored<T>(ldc);
        const Guarded<T> c(expected);
        // An array of no elements: orders up to 10 have to work without the workspace.
        const Guarded<T> work(0);
        larfx<T>(&side, &m, &n, Guarded<T>(v).data(), &tau, c.data(), &ldc, work.data());
        for (Index j = 0; j < lines; ++j) {
          std::vector<T*> line;
          // A line is a column of C from the left and a row, with stride ldc, from the right.
          for (Index i = 0; i < k; ++i) line.push_back(left ? &expected[i + j * ldc] : &expected[j + i * ldc]);
          plain_line(left, k, v, tau, line);
        }
        ASSERT_TRUE(same_bits(c, expected));
      }
    }
  }
}

TYPED_TEST(Larfx, LeftColumnsSharingStorageSeeEachOther) {
  using T = TypeParam;
  Random random;
  for (const Int m : {1, 3}) {
    const Int n = 6;
    // A zero leading dimension puts all six columns in the same storage, so the reflector is
    // applied six times in succession. Loading several columns before storing the first would give
    // a different result.
    const Int ldc = 0;
    const std::vector<T> v = random.uniform<T>(m);
    const T tau = random.uniform<T>();
    std::vector<T> expected = random.uniform<T>(m);
    const Guarded<T> c(expected);
    larfx<T>("L", &m, &n, v.data(), &tau, c.data(), &ldc, nullptr);
    for (Index j = 0; j < n; ++j) {
      std::vector<T*> line;
      for (Index i = 0; i < m; ++i) line.push_back(&expected[i]);
      plain_line(true, m, v, tau, line);
    }
    EXPECT_TRUE(same_bits(c, expected));
  }
}

TYPED_TEST(Larfx, OtherOrdersAreTheDenseProduct) {
  using T = TypeParam;
  Random random;
  for (const char side : {'L', 'R'}) {
    // The order is m from the left and n from the right, so each side sees 11, 14 and also 3, an
    // order the exact comparison covers too.
    for (const auto& [m, n] : {std::pair<Int, Int>{11, 3}, {3, 11}, {14, 14}}) {
      SCOPED_TRACE(describe(side, m, n));
      const bool left = side == 'L';
      const Int k = left ? m : n;
      const Int ldc = m + 1;
      const std::vector<T> v = random.uniform<T>(k);
      const T tau = random.uniform<T>();
      const Dense original = Dense::generate(m, n, [&](Index, Index) { return wide(random.uniform<T>()); });
      const Guarded<T> c(original.template stored<T>(ldc));
      const Guarded<T> work(left ? n : m);
      larfx<T>(&side, &m, &n, v.data(), &tau, c.data(), &ldc, work.data());
      const Dense h =
          Dense::identity(k) + (-wide(tau)) * (Dense::of(k, 1, v.data(), k) * Dense::of(k, 1, v.data(), k).op('C'));
      const Dense expected = left ? h * original : original * h;
      EXPECT_TRUE(close(Dense::of(m, n, c.data(), ldc).values, expected.values, 32 * epsilon<T>));
    }
  }
}

TYPED_TEST(Larfx, ZeroTauTouchesNothing) {
  using T = TypeParam;
  const Int m = 12;
  const Int n = 5;
  // Both signs of zero are used, so the check on tau has to compare values and not bits.
  for (const T tau : {T{}, -T{}}) {
    const Guarded<T> nothing(0);
    // The side is null and the arrays are empty, so the return must come before either is read.
    larfx<T>(nullptr, &m, &n, nothing.data(), &tau, nothing.data(), &m, nothing.data());
  }
}

TYPED_TEST(Larfx, NoLineWritesNothing) {
  using T = TypeParam;
  // A nonzero tau ensures that the early return for zero tau cannot hide an access to the empty
  // matrix.
  const T tau = one<T>;
  const Int zero = 0;
  const Int order = 4;
  const Guarded<T> nothing(0);
  const std::vector<T> v(4, one<T>);
  larfx<T>("L", &order, &zero, v.data(), &tau, nothing.data(), &order, nothing.data());
  larfx<T>("R", &zero, &order, v.data(), &tau, nothing.data(), &order, nothing.data());
}

TEST(Larfx, ComplexOrderOneGivesAPositiveZeroImaginaryPart) {
  // tau v1 conj(v1) = (2, +0); 0 - (+0) is +0, where a change of sign would give -0 and so c = (3, 0) times
  // (-1, -0) = (-3, -0).
  const Int one_row = 1;
  const Int n = 1;
  const ComplexF v = {1, 0};
  const ComplexF tau = {2, -0.0F};
  ComplexF c = {3, 0};
  ryn_lapack_ps_avx_clarfx("L", &one_row, &n, &v, &tau, &c, &one_row, nullptr);
  EXPECT_EQ(c.re, -3);
  EXPECT_EQ(c.im, 0);
  // The comparison with 0 above also accepts -0, so the sign needs its own check.
  EXPECT_FALSE(std::signbit(c.im));
}

}  // namespace
}  // namespace ryn::test
