// The paired reflectors: against A H1 H2 in wide precision, and against scalar models of the two orders of summation,
// that of rows in groups (strictly by columns) and that of the rows left over (sums spread over lanes).
#include "ryn/lapack_auxiliary.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

/// Adds terms [0, count) with `lanes` partial sums per block of `block` terms, folded by `fold`, then the rest in turn.
template <class T, class Term, class Fold>
T blocked_sum(T start, Index count, Index block, Index lanes, Term term, Fold fold) {
  // The start value goes into lane 0 and the other lanes begin at zero, so it is rounded together
  // with the terms of that lane.
  std::vector<T> partial(lanes, T{});
  partial[0] = start;
  Index i = 0;
  // Fewer terms than one block leave the lanes unused. With 21 terms, a block of 16 and 8 lanes,
  // terms 0 and 8 share lane 0, and terms 16 to 20 are added one by one after the fold.
  if (count >= block) {
    for (; i + block <= count; i += block) {
      for (Index t = 0; t < block; ++t) partial[t % lanes] = partial[t % lanes] + term(i + t);
    }
    start = fold(partial);
  }
  for (; i < count; ++i) start = start + term(i);
  return start;
}

/// The real model, 1-based as the layout is described: x(1..n+1), w1(2) = 1, w2(1) = 1.
void model_row(std::vector<double*> x, const std::vector<double>& v1, const std::vector<double>& v2, Index n,
               bool grouped) {
  // The slot of the implicit 1 holds tau: v1[0] stands where w1(2) would be and v2[0] where w2(1)
  // would be, so neither function may be called for that index.
  const auto w1 = [&](Index j) { return v1[j - 2]; };  // j = 3..n+1
  const auto w2 = [&](Index j) { return v2[j - 1]; };  // j = 2..n
  const auto X = [&](Index j) -> double& { return *x[j - 1]; };
  const double tau1 = v1[0];
  const double tau2 = v2[0];
  // g is the inner product of the two vectors. Its term for j = 2 is w2(2) itself, as w1(2) = 1,
  // and for n = 2 nothing is added to it.
  double g = blocked_sum(
      v2[1], n - 2, 16, 16, [&](Index i) { return v2[2 + i] * v1[1 + i]; },
      [](auto p) {
        std::vector<double> h(4);
        // Floating-point sums depend on their grouping, and the results are compared bit for bit,
        // so the folds must keep this exact order.
        for (int l = 0; l < 4; ++l) h[l] = (p[l] + p[4 + l]) + (p[8 + l] + p[12 + l]);
        return (h[0] + h[2]) + (h[1] + h[3]);
      });
  double s1 = X(2);
  double s2 = X(1) + w2(2) * X(2);
  if (grouped) {
    for (Index j = 3; j <= n; ++j) {
      s1 = s1 + w1(j) * X(j);
      s2 = s2 + w2(j) * X(j);
    }
  } else {
    const auto fold4 = [](auto p) { return (p[0] + p[2]) + (p[1] + p[3]); };
    const auto e1 = [&](Index i) { return w1(3 + i) * X(3 + i); };
    const auto e2 = [&](Index i) { return w2(3 + i) * X(3 + i); };
    const Index middle = n - 2;
    // The long blocks cover the largest multiple of 16. For n = 40 there are 38 middle terms: 32
    // go in blocks of 16, then 4 in one short block, then 2 singly.
    const Index phase1 = middle >= 16 ? middle / 16 * 16 : 0;
    // Both sums run in blocks of 16, but s1 is spread over 8 lanes and s2 over 4, so their
    // roundings differ and the two calls cannot share a fold.
    s1 = blocked_sum(s1, phase1, 16, 8, e1, [](auto p) {
      std::vector<double> t(4);
      for (int l = 0; l < 4; ++l) t[l] = p[l] + p[4 + l];
      return (t[0] + t[2]) + (t[1] + t[3]);
    });
    s2 = blocked_sum(s2, phase1, 16, 4, e2, fold4);
    const auto shifted = [&](auto e) { return [=](Index i) { return e(phase1 + i); }; };
    s1 = blocked_sum(s1, middle - phase1, 4, 4, shifted(e1), fold4);
    s2 = blocked_sum(s2, middle - phase1, 4, 4, shifted(e2), fold4);
  }
  // Element n + 1 belongs to the first vector alone and is added after the middle terms in both
  // orders.
  s1 = s1 + w1(n + 1) * X(n + 1);
  if (grouped) {
    const double t1 = (-tau1) * s1;
    // The second reflector acts on the row the first has already changed. Its inner product there
    // is s2 + t1 g, so one pass over the row can apply both.
    const double t2 = ((-tau2) * g) * t1 + (-tau2) * s2;
    X(1) = X(1) + t2;
    X(2) = (X(2) + t1) + w2(2) * t2;
    for (Index j = 3; j <= n; ++j) X(j) = (X(j) + w1(j) * t1) + w2(j) * t2;
    X(n + 1) = X(n + 1) + w1(n + 1) * t1;
  } else {
    const double t1 = -(s1 * tau1);
    const double t2 = (t1 * g + s2) * (-tau2);
    X(1) = X(1) + t2;
    X(2) = (t1 + w2(2) * t2) + X(2);
    // Leftover rows add the two products to each other before the element, while grouped rows add
    // them to the element one after the other; the two can differ in the last bit.
    for (Index j = 3; j <= n; ++j) X(j) = (w1(j) * t1 + w2(j) * t2) + X(j);
    X(n + 1) = X(n + 1) + w1(n + 1) * t1;
  }
}

/// The complex model, 0-based: w_k = v1[k - 1] for k = 2..n, u_k = v2[k] for k = 1..n-1.
void model_row(std::vector<ComplexD*> a, const std::vector<ComplexD>& v1, const std::vector<ComplexD>& v2, Index n,
               bool grouped) {
  // v1[0] and v2[0] hold the tau values, so w may be called from k = 2 and u from k = 1; the ones
  // at w(1) and u(0) are written out in the sums.
  const auto w = [&](Index k) { return v1[k - 1]; };
  const auto u = [&](Index k) { return v2[k]; };
  const auto A = [&](Index k) -> ComplexD& { return *a[k]; };
  const ComplexD o = blocked_sum(
      u(1), n - 2, 8, 8, [&](Index i) { return conj(w(i + 2)) * u(i + 2); },
      [](auto p) {
        const ComplexD lane0 = (p[0] + p[2]) + (p[4] + p[6]);
        const ComplexD lane1 = (p[1] + p[3]) + (p[5] + p[7]);
        return lane0 + lane1;
      });
  // The names are swapped against the real model: here s1 belongs to the second vector and s2 to
  // the first.
  ComplexD s1 = A(0) + A(1) * u(1);
  ComplexD s2 = A(1);
  if (grouped) {
    for (Index k = 2; k < n; ++k) {
      s1 = s1 + A(k) * u(k);
      s2 = s2 + A(k) * w(k);
    }
  } else {
    const auto pair = [](auto p) { return p[0] + p[1]; };
    s1 = blocked_sum(
        s1, n - 2, 4, 2, [&](Index i) { return A(i + 2) * u(i + 2); }, pair);
    s2 = blocked_sum(
        s2, n - 2, 4, 2, [&](Index i) { return A(i + 2) * w(i + 2); }, pair);
  }
  s2 = s2 + A(n) * w(n);
  const ComplexD f = -conj(v1[0]) * s2;
  if (grouped) {
    // Grouped rows multiply tau into each part before adding, leftover rows add first and multiply
    // once. The values agree in exact arithmetic but not always in their bits.
    const ComplexD s = (-conj(v2[0]) * s1) + f * (-conj(v2[0]) * o);
    A(0) = s + A(0);
    A(1) = s * conj(u(1)) + (A(1) + f);
    for (Index k = 2; k < n; ++k) A(k) = s * conj(u(k)) + (A(k) + f * conj(w(k)));
  } else {
    const ComplexD s = -conj(v2[0]) * (s1 + f * o);
    A(0) = s + A(0);
    A(1) = (f + s * conj(u(1))) + A(1);
    for (Index k = 2; k < n; ++k) A(k) = (f * conj(w(k)) + s * conj(u(k))) + A(k);
  }
  A(n) = f * conj(w(n)) + A(n);
}

// Single precision has no such routine here, so those places are null and the test types must stay
// double and ComplexD.
template <class T>
constexpr auto apply_2hv = by_type<T>(nullptr, ryn_lapack_ps_avx_dapply_2hv, nullptr, ryn_lapack_ps_avx_zapply_2hv);

/// Both routines take the last m mod 4 rows one at a time, after groups of 24, 16 and 4 (real) or 8 and 4 (complex).
bool grouped_row(Index r, Index m) { return r < m / 4 * 4; }

template <class T>
class TwoReflectors : public ::testing::Test {};
using TwoReflectorTypes = ::testing::Types<double, ComplexD>;
TYPED_TEST_SUITE(TwoReflectors, TwoReflectorTypes);

TYPED_TEST(TwoReflectors, FollowTheirModelsAndTheDenseProduct) {
  using T = TypeParam;
  Random random;
  // The middle part has n - 2 terms, so these orders give 0, 1, 4, 8, 15, 16, 17, 19, 20 and 38
  // terms, on and around the block sizes of the models.
  for (const Int n : {2, 3, 6, 10, 17, 18, 19, 21, 22, 40}) {
    // The row counts reach each group size: 44 is 24 + 16 + 4 and 45 leaves one row over, while 7
    // has one group of 4 and three single rows.
    for (const Int m : {0, 1, 3, 4, 5, 7, 13, 24, 40, 44, 45}) {
      SCOPED_TRACE(describe("n", n, "m", m));
      const Int lda = m + 1;
      const Int ldv = n + 2;
      const Dense original = Dense::generate(m, n + 1, [&](Index, Index) { return wide(random.uniform<T>()); });
      std::vector<T> expected = original.template stored<T>(lda);
      const Guarded<T> a(expected);
      // The second vector starts at ldv = n + 2, so two unused elements lie between the vectors.
      std::vector<T> v = random.uniform<T>(ldv + n);
      apply_2hv<T>(a.data(), Guarded<T>(v).data(), &n, &m, &lda, &ldv);
      const std::vector<T> v1(v.begin(), v.begin() + n);
      const std::vector<T> v2(v.begin() + ldv, v.begin() + ldv + n);
      for (Index r = 0; r < m; ++r) {
        std::vector<T*> row;
        // The pointers step by lda through the expected array, so the model updates the row in
        // place, and the comparison also covers the padding row.
        for (Index k = 0; k <= n; ++k) row.push_back(&expected[r + k * lda]);
        model_row(row, v1, v2, n, grouped_row(r, m));
      }
      ASSERT_TRUE(same_bits(a, expected));
      // The two reflectors as dense matrices; the complex routine applies conj(tau).
      const auto reflector = [&](Index skip, const std::vector<T>& stored, Index shift) {
        // The first vector covers positions 1 to n and the second 0 to n - 1; skip is the position
        // a vector does not reach, and the 1 at shift replaces the stored tau.
        Dense vector = Dense::generate(n + 1, 1, [&](Index i, Index) {
          if (i == skip) return Wide(0);
          return i == shift ? Wide(1) : wide(stored[i - shift]);
        });
        const Wide tau = is_complex<T> ? std::conj(wide(stored[0])) : wide(stored[0]);
        return Dense::identity(n + 1) + (-tau) * (vector * vector.op('C'));
      };
      // The reflectors act from the right, the first one first. This check does not depend on the
      // models, so an error shared by model and routine would still show.
      const Dense product = original * reflector(0, v1, 1) * reflector(n, v2, 0);
      EXPECT_TRUE(close(Dense::of(m, n + 1, a.data(), lda).values, product.values, 64 * n * epsilon<T>));
    }
  }
}

}  // namespace
}  // namespace ryn::test
