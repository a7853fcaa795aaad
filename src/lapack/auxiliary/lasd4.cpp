// Root i of the secular equation of the divide-and-conquer SVD,
//   f(sigma) = 1/rho + sum_j z(j)^2 / ((d(j) - sigma) (d(j) + sigma)) = 0,
// with delta(j) = d(j) - sigma and work(j) = d(j) + sigma kept relative to a nearby pole (the origin): every step is
// subtracted from all delta(j) and added to all work(j), which are never formed again from d.
//
// The iteration is rational interpolation: a model of f by two poles (or by three, through the core's solver), a
// Newton step when the model points the wrong way, and for an interior root a bracket on the shift. Its constants,
// tests and orders of operations are part of the results: every expression is evaluated left to right as written, and
// every sum adds one term at a time. Indices are counted from 1, as in the equation.
#include <cmath>

#include "common/sweep.h"
#include "frame/core/lapack.h"
#include "lapack/machine.h"
#include "ryn/lapack_auxiliary.h"

namespace ryn::lapack::auxiliary {
namespace {

/// The last pass; pass 1 is the first evaluation, so a call makes at most 399 corrections.
inline constexpr int last_pass = 400;

template <class R>
struct Secular {
  Index n;
  const R* d_;
  const R* z_;
  R* delta_;
  R* work_;
  R rho;
  R rhoinv;
  R eps;

  R d(Index j) const { return d_[j - 1]; }
  R z(Index j) const { return z_[j - 1]; }
  R& delta(Index j) const { return delta_[j - 1]; }
  R& work(Index j) const { return work_[j - 1]; }

  /// work(j) := origin + d(j) + shift and delta(j) := d(j) - origin - shift.
  void place(R origin, R shift) const {
    sweep<R>(0, n, [&](Index j, auto width) {
      using V = decltype(load(d_, width));
      const V dj = load(d_ + j, width);
      store(work_ + j, (V::broadcast(origin) + dj) + V::broadcast(shift));
      store(delta_ + j, (dj - V::broadcast(origin)) - V::broadcast(shift));
    });
  }

  /// work(j) += eta and delta(j) -= eta.
  void move(R eta) const {
    sweep<R>(0, n, [&](Index j, auto width) {
      using V = decltype(load(d_, width));
      store(work_ + j, load(work_ + j, width) + V::broadcast(eta));
      store(delta_ + j, load(delta_ + j, width) - V::broadcast(eta));
    });
  }

  /// z(j)^2 / (delta(j) work(j)) or z(j)^2 / (work(j) delta(j)), as the caller orders the denominator.
  R term(Index j, bool delta_first) const {
    const R denominator = delta_first ? delta(j) * work(j) : work(j) * delta(j);
    return z(j) * z(j) / denominator;
  }
};

/// A step in squares as a step in sigma, from the sigma before it.
template <class R>
R converted(R eta, R sigma) {
  const R square = sigma * sigma + eta;
  return square > 0 ? eta / (std::sqrt(square) + sigma) : eta / sigma;
}

/// f at one sigma, split at the origin's pole into the sums over the poles before it and after it.
template <class R>
struct Evaluation {
  /// The sum of the terms z(j)^2 / (delta(j) work(j)) of the poles before the origin, and of their derivatives.
  R psi = 0;
  R dpsi = 0;
  /// The same for the poles after the origin; for the largest root, the term of the origin's pole n itself.
  R phi = 0;
  R dphi = 0;
  /// f itself, and (interior roots) its derivative, the origin's term included.
  R w = 0;
  R dw = 0;
  /// The bound on the rounding error of w: the root is taken once w is within it times the machine epsilon.
  R erretm = 0;
};

/// The largest root, i = n, whose origin is d(n).
template <class R>
class LargestRoot {
 public:
  explicit LargestRoot(const Secular<R>& s) : s_(s) {}

  Int solve(R* sigma) {
    const Index n = s_.n;
    const R dn = s_.d(n);
    const R t = s_.rho * R(0.5) / (std::sqrt(dn * dn + s_.rho * R(0.5)) + dn);
    s_.place(dn, t);
    R psi0 = 0;
    for (Index j = 1; j <= n - 2; ++j) psi0 = psi0 + s_.term(j, true);
    const R c = s_.rhoinv + psi0;
    const R w = c + s_.term(n - 1, true) + s_.term(n, true);
    const R tau = initial_shift(c, w);
    *sigma = tau + dn;
    s_.place(dn, tau);
    evaluate();
    for (int pass = 2; pass <= last_pass; ++pass) {
      if (e_.erretm * s_.eps >= std::abs(e_.w)) return 0;
      const R eta = converted(step(pass == 2, *sigma), *sigma);
      *sigma = *sigma + eta;
      s_.move(eta);
      evaluate();
    }
    return 1;
  }

 private:
  R initial_shift(R c, R w) const {
    const Index n = s_.n;
    const R dn = s_.d(n);
    const R dm = s_.d(n - 1);
    const R zm2 = s_.z(n - 1) * s_.z(n - 1);
    const R zn2 = s_.z(n) * s_.z(n);
    if (w <= 0) {
      const R t1 = std::sqrt(dn * dn + s_.rho);
      const R temp = zm2 / ((dm + t1) * (dn - dm + s_.rho / (t1 + dn))) + zn2 / s_.rho;
      if (c <= temp) return s_.rho;
    }
    const R delsq = (dn - dm) * (dn + dm);
    const R a = -(delsq * c) + zm2 + zn2;
    const R b = zn2 * delsq;
    const R root = std::sqrt(a * a + b * 4 * c);
    const R tau2 = a < 0 ? (b + b) / (root - a) : (a + root) / (c + c);
    return tau2 / (std::sqrt(dn * dn + tau2) + dn);
  }

  void evaluate() {
    const Index n = s_.n;
    e_ = {};
    for (Index j = 1; j <= n - 1; ++j) {
      const R t = s_.z(j) / (s_.delta(j) * s_.work(j));
      e_.psi = e_.psi + s_.z(j) * t;
      e_.dpsi = e_.dpsi + t * t;
      e_.erretm = e_.psi + e_.erretm;
    }
    e_.erretm = std::abs(e_.erretm);
    const R t = s_.z(n) / (s_.delta(n) * s_.work(n));
    e_.phi = t * s_.z(n);
    e_.dphi = t * t;
    e_.erretm = -(e_.phi + e_.psi) * 8 + e_.erretm - e_.phi + s_.rhoinv;
    e_.w = s_.rhoinv + e_.phi + e_.psi;
  }

  /// The step in squares of a pass; the first has a guard of its own on c and on the size of the step.
  R step(bool first, R sigma) const {
    const Index n = s_.n;
    const R w = e_.w;
    const R dtnsq1 = s_.work(n - 1) * s_.delta(n - 1);
    const R dtnsq = s_.work(n) * s_.delta(n);
    R c = w - dtnsq1 * e_.dpsi - dtnsq * e_.dphi;
    const R a = (dtnsq1 + dtnsq) * w - dtnsq1 * dtnsq * (e_.dpsi + e_.dphi);
    const R b = dtnsq1 * dtnsq * w;
    if (first && c < 0) c = std::abs(c);
    R eta;
    if (first && c == 0) {
      eta = s_.rho - sigma * sigma;
    } else {
      const R root = std::sqrt(std::abs(a * a - b * 4 * c));
      eta = a >= 0 ? (a + root) / (c + c) : (b + b) / (a - root);
    }
    if (w * eta > 0) eta = -(w / (e_.dpsi + e_.dphi));
    if (first) {
      if (eta - dtnsq > s_.rho) eta = dtnsq + s_.rho;
    } else if (eta - dtnsq <= 0) {
      eta = eta * R(0.5);
    }
    return eta;
  }

  const Secular<R>& s_;
  Evaluation<R> e_;
};

/// An interior root, between d(i) and d(i + 1), whose origin is the nearer of the two.
template <class R>
class InteriorRoot {
 public:
  InteriorRoot(const Secular<R>& s, Index i) : s_(s), i_(i) {}

  Int solve(R* sigma) {
    place_origin();
    *sigma = shift_ + s_.d(origin_);
    s_.place(s_.d(origin_), shift_);
    evaluate(true);
    for (int pass = 2; pass <= last_pass; ++pass) {
      if (e_.erretm * s_.eps >= std::abs(e_.w)) return 0;
      if (e_.w <= 0) {
        lower_bound_ = lower_bound_ > shift_ ? lower_bound_ : shift_;
      } else {
        upper_bound_ = upper_bound_ < shift_ ? upper_bound_ : shift_;
      }
      const R eta = bracketed(converted(newton_guarded(model_step(pass)), *sigma));
      shift_ = shift_ + eta;
      *sigma = *sigma + eta;
      s_.move(eta);
      const R prew = e_.w;
      evaluate(false);
      const R tenth = std::abs(prew) / 10;
      if (pass == 2) {
        middle_way_ = origin_below_ ? -e_.w > tenth : e_.w > tenth;
      } else if (e_.w * prew > 0 && std::abs(e_.w) > tenth) {
        middle_way_ = !middle_way_;
      }
    }
    return 1;
  }

 private:
  /// The origin, the bracket and the first shift, from the value of f halfway between the poles.
  void place_origin() {
    const Index n = s_.n;
    const Index i = i_;
    const Index ip1 = i + 1;
    const R di = s_.d(i);
    const R dip1 = s_.d(ip1);
    gap_ = (dip1 - di) * (dip1 + di);
    const R delsq2 = gap_ * R(0.5);
    const R sq2 = std::sqrt((di * di + dip1 * dip1) * R(0.5));
    s_.place(di, delsq2 / (sq2 + di));
    R psi0 = 0;
    for (Index j = 1; j <= i - 1; ++j) psi0 = psi0 + s_.term(j, false);
    R phi0 = 0;
    for (Index j = i + 2; j <= n; ++j) phi0 = phi0 + s_.term(j, false);
    const R c = s_.rhoinv + psi0 + phi0;
    const R w = c + s_.term(i, false) + s_.term(ip1, false);
    const R zi2 = s_.z(i) * s_.z(i);
    const R zip12 = s_.z(ip1) * s_.z(ip1);
    if (w > 0) {
      origin_below_ = true;
      origin_ = i;
      lower_bound_ = 0;
      upper_bound_ = delsq2 / (sq2 + di);
      const R a = c * gap_ + zi2 + zip12;
      const R b = zi2 * gap_;
      const R root = std::sqrt(std::abs(a * a - b * 4 * c));
      const R tau2 = a > 0 ? (b + b) / (a + root) : (a - root) / (c + c);
      shift_ = tau2 / (std::sqrt(di * di + tau2) + di);
      const R small = std::sqrt(s_.eps);
      if (di <= small * dip1 && std::abs(s_.z(i)) <= small && di > 0) {
        shift_ = 10 * di < upper_bound_ ? 10 * di : upper_bound_;
        geometric_ = true;
      }
    } else {
      origin_below_ = false;
      origin_ = ip1;
      lower_bound_ = -(delsq2 / (sq2 + dip1));
      upper_bound_ = 0;
      const R a = gap_ * c - zi2 - zip12;
      const R b = zip12 * gap_;
      const R root = std::sqrt(std::abs(a * a + b * 4 * c));
      const R tau2 = a < 0 ? (b + b) / (a - root) : -((a + root) / (c + c));
      shift_ = tau2 / (std::sqrt(std::abs(dip1 * dip1 + tau2)) + dip1);
    }
  }

  void evaluate(bool first) {
    const Index n = s_.n;
    const Index ii = origin_;
    e_ = {};
    for (Index j = 1; j <= ii - 1; ++j) {
      const R t = s_.z(j) / (s_.work(j) * s_.delta(j));
      e_.psi = e_.psi + s_.z(j) * t;
      e_.dpsi = e_.dpsi + t * t;
      e_.erretm = e_.psi + e_.erretm;
    }
    e_.erretm = std::abs(e_.erretm);
    for (Index j = n; j >= ii + 1; --j) {
      const R t = s_.z(j) / (s_.work(j) * s_.delta(j));
      e_.phi = e_.phi + s_.z(j) * t;
      e_.dphi = e_.dphi + t * t;
      e_.erretm = e_.phi + e_.erretm;
    }
    R t = s_.z(ii) / (s_.work(ii) * s_.delta(ii));
    e_.dw = e_.dpsi + e_.dphi + t * t;
    t = t * s_.z(ii);
    const R outer = s_.rhoinv + e_.phi + e_.psi;
    e_.w = outer + t;
    e_.erretm = (e_.phi - e_.psi) * 8 + e_.erretm + (s_.rhoinv + s_.rhoinv) + std::abs(t) * 3;
    if (first) {
      three_poles_ = (outer < 0 && origin_below_) || (outer > 0 && !origin_below_);
      if (ii == 1 || ii == n) three_poles_ = false;
    }
  }

  /// The step in squares of the two-pole model.
  R two_pole_step() const {
    const Index i = i_;
    const Index ip1 = i + 1;
    const R w = e_.w;
    const R dw = e_.dw;
    const R dtipsq = s_.work(ip1) * s_.delta(ip1);
    const R dtisq = s_.work(i) * s_.delta(i);
    R dpsi = e_.dpsi;
    R dphi = e_.dphi;
    R c;
    if (!middle_way_) {
      if (origin_below_) {
        const R q = s_.z(i) / dtisq;
        c = w - dtipsq * dw + q * q * gap_;
      } else {
        const R q = s_.z(ip1) / dtipsq;
        c = w - dtisq * dw - q * q * gap_;
      }
    } else {
      const R t = s_.z(origin_) / (s_.work(origin_) * s_.delta(origin_));
      (origin_below_ ? dpsi : dphi) = (origin_below_ ? dpsi : dphi) + t * t;
      c = w - dtisq * dpsi - dtipsq * dphi;
    }
    R a = (dtisq + dtipsq) * w - dtisq * dtipsq * dw;
    const R b = dtisq * dtipsq * w;
    if (c == 0) {
      if (a == 0) {
        if (!middle_way_) {
          a = origin_below_ ? s_.z(i) * s_.z(i) + dtipsq * dtipsq * (dpsi + dphi)
                            : s_.z(ip1) * s_.z(ip1) + dtisq * dtisq * (dpsi + dphi);
        } else {
          a = dtisq * dtisq * dpsi + dtipsq * dtipsq * dphi;
        }
      }
      return b / a;
    }
    const R root = std::sqrt(std::abs(a * a - b * 4 * c));
    return a <= 0 ? (a - root) / (c + c) : (b + b) / (a + root);
  }

  /// The step in squares of the three-pole model by the core's solver, or of the two-pole model when that fails.
  R model_step(int pass) {
    if (!three_poles_) return two_pole_step();
    const Index ii = origin_;
    const R dtiim = s_.work(ii - 1) * s_.delta(ii - 1);
    const R dtiip = s_.work(ii + 1) * s_.delta(ii + 1);
    const R temp = s_.rhoinv + e_.psi + e_.phi;
    const R dpsi = e_.dpsi;
    const R dphi = e_.dphi;
    R c;
    R zz[3];
    if (middle_way_) {
      c = temp - dtiim * dpsi - dtiip * dphi;
      zz[0] = dtiim * dtiim * dpsi;
      zz[2] = dtiip * dtiip * dphi;
    } else if (origin_below_) {
      const R q = s_.z(ii - 1) / dtiim;
      const R t1 = q * q;
      const R dm = s_.d(ii - 1);
      const R dp = s_.d(ii + 1);
      c = temp - dtiip * (dpsi + dphi) - (dm - dp) * (dm + dp) * t1;
      zz[0] = s_.z(ii - 1) * s_.z(ii - 1);
      zz[2] = dpsi < t1 ? dtiip * dtiip * dphi : dtiip * dtiip * (dpsi - t1 + dphi);
    } else {
      const R q = s_.z(ii + 1) / dtiip;
      const R t1 = q * q;
      const R dm = s_.d(ii - 1);
      const R dp = s_.d(ii + 1);
      c = temp - dtiim * (dpsi + dphi) - (dp - dm) * (dm + dp) * t1;
      zz[0] = dphi < t1 ? dtiim * dtiim * dpsi : dtiim * dtiim * (dpsi + (dphi - t1));
      zz[2] = s_.z(ii + 1) * s_.z(ii + 1);
    }
    zz[1] = s_.z(ii) * s_.z(ii);
    const R dd[3] = {dtiim, s_.delta(ii) * s_.work(ii), dtiip};
    const Int niter = pass;
    const Int orgati = origin_below_ ? 1 : 0;
    const R w = e_.w;
    R eta = 0;
    Int info = 0;
    by_precision<R>(ryn_lapack_slaed6, ryn_lapack_dlaed6)(&niter, &orgati, &c, dd, zz, &w, &eta, &info);
    if (info == 0) return eta;
    three_poles_ = false;
    return two_pole_step();
  }

  R newton_guarded(R eta) const { return e_.w * eta >= 0 ? -(e_.w / e_.dw) : eta; }

  /// A step that would leave the bracket goes halfway to its far end, or to the geometric mean.
  R bracketed(R eta) const {
    const R target = shift_ + eta;
    if (!(target > upper_bound_ || target < lower_bound_)) return eta;
    const R w = e_.w;
    eta = w < 0 ? (upper_bound_ - shift_) * R(0.5) : (lower_bound_ - shift_) * R(0.5);
    if (geometric_) {
      if (w < 0 && shift_ > 0) eta = std::sqrt(shift_ * upper_bound_) - shift_;
      if (!(w < 0) && lower_bound_ > 0) eta = std::sqrt(shift_ * lower_bound_) - shift_;
    }
    return eta;
  }

  const Secular<R>& s_;
  /// The root sought lies between d(i) and d(i + 1).
  Index i_;
  /// The index of the pole taken as origin: i or i + 1.
  Index origin_ = 0;
  /// Whether the origin is the lower pole d(i), the nearer one when f is positive halfway between the poles.
  bool origin_below_ = false;
  /// Whether a step that leaves the bracket goes to a geometric mean, for a tiny d(i) with a tiny weight z(i).
  bool geometric_ = false;
  /// Whether the steps come from the three-pole model: chosen at the first evaluation, never for an origin at either
  /// end, and cleared for good when the core's solver fails.
  bool three_poles_ = false;
  /// Whether the models count the origin's pole in the derivative sum of its side (the middle way) rather than by its
  /// own weight z^2. Decided after the first step by how far f fell, and toggled by any
  /// later step that leaves f with its sign and more than a tenth of its size.
  bool middle_way_ = false;
  /// d(i + 1)^2 - d(i)^2, the distance between the two poles in squares.
  R gap_ = 0;
  /// sigma less the origin: the sum of all steps so far.
  R shift_ = 0;
  /// The bracket on the shift, narrowed to it from below after a pass where f is at most zero, and from above after
  /// one where it is positive.
  R lower_bound_ = 0;
  R upper_bound_ = 0;
  /// f and its parts at the present sigma.
  Evaluation<R> e_;
};

template <class R>
void lasd4(const Int* n, const Int* i, const R* d, const R* z, R* delta, const R* rho, R* sigma, R* work, Int* info) {
  *info = 0;
  if (*n == 1) {
    *sigma = std::sqrt(d[0] * d[0] + *rho * z[0] * z[0]);
    delta[0] = 1;
    work[0] = 1;
    return;
  }
  if (*n == 2) {
    by_precision<R>(ryn_lapack_slasd5, ryn_lapack_dlasd5)(i, d, z, delta, rho, sigma, work);
    return;
  }
  const R eps = lamch<R>("Epsilon");
  const Secular<R> problem{*n, d, z, delta, work, *rho, 1 / *rho, eps};
  *info = *i == *n ? LargestRoot<R>(problem).solve(sigma) : InteriorRoot<R>(problem, *i).solve(sigma);
}

}  // namespace
}  // namespace ryn::lapack::auxiliary

namespace ryn {

RYN_API void ryn_lapack_ps_avx_slasd4(const Int* n, const Int* i, const float* d, const float* z, float* delta,
                                      const float* rho, float* sigma, float* work, Int* info) {
  lapack::auxiliary::lasd4(n, i, d, z, delta, rho, sigma, work, info);
}

RYN_API void ryn_lapack_ps_avx_dlasd4(const Int* n, const Int* i, const double* d, const double* z, double* delta,
                                      const double* rho, double* sigma, double* work, Int* info) {
  lapack::auxiliary::lasd4(n, i, d, z, delta, rho, sigma, work, info);
}

}  // namespace ryn
