// rotg and rotmg: the set-up of a plane rotation and of a modified one.
#include <bit>
#include <cmath>
#include <cstdint>

#include "common/scalar.h"
#include "ryn/level1.h"

namespace ryn::blas {
namespace {

template <class R>
R square(R x) {
  return x * x;
}

template <class R>
void rotg(R& a, R& b, R& c, R& s) {
  const R abs_a = std::abs(a);
  const R abs_b = std::abs(b);
  const R scale = abs_a + abs_b;
  if (scale == 0) {
    c = 1;
    s = a = b = 0;
    return;
  }
  const R dominant = abs_a > abs_b ? a : b;
  const R length = scale * std::sqrt(square(a / scale) + square(b / scale));
  const R r = dominant < 0 ? -length : length;
  c = a / r;
  s = b / r;

  R z = 1;
  if (abs_a > abs_b) z = s;
  if (abs_b >= abs_a && c != 0) z = 1 / c;
  a = r;
  b = z;
}

template <class R>
void rotg(Complex<R>& a, Complex<R> b, R& c, Complex<R>& s) {
  const R abs_a = std::sqrt(square(a.re) + square(a.im));
  if (abs_a == 0) {
    c = 0;
    s = {1, 0};
    a = b;
    return;
  }
  const R scale = std::sqrt(square(b.re) + square(b.im)) + abs_a;
  const R norm =
      scale * std::sqrt(square(a.re / scale) + square(a.im / scale) + square(b.re / scale) + square(b.im / scale));
  const Complex<R> phase = a / abs_a;
  c = abs_a / norm;
  s = phase * conj(b) / norm;
  a = norm * phase;
}

/// The matrix of a modified rotation. Until a row is rescaled, two of its entries are implied and not stored.
template <class R>
struct ModifiedRotation {
  enum Form { identity = -2, full = -1, unit_diagonal = 0, unit_off_diagonal = 1 };

  Form form = full;
  R h11 = 0;
  R h21 = 0;
  R h12 = 0;
  R h22 = 0;

  void store(R* param) const {
    if (form == full || form == unit_off_diagonal) {
      param[1] = h11;
      param[4] = h22;
    }
    if (form == full || form == unit_diagonal) {
      param[2] = h21;
      param[3] = h12;
    }
    param[0] = static_cast<R>(form);
  }
};

/// Brings a weight between about 2^-24 and 2^24, and scales the values that go with it the other way. Returns whether
/// it had to. A weight that is not finite takes one step.
template <class R, class... Values>
bool rescale(R& weight, Values&... values) {
  // Two of these are not quite the powers of two they stand for, and results depend on that.
  constexpr R gam = 4096;
  constexpr R gamsq = gam * gam;
  constexpr R rgam = by_precision<R>(std::bit_cast<float>(0x3980000DU), 0x1p-12);
  constexpr R rgamsq = by_precision<R>(0x1p-24F, std::bit_cast<double>(std::uint64_t{0x3E6FFFFFFFFFFFA2}));

  if (weight == 0 || (std::abs(weight) > rgamsq && std::abs(weight) < gamsq)) return false;
  const bool too_large = std::abs(weight) >= gamsq;
  do {
    weight *= too_large ? rgamsq : gamsq;
    ((values *= too_large ? gam : rgam), ...);
  } while (std::isfinite(weight) && (too_large ? std::abs(weight) >= gamsq : std::abs(weight) <= rgamsq));
  return true;
}

template <class R>
void rotmg(R& d1, R& d2, R& x1, R y1, R* param) {
  using Rotation = ModifiedRotation<R>;
  const auto give_zero = [&] {
    d1 = d2 = x1 = 0;
    Rotation{}.store(param);
  };

  if (d1 < 0) return give_zero();
  const R p2 = d2 * y1;
  if (p2 == 0) return Rotation{Rotation::identity}.store(param);
  const R p1 = d1 * x1;
  const R q2 = p2 * y1;

  Rotation h;
  if (std::abs(x1 * p1) > std::abs(q2)) {
    const R t = y1 / p1;
    h = {.form = Rotation::unit_diagonal, .h11 = 1, .h21 = -(t * d1), .h12 = t * d2, .h22 = 1};
    const R u = 1 - h.h21 * h.h12;
    if (u <= 0) return give_zero();
    x1 *= u;
    d1 *= 1 / u;
    d2 *= 1 / u;
  } else {
    if (q2 < 0) return give_zero();
    const R t = x1 / p2;
    h = {.form = Rotation::unit_off_diagonal, .h11 = t * d1, .h21 = -1, .h12 = 1, .h22 = t * d2};
    const R u = 1 + h.h11 * h.h22;
    const R old_d1 = d1;
    x1 = y1 * u;
    d1 = 1 / u * d2;
    d2 = 1 / u * old_d1;
  }
  if (d1 < 0) return give_zero();

  if (rescale(d1, x1, h.h11, h.h12)) h.form = Rotation::full;
  if (rescale(d2, h.h21, h.h22)) h.form = Rotation::full;
  h.store(param);
}

}  // namespace

}  // namespace ryn::blas

namespace ryn {

RYN_API void ryn_blas_avx_srotg(float* a, float* b, float* c, float* s) { blas::rotg(*a, *b, *c, *s); }

RYN_API void ryn_blas_avx_drotg(double* a, double* b, double* c, double* s) { blas::rotg(*a, *b, *c, *s); }

RYN_API void ryn_blas_avx_crotg(ComplexF* a, const ComplexF* b, float* c, ComplexF* s) { blas::rotg(*a, *b, *c, *s); }

RYN_API void ryn_blas_avx_zrotg(ComplexD* a, const ComplexD* b, double* c, ComplexD* s) { blas::rotg(*a, *b, *c, *s); }

RYN_API void ryn_blas_avx_srotmg(float* d1, float* d2, float* x1, const float* y1, float* param) {
  blas::rotmg(*d1, *d2, *x1, *y1, param);
}

RYN_API void ryn_blas_avx_drotmg(double* d1, double* d2, double* x1, const double* y1, double* param) {
  blas::rotmg(*d1, *d2, *x1, *y1, param);
}

}  // namespace ryn
