// The small-matrix routines against textbook loops. Both sides restore their matrix before each run.
#include "ryn/lapack_small.h"

#include <utility>

#include "common/views.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

// Compares small kernels for LU, Cholesky, inversion and QR with plain loops at orders 4, 16 and
// 32, and the singular value and eigenvalue kernels with a count of operations. A Problem holds
// the pristine matrix, the working copy and the output arrays that the routines share. runs_of()
// turns a routine into a job that copies original over a before the call, because the routines
// work in place. Kernels and textbook versions have the same signature, so both sides of a row are
// set up alike.
struct Problem {
  /// A symmetric positive definite matrix, or a general one.
  Problem(Int order, bool definite) : n(order), original(random_array<double>(n * n)) {
    for (Index j = 0; j < n; ++j) {
      // One-based pivots halfway between j + 1 and n, for the inversions, which read ipiv with no
      // factorization before them. Order 4 gives 2, 3, 3, 4.
      ipiv[j] = (j + n + 1) / 2;
      if (!definite) continue;
      original[j + j * n] += n + 1;
      for (Index i = 0; i < j; ++i) original[i + j * n] = original[j + i * n];
    }
  }

  Matrix<double> matrix() { return {a.data(), n}; }

  Int n;
  Array<double> original;
  Array<double> a = original;
  Array<double> u = original;
  Array<double> vt = original;
  // Twice n long for geev, which puts the real parts of the eigenvalues in the first half and the
  // imaginary parts in the second.
  Array<double> values = Array<double>(2 * n);
  Array<double> work = Array<double>(4 * n);
  Array<Int> ipiv = Array<Int>(n);
  Int info = 0;
};

void plain_getrf(Problem& p) {
  const Index n = p.n;
  const auto a = p.matrix();
  for (Index j = 0; j < n; ++j) {
    Index pivot = j;
    for (Index i = j + 1; i < n; ++i) pivot = std::abs(a(i, j)) > std::abs(a(pivot, j)) ? i : pivot;
    p.ipiv[j] = pivot + 1;
    // The whole row moves, including the multipliers left of column j, so that L ends up in the
    // final row order.
    for (Index k = 0; k < n && pivot != j; ++k) std::swap(a(j, k), a(pivot, k));
    for (Index i = j + 1; i < n; ++i) a(i, j) /= a(j, j);
    for (Index k = j + 1; k < n; ++k) {
      for (Index i = j + 1; i < n; ++i) a(i, k) -= a(i, j) * a(j, k);
    }
  }
}

template <bool Upper>
void plain_potrf(Problem& p) {
  const Index n = p.n;
  // For the upper triangle the indices are swapped, so the same loops write the transpose of L.
  const auto l = [a = p.matrix()](Index i, Index j) -> double& { return Upper ? a(j, i) : a(i, j); };
  for (Index j = 0; j < n; ++j) {
    for (Index i = j; i < n; ++i) {
      double sum = l(i, j);
      for (Index k = 0; k < j; ++k) sum -= l(i, k) * l(j, k);
      // i starts at j, so the root is in place before the entries below it are divided by it.
      l(i, j) = i == j ? std::sqrt(sum) : sum / l(j, j);
    }
  }
}

// Takes a as finished LU factors. It inverts U in place, then solves X * L = inverse(U) from the
// last column back.
void plain_getri(Problem& p) {
  const Index n = p.n;
  const auto a = p.matrix();
  for (Index j = 0; j < n; ++j) {
    a(j, j) = 1 / a(j, j);
    for (Index i = 0; i < j; ++i) {
      double sum = 0;
      // i ascends, so a(k, j) from row i down still holds U, while a(i, k) already belongs to the
      // inverse.
      for (Index k = i; k < j; ++k) sum += a(i, k) * a(k, j);
      a(i, j) = -sum * a(j, j);
    }
  }
  for (Index j = n - 2; j >= 0; --j) {
    // The result overwrites L, so the multipliers of column j are saved in work and zeroed before
    // the update.
    for (Index k = j + 1; k < n; ++k) p.work[k] = std::exchange(a(k, j), 0);
    for (Index k = j + 1; k < n; ++k) {
      for (Index i = 0; i < n; ++i) a(i, j) -= p.work[k] * a(i, k);
    }
  }
  // Row exchanges of the factorization become column exchanges of the inverse, undone in reverse
  // order.
  for (Index j = n - 2; j >= 0; --j) std::swap_ranges(a.column(j), a.column(j) + n, a.column(p.ipiv[j] - 1));
}

/// With a norm that is not guarded against overflow.
void plain_geqrf(Problem& p) {
  const Index n = p.n;
  const auto a = p.matrix();
  for (Index j = 0; j + 1 < n; ++j) {
    double squares = 0;
    for (Index i = j; i < n; ++i) squares += a(i, j) * a(i, j);
    // With the sign opposite to the diagonal, a(j, j) - beta adds magnitudes and cannot cancel. A
    // column (3, 4) gives beta = -5, tau = 1.6 and the reflector (1, 0.5).
    const double beta = -std::copysign(std::sqrt(squares), a(j, j));
    const double tau = p.values[j] = (beta - a(j, j)) / beta;
    for (Index i = j + 1; i < n; ++i) a(i, j) /= a(j, j) - beta;
    // The leading 1 of the reflector sits on the diagonal just while the columns to the right are
    // updated; beta then replaces it.
    a(j, j) = 1;
    for (Index k = j + 1; k < n; ++k) {
      double w = 0;
      for (Index i = j; i < n; ++i) w += a(i, j) * a(i, k);
      for (Index i = j; i < n; ++i) a(i, k) -= tau * w * a(i, j);
    }
    a(j, j) = beta;
  }
}

void getrf(Problem& p) { ryn_lapack_ps_avx_dgetrf_small(&p.n, &p.n, p.a.data(), &p.n, p.ipiv.data(), &p.info); }

template <bool Upper>
void potrf(Problem& p) {
  ryn_lapack_ps_avx_dpotrf_small(Upper ? "U" : "L", &p.n, p.a.data(), &p.n, &p.info);
}

void getri(Problem& p) {
  ryn_lapack_ps_avx_dgetri_small(&p.n, p.a.data(), &p.n, p.ipiv.data(), p.work.data(), &p.n, &p.info);
}

void geqrf(Problem& p) {
  ryn_lapack_ps_avx_dgeqrf_small(&p.n, &p.n, p.a.data(), &p.n, p.values.data(), p.work.data(), &p.n, &p.info);
}

void gesvd(Problem& p) {
  ryn_lapack_ps_avx_dgesvd_square_small("Y", "Y", &p.n, &p.n, p.a.data(), &p.n, p.values.data(), &p.n, p.u.data(), &p.n,
                                        &p.n, p.vt.data(), &p.n, nullptr, nullptr, &p.info);
}

void geev(Problem& p) {
  const Int lwork = 4 * p.n;
  ryn_lapack_ps_avx_dgeev_small("N", "V", &p.n, p.a.data(), &p.n, p.values.data(), p.values.data() + p.n, nullptr, &p.n,
                                p.u.data(), &p.n, p.work.data(), &lwork, &p.info);
}

using Routine = void (*)(Problem&);

Setup runs_of(Routine routine, Int n, bool definite = false) {
  return [=] {
    return [=, problem = Problem(n, definite)]() mutable {
      std::ranges::copy(problem.original, problem.a.begin());
      routine(problem);
    };
  };
}

std::string row(const char* routine, Int n) { return routine + (" " + std::to_string(n)); }

const Suite suite([] {
  for (const Int n : {4, 16, 32}) {
    const auto against = [n](const char* name, Routine kernel, Routine textbook, bool definite) {
      compare(row(name, n), n == 4 ? 1.5 : 2, plain(runs_of(textbook, n, definite)), runs_of(kernel, n, definite));
    };
    against("dgetrf", getrf, plain_getrf, false);
    against("dpotrf lower", potrf<false>, plain_potrf<false>, true);
    against("dpotrf upper", potrf<true>, plain_potrf<true>, true);
    against("dgetri", getri, plain_getri, true);
    against("dgeqrf", geqrf, plain_geqrf, false);
  }
  // The iterations, by the customary counts of operations for methods of their kind.
  for (Int n = 2; n <= 8; ++n) compare(row("dgesvd", n), 0, peak<double>(21.0 * n * n * n), runs_of(gesvd, n));
  compare(row("dgeev", 8), 0, peak<double>(25.0 * 8 * 8 * 8), runs_of(geev, 8));
});

}  // namespace
}  // namespace ryn::bench
