// tpmv and tpsv: exact results for every option and increment, solves that undo products, and the division of the
// complex solves.
#include "packed.h"

namespace ryn::test {
namespace {

template <class T>
constexpr auto tpmv = by_type<T>(ryn_blas_avx_stpmv, ryn_blas_avx_dtpmv, ryn_blas_avx_ctpmv, ryn_blas_avx_ztpmv);
template <class T>
constexpr auto tpsv = by_type<T>(ryn_blas_avx_stpsv, ryn_blas_avx_dtpsv, ryn_blas_avx_ctpsv, ryn_blas_avx_ztpsv);

/// A triangle of small integers and its packed form, in which a unit diagonal is poison. `diagonal` makes the stored
/// diagonal elements.
template <class T, class Diagonal>
struct Triangle {
  Triangle(Random& random, char uplo, char diag, Index n, Diagonal diagonal)
      : dense(Dense::generate(n, n,
                              [&](Index i, Index j) {
                                if (!in_triangle(uplo, i, j)) return Wide{};
                                if (i == j) return diag == 'U' ? Wide{1} : wide(diagonal(random));
                                return wide(random.small<T>());
                              })),
        ap(packed<T>(uplo, dense)) {
    if (diag == 'U') {
      for (Index j = 0; j < n; ++j) ap[packed_place(uplo, n, j, j)] = poison<T>();
    }
  }

  Dense dense;
  std::vector<T> ap;
};

/// The letter that the dense reference understands: every letter but N and T is the conjugate transpose.
char reference_letter(char trans) { return trans == 'N' || trans == 'T' ? trans : 'C'; }

template <class T>
std::vector<char> letters() {
  return is_complex<T> ? std::vector{'N', 'T', 'C', 'x'} : std::vector{'N', 't', 'C'};
}

template <class T, class Body>
void for_each_case(Body body) {
  for (const Int inc : {1, -1, 2, -3}) {
    for (const Int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 23}) {
      for (const char uplo : {'U', 'L'}) {
        for (const char trans : letters<T>()) {
          for (const char diag : {'N', 'U'}) {
            SCOPED_TRACE(describe(inc, n, uplo, trans, diag));
            body(inc, n, uplo, trans, diag);
          }
        }
      }
    }
  }
}

template <class T>
class PackedTriangular : public ::testing::Test {};
TYPED_TEST_SUITE(PackedTriangular, AllTypes);

TYPED_TEST(PackedTriangular, ProductIsExactOnIntegers) {
  using T = TypeParam;
  Random random;
  for_each_case<T>([&](Int inc, Int n, char uplo, char trans, char diag) {
    const Triangle<T, T (*)(Random&)> a(random, uplo, diag, n, [](Random& r) { return r.small<T>(); });
    const auto x = random.small<T>(n);
    const Guarded<T> ap(a.ap);
    const Guarded<T> xs(spread(x, inc));
    tpmv<T>(&uplo, &trans, &diag, &n, ap.data(), xs.data(), &inc);
    EXPECT_TRUE(same_values(xs, spread(rounded<T>(a.dense.op(reference_letter(trans)) * widened(x)), inc)));
  });
}

/// The right-hand sides are exact products, and the diagonal holds units, so that every step of a solve is exact.
TYPED_TEST(PackedTriangular, SolveUndoesExactProducts) {
  using T = TypeParam;
  Random random;
  const auto unit = [](Random& r) {
    const Int k = r.integer(0, is_complex<T> ? 3 : 1);
    return rounded<T>(std::array{Wide{1}, Wide{-1}, Wide{0, 1}, Wide{0, -1}}[k]);
  };
  for_each_case<T>([&](Int inc, Int n, char uplo, char trans, char diag) {
    const Triangle<T, T (*)(Random&)> a(random, uplo, diag, n, unit);
    const auto x = random.small<T>(n);
    const Guarded<T> ap(a.ap);
    const Guarded<T> xs(spread(rounded<T>(a.dense.op(reference_letter(trans)) * widened(x)), inc));
    tpsv<T>(&uplo, &trans, &diag, &n, ap.data(), xs.data(), &inc);
    EXPECT_TRUE(same_values(xs, spread(x, inc)));
  });
}

TYPED_TEST(PackedTriangular, SkipsNoZeroOfX) {
  using T = TypeParam;
  const Int n = 6;
  for (const Int inc : {1, -2}) {
    for (const char uplo : {'U', 'L'}) {
      for (const char trans : {'N', 'T'}) {
        std::vector<T> ap(n * (n + 1) / 2, one<T>);
        const Index row = uplo == 'U' ? 1 : 4;
        ap[packed_place(uplo, n, row, 3)] = infinite<T>;
        std::vector<T> x(n, one<T>);
        x[trans == 'N' ? 3 : row] = T{};
        const Guarded<T> xs(spread(x, inc));
        tpmv<T>(&uplo, &trans, "N", &n, ap.data(), xs.data(), &inc);
        EXPECT_TRUE(is_nan(xs[place(trans == 'N' ? row : 3, n, inc)])) << describe(uplo, trans, inc);
      }
    }
  }
}

TYPED_TEST(PackedTriangular, TouchesNothingWithoutElements) {
  using T = TypeParam;
  const Guarded<T> x(std::vector<T>(3, one<T>));
  for (const Int n : {0, -5}) {
    tpmv<T>("U", "N", "N", &n, nullptr, x.data(), nullptr);
    tpsv<T>("L", "T", "U", &n, nullptr, x.data(), nullptr);
  }
  EXPECT_TRUE(same_bits(x, std::vector<T>(3, one<T>)));
}

/// The complex solves divide in a wider format, with neither scaling nor a test for zero.
template <class T>
class ComplexPackedSolve : public ::testing::Test {};
TYPED_TEST_SUITE(ComplexPackedSolve, ComplexTypes);

TYPED_TEST(ComplexPackedSolve, DividesInAWiderRange) {
  using T = TypeParam;
  using R = RealOf<T>;
  const R big = std::ldexp(R{1}, is_single<T> ? 100 : 700);
  const R small = 1 / big;
  const Int n = 1;
  for (const Int inc : {1, 2}) {
    for (const R scale : {big, small}) {
      const T d{scale, scale};
      for (const char trans : {'N', 'C'}) {
        T x{3 * scale, 4 * scale};
        tpsv<T>("U", &trans, "N", &n, &d, &x, &inc);
        EXPECT_TRUE(same_values(std::vector{x}, std::vector{trans == 'N' ? T{3.5, 0.5} : T{-0.5, 3.5}}));
      }
    }
    T x{1, 0};
    tpsv<T>("L", "N", "N", &n, ptr(T{}), &x, &inc);
    EXPECT_TRUE(std::isnan(x.re) && std::isnan(x.im));
  }
}

}  // namespace
}  // namespace ryn::test
