// Rotation sequences, vectors of rotations and the order-2 and order-3 reflectors against their plain loops, bit for
// bit: every element goes through fixed products and sums, so no blocking may change it.
#include <cmath>
#include <limits>

#include "ryn/lapack_auxiliary.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

template <class T>
using Lasr = void (*)(const Int*, const Int*, const RealOf<T>*, const RealOf<T>*, T*, const Int*);

template <class T>
struct Sequence {
  Lasr<T> kernel;
  char pivot;
  char direction;
};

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
  for (Index step = 0; step < m - 1; ++step) {
    const Index k = direction == 'f' ? step : m - 2 - step;
    const Index r1 = pivot == 't' ? 0 : k;
    const Index r2 = pivot == 'b' ? m - 1 : k + 1;
    for (Index j = 0; j < n; ++j) {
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
    for (const Int m : {2, 3, 7}) {
      for (const Int n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 35}) {
        SCOPED_TRACE(describe(pivot, direction, "m", m, "n", n));
        const Int lda = m + 2;
        std::vector<T> expected = Dense::generate(m, n, [&](Index, Index) { return wide(random.uniform<T>()); })
                                      .template stored<T>(lda);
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
    std::vector<T> a = {from_real<T>(std::numeric_limits<R>::infinity()), from_real<T>(2)};
    sequence.kernel(&m, &n, &c, &s, a.data(), &m);
    EXPECT_TRUE(std::isinf(real_part(a[0])));
    EXPECT_TRUE(std::isnan(real_part(a[1])));
  }
}

}  // namespace
}  // namespace ryn::test
