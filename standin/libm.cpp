// The core's elementary functions.
#include "frame/core/libm.h"

#include <cmath>
#include <numbers>

#include "common/float_environment.h"

namespace ryn {

// Computes sines and cosines of radians or of multiples of pi. The float versions work in double
// and round at the end, and the versions for multiples of pi reduce x before multiplying.
RYN_CORE double ryn_serv_libm_sin(double x) { return std::sin(x); }
RYN_CORE double ryn_serv_libm_cos(double x) { return std::cos(x); }
RYN_CORE float ryn_serv_libm_sinf(float x) { return static_cast<float>(std::sin(double{x})); }
RYN_CORE float ryn_serv_libm_cosf(float x) { return static_cast<float>(std::cos(double{x})); }

/// Whole quarter turns are taken off exactly, so that they give exact zeros and ones.
RYN_CORE void ryn_serv_libm_sincospi(double x, double* sine, double* cosine) {
  const FullExtendedPrecision precision;
  const double quarters = std::nearbyint(2 * x);
  const long double angle = std::numbers::pi_v<long double> * (x - quarters / 2);
  const auto s = static_cast<double>(std::sin(angle));
  const auto c = static_cast<double>(std::cos(angle));
  // 0 - s gives +0 where -s would give -0: x = 0.5 has quarters 1 and angle 0, so sine is
  // turned[1] = 1 and cosine is turned[2] = 0.
  const double turned[] = {s, c, 0 - s, -c};
  // fmod keeps the cast in range, and & 3 wraps negatives: quarters -1 becomes 3.
  const int quadrant = std::isfinite(quarters) ? static_cast<int>(std::fmod(quarters, 4)) & 3 : 0;
  *sine = turned[quadrant];
  *cosine = turned[(quadrant + 1) & 3];
}

RYN_CORE void ryn_serv_libm_sincospif(float x, float* sine, float* cosine) {
  double s = 0;
  double c = 0;
  ryn_serv_libm_sincospi(x, &s, &c);
  *sine = static_cast<float>(s);
  *cosine = static_cast<float>(c);
}

}  // namespace ryn
