// The reduction to Hessenberg form by Householder reflectors, and their product.
#include "lapack/small/geev/steps.h"

namespace ryn::lapack::small {
namespace {

/// Replaces the `order` elements of v by beta and the tail of their reflector. Returns tau.
double generate_reflector(Index order, double* v) {
  const auto tail_norm = [=] { return safe_norm(order - 1, v + 1); };
  const double below = tail_norm();
  if (below == 0) return 0;
  const Reflector reflector = reflector_of(v[0], safe_hypot(v[0], below), order - 1, v + 1, tail_norm);
  scale(order - 1, 1 / reflector.divisor, v + 1);
  v[0] = reflector.beta;
  return reflector.tau;
}

RYN_FLATTEN void reflect_from_left(Index rows, Index columns, Matrix<double> a, const double* v, double tau) {
  for (Index j = 0; j < columns; ++j) axpy(rows, -(tau * dot<double>(rows, v, a.column(j))), v, a.column(j));
}

RYN_FLATTEN void reflect_from_right(Index rows, Index columns, Matrix<double> a, const double* v, double tau,
                                    double* w) {
  std::fill_n(w, rows, 0.0);
  for (Index j = 0; j < columns; ++j) axpy(rows, v[j], a.column(j), w);
  scale(rows, -tau, w);
  for (Index j = 0; j < columns; ++j) axpy(rows, v[j], w, a.column(j));
}

}  // namespace

void dgeev_small_gehrd(Index n, Range block, Matrix<double> a, double* tau, double* work) {
  std::fill_n(tau, n - 1, 0.0);
  for (Index j = block.begin; j < block.last(); ++j) {
    const Index order = block.last() - j;
    double* const v = &a(j + 1, j);
    tau[j] = generate_reflector(order, v);
    if (tau[j] == 0) continue;
    const double beta = std::exchange(v[0], 1.0);
    reflect_from_right(block.end, order, a.block(0, j + 1), v, tau[j], work);
    reflect_from_left(order, n - 1 - j, a.block(j + 1, j + 1), v, tau[j]);
    v[0] = beta;
  }
}

void dgeev_small_orghr(Index n, Range block, Matrix<double> q, const double* tau) {
  // Column j grows from the reflector that the reduction left in column j - 1, so the columns go from right to left.
  for_down(n, [&](Index j) {
    std::fill_n(q.column(j), n, 0.0);
    q(j, j) = 1;
    if (j <= block.begin || j >= block.end) return;
    const Index below = block.last() - j;
    const double factor = tau[j - 1];
    double* const v = &q(j, j);
    std::copy_n(&q(j, j - 1) + 1, below, v + 1);
    if (below > 0 && factor != 0) reflect_from_left(below + 1, below, q.block(j, j + 1), v, factor);
    scale(below, -factor, v + 1);
    v[0] = 1 - factor;
  });
}

}  // namespace ryn::lapack::small
