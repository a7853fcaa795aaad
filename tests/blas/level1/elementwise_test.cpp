// axpy, axpby, copy, swap, scal, rot and rotm against their plain loops, bit for bit.
#include "ryn/level1.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

template <class T>
constexpr auto axpy = by_type<T>(ryn_blas_avx_xsaxpy, ryn_blas_avx_xdaxpy, ryn_blas_avx_xcaxpy, ryn_blas_avx_xzaxpy);
template <class T>
constexpr auto axpby = by_type<T>(ryn_blas_avx_xsaxpby, ryn_blas_avx_xdaxpby, ryn_blas_avx_xcaxpby,
                                  ryn_blas_avx_xzaxpby);
template <class T>
constexpr auto copy = by_type<T>(ryn_blas_avx_xscopy, ryn_blas_avx_xdcopy, ryn_blas_avx_xccopy, ryn_blas_avx_xzcopy);
template <class T>
constexpr auto swap = by_type<T>(ryn_blas_avx_xsswap, ryn_blas_avx_xdswap, ryn_blas_avx_xcswap, ryn_blas_avx_xzswap);
template <class T>
constexpr auto scal = by_type<T>(ryn_blas_avx_xsscal, ryn_blas_avx_xdscal, ryn_blas_avx_xcscal, ryn_blas_avx_xzscal);
// For a complex T these take a real scalar; for a real T they are the same routines as scal.
template <class T>
constexpr auto real_scal = by_type<T>(ryn_blas_avx_xsscal, ryn_blas_avx_xdscal, ryn_blas_avx_xcsscal,
                                      ryn_blas_avx_xzdscal);
template <class T>
constexpr auto rot = by_type<T>(ryn_blas_avx_xsrot, ryn_blas_avx_xdrot, ryn_blas_avx_xcrot, ryn_blas_avx_xzrot);
template <class T>
constexpr auto real_rot = by_type<T>(ryn_blas_avx_xsrot, ryn_blas_avx_xdrot, ryn_blas_avx_xcsrot, ryn_blas_avx_xzdrot);
template <class T>
constexpr auto rotm = by_precision<T>(ryn_blas_avx_xsrotm, ryn_blas_avx_xdrotm);

using Increments = std::vector<std::pair<Int, Int>>;
// No y increment is 0 here, so every step has a y element to itself. In any_y the last pair makes
// all steps meet in one element.
const Increments distinct_y = {{1, 1}, {-1, -1}, {2, 1}, {1, -3}, {0, 2}};
const Increments any_y = {{1, 1}, {-1, -1}, {2, 1}, {1, -3}, {0, 2}, {-2, 0}};

/// Checks kernel(n, x, incx, y, incy) against step(x[i], y[i]) taken in walk order, at lengths and alignments that
/// reach every part of the vector loop.
template <class T, class Kernel, class Step>
void expect_plain_loop(const Increments& increments, Kernel kernel, Step step) {
  Random random;
  for (const auto& [incx, incy] : increments) {
    for (const Int n : {0, 1, 7, 31, 77}) {
      // Only y is shifted: for float by 0, 4 and 20 bytes.
      for (const std::size_t offset : {std::size_t{0}, sizeof(RealOf<T>), sizeof(T) + 16}) {
        SCOPED_TRACE(describe("n", n, "increments", incx, incy, "offset", offset));
        auto expected_x = spread(random.uniform<T>(n), incx);
        auto expected_y = spread(random.uniform<T>(n), incy);
        const Guarded<T> x(expected_x);
        // The kernel works on copies taken before the loop below changes the expected vectors.
        const Guarded<T> y(expected_y, offset);
        kernel(&n, x.data(), &incx, y.data(), &incy);
        // The order of steps matters once an increment is 0, because each step then reads what the
        // one before has written.
        for (Int i = 0; i < n; ++i) step(expected_x[place(i, n, incx)], expected_y[place(i, n, incy)]);
        // x is compared as well: swap and rotations change it, and the other kernels must not.
        ASSERT_TRUE(same_bits(x, expected_x));
        ASSERT_TRUE(same_bits(y, expected_y));
      }
    }
  }
}

template <class T>
class Elementwise : public ::testing::Test {};
TYPED_TEST_SUITE(Elementwise, AllTypes);

TYPED_TEST(Elementwise, Axpy) {
  using T = TypeParam;
  const T alpha = Random(2).uniform<T>();
  // A real y of increment 0 receives a reduction, which is tested with the others.
  expect_plain_loop<T>(
      is_complex<T> ? any_y : distinct_y, [&](auto n, auto... vectors) { axpy<T>(n, &alpha, vectors...); },
      [&](T x, T& y) { y += alpha * x; });
}

TYPED_TEST(Elementwise, Axpby) {
  using T = TypeParam;
  const T alpha = Random(2).uniform<T>();
  for (const T beta : {Random(3).uniform<T>(), T{}}) {
    const auto step = [&](T x, T& y) {
      const T p = alpha * x;
      if constexpr (is_complex<T>) {
        // The products with beta are added to p one at a time, from left to right. Forming beta *
        // y first and adding it whole would round differently, and the comparison is bit for bit.
        y = {p.re + beta.re * y.re - beta.im * y.im, p.im + beta.re * y.im + beta.im * y.re};
      } else {
        y = p + beta * y;
      }
    };
    // The kernel wants beta between the two vectors, so the arguments are taken apart here.
    expect_plain_loop<T>(
        any_y, [&](auto n, auto x, auto incx, auto... y) { axpby<T>(n, &alpha, x, incx, &beta, y...); }, step);
  }
}

TYPED_TEST(Elementwise, CopyAndSwap) {
  using T = TypeParam;
  expect_plain_loop<T>(any_y, copy<T>, [](T x, T& y) { y = x; });
  expect_plain_loop<T>(any_y, swap<T>, [](T& x, T& y) { std::swap(x, y); });
}

TYPED_TEST(Elementwise, Scal) {
  using T = TypeParam;
  // These kernels have no x, so its arguments are dropped. With a y increment of 0 the same
  // element is scaled n times: for n = 7 it is multiplied by alpha seven times.
  const auto check = [](auto kernel, auto alpha) {
    expect_plain_loop<T>(
        any_y, [&](auto n, auto, auto, auto... y) { kernel(n, &alpha, y...); }, [&](T, T& y) { y = alpha * y; });
  };
  check(scal<T>, Random().uniform<T>());
  check(real_scal<T>, RealOf<T>(0.9));
}

TYPED_TEST(Elementwise, Rot) {
  using T = TypeParam;
  const auto check = [](auto kernel, RealOf<T> c, auto s) {
    // The pair is built from the old x and y before either is assigned, so the new x does not leak
    // into y.
    expect_plain_loop<T>(
        any_y, [&](auto... vectors) { kernel(vectors..., &c, &s); },
        [&](T& x, T& y) { std::tie(x, y) = std::pair(c * x + s * y, c * y - conj(s) * x); });
  };
  check(rot<T>, 0.6, Random().uniform<T>());
  check(real_rot<T>, 0.6, RealOf<T>(0.8));
}

TYPED_TEST(Elementwise, ZeroScalarsSpareOnlyWhatIsPromised) {
  using T = TypeParam;
  const T zero{};
  const T* const unreadable = nullptr;
  const T nan = poison<T>();
  T y = one<T>;
  // The null x shows that a zero alpha, even a negative one, ends the work before x is read. In
  // axpby that also takes a beta of one.
  axpy<T>(ptr(1), ptr(-zero), unreadable, ptr(1), &y, ptr(1));
  axpby<T>(ptr(1), &zero, unreadable, ptr(1), &one<T>, &y, ptr(1));
  EXPECT_EQ(y, one<T>);

  // With both scalars zero x is read and multiplied after all, so its NaN reaches y. The next two
  // calls depend on y being NaN.
  axpby<T>(ptr(1), &zero, &nan, ptr(1), &zero, &y, ptr(1));
  EXPECT_TRUE(is_nan(y));
  // Scaling by zero is a true multiplication, and 0 * NaN stays NaN; storing zeros would fail
  // here.
  scal<T>(ptr(1), &zero, &y, ptr(1));
  EXPECT_TRUE(is_nan(y));
  // With a nonzero alpha, a zero beta means that the old y is ignored: its NaN must vanish.
  axpby<T>(ptr(1), &one<T>, &one<T>, ptr(1), &zero, &y, ptr(1));
  EXPECT_EQ(y, one<T>);
}

template <class T>
class RealElementwise : public ::testing::Test {};
TYPED_TEST_SUITE(RealElementwise, RealTypes);

TYPED_TEST(RealElementwise, RotmReadsOnlyTheEntriesOfItsForm) {
  using T = TypeParam;
  const T nan = poison<T>();
  // The first entry picks the form, and the rest are h11, h21, h12, h22 by columns. Entries that a
  // form implies are NaN, so reading one would spoil the result. -3 acts as any negative value
  // other than -2 and takes the full matrix; a NaN in first place acts as 1, with h12 = 1 and h21
  // = -1.
  const struct {
    T param[5];
    T h11, h12, h21, h22;
  } cases[] = {
      {{-2, nan, nan, nan, nan}, 1, 0, 0, 1},
      {{-3, 0.1, 0.2, 0.3, 0.4}, 0.1, 0.3, 0.2, 0.4},
      {{0, nan, 0.2, 0.3, nan}, 1, 0.3, 0.2, 1},
      {{nan, 0.1, nan, nan, 0.4}, 0.1, 1, -1, 0.4},
  };
  for (const auto& c : cases) {
    expect_plain_loop<T>(
        any_y, [&](auto... vectors) { rotm<T>(vectors..., c.param); },
        [&](T& x, T& y) { std::tie(x, y) = std::pair(c.h11 * x + c.h12 * y, c.h21 * x + c.h22 * y); });
  }
}

template <class T>
class ComplexElementwise : public ::testing::Test {};
TYPED_TEST_SUITE(ComplexElementwise, ComplexTypes);

TYPED_TEST(ComplexElementwise, OverlapsActAsInThePlainLoop) {
  using T = TypeParam;
  std::vector<T> v = {{1, 2}, {}, {3, 4}, {}, {5, 6}};
  // The second step reads v[2], which the first has just written, so {1, 2} travels on to v[4].
  // Loading both elements before storing would put {3, 4} there.
  copy<T>(ptr(2), &v[0], ptr(2), &v[2], ptr(2));
  EXPECT_EQ(v, (std::vector<T>{{1, 2}, {}, {1, 2}, {}, {1, 2}}));

  const std::vector<T> x(4, {2, 0});
  std::vector<T> y(4, {3, 0});
  // Alpha lives in y[0] and is read anew at each step. The first gives 3 * 2 = 6, and the later
  // ones use that 6, giving 12.
  axpby<T>(ptr(4), &y[0], x.data(), ptr(1), ptr(T{}), y.data(), ptr(1));
  EXPECT_EQ(y, (std::vector<T>{{6, 0}, {12, 0}, {12, 0}, {12, 0}}));
}

}  // namespace
}  // namespace ryn::test
