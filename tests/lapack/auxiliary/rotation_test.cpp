// Rotation sequences, vectors of rotations and the order-2 and order-3 reflectors against their plain loops, bit for
// bit: every element goes through fixed products and sums, so no blocking may change it.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ryn/lapack_auxiliary.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

// Runs three groups of kernels beside scalar loops: sequences of plane rotations applied to the
// rows of a matrix, element-wise rotations of two vectors, and reflectors of order 2 and 3. Inputs
// are copied before each call, so the kernel changes the copy while the reference is computed from
// the original values. Because the reference keeps the same grouping of products and sums, results
// are compared by bits, apart from rows that hold a NaN. Other cases pass null or invalid pointers
// for arguments that must stay unread, or put an infinity where skipping an identity rotation
// would show.
template <class T>
using Lasr = void (*)(const Int*, const Int*, const RealOf<T>*, const RealOf<T>*, T*, const Int*);

// Pairs a kernel with the letters that describe it. The kernel takes no option arguments, so the
// letters serve only plain_lasr and the trace.
template <class T>
struct Sequence {
  Lasr<T> kernel;
  char pivot;
  char direction;
};

// The letters must agree with the suffix of the kernel beside them, for example _lvb with 'v' and
// 'b', or the kernel would be compared with the wrong loop.
template <class T>
std::vector<Sequence<T>> sequences() {
  if constexpr (std::is_same_v<T, float>) {
    return {{ryn_lapack_ps_avx_slasr_lvf, 'v', 'f'}, {ryn_lapack_ps_avx_slasr_lvb, 'v', 'b'},
            {ryn_lapack_ps_avx_slasr_ltf, 't', 'f'}, {ryn_lapack_ps_avx_slasr_ltb, 't', 'b'},
            {ryn_lapack_ps_avx_slasr_lbf, 'b', 'f'}, {ryn_lapack_ps_avx_slasr_lbb, 'b', 'b'}};
  } else if constexpr (std::is_same_v<T, double>) {
    return {{ryn_lapack_ps_avx_dlasr_lvf, 'v', 'f'}, {ryn_lapack_ps_avx_dlasr_lvb, 'v', 'b'},
            {ryn_lapack_ps_avx_dlasr_ltf, 't', 'f'}, {ryn_lapack_ps_avx_dlasr_ltb, 't', 'b'},
            {ryn_lapack_ps_avx_dlasr_lbf, 'b', 'f'}, {ryn_lapack_ps_avx_dlasr_lbb, 'b', 'b'}};
  } else if constexpr (std::is_same_v<T, ComplexF>) {
    return {{ryn_lapack_ps_avx_clasr_lvf, 'v', 'f'}, {ryn_lapack_ps_avx_clasr_lvb, 'v', 'b'},
            {ryn_lapack_ps_avx_clasr_ltf, 't', 'f'}, {ryn_lapack_ps_avx_clasr_ltb, 't', 'b'},
            {ryn_lapack_ps_avx_clasr_lbf, 'b', 'f'}, {ryn_lapack_ps_avx_clasr_lbb, 'b', 'b'}};
  } else {
    return {{ryn_lapack_ps_avx_zlasr_lvf, 'v', 'f'}, {ryn_lapack_ps_avx_zlasr_lvb, 'v', 'b'},
            {ryn_lapack_ps_avx_zlasr_ltf, 't', 'f'}, {ryn_lapack_ps_avx_zlasr_ltb, 't', 'b'},
            {ryn_lapack_ps_avx_zlasr_lbf, 'b', 'f'}, {ryn_lapack_ps_avx_zlasr_lbb, 'b', 'b'}};
  }
}

/// The textbook loop: rotation by rotation over every column, in the order of the direction.
template <class T>
void plain_lasr(char pivot, char direction, Index m, Index n, const std::vector<RealOf<T>>& c,
                const std::vector<RealOf<T>>& s, std::vector<T>& a, Index lda) {
  // There are m - 1 rotations, so a matrix with fewer than two rows is left as it is.
  for (Index step = 0; step < m - 1; ++step) {
    // Backward order runs k from m - 2 down to 0. The order matters because successive rotations
    // share a row.
    const Index k = direction == 'f' ? step : m - 2 - step;
    // For m = 4 and k = 1 the rotated rows are 1 and 2 for 'v', 0 and 2 for 't', and 1 and 3 for
    // 'b'.
    const Index r1 = pivot == 't' ? 0 : k;
    const Index r2 = pivot == 'b' ? m - 1 : k + 1;
    for (Index j = 0; j < n; ++j) {
      // Both old values are read before either is written, since the second result still needs the
      // old x.
      const T x = a[r1 + j * lda];
      const T y = a[r2 + j * lda];
      a[r1 + j * lda] = c[k] * x + s[k] * y;
      a[r2 + j * lda] = c[k] * y - s[k] * x;
    }
  }
}

template <class T>
class Rotations : public ::testing::Test {};
TYPED_TEST_SUITE(Rotations, AllTypes);

TYPED_TEST(Rotations, SequencesMatchThePlainLoopInEveryColumn) {
  using T = TypeParam;
  using R = RealOf<T>;
  Random random;
  for (const auto& [kernel, pivot, direction] : sequences<T>()) {
    for (const Int m : {2, 3, 7, 8, 9, 10, 17, 26}) {
      // The column counts surround multiples of 4, 8, 16 and 32, so a change of block width that
      // altered a result would show in the leftover columns.
      for (const Int n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 35}) {
        SCOPED_TRACE(describe(pivot, direction, "m", m, "n", n));
        // Two extra rows per column lie outside the matrix. They are part of the compared buffer,
        // so writing to them fails as well.
        const Int lda = m + 2;
        std::vector<T> expected =
            Dense::generate(m, n, [&](Index, Index) { return wide(random.uniform<T>()); }).template stored<T>(lda);
        const Guarded<T> a(expected);
        std::vector<R> c = random.uniform<R>(m - 1);
        std::vector<R> s = random.uniform<R>(m - 1);
        c[0] = 1;  // applied like any other rotation
        s[0] = 0;
        const Guarded<R> guarded_c(c);
        const Guarded<R> guarded_s(s);
        kernel(&m, &n, guarded_c.data(), guarded_s.data(), a.data(), &lda);
        plain_lasr<T>(pivot, direction, m, n, c, s, expected, lda);
        ASSERT_TRUE(same_bits(a, expected));
      }
    }
  }
}

TYPED_TEST(Rotations, SequencesReadNothingWithoutTwoRowsAndAColumn) {
  using T = TypeParam;
  for (const auto& sequence : sequences<T>()) {
    // Each pair lacks either a second row or a column, so the null rotation arrays must not be
    // read.
    for (const auto& [m, n] : {std::pair<Int, Int>{1, 5}, {0, 5}, {-1, 5}, {3, 0}, {3, -2}}) {
      const Guarded<T> a(0);
      sequence.kernel(&m, &n, nullptr, nullptr, a.data(), &m);
    }
  }
}

TYPED_TEST(Rotations, AnIdentityRotationTurnsAnInfinityIntoNaN) {
  using T = TypeParam;
  using R = RealOf<T>;
  const R c = 1;
  const R s = 0;
  const Int m = 2;
  const Int n = 1;
  for (const auto& sequence : sequences<T>()) {
    // The second row becomes 1 * 2 - 0 * inf, which is NaN, while the first stays infinite. A
    // shortcut for c = 1 and s = 0 would leave the 2 in place. With two rows all six sequences
    // reduce to this one rotation.
    std::vector<T> a = {from_real<T>(std::numeric_limits<R>::infinity()), from_real<T>(2)};
    sequence.kernel(&m, &n, &c, &s, a.data(), &m);
    EXPECT_TRUE(std::isinf(real_part(a[0])));
    EXPECT_TRUE(std::isnan(real_part(a[1])));
  }
}

template <class T>
constexpr auto lartv = by_type<T>(ryn_lapack_ps_avx_slartv, ryn_lapack_ps_avx_dlartv, ryn_lapack_ps_avx_clartv,
                                  ryn_lapack_ps_avx_zlartv);

TYPED_TEST(Rotations, VectorsOfRotationsMatchTheirFormulaInOrder) {
  using T = TypeParam;
  using R = RealOf<T>;
  Random random;
  // The triples are incx, incy and incc. With {0, 0, 1} the same pair is rotated n times, so each
  // step needs the result of the one before. With {1, 2, 0} one rotation serves all the elements.
  const std::vector<std::array<Int, 3>> increments = {{1, 1, 1}, {2, 1, 1}, {1, 1, 3}, {0, 0, 1}, {1, 2, 0}};
  for (const auto& [incx, incy, incc] : increments) {
    for (const Int n : {-1, 0, 1, 2, 3, 4, 5, 8, 9, 13, 17}) {
      SCOPED_TRACE(describe("n", n, "increments", incx, incy, incc));
      // The last element used is (n - 1) * increment, so n = 5 with increment 3 needs 13 elements.
      // The lower limits give one element when n is zero or negative, or when the increment is 0.
      const auto span = [&](Int increment) { return std::max<Index>(1, increment * std::max(n - 1, 0) + 1); };
      std::vector<T> expected_x = random.uniform<T>(span(incx));
      std::vector<T> expected_y = random.uniform<T>(span(incy));
      const std::vector<R> c = random.uniform<R>(span(incc));
      const std::vector<T> s = random.uniform<T>(span(incc));
      const Guarded<T> x(expected_x);
      const Guarded<T> y(expected_y, sizeof(R));
      lartv<T>(&n, x.data(), &incx, y.data(), &incy, Guarded<R>(c).data(), Guarded<T>(s).data(), &incc);
      // For n of zero or less the loop does nothing, so both vectors must come back unchanged.
      for (Index i = 0; i < n; ++i) {
        T& xi = expected_x[i * incx];
        T& yi = expected_y[i * incy];
        // xi is a reference and is overwritten first, so the old value has to be saved for the
        // update of yi.
        const T old_x = xi;
        xi = c[i * incc] * xi + s[i * incc] * yi;
        // The second row uses the conjugate of s, which matters only for the complex types. The
        // cosine is real.
        yi = c[i * incc] * yi - conj(s[i * incc]) * old_x;
      }
      ASSERT_TRUE(same_bits(x, expected_x));
      ASSERT_TRUE(same_bits(y, expected_y));
    }
  }
}

template <class T>
constexpr auto rot2 = by_type<T>(ryn_lapack_ps_avx_srot2, ryn_lapack_ps_avx_drot2, ryn_lapack_ps_avx_crot2,
                                 ryn_lapack_ps_avx_zrot2);
template <class T>
constexpr auto rot3 = by_type<T>(ryn_lapack_ps_avx_srot3, ryn_lapack_ps_avx_drot3, ryn_lapack_ps_avx_crot3,
                                 ryn_lapack_ps_avx_zrot3);

TYPED_TEST(Rotations, SmallReflectorsMatchTheirFormulaInEveryRow) {
  using T = TypeParam;
  Random random;
  const T tau = random.uniform<T>();
  const T v2 = random.uniform<T>();
  const T v3 = random.uniform<T>();
  // The increment arguments point here because the kernels must work on adjacent elements without
  // reading them.
  const void* unread = reinterpret_cast<const void*>(std::uintptr_t{8});  // never a valid address
  for (const Int n : {-2, 0, 1, 2, 3, 4, 5, 7, 8, 9, 13, 17}) {
    SCOPED_TRACE(describe("n", n));
    const Index length = std::max(n, 0);
    std::vector<T> x = random.uniform<T>(length);
    std::vector<T> y = random.uniform<T>(length);
    std::vector<T> z = random.uniform<T>(length);
    // An infinity in row 1 turns later products and differences into NaN there. The other rows
    // must keep their exact results even when they share a vector with it.
    if (n > 1) x[1] = from_real<T>(std::numeric_limits<RealOf<T>>::infinity());
    // Both kernels work in place, so each gets its own copies and the originals remain for the
    // formula.
    const Guarded<T> x2(x), y2(y), x3(x), y3(y), z3(z);
    rot2<T>(&n, x2.data(), unread, y2.data(), unread, &tau, &v2);
    rot3<T>(&n, x3.data(), unread, y3.data(), unread, z3.data(), unread, &tau, &v2, &v3);
    // NaNs may carry either sign, so the row of the infinity is compared by value.
    const auto same = [](Index j, const auto& actual, const auto& expected) {
      return j == 1 ? same_values(actual, expected) : same_bits(actual, expected);
    };
    for (Index j = 0; j < length; ++j) {
      const T w2 = x[j] + v2 * y[j];
      // The product with tau is formed once and then multiplied by the conjugated components.
      // Forming tau * conj(v2) first could round differently.
      const T t2 = tau * w2;
      EXPECT_TRUE(same(j, std::vector{x2[j], y2[j]}, std::vector{x[j] - t2, y[j] - t2 * conj(v2)}));
      // The three terms are added from left to right, so the first partial sum is the same as in
      // the order-2 case.
      const T w3 = x[j] + v2 * y[j] + v3 * z[j];
      const T t3 = tau * w3;
      EXPECT_TRUE(same(j, std::vector{x3[j], y3[j], z3[j]},
                       std::vector{x[j] - t3, y[j] - t3 * conj(v2), z[j] - t3 * conj(v3)}));
    }
  }
}

TEST(SmallReflectors, ConjugateTheirVector) {
  // v2 = i, tau = 1, x = 0, y = 1: w = i, so x becomes -i and y becomes 1 - i conj(i) = 0.
  const Int n = 1;
  const ComplexD tau = {1, 0};
  const ComplexD v2 = {0, 1};
  ComplexD x = {0, 0};
  ComplexD y = {1, 0};
  ryn_lapack_ps_avx_zrot2(&n, &x, nullptr, &y, nullptr, &tau, &v2);
  EXPECT_EQ(x, (ComplexD{0, -1}));
  // Without the conjugate this would be 1 - i * i = 2, so the value tells the two forms apart.
  EXPECT_EQ(y, (ComplexD{0, 0}));
}

}  // namespace
}  // namespace ryn::test
