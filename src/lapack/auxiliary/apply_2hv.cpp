// Two reflectors of order n applied from the right in one sweep over each row, A := A H1 H2, H1 acting on columns
// 1..n and H2 on columns 0..n-1 (counted from 0). For a row x the kernel forms both row products, couples them through
// the overlap of the two vectors, formed once per call, and updates the row once.
//
// Rows are taken in groups, one row to a lane, whose sums run strictly in column order. The rows left over at the end
// are done one at a time with their column sweep spread over lanes, which changes the order of their sums: that order
// is part of each routine's results, and so is the grouping of the update, which differs between the two kinds of row.
#include "common/lane_sum.h"
#include "ryn/lapack_auxiliary.h"

namespace ryn::lapack::auxiliary {
namespace {

// Both routines sweep groups of rows in one body and form the same quantities, in the names of the real routine (those
// of the complex one on the right). They differ in the order of the operands, which is part of their results:
//
//   quantity          real                                    complex
//   s2 from           x0 + w2(1) x1                           x0 + x1 w2(1)                               S1
//   s1, s2 terms      s + w(j) x(j)                           s + x(j) w(j)                               S2
//   t1                (-tau1) s1                              (-conj tau1) s1                             f
//   t2                ((-tau2) g) t1 + (-tau2) s2             (-conj tau2) s2 + t1 P, P = (-conj tau2) O  S
//   x0                x0 + t2                                 t2 + x0
//   x1                (x1 + t1) + w2(1) t2                    t2 conj(w2(1)) + (x1 + t1)
//   xj, 1 < j < n     (xj + w1(j) t1) + w2(j) t2              t2 conj(w2(j)) + (xj + t1 conj(w1(j)))
//   xn                xn + w1(n) t1                           t1 conj(w1(n)) + xn
//
// The body is written in the real order. The products and sums whose operands the complex routine takes the other way
// round go through Operands::product and Operands::sum, which keep them as written for the real routine (AsWritten)
// and swap them for the complex one (Reversed); the rest are the same in both.

template <bool Reversed>
struct OperandOrder {
  template <class V>
  RYN_INLINE static V product(V a, V b) {
    if constexpr (Reversed) {
      return b * a;
    } else {
      return a * b;
    }
  }

  /// The terms come unformed, as functions, and are formed in the order of the sum: the compiler may order the operands
  /// of an addition by the order in which they were formed, and that decides which of two NaNs the sum passes on.
  template <class A, class B>
  RYN_INLINE static auto sum(A a, B b) {
    if constexpr (Reversed) {
      return b() + a();
    } else {
      return a() + b();
    }
  }
};

using AsWritten = OperandOrder<false>;
using Reversed = OperandOrder<true>;

/// G vectors of rows from row r on, one row to a lane, their sums strictly in column order. s1 and s2 are the row
/// products with w1 and w2, t1 and t2 the coefficients of the update x := x + t1 conj(w1) + t2 conj(w2).
template <int G, class Reflectors, class T>
RYN_FLATTEN void reflect_row_group(const Reflectors& h, Matrix<T> a, Index r) {
  using V = Vec<T>;
  using Operands = typename Reflectors::Operands;
  const Index n = h.n;
  const auto x = [&](Index g, Index j) { return &a(r + V::lanes * g, j); };
  V s1[G];
  V s2[G];
  unrolled<G>([&](auto g) {
    const V x1 = V::load(x(g, 1));
    s2[g] = V::load(x(g, 0)) + Operands::product(V::broadcast(h.w2(1)), x1);
    s1[g] = x1;
  });
  for (Index j = 2; j < n; ++j) {
    const V w2 = V::broadcast(h.w2(j));
    const V w1 = V::broadcast(h.w1(j));
    unrolled<G>([&](auto g) {
      const V xj = V::load(x(g, j));
      s2[g] = s2[g] + Operands::product(w2, xj);
      s1[g] = s1[g] + Operands::product(w1, xj);
    });
  }
  const V w1_last = V::broadcast(h.w1(n));
  unrolled<G>([&](auto g) { s1[g] = s1[g] + Operands::product(w1_last, V::load(x(g, n))); });
  const V minus_tau1 = V::broadcast(h.minus_tau1());
  const V minus_tau2 = V::broadcast(h.minus_tau2());
  const V coupling = h.coupling(minus_tau2);
  V t1[G];
  V t2[G];
  unrolled<G>([&](auto g) {
    t1[g] = minus_tau1 * s1[g];
    t2[g] = Operands::sum([&]() RYN_INLINE_LAMBDA { return Operands::product(coupling, t1[g]); },
                          [&]() RYN_INLINE_LAMBDA { return minus_tau2 * s2[g]; });
    Operands::sum([&]() RYN_INLINE_LAMBDA { return V::load(x(g, 0)); }, [&]() RYN_INLINE_LAMBDA { return t2[g]; })
        .store(x(g, 0));
    Operands::sum([&]() RYN_INLINE_LAMBDA { return V::load(x(g, 1)) + t1[g]; },
                  [&]() RYN_INLINE_LAMBDA { return Operands::product(V::broadcast(conj(h.w2(1))), t2[g]); })
        .store(x(g, 1));
  });
  for (Index j = 2; j < n; ++j) {
    const V conj_w2 = V::broadcast(conj(h.w2(j)));
    const V conj_w1 = V::broadcast(conj(h.w1(j)));
    unrolled<G>([&](auto g) {
      Operands::sum([&]() RYN_INLINE_LAMBDA { return V::load(x(g, j)) + Operands::product(conj_w1, t1[g]); },
                    [&]() RYN_INLINE_LAMBDA { return Operands::product(conj_w2, t2[g]); })
          .store(x(g, j));
    });
  }
  // A real vector is its own conjugate, and keeps its register.
  const V conj_w1_last = is_complex<T> ? V::broadcast(conj(h.w1(n))) : w1_last;
  unrolled<G>([&](auto g) {
    Operands::sum([&]() RYN_INLINE_LAMBDA { return V::load(x(g, n)); },
                  [&]() RYN_INLINE_LAMBDA { return Operands::product(conj_w1_last, t1[g]); })
        .store(x(g, n));
  });
}

// The real routine. Over the n + 1 columns, H1 has the vector w1 = (0, 1, v(1..n-1, 0)) and H2 the vector
// w2 = (1, v(1..n-1, 1), 0); tau1 = v(0, 0) and tau2 = v(0, 1).

struct RealReflectors {
  const double* v1;  ///< column 0 of v: w1(j) = v1[j - 1] for j = 2..n
  const double* v2;  ///< column 1 of v: w2(j) = v2[j] for j = 1..n-1
  Index n;
  double tau1;
  double tau2;
  double g;  ///< w1 . w2

  using Operands = AsWritten;

  double w1(Index j) const { return v1[j - 1]; }
  double w2(Index j) const { return v2[j]; }
  double minus_tau1() const { return -tau1; }
  double minus_tau2() const { return -tau2; }

  /// The factor of t1 in t2, as a vector.
  template <class V>
  RYN_INLINE V coupling(V minus_tau2) const {
    return minus_tau2 * V::broadcast(g);
  }
};

/// The overlap w1 . w2 = v2[1] + sum v2[j] v1[j - 1], in 16 partial sums when there are 16 terms.
double overlap(const double* v1, const double* v2, Index n) {
  const auto terms = [=](Index i, auto width) { return load(v2 + 2 + i, width) * load(v1 + 1 + i, width); };
  return lane_sum<Tree<4, 8, 2, 1>>(n - 2, terms, v2[1]);
}

/// One row, its middle columns summed in lanes: 16 at a time, then 4 at a time, then one by one.
RYN_FLATTEN void reflect_single_row(const RealReflectors& h, Strided<double> x) {
  const Index n = h.n;
  const Index middle = n - 2;
  const auto e1 = [&](Index i, auto width) { return load(h.v1 + 1 + i, width) * load(x + 2 + i, width); };
  const auto e2 = [&](Index i, auto width) { return load(h.v2 + 2 + i, width) * load(x + 2 + i, width); };
  double s1 = lane_sum<InBlocksOf<16, Tree<4, 2, 1>>, Tree<2, 1>>(middle, e1, x[1]);
  const double s2 = lane_sum<InBlocksOf<16, Tree<2, 1>>, Tree<2, 1>>(middle, e2, x[0] + h.w2(1) * x[1]);
  s1 = s1 + h.w1(n) * x[n];
  const double t1 = -(s1 * h.tau1);
  const double t2 = (t1 * h.g + s2) * -h.tau2;
  x[0] = x[0] + t2;
  x[1] = (t1 + h.w2(1) * t2) + x[1];
  sweep<double>(2, n, [&](Index j, auto width) {
    using V = Vec<double, decltype(width)::value>;
    const auto w1 = load(h.v1 + j - 1, width);
    const auto w2 = load(h.v2 + j, width);
    store(x + j, (w1 * V::broadcast(t1) + w2 * V::broadcast(t2)) + load(x + j, width));
  });
  x[n] = x[n] + h.w1(n) * t1;
}

void dapply_2hv(double* a, const double* v, Index n, Index m, Index lda, Index ldv) {
  const RealReflectors h{v, v + ldv, n, v[0], v[ldv], overlap(v, v + ldv, n)};
  if (m <= 0) return;
  const Matrix<double> matrix(a, lda);
  Index r = 0;
  for (; r + 24 <= m; r += 24) reflect_row_group<6>(h, matrix, r);
  for (; r + 16 <= m; r += 16) reflect_row_group<4>(h, matrix, r);
  for (; r + 4 <= m; r += 4) reflect_row_group<1>(h, matrix, r);
  for (; r < m; ++r) reflect_single_row(h, matrix.row(r));
}

// The complex routine. Over the n + 1 columns, the first reflector has w1 = (0, 1, v[1..n-1]) and tau1 = v[0]; the
// second w2 = (1, v[ldv + 1 .. ldv + n - 1], 0) and tau2 = v[ldv]. They are applied with conj(tau1) and conj(tau2).

struct ComplexReflectors {
  const ComplexD* v1;
  const ComplexD* v2;
  Index n;
  ComplexD minus_conj_tau1;
  ComplexD minus_conj_tau2;
  ComplexD overlap;

  using Operands = Reversed;

  ComplexD w1(Index k) const { return v1[k - 1]; }
  ComplexD w2(Index k) const { return v2[k]; }
  ComplexD minus_tau1() const { return minus_conj_tau1; }
  ComplexD minus_tau2() const { return minus_conj_tau2; }

  /// The factor of t1 in t2, formed as a scalar.
  template <class V>
  RYN_INLINE V coupling(V) const {
    return V::broadcast(minus_conj_tau2 * overlap);
  }
};

/// O = w2_1 + sum conj(w1_k) w2_k, in 8 partial sums of two lanes when there are 8 terms.
ComplexD overlap(const ComplexD* v1, const ComplexD* v2, Index n) {
  const auto terms = [=](Index i, auto width) { return conj(load(v1 + 1 + i, width)) * load(v2 + 2 + i, width); };
  return lane_sum<Tree<2, 4, 1>>(n - 2, terms, v2[1]);
}

/// One row, its middle columns summed alternately into two lanes, four columns a step, then one by one.
RYN_FLATTEN void reflect_single_row(const ComplexReflectors& h, Strided<ComplexD> x) {
  const Index n = h.n;
  const auto products = [&](const ComplexD* coefficients) {
    return [=](Index i, auto width) { return load(x + 2 + i, width) * load(coefficients + i, width); };
  };
  const ComplexD s1 = lane_sum<InBlocksOf<4, Tree<1>>>(n - 2, products(h.v2 + 2), x[0] + x[1] * h.w2(1));
  const ComplexD s2 = lane_sum<InBlocksOf<4, Tree<1>>>(n - 2, products(h.v1 + 1), x[1]) + x[n] * h.w1(n);
  const ComplexD f = h.minus_conj_tau1 * s2;
  const ComplexD s = h.minus_conj_tau2 * (s1 + f * h.overlap);
  x[0] = s + x[0];
  x[1] = (f + s * conj(h.w2(1))) + x[1];
  for (Index k = 2; k < n; ++k) x[k] = (f * conj(h.w1(k)) + s * conj(h.w2(k))) + x[k];
  x[n] = f * conj(h.w1(n)) + x[n];
}

void zapply_2hv(ComplexD* a, const ComplexD* v, Index n, Index m, Index lda, Index ldv) {
  const ComplexReflectors h{v, v + ldv, n, -conj(v[0]), -conj(v[ldv]), overlap(v, v + ldv, n)};
  if (m <= 0) return;
  const Matrix<ComplexD> matrix(a, lda);
  Index r = 0;
  for (; r + 8 <= m; r += 8) reflect_row_group<4>(h, matrix, r);
  for (; r + 4 <= m; r += 4) reflect_row_group<2>(h, matrix, r);
  for (; r < m; ++r) reflect_single_row(h, matrix.row(r));
}

}  // namespace
}  // namespace ryn::lapack::auxiliary

namespace ryn {

RYN_API void ryn_lapack_ps_avx_dapply_2hv(double* a, const double* v, const Int* n, const Int* m, const Int* lda,
                                          const Int* ldv) {
  if (*n < 2) return;  // outside the layout, which keeps the scalars in the places of the implied ones
  lapack::auxiliary::dapply_2hv(a, v, *n, *m, *lda, *ldv);
}

RYN_API void ryn_lapack_ps_avx_zapply_2hv(ComplexD* a, const ComplexD* v, const Int* n, const Int* m, const Int* lda,
                                          const Int* ldv) {
  if (*n < 2) return;
  lapack::auxiliary::zapply_2hv(a, v, *n, *m, *lda, *ldv);
}

}  // namespace ryn
