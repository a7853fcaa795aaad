// The symmetric and Hermitian matrix-vector panel kernels.
#include "panels.h"

namespace ryn::test {
namespace {

template <class T>
class PanelProduct : public ::testing::Test {};
TYPED_TEST_SUITE(PanelProduct, AllTypes);

template <class T>
constexpr auto kernel = by_type<T>(ryn_lapack_ps_avx_ssymv_nb, ryn_lapack_ps_avx_dsymv_nb, ryn_lapack_ps_avx_chemv_nb,
                                   ryn_lapack_ps_avx_zhemv_nb);

/// A call's arrays, placed as asked, with NaN in every element of A outside the panel and in the imaginary parts of
/// its diagonal.
template <class T>
struct Call {
  Call(char triangle, Int order, Int width, const Placement& p, Random& random, bool exact)
      : uplo(triangle),
        n(order),
        nb(width),
        lda(static_cast<Int>(p.template ld<T>(order))),
        a(lda * n, p.matrix),
        x(n, p.operand),
        y(n, p.result) {
    const auto value = [&] { return exact ? random.small<T>() : random.uniform<T>(); };
    for (Index j = 0; j < n; ++j) {
      for (Index i = 0; i < n; ++i) {
        if (!in_panel(upper(), n, nb, i, j)) continue;
        a[i + j * lda] = value();
        if constexpr (is_complex<T>) {
          if (i == j) a[i + j * lda].im = poison<RealOf<T>>();
        }
      }
    }
    for (Index i = 0; i < n; ++i) {
      x[i] = value();
      y[i] = value();
    }
  }

  bool upper() const { return uplo == 'U' || uplo == 'u'; }

  /// alpha S x + beta y in wide precision; beta = 0 clears y first.
  std::vector<Wide> expected(T alpha, T beta) const {
    std::vector<Wide> result(n);
    for (Index i = 0; i < n; ++i) result[i] = is_zero(beta) ? Wide{} : wide(beta) * wide(y[i]);
    for (Index j = 0; j < n; ++j) {
      for (Index i = 0; i < n; ++i) {
        if (!in_panel(upper(), n, nb, i, j)) continue;
        const Wide element = i == j ? Wide(wide(a[i + j * lda]).real()) : wide(a[i + j * lda]);
        result[i] += wide(alpha) * element * wide(x[j]);
        if (i != j) result[j] += wide(alpha) * std::conj(element) * wide(x[i]);
      }
    }
    return result;
  }

  void run(T alpha, T beta) const {
    kernel<T>(&uplo, &n, &nb, &alpha, a.data(), &lda, x.data(), nullptr, &beta, y.data());
  }

  char uplo;
  Int n;
  Int nb;
  Int lda;
  Guarded<T> a;
  Guarded<T> x;
  Guarded<T> y;
};

TYPED_TEST(PanelProduct, ExactDataGiveTheDenseProductOnEveryPath) {
  using T = TypeParam;
  Random random(3);
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const Placement& placement : placements<T>()) {
      for (const Int n : panel_orders) {
        for (const Int nb : panel_widths(n)) {
          for (const char uplo : {'U', 'L'}) {
            SCOPED_TRACE(describe("reproducible", reproducible, placement, "n", n, "nb", nb, uplo));
            const Call<T> call(uplo, n, nb, placement, random, true);
            const T alpha = random.small<T>();
            const T beta = n % 3 == 0 ? T{} : random.small<T>();
            if (is_zero(beta)) std::fill(call.y.begin(), call.y.end(), poison<T>());
            const auto expected = call.expected(alpha, beta);
            call.run(alpha, beta);
            ASSERT_TRUE(same_values(call.y.values(), expected));
          }
        }
      }
    }
  }
}

TYPED_TEST(PanelProduct, OnlyCapitalOrSmallUSelectsTheUpperTriangle) {
  using T = TypeParam;
  Random random(5);
  for (const char uplo : {'u', 'l', 'x', ' '}) {
    const Call<T> call(uplo, 9, 3, {}, random, true);
    const auto expected = call.expected(one<T>, one<T>);
    call.run(one<T>, one<T>);
    EXPECT_TRUE(same_values(call.y.values(), expected)) << uplo;
  }
}

TYPED_TEST(PanelProduct, BetaScalesFirstAndEmptyCallsTouchNothing) {
  using T = TypeParam;
  Random random(7);
  const Call<T> call('U', 5, 2, {}, random, true);
  const std::vector<T> before = call.y.values();
  for (const auto& [n, nb] : {std::pair{0, 1}, {-1, 1}, {5, 0}, {5, -2}}) {
    const T beta{};
    kernel<T>("U", &n, &nb, &one<T>, call.a.data(), &call.lda, call.x.data(), nullptr, &beta, call.y.data());
  }
  EXPECT_TRUE(same_bits(call.y.values(), before));
  // A NaN beta reaches every element.
  const T nan = value_of<T>(std::numeric_limits<double>::quiet_NaN());
  call.run(one<T>, nan);
  for (const T element : call.y.values()) EXPECT_TRUE(is_nan(element));
}

/// The reproducible path as its contract tells it: a column at a time, blocks of rows counted from the first row of
/// the range into one or two vectors of lanes, which are folded by halves.
template <class T>
std::vector<T> reproducible_model(const Call<T>& call, T alpha, const std::vector<T>& start) {
  constexpr Index lanes = 32 / sizeof(T);
  constexpr Index block = is_complex<T> ? 2 * lanes : 16;
  std::vector<T> y = start;
  const auto element = [&](Index i, Index j) { return call.a[i + j * call.lda]; };
  const auto sweep = [&](Index j, T t, Index begin, Index end) {
    std::vector<T> p(lanes), q(lanes);
    Index i = begin;
    T s{};
    if (end - i >= block) {
      for (; end - i >= block; i += block) {
        for (Index r = 0; r < block; ++r) {
          const T term = call.x[i + r] * conj(element(i + r, j));
          auto& accumulator = !is_complex<T> && r / lanes % 2 == 1 ? q : p;
          accumulator[r % lanes] = accumulator[r % lanes] + term;
          y[i + r] = y[i + r] + t * element(i + r, j);
        }
      }
      for (Index l = 0; l < lanes; ++l) p[l] = p[l] + q[l];
      std::vector<std::size_t> halves;
      for (std::size_t d = lanes / 2; d >= 1; d /= 2) halves.push_back(d);
      s = tree_sum(p, halves);
    }
    for (; i < end; ++i) {
      y[i] = y[i] + t * element(i, j);
      s = s + call.x[i] * conj(element(i, j));
    }
    return s;
  };
  for (Index c = 0; c < call.nb; ++c) {
    const Index j = call.upper() ? call.n - 1 - c : c;
    const T t = alpha * call.x[j];
    const RealOf<T> d = real_part(element(j, j));
    if (call.upper()) {
      const T s = sweep(j, t, 0, j);
      y[j] = d * t + (alpha * s + y[j]);
    } else {
      y[j] = y[j] + d * t;
      const T s = sweep(j, t, j + 1, call.n);
      y[j] = y[j] + alpha * s;
    }
  }
  return y;
}

TYPED_TEST(PanelProduct, ReproduciblePathKeepsItsOrderWhereverTheArraysLie) {
  using T = TypeParam;
  standin::settings().reproducible = true;
  for (const char uplo : {'U', 'L'}) {
    for (const Int n : {1, 16, 17, 35, 40}) {
      for (const Int nb : {1, 4, 5, n}) {
        if (nb > n) continue;
        for (const Placement& placement : placements<T>()) {
          SCOPED_TRACE(describe(uplo, "n", n, "nb", nb, placement));
          Random random(n + nb);
          const Call<T> call(uplo, n, nb, placement, random, false);
          const T alpha = random.uniform<T>();
          const auto expected = reproducible_model(call, alpha, call.y.values());
          call.run(alpha, one<T>);
          ASSERT_TRUE(same_bits(call.y.values(), expected));
        }
      }
    }
  }
}

TYPED_TEST(PanelProduct, FastPathAgreesWithTheDenseProduct) {
  using T = TypeParam;
  for (const Placement& placement : placements<T>()) {
    for (const char uplo : {'U', 'L'}) {
      for (const Int nb : {3, 4, 9, 40}) {
        SCOPED_TRACE(describe(placement, uplo, nb));
        Random random(nb);
        const Call<T> call(uplo, 40, nb, placement, random, false);
        const T alpha = random.uniform<T>();
        const auto expected = call.expected(alpha, one<T>);
        call.run(alpha, one<T>);
        EXPECT_TRUE(close(call.y.values(), expected, 64 * epsilon<T>));
      }
    }
  }
}

/// Whether alpha 0 joins the diagonal element of a column or pass that has no rows beside its diagonal block.
struct ZeroRowCase {
  char uplo;
  Int n;
  Int nb;
  bool reproducible;
  int variant;  ///< -1 general, else the aligned class
  bool added;
};

TYPED_TEST(PanelProduct, ZeroRowTermsFollowTheirTable) {
  using T = TypeParam;
  if constexpr (!is_complex<T>) {
    const int k = 1;  // a class other than 0
    // Each y(j) is -0 + (terms that are all -0): only alpha 0 = +0 can turn it into +0.
    const ZeroRowCase cases[] = {
        {'U', 1, 1, true, -1, true},  {'U', 1, 1, false, -1, true}, {'U', 1, 1, false, 0, true},
        {'U', 1, 1, false, k, false}, {'L', 1, 1, true, -1, true},  {'L', 1, 1, false, -1, true},
        {'L', 1, 1, false, 0, false}, {'L', 1, 1, false, k, false}, {'U', 4, 4, false, -1, true},
        {'U', 4, 4, false, 0, true},  {'U', 4, 4, false, k, false}, {'L', 4, 4, false, -1, true},
        {'L', 4, 4, false, 0, true},  {'L', 4, 4, false, k, false},
    };
    for (const ZeroRowCase& c : cases) {
      SCOPED_TRACE(describe(c.uplo, c.n, c.reproducible, c.variant));
      standin::settings().reproducible = c.reproducible;
      const std::size_t offset = offset_of_class<T>(std::max(c.variant, 0));
      const Placement placement =
          c.variant < 0 ? Placement{0, offset_of_class<T>(1), 0} : Placement{offset, offset, offset};
      Random random(1);
      Call<T> call(c.uplo, c.n, c.nb, placement, random, true);
      for (Index j = 0; j < c.n; ++j) {
        for (Index i = 0; i < c.n; ++i) call.a[i + j * call.lda] = 0;
        call.x[j] = -1;
        call.y[j] = -0.0;
      }
      call.run(1, 1);
      for (const T element : call.y.values()) EXPECT_EQ(std::signbit(element), !c.added);
    }
  }
}

}  // namespace
}  // namespace ryn::test
