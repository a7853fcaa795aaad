// geev: the eigenvalues and eigenvectors of a real matrix. It is scaled into a safe range, balanced, and reduced to
// Hessenberg and then to Schur form; the eigenvectors of that form go the same way back.
#include <limits>

#include "common/options.h"
#include "frame/core/services.h"
#include "lapack/small/geev/steps.h"
#include "ryn/lapack_small.h"

namespace ryn::lapack::small {
namespace {

using Vectors = std::optional<Matrix<double>>;

/// The largest magnitude in `a`, or NaN if it holds one.
double largest_magnitude(Index n, Matrix<const double> a) {
  double largest = 0;
  for (Index j = 0; j < n; ++j) {
    for (Index i = 0; i < n; ++i) {
      if (const double size = std::abs(a(i, j)); size > largest || std::isnan(size)) largest = size;
    }
  }
  return largest;
}

/// Multiplies an m by n matrix by to / from, in steps if that quotient is out of range.
void dgeev_small_lascl(double from, double to, Index m, Index n, Matrix<double> a) {
  constexpr double huge = 1 / smallest_normal;
  const auto multiply = [&](double factor) {
    for (Index j = 0; j < n; ++j) scale(m, factor, a.column(j));
  };
  while (true) {
    const double less_from = from * smallest_normal;
    const double less_to = to / huge;
    if (less_from == from) return multiply(to / from);
    if (less_to == to) return multiply(to);
    if (std::abs(less_from) > std::abs(to)) {
      multiply(smallest_normal);
      from = less_from;
    } else if (std::abs(less_to) > std::abs(from)) {
      multiply(huge);
      to = less_to;
    } else {
      return multiply(to / from);
    }
  }
}

void dgeev_small_lacpy_lower(Index n, Matrix<const double> from, Matrix<double> to) {
  for (Index j = 0; j < n; ++j) std::copy_n(&from(j, j), n - j, &to(j, j));
}

void dgeev_small_lacpy_full(Index n, Matrix<const double> from, Matrix<double> to) {
  for (Index j = 0; j < n; ++j) std::copy_n(from.column(j), n, to.column(j));
}

/// Gives the vector re + i im the norm 1, and makes its largest component real.
void normalise_pair(Index n, double* re, double* im, double* squares) {
  const double factor = 1 / safe_hypot(safe_norm(n, re), safe_norm(n, im));
  scale(n, factor, re);
  scale(n, factor, im);
  for (Index i = 0; i < n; ++i) squares[i] = re[i] * re[i] + im[i] * im[i];
  const Index largest = first_largest(n, 0, n, [=](Index i) { return squares[i]; });
  rotate(n, re, im, dgeev_small_lartg(re[largest], im[largest]));
  im[largest] = 0;
}

void normalise(Index n, Matrix<double> v, const double* wi, double* work) {
  for (Index j = 0; j < n; ++j) {
    if (wi[j] == 0) scale(n, 1 / safe_norm(n, v.column(j)), v.column(j));
    if (wi[j] > 0) normalise_pair(n, v.column(j), v.column(j + 1), work);
  }
}

/// Solves the balanced problem. `work` starts with the record of the balancing.
Int solve_balanced(Index n, Range block, Matrix<double> a, double* wr, double* wi, Vectors left, Vectors right,
                   double* work) {
  const double* const record = work;
  double* const scratch = work + n;
  double* const tau = scratch;
  dgeev_small_gehrd(n, block, a, tau, tau + n);
  const Vectors schur = left ? left : right;
  if (!schur) return dgeev_small_hseqr(n, block, a, wr, wi, std::nullopt);

  dgeev_small_lacpy_lower(n, a, *schur);
  dgeev_small_orghr(n, block, *schur, tau);
  const Int info = dgeev_small_hseqr(n, block, a, wr, wi, schur);
  if (left && right) dgeev_small_lacpy_full(n, *left, *right);
  if (info != 0) return info;

  dgeev_small_trevc(n, a, left, right, scratch);
  if (left) {
    dgeev_small_gebak_left(n, block, record, *left);
    normalise(n, *left, wi, scratch);
  }
  if (right) {
    dgeev_small_gebak_right(n, block, record, *right);
    normalise(n, *right, wi, scratch);
  }
  return 0;
}

Int solve(Index n, Matrix<double> a, double* wr, double* wi, Vectors left, Vectors right, double* work) {
  constexpr double safe_size = 0x1p459;
  const double size = largest_magnitude(n, a);
  const bool scaled = (size > 0 && size < 1 / safe_size) || size > safe_size;
  const double scaled_size = size > 1 ? safe_size : 1 / safe_size;
  if (scaled) dgeev_small_lascl(size, scaled_size, n, n, a);

  const std::optional<Range> block = dgeev_small_gebal(n, a, work);
  if (!block) {
    for (double* const part : {wr, wi}) std::fill_n(part, n, std::numeric_limits<double>::quiet_NaN());
    return n;
  }
  const Int info = solve_balanced(n, *block, a, wr, wi, left, right, work);
  if (scaled) {
    // After a failure, the eigenvalues are those that converged and those that the balancing isolated.
    for (double* const part : {wr, wi}) {
      dgeev_small_lascl(scaled_size, size, n - info, 1, {part + info, n});
      if (info > 0) dgeev_small_lascl(scaled_size, size, block->begin, 1, {part, n});
    }
  }
  return info;
}

Vectors if_wanted(char job, Matrix<double> v) { return is_letter(job, 'V') ? Vectors(v) : std::nullopt; }

void geev(Index n, Matrix<double> a, double* wr, double* wi, Vectors left, Vectors right, double* work, Int lwork,
          Int& info) {
  constexpr Int position_of_lwork = 13;
  const std::int64_t needed = std::int64_t{left || right ? 4 : 3} * n;
  info = 0;
  if (lwork == -1) {
    work[0] = static_cast<double>(needed);
  } else if (lwork < needed) {
    work[0] = static_cast<double>(needed);
    info = -position_of_lwork;
    ryn_serv_xerbla("DGEEV", &position_of_lwork, 5);
  } else if (n > 0) {
    info = solve(n, a, wr, wi, left, right, work);
  }
}

}  // namespace
}  // namespace ryn::lapack::small

namespace ryn {

namespace small = lapack::small;

RYN_API void ryn_lapack_ps_avx_dgeev_small(const char* jobvl, const char* jobvr, const Int* n, double* a,
                                           const Int* lda, double* wr, double* wi, double* vl, const Int* ldvl,
                                           double* vr, const Int* ldvr, double* work, const Int* lwork, Int* info) {
  small::geev(*n, Matrix(a, *lda), wr, wi, small::if_wanted(*jobvl, {vl, *ldvl}), small::if_wanted(*jobvr, {vr, *ldvr}),
              work, *lwork, *info);
}

}  // namespace ryn
