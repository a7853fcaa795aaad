/*
 * Compares the sparse level 1 kernels, which address a dense y through a list of one-based
 * positions, with plain scalar loops. One fixture method runs a kernel on guarded copies and a
 * step function on ordinary vectors, then demands equal bits in both x and y. The dot products
 * reuse it: their step only collects the terms, which are afterwards summed by blocks and a tree
 * and compared with the value the kernel returned.
 */
#include "ryn/level1.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

template <class T>
class SparseVector : public ::testing::Test {
 protected:
  /// Runs kernel(nz, x, indx, y), and step(x[i], y(indx[i])) on a copy; both must leave the same. Positions repeat.
  template <class Kernel, class Step>
  void expect_plain_loop(Int nz, Kernel kernel, Step step) {
    SCOPED_TRACE(describe("nz", nz));
    auto expected_x = random_.uniform<T>(nz);
    auto expected_y = random_.uniform<T>(12);
    const Guarded<T> x(expected_x);
    const Guarded<T> y(expected_y);
    const Guarded<Int> positions(nz);
    // With 12 places in y and up to 45 positions, repeats are certain in the longer cases, so an
    // update that loads several elements before it stores any would lose terms.
    for (Int& position : positions) position = random_.integer(1, 12);

    kernel(&nz, x.data(), positions.data(), y.data());
    for (Int i = 0; i < nz; ++i) step(expected_x[i], expected_y[positions[i] - 1]);
    EXPECT_TRUE(same_bits(x, expected_x));
    EXPECT_TRUE(same_bits(y, expected_y));
  }

  /// The blocks of a dot product go to the partial sums of a tree, and the rest is added in order.
  template <class Kernel>
  void expect_dot(Kernel kernel, bool conjugate, Int block, const std::vector<std::size_t>& distances) {
    // With blocks of 8, 45 terms split into 40 for the partial sums and 5 added in order; with
    // blocks of 16 the split is 32 and 13.
    for (const Int nz : {0, 7, 8, 23, 45}) {
      T result;
      std::vector<T> terms;
      expect_plain_loop(
          nz, [&](auto... arguments) { result = kernel(arguments...); },
          [&](T x, T y) { terms.push_back((conjugate ? conj(x) : x) * y); });
      std::vector<T> partial(std::size_t{1} << distances.size());
      for (Int i = 0; i < nz / block * block; ++i) partial[i % partial.size()] += terms[i];
      T expected = tree_sum(partial, distances);
      for (Int i = nz / block * block; i < nz; ++i) expected += terms[i];
      EXPECT_EQ(result, expected) << nz;
    }
  }

  Random random_;
};
TYPED_TEST_SUITE(SparseVector, AllTypes);

TYPED_TEST(SparseVector, UpdatesAndMoves) {
  using T = TypeParam;
  const auto axpyi = by_type<T>(ryn_blas_avx_saxpyi, ryn_blas_avx_daxpyi, ryn_blas_avx_caxpyi, ryn_blas_avx_zaxpyi);
  const auto gthr = by_type<T>(ryn_blas_avx_sgthr, ryn_blas_avx_dgthr, ryn_blas_avx_cgthr, ryn_blas_avx_zgthr);
  const auto gthrz = by_type<T>(ryn_blas_avx_sgthrz, ryn_blas_avx_dgthrz, ryn_blas_avx_cgthrz, ryn_blas_avx_zgthrz);
  const auto sctr = by_type<T>(ryn_blas_avx_ssctr, ryn_blas_avx_dsctr, ryn_blas_avx_csctr, ryn_blas_avx_zsctr);
  // The gather kernels take y ahead of x and the positions; this adapter gives them the argument
  // order of the fixture.
  const auto dense_first = [](auto kernel) {
    return [=](auto nz, auto x, auto indx, auto y) { kernel(nz, y, x, indx); };
  };
  const T a = Random().uniform<T>();
  for (const Int nz : {0, 23}) {
    this->expect_plain_loop(
        nz, [&](auto n, auto... rest) { axpyi(n, &a, rest...); }, [&](T x, T& y) { y += a * x; });
    this->expect_plain_loop(nz, dense_first(gthr), [](T& x, T y) { x = y; });
    // The exchange clears y at once, so a position that occurs again gathers zero.
    this->expect_plain_loop(nz, dense_first(gthrz), [](T& x, T& y) { x = std::exchange(y, T{}); });
    this->expect_plain_loop(nz, sctr, [](T x, T& y) { y = x; });
  }
  // With a = 0 nothing may be read, which the null pointers check; the identity rotation c = 1, s
  // = 0 below is tested likewise.
  axpyi(ptr(5), ptr(T{}), nullptr, nullptr, nullptr);

  if constexpr (!is_complex<T>) {
    const auto roti = by_precision<T>(ryn_blas_avx_sroti, ryn_blas_avx_droti);
    const T c = 0.6;
    const T s = 0.8;
    // Both new values are formed before either is assigned, since y needs the old x.
    this->expect_plain_loop(
        23, [&](auto... vectors) { roti(vectors..., &c, &s); },
        [&](T& x, T& y) { std::tie(x, y) = std::pair(c * x + s * y, c * y - s * x); });
    roti(ptr(5), nullptr, nullptr, nullptr, ptr<T>(1), ptr<T>(0));
  }
}

TYPED_TEST(SparseVector, DotProducts) {
  using T = TypeParam;
  if constexpr (is_complex<T>) {
    // The complex dots write through a leading pointer and return it; the wrapper hands them
    // storage full of poison and passes the value on.
    const auto by_value = [](auto kernel) {
      return [=](auto... arguments) {
        T result = poison<T>();
        return *kernel(&result, arguments...);
      };
    };
    const auto tree = is_single<T> ? std::vector<std::size_t>{2, 1} : std::vector<std::size_t>{1};
    this->expect_dot(by_value(by_precision<T>(ryn_blas_avx_cdotui, ryn_blas_avx_zdotui)), false, 8, tree);
    this->expect_dot(by_value(by_precision<T>(ryn_blas_avx_cdotci, ryn_blas_avx_zdotci)), true, 8, tree);
  } else if constexpr (is_single<T>) {
    this->expect_dot(ryn_blas_avx_sdoti, false, 16, {8, 4, 2, 1});
  } else {
    this->expect_dot(ryn_blas_avx_ddoti, false, 8, {2, 4, 1});
  }
}

}  // namespace
}  // namespace ryn::test
