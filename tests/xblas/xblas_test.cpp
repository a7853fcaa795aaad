// The extended-precision products, through their entries.
#include "ryn/xblas.h"

#include <functional>

#include "support/testing.h"

// Runs the extended-precision matrix-vector products through their per-type entries and compares
// them with results worked out from the definition or by hand. Call holds one problem: stored()
// maps a matrix position to its storage, fill() writes through it, op_a() reads the matrix as the
// product should see it, and run() picks the entry and returns the output.
// Xblas::for_each_routine() supplies the combinations of family, whole or split vector, and code
// that each test turns into a Call.
#define ENTRY(family)                                                                                  \
  by_type<T>(ryn_xblas_avx_blas_s##family, ryn_xblas_avx_blas_d##family, ryn_xblas_avx_blas_c##family, \
             ryn_xblas_avx_blas_z##family)
#define COMPLEX_ENTRY(family) by_precision<T>(ryn_xblas_avx_blas_c##family, ryn_xblas_avx_blas_z##family)

namespace ryn::test {
namespace {

using namespace xblas;

// The order matters: comparisons with symv separate the families that take trans from those that
// take uplo.
enum class Family { gemv, gbmv, symv, hemv };

/// A product, with poison wherever the stored matrix has no element.
template <class T>
struct Call {
  Family family;
  bool split;
  Int code;  ///< trans or uplo.
  Int m = 11;
  // Initializers read the fields above them, so declaration order matters. A symmetric or
  // Hermitian matrix is square, 11 by 11 by default, and the others are 11 by 7.
  Int n = family >= Family::symv ? m : 7;
  Int kl = std::min(2, m - 1);
  Int ku = std::min(1, n - 1);
  Int prec = prec_extra;
  T alpha = one<T>;
  T beta = {};
  Int incx = 1;
  Int incy = 1;
  Int lda = m + n;
  std::vector<T> a = std::vector(lda * n, poison<T>());
  std::vector<T> x = std::vector<T>(transposed() ? m : n);
  std::vector<T> tail = x;
  std::vector<T> y = std::vector<T>(transposed() ? n : m);

  bool transposed() const { return code == transpose || code == conj_transpose; }

  T* stored(Index i, Index j) {
    // The diagonal sits in row ku of each stored column. With kl = 2 and ku = 1, element (2, 0) is
    // at index 3 and (0, 1) at index lda.
    if (family == Family::gbmv) return i - j <= kl && j - i <= ku ? &a[ku + i - j + j * lda] : nullptr;
    // For gemv the code is a trans value, which matches neither triangle, so the whole matrix
    // counts as stored.
    return (code == upper && i > j) || (code == lower && i < j) ? nullptr : &a[i + j * lda];
  }

  void fill(const std::function<T()>& value) {
    for (Index j = 0; j < n; ++j) {
      for (Index i = 0; i < m; ++i) {
        if (T* element = stored(i, j)) *element = value();
      }
    }
  }

  T op_a(Index i, Index j) {
    if (transposed()) std::swap(i, j);
    // The imaginary part stored on a Hermitian diagonal must be ignored, so it may hold anything.
    if (family == Family::hemv && i == j) return from_real<T>(real_part(*stored(i, i)));
    if (T* element = stored(i, j)) return code == conj_transpose ? conj(*element) : *element;
    return family == Family::gbmv ? T{} : family == Family::hemv ? conj(*stored(j, i)) : *stored(j, i);
  }

  // Works on copies, so one Call can be run again with other settings and y still holds the old
  // input. The result keeps the spacing of incy; callers spread their expected values the same
  // way.
  std::vector<T> run() const {
    const Guarded<T> head_x(spread(x, incx));
    const Guarded<T> tail_x(spread(tail, incx));
    const Guarded<T> result(spread(y, incy));
    const auto call = [&](auto whole, auto in_parts, auto... shape) {
      if (!split)
        return whole(&code, shape..., &alpha, a.data(), &lda, head_x.data(), &incx, &beta, result.data(), &incy, &prec);
      in_parts(&code, shape..., &alpha, a.data(), &lda, head_x.data(), tail_x.data(), &incx, &beta, result.data(),
               &incy, &prec);
    };
    if (family == Family::gemv) call(ENTRY(gemv_x), ENTRY(gemv2_x), &m, &n);
    if (family == Family::gbmv) call(ENTRY(gbmv_x), ENTRY(gbmv2_x), &m, &n, &kl, &ku);
    if (family == Family::symv) call(ENTRY(symv_x), ENTRY(symv2_x), &n);
    // The Hermitian entries exist only for complex types, so real types must not instantiate this
    // call.
    if constexpr (is_complex<T>) {
      if (family == Family::hemv) call(COMPLEX_ENTRY(hemv_x), COMPLEX_ENTRY(hemv2_x), &n);
    }
    return result.values();
  }
};

template <class T>
class Xblas : public ::testing::Test {
 protected:
  static void for_each_routine(const std::function<void(Family, bool split, Int code)>& body) {
    for (Family family : {Family::gemv, Family::gbmv, Family::symv, Family::hemv}) {
      if (family == Family::hemv && !is_complex<T>) continue;
      for (Int code :
           family < Family::symv ? std::vector{no_transpose, transpose, conj_transpose} : std::vector{upper, lower}) {
        for (bool split : {false, true}) {
          SCOPED_TRACE(describe("family", int(family), "split", split, "code", code));
          body(family, split, code);
        }
      }
    }
  }

  static T real(double x) { return from_real<T>(static_cast<RealOf<T>>(x)); }
};
TYPED_TEST_SUITE(Xblas, AllTypes);

TYPED_TEST(Xblas, EveryPathGivesTheProduct) {
  using T = TypeParam;
  Random random;
  this->for_each_routine([&](Family family, bool split, Int code) {
    Call<T> call = {family, split, code};
    call.fill([&] { return random.small<T>(); });
    for (auto* vector : {&call.x, &call.tail, &call.y}) *vector = random.small<T>(std::ssize(*vector));
    const T other = rounded<T>(Wide(-2, 3));
    for (auto [alpha, beta] : {std::pair{one<T>, T{}}, {one<T>, other}, {other, T{}}, {other, other}, {T{}, other}}) {
      call.alpha = alpha;
      call.beta = beta;
      std::vector<T> expected = call.y;
      for (Index i = 0; i < std::ssize(expected); ++i) {
        // Follows the definition, beta * y + alpha * op(a) * (x + tail), with no shortcuts.
        expected[i] *= beta;
        for (Index j = 0; j < std::ssize(call.x); ++j) {
          expected[i] += alpha * call.op_a(i, j) * (split ? call.x[j] + call.tail[j] : call.x[j]);
        }
      }
      // One expected vector serves every precision, which relies on the small operands giving the
      // same values in each.
      for (call.prec = prec_single; call.prec <= prec_extra; ++call.prec) {
        call.incx = random.integer(0, 1) ? 1 : -2;
        call.incy = random.integer(0, 1) ? 1 : -3;
        EXPECT_TRUE(same_values(call.run(), spread(expected, call.incy))) << describe(call.prec, alpha, beta);
      }
    }
    // With an unknown precision the entry must leave y untouched, to the bit.
    call.prec = 215;
    EXPECT_TRUE(same_bits(call.run(), spread(call.y, call.incy)));
  });
}

TYPED_TEST(Xblas, ASmallTermSurvivesOnlyInEnoughPrecision) {
  using T = TypeParam;
  this->for_each_routine([&](Family family, bool split, Int code) {
    // Bandwidths of 8 put all of the 9 by 9 matrix inside the band, so each row sums the same
    // terms in every family.
    Call<T> call = {.family = family, .split = split, .code = code, .m = 9, .n = 9, .kl = 8, .ku = 8};
    call.fill([] { return one<T>; });
    for (double small : {0x1p-30, 0x1p-60}) {
      // Each row adds 1 + small - 1, so the small term is left only if the running sum can hold it
      // beside 1. In the split form the head stays zero.
      std::ranges::copy(std::array{one<T>, this->real(small), -one<T>}, (split ? call.tail : call.x).begin());
      for (call.prec = prec_single; call.prec <= prec_extra; ++call.prec) {
        const bool in_floats = is_single<T> && call.prec == prec_single;
        // Next to 1, 2^-30 is lost in float but fits in double, while 2^-60 needs the extra
        // precision. Double operands are never summed in float, even at prec_single.
        const bool survives = call.prec == prec_extra || (small == 0x1p-30 && !in_floats);
        EXPECT_TRUE(same_values(call.run(), std::vector(9, this->real(survives ? small : 0)))) << call.prec;
      }
    }
  });
}

TYPED_TEST(Xblas, TheExtraPathKeepsTheLowHalfOfEveryProduct) {
  using T = TypeParam;
  // The cube has a last term of e^3, 2^-60 for single and 2^-90 for double, so plain double cannot
  // hold it exactly, while e and 1 + 2e still fit in T.
  const double e = by_precision<T>(0x1p-20, 0x1p-30);
  this->for_each_routine([&](Family family, bool split, Int code) {
    // alpha * a * x and beta * y are (1 + e)^3 and -(1 + 2e) * (1 + e), which differ by e^2 * (1 + e).
    Call<T> call = {.family = family, .split = split, .code = code, .m = 5, .n = 5, .kl = 4, .ku = 4};
    call.alpha = call.beta = call.x[2] = this->real(1 + e);
    call.fill([&] { return call.alpha; });
    std::ranges::fill(call.y, this->real(-(1 + 2 * e)));
    EXPECT_TRUE(same_values(call.run(), std::vector(5, this->real(e * e * (1 + e)))));
  });
}

TYPED_TEST(Xblas, OnlyTheGeneralAndBandFormsScaleTheTwoSumsApart) {
  using T = TypeParam;
  const double half_ulp = by_precision<T>(0x1p-24, 0x1p-53);
  this->for_each_routine([&](Family family, bool split, Int code) {
    if (!split) return;
    Call<T> call = {.family = family, .split = true, .code = code, .m = 1, .n = 1, .prec = prec_single};
    call.fill([] { return one<T>; });
    call.alpha = this->real(3);
    call.x = {one<T>};
    call.tail = {this->real(half_ulp)};
    // Scaled apart, the sums give 3 + 3 * half_ulp, which rounds to 3 + 4 * half_ulp because
    // values near 3 are that far apart. Added first, 1 + half_ulp is a tie that rounds to even,
    // giving 1 and then 3.
    EXPECT_EQ(call.run()[0], this->real(family < Family::symv ? 3 + 4 * half_ulp : 3));
  });
}

TYPED_TEST(Xblas, EachFamilyHasItsOwnShortcuts) {
  using T = TypeParam;
  this->for_each_routine([&](Family family, bool split, Int code) {
    const bool general = family == Family::gemv;
    const bool whole_triangle = family >= Family::symv && !split;
    // A NaN in the matrix or in the old y reaches the first result element only if the routine
    // really reads that operand, even when its scalar is zero.
    const auto nan_survives = [&](double alpha, double beta, T element, T old) {
      Call<T> call = {
          .family = family, .split = split, .code = code, .alpha = this->real(alpha), .beta = this->real(beta)};
      call.fill([&] { return element; });
      call.y[0] = old;
      return is_nan(call.run()[0]);
    };
    EXPECT_FALSE(nan_survives(0, 1, poison<T>(), {}));
    // Band and split triangle forms still multiply by the matrix when alpha is zero.
    EXPECT_EQ(nan_survives(0, 2, poison<T>(), {}), !general && !whole_triangle);
    EXPECT_EQ(nan_survives(1, 0, {}, poison<T>()), !general && !whole_triangle);
    // The whole triangle forms skip the old y for a zero beta only when alpha is 1, as in the
    // check above; here 0 * NaN gets through.
    EXPECT_EQ(nan_survives(2, 0, {}, poison<T>()), !general);
    EXPECT_EQ(nan_survives(0, 0, {}, poison<T>()), !general);
  });
}

}  // namespace
}  // namespace ryn::test
