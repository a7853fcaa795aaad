// spr, spr2, hpr and hpr2 against loops over single elements, with each routine's grouping and its rule for zero
// columns.
#include "packed.h"

namespace ryn::test {
namespace {

template <class T>
constexpr auto spr = by_type<T>(ryn_blas_avx_sspr, ryn_blas_avx_dspr, ryn_blas_avx_chpr, ryn_blas_avx_zhpr);
template <class T>
constexpr auto spr2 = by_type<T>(ryn_blas_avx_sspr2, ryn_blas_avx_dspr2, ryn_blas_avx_chpr2, ryn_blas_avx_zhpr2);

/// A packed triangle and two vectors. Columns 2, 7, 8 and 9 have zeros in both and column 12 in x alone; one infinity
/// in x shows which columns are updated.
template <class T>
struct Operands {
  static constexpr Int n = 41;

  Operands(Random& random, char triangle)
      : uplo(triangle),
        alpha(random.uniform<T>()),
        x(random.uniform<T>(n)),
        y(random.uniform<T>(n)),
        expected(random.uniform<T>(n * (n + 1) / 2)) {
    for (const Index j : {2, 7, 8, 9}) x[j] = y[j] = T{};
    x[12] = T{};
    x[uplo == 'U' ? 0 : n - 3] = infinite<T>;
    poison_imaginary_diagonal(uplo, n, expected);
  }

  T& at(Index i, Index j) { return expected[packed_place(uplo, n, i, j)]; }

  /// Calls change(element, i, j) on the stored elements of the columns whose elements of `of` are not both zero, and
  /// clears the imaginary part of every diagonal element.
  template <class Change>
  void model(const std::vector<T>& of, Change change) {
    for (Index j = 0; j < n; ++j) {
      if constexpr (is_complex<T>) at(j, j).im = 0;
      if (is_zero(x[j]) && is_zero(of[j])) continue;
      for (Index i = 0; i < n; ++i) {
        if (in_triangle(uplo, i, j)) change(at(i, j), i, j);
      }
    }
  }

  char uplo;
  T alpha;
  std::vector<T> x;
  std::vector<T> y;
  std::vector<T> expected;
};

template <class T>
class PackedUpdate : public ::testing::Test {};
TYPED_TEST_SUITE(PackedUpdate, AllTypes);

TYPED_TEST(PackedUpdate, RankOne) {
  using T = TypeParam;
  using R = RealOf<T>;
  Random random;
  for_each_setting<T>({{1, 1}, {-1, 1}, {3, 1}}, [&](Setting s) {
    for (const char uplo : {'U', 'L'}) {
      Operands<T> o(random, uplo);
      const R alpha = real_part(o.alpha);
      const Guarded<T> a(o.expected, s.matrix_offset);
      spr<T>(&uplo, &o.n, &alpha, spread(o.x, s.incx).data(), &s.incx, a.data());
      o.model(o.x, [&](T& element, Index i, Index j) {
        if constexpr (is_complex<T>) {
          const T factor = alpha * conj(o.x[j]);
          element = i == j ? T{element.re + (o.x[j] * factor).re, 0} : element + o.x[i] * factor;
        } else {
          element = (alpha * o.x[j]) * o.x[i] + element;
        }
      });
      EXPECT_TRUE(same_values(a, o.expected)) << uplo;
    }
  });
}

TYPED_TEST(PackedUpdate, RankTwo) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {1, -1}, {-2, 3}}, [&](Setting s) {
    for (const char uplo : {'U', 'L'}) {
      Operands<T> o(random, uplo);
      const Guarded<T> a(o.expected, s.matrix_offset);
      spr2<T>(&uplo, &o.n, &o.alpha, spread(o.x, s.incx).data(), &s.incx, spread(o.y, s.incy).data(), &s.incy,
              a.data());
      o.model(o.y, [&](T& element, Index i, Index j) {
        const T t1 = o.alpha * conj(o.y[j]);
        const T t2 = conj(o.alpha * o.x[j]);
        if (is_complex<T> && i == j) {
          element = from_real<T>((real_part(o.x[j] * t1) + real_part(element)) + real_part(o.y[j] * t2));
        } else if (s.unit()) {
          element = (element + o.x[i] * t1) + o.y[i] * t2;
        } else {
          element = (o.x[i] * t1 + o.y[i] * t2) + element;
        }
      });
      EXPECT_TRUE(same_values(a, o.expected)) << uplo;
    }
  });
}

TYPED_TEST(PackedUpdate, TouchesNothingWithoutWork) {
  using T = TypeParam;
  Random random;
  auto ap = random.uniform<T>(10);
  poison_imaginary_diagonal('U', 4, ap);
  const Guarded<T> a(ap);
  for (const Int n : {0, 4}) {
    const Int inc = 1;
    spr<T>("U", &n, ptr(RealOf<T>{}), nullptr, &inc, a.data());
    spr2<T>("U", &n, ptr(T{}), nullptr, &inc, nullptr, &inc, a.data());
  }
  spr<T>("L", ptr(0), nullptr, nullptr, nullptr, nullptr);
  spr2<T>("L", ptr(0), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(same_bits(a, ap));
  EXPECT_EQ(standin::take_queries().mode, 0);
}

template <class T>
class HermitianPackedUpdate : public ::testing::Test {};
TYPED_TEST_SUITE(HermitianPackedUpdate, ComplexTypes);

/// An upper column's diagonal is written after the rest of the column, a lower one's before. The order shows when x
/// (and y) walk the triangle itself, so that a diagonal element is read as an element of x for the same column.
TYPED_TEST(HermitianPackedUpdate, WritesTheDiagonalOnItsSideOfTheColumn) {
  using T = TypeParam;
  using R = RealOf<T>;
  struct Case {
    char uplo;
    Index ap_offset;
    Index x_offset;
    Int inc;
  };
  const Int n = 2;
  const R alpha = 0.75;
  const T alpha2{0.5, -1.25};
  for (const Case c : {Case{'L', 0, 0, -1}, Case{'U', 0, 0, -2}, Case{'L', 1, 0, 1}, Case{'U', 0, 2, 1}}) {
    for (const bool rank_two : {false, true}) {
      const std::vector<T> start{{1.5, 2.25}, {-0.5, 3.5}, {2.75, -1.75}, {0.25, 1.25}};
      std::vector<T> expected = start;
      const auto x = [&](Index i) -> T& {
        return expected[c.x_offset + (c.inc > 0 ? i * c.inc : (i - (n - 1)) * c.inc)];
      };
      const auto at = [&](Index i, Index j) -> T& { return expected[c.ap_offset + packed_place(c.uplo, n, i, j)]; };
      for (Index j = 0; j < n; ++j) {
        const T t1 = rank_two ? alpha2 * conj(x(j)) : alpha * conj(x(j));
        const T t2 = conj(alpha2 * x(j));
        const auto diagonal = [&] {
          const R re = rank_two ? (real_part(x(j) * t1) + at(j, j).re) + real_part(x(j) * t2)
                                : at(j, j).re + real_part(x(j) * t1);
          at(j, j) = {re, 0};
        };
        if (c.uplo == 'L') diagonal();
        for (Index i = 0; i < n; ++i) {
          if (i == j || !in_triangle(c.uplo, i, j)) continue;
          if (!rank_two) {
            at(i, j) = at(i, j) + x(i) * t1;
          } else if (c.inc == 1) {
            at(i, j) = (at(i, j) + x(i) * t1) + x(i) * t2;
          } else {
            at(i, j) = (x(i) * t1 + x(i) * t2) + at(i, j);
          }
        }
        if (c.uplo == 'U') diagonal();
      }
      std::vector<T> buffer = start;
      T* const ap = buffer.data() + c.ap_offset;
      const T* const xs = buffer.data() + c.x_offset;
      if (rank_two) {
        spr2<T>(&c.uplo, &n, &alpha2, xs, &c.inc, xs, &c.inc, ap);
      } else {
        spr<T>(&c.uplo, &n, &alpha, xs, &c.inc, ap);
      }
      EXPECT_TRUE(same_values(buffer, expected)) << c.uplo << c.inc << rank_two;
    }
  }
}

/// Past the quick returns every update asks the core for the mode once, except sspr and zhpr, which never ask.
TYPED_TEST(PackedUpdate, AsksForTheModeOnce) {
  using T = TypeParam;
  Random random;
  const Int n = 4;
  const Int inc = 1;
  const auto x = random.uniform<T>(n);
  auto ap = random.uniform<T>(10);
  const bool spr_asks = !std::is_same_v<T, float> && !std::is_same_v<T, ComplexD>;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    standin::take_queries();
    spr<T>("U", &n, ptr(RealOf<T>{2}), x.data(), &inc, ap.data());
    EXPECT_EQ(standin::take_queries().mode, spr_asks ? 1 : 0);
    spr2<T>("L", &n, ptr(one<T>), x.data(), &inc, x.data(), &inc, ap.data());
    EXPECT_EQ(standin::take_queries().mode, 1);
  }
  standin::settings().reproducible = false;
}

}  // namespace
}  // namespace ryn::test
