// The merge step of the divide-and-conquer SVD: the k singular values of the deflated secular problem, one root at a
// time, the updating vector recomputed from them, and the singular vectors of the merged problem as products of the
// stored vectors of the two halves with the small vector matrices of the secular problem. The products, copies and
// norms are the core's. Indices are counted from 1 in the comments, as in the problem.
#include <cmath>
#include <string_view>

#include "common/sweep.h"
#include "frame/core/gemm.h"
#include "frame/core/lapack.h"
#include "frame/core/level1.h"
#include "frame/core/services.h"
#include "lapack/auxiliary/sign.h"
#include "ryn/lapack_auxiliary.h"

namespace ryn::lapack::auxiliary {

namespace {

/// The core's routines in the precision of R.
template <class R>
struct Core {
  static void copy(Int n, const R* x, Int incx, R* y, Int incy) {
    by_precision<R>(ryn_blas_scopy, ryn_blas_dcopy)(&n, x, &incx, y, &incy);
  }
  static R norm(Int n, const R* x) {
    const Int unit = 1;
    return by_precision<R>(ryn_blas_snrm2, ryn_blas_dnrm2)(&n, x, &unit);
  }
  /// C := A B + beta C, with A r x p and B p x c.
  static void product(Int rows, Int columns, Int inner, Matrix<const R> a, Matrix<const R> b, R beta, Matrix<R> c) {
    const R alpha = 1;
    const Int lda = a.ld;
    const Int ldb = b.ld;
    const Int ldc = c.ld;
    by_precision<R>(ryn_blas_sgemm, ryn_blas_dgemm)("N", "N", &rows, &columns, &inner, &alpha, a.data, &lda, b.data,
                                                    &ldb, &beta, c.data, &ldc, 1, 1);
  }
};

/// The position of the first illegal argument, counted from 1, or 0. The second chain of tests overrides the first.
Int illegal_argument(Int nl, Int nr, Int sqre, Int k, Int ldq, Int ldu, Int ldu2, Int ldvt, Int ldvt2) {
  Int position = 0;
  if (nl < 1) {
    position = 1;
  } else if (nr < 1) {
    position = 2;
  } else if (sqre != 0 && sqre != 1) {
    position = 3;
  }
  const Int n = nl + nr + 1;
  const Int m = n + sqre;
  if (k < 1 || k > n) {
    position = 4;
  } else if (ldq < k) {
    position = 7;
  } else if (ldu < n) {
    position = 10;
  } else if (ldu2 < n) {
    position = 12;
  } else if (ldvt < m) {
    position = 14;
  } else if (ldvt2 < m) {
    position = 16;
  }
  return position;
}

template <class R>
struct Merge {
  Index nl;
  Index nr;
  Index sqre;
  Index k;
  R* d;
  Matrix<R> q;
  R* dsigma;
  Matrix<R> u;
  Matrix<const R> u2;
  Matrix<R> vt;
  Matrix<R> vt2;
  const Int* idxc;
  const Int* ctot;
  R* z;

  Index n() const { return nl + nr + 1; }
  Index m() const { return n() + sqre; }
};

/// One value: its vectors are those of the halves, the left one negated unless z(1) > 0.
template <class R>
void merge_one(const Merge<R>& p) {
  p.d[0] = std::abs(p.z[0]);
  Core<R>::copy(p.m(), p.vt2.data, p.vt2.ld, p.vt.data, p.vt.ld);
  if (p.z[0] > 0) {
    Core<R>::copy(p.n(), p.u2.data, 1, p.u.data, 1);
  } else {
    sweep<R>(0, p.n(), [&](Index i, auto width) { store(p.u.data + i, -load(p.u2.data + i, width)); });
  }
}

/// z(i) from the roots, as sqrt of a product of ratios, with the sign of the kept copy in column 1 of q.
template <class R>
void recompute_z(const Merge<R>& p) {
  const Index k = p.k;
  const auto& u = p.u;
  const auto& vt = p.vt;
  const R* s = p.dsigma;
  for (Index i = 0; i < k; ++i) {
    R product = u(i, k - 1) * vt(i, k - 1);
    for (Index j = 0; j < i; ++j) product = product * ((u(i, j) * vt(i, j)) / (s[i] - s[j]) / (s[i] + s[j]));
    for (Index j = i; j < k - 1; ++j) {
      product = product * ((u(i, j) * vt(i, j)) / (s[i] - s[j + 1]) / (s[i] + s[j + 1]));
    }
    const R magnitude = std::sqrt(std::abs(product));
    p.z[i] = lapack_sign(&magnitude, &p.q(i, 0));
  }
}

/// out(1) := x(1) / t and out(j) := x(idxc(j)) / t for j = 2..k, where t is the core's norm of x(1..k); out is a
/// column or a row of q.
template <class R, class Out>
void normalise_permuted(const Merge<R>& p, const R* x, Out out) {
  const R norm = Core<R>::norm(p.k, x);
  out[0] = x[0] / norm;
  sweep<R>(1, p.k, [&](Index j, auto width) {
    using V = decltype(load(x, width));
    const V permuted = V::generate([&](int l) { return x[p.idxc[j + l] - 1]; });
    store(out + j, permuted / V::broadcast(norm));
  });
}

/// The vectors of the secular problem: column i of u and of vt, then column i of q, normalised and permuted.
template <class R>
void secular_left_vectors(const Merge<R>& p) {
  const Index k = p.k;
  for (Index i = 0; i < k; ++i) {
    R* ui = p.u.column(i);
    R* vti = p.vt.column(i);
    vti[0] = p.z[0] / ui[0] / vti[0];
    ui[0] = -1;
    sweep<R>(1, k, [&](Index j, auto width) {
      const auto ratio = load(p.z + j, width) / load(ui + j, width) / load(vti + j, width);
      store(vti + j, ratio);
      store(ui + j, load(p.dsigma + j, width) * ratio);
    });
    normalise_permuted(p, ui, p.q.column(i));
  }
}

/// The right vectors of the secular problem: row i of q from column i of vt, normalised and permuted.
template <class R>
void secular_right_vectors(const Merge<R>& p) {
  const Index k = p.k;
  for (Index i = 0; i < k; ++i) normalise_permuted(p, p.vt.column(i), p.q.row(i));
}

/// u := u2 q over the three column groups: the first reaches rows 1..nl, the second rows nl+2..n, the third both;
/// row nl+1 is row 1 of q.
template <class R>
void merged_left_vectors(const Merge<R>& p) {
  const Index k = p.k;
  const Index nl = p.nl;
  if (k == 2) return Core<R>::product(p.n(), k, k, p.u2, p.q, 0, p.u);
  const Index c1 = p.ctot[0];
  const Index c2 = p.ctot[1];
  const Index c3 = p.ctot[2];
  const Index third = 1 + c1 + c2;  // the first column of group 3, from 0
  if (c1 > 0) {
    Core<R>::product(nl, k, c1, p.u2.block(0, 1), p.q.block(1, 0), 0, p.u);
    if (c3 > 0) Core<R>::product(nl, k, c3, p.u2.block(0, third), p.q.block(third, 0), 1, p.u);
  } else if (c3 > 0) {
    Core<R>::product(nl, k, c3, p.u2.block(0, third), p.q.block(third, 0), 0, p.u);
  } else {
    const Int rows = nl;
    const Int columns = k;
    const Int ldu2 = p.u2.ld;
    const Int ldu = p.u.ld;
    by_precision<R>(ryn_lapack_xslacpy, ryn_lapack_xdlacpy)("F", &rows, &columns, p.u2.data, &ldu2, p.u.data, &ldu, 1);
  }
  Core<R>::copy(k, p.q.data, p.q.ld, &p.u(nl, 0), p.u.ld);
  Core<R>::product(p.nr, k, c2 + c3, p.u2.block(nl + 1, 1 + c1), p.q.block(1 + c1, 0), 0, p.u.block(nl + 1, 0));
}

/// vt := q vt2, where row 1 of vt2 reaches every column; column 1 of q and part of row 1 of vt2 are copied in front of
/// the groups that reach columns nl+2..m.
template <class R>
void merged_right_vectors(const Merge<R>& p) {
  const Index k = p.k;
  const Index nl = p.nl;
  if (k == 2) return Core<R>::product(k, p.m(), k, p.q, p.vt2, 0, p.vt);
  const Index c1 = p.ctot[0];
  const Index c2 = p.ctot[1];
  const Index c3 = p.ctot[2];
  Core<R>::product(k, nl + 1, 1 + c1, p.q, p.vt2, 0, p.vt);
  const Index third = 2 + c1 + c2;  // counted from 1, as the test against ldvt2 is
  if (third <= p.vt2.ld) {
    Core<R>::product(k, nl + 1, c3, p.q.block(0, third - 1), p.vt2.block(third - 1, 0), 1, p.vt);
  }
  const Index front = c1;  // column c1 + 1 of q, row c1 + 1 of vt2, from 0
  if (front > 0) {
    for (Index r = 0; r < k; ++r) p.q(r, front) = p.q(r, 0);
    for (Index j = nl + 1; j < p.m(); ++j) p.vt2(front, j) = p.vt2(0, j);
  }
  Core<R>::product(k, p.nr + p.sqre, 1 + c2 + c3, p.q.block(0, front), p.vt2.block(front, nl + 1), 0,
                   p.vt.block(0, nl + 1));
}

template <class R>
void lasd3(RYN_LASD3_PARAMETERS(R)) {
  const Int position = illegal_argument(*nl, *nr, *sqre, *k, *ldq, *ldu, *ldu2, *ldvt, *ldvt2);
  *info = -position;
  if (position != 0) {
    constexpr std::string_view name = is_single<R> ? "SLASD3" : "DLASD3";
    return ryn_serv_xerbla(name.data(), &position, name.size());
  }
  const Merge<R> p{*nl,         *nr,         *sqre,         *k,   d,    {q, *ldq}, dsigma, {u, *ldu},
                   {u2, *ldu2}, {vt, *ldvt}, {vt2, *ldvt2}, idxc, ctot, z};
  if (*k == 1) return merge_one(p);
  for (Index i = 0; i < *k; ++i) {
    const R twice = by_precision<R>(ryn_lapack_slamc3, ryn_lapack_dlamc3)(&dsigma[i], &dsigma[i]);
    dsigma[i] = twice - dsigma[i];
  }
  Core<R>::copy(*k, z, 1, q, 1);
  R rho = Core<R>::norm(*k, z);
  const R one_value = 1;
  const Int zero = 0;
  const Int columns = 1;
  by_precision<R>(ryn_lapack_slascl, ryn_lapack_dlascl)("G", &zero, &zero, &rho, &one_value, k, &columns, z, k, info,
                                                        1);
  rho = rho * rho;
  for (Int j = 1; j <= *k; ++j) {
    by_precision<R>(ryn_lapack_ps_avx_slasd4, ryn_lapack_ps_avx_dlasd4)(k, &j, dsigma, z, u + (j - 1) * *ldu, &rho,
                                                                        &d[j - 1], vt + (j - 1) * *ldvt, info);
    if (*info != 0) return;
  }
  recompute_z(p);
  secular_left_vectors(p);
  merged_left_vectors(p);
  secular_right_vectors(p);
  merged_right_vectors(p);
}

}  // namespace
}  // namespace ryn::lapack::auxiliary

namespace ryn {

RYN_API void ryn_lapack_ps_avx_slasd3(RYN_LASD3_PARAMETERS(float)) {
  lapack::auxiliary::lasd3<float>(nl, nr, sqre, k, d, q, ldq, dsigma, u, ldu, u2, ldu2, vt, ldvt, vt2, ldvt2, idxc,
                                  ctot, z, info);
}

RYN_API void ryn_lapack_ps_avx_dlasd3(RYN_LASD3_PARAMETERS(double)) {
  lapack::auxiliary::lasd3<double>(nl, nr, sqre, k, d, q, ldq, dsigma, u, ldu, u2, ldu2, vt, ldvt, vt2, ldvt2, idxc,
                                   ctot, z, info);
}

}  // namespace ryn
