// The roots of unity of the short transforms. Some of these doubles are a few units in the last place away from the
// true sine or cosine. Results depend on them to the bit, so they must not be "corrected". Single precision uses the
// same values, rounded.
#pragma once

#include <array>

#include "common/scalar.h"

namespace ryn::qpo {

struct Angle {
  double cos;
  double sin;
};

inline constexpr double sqrt_half = 0.7071067811865476;
inline constexpr double sqrt_two = 2 * sqrt_half;

/// The angles 2 pi k / N for k = 1 to (N - 1) / 2.
template <int N>
inline constexpr std::array<Angle, N / 2> prime_angles = nullptr;

template <>
inline constexpr std::array<Angle, 1> prime_angles<3> = {{{-0.5, 0.8660254037844386}}};

template <>
inline constexpr std::array<Angle, 2> prime_angles<5> = {{
    {0.30901699437494745, 0.9510565162951535},
    {-0.8090169943749473, 0.5877852522924732},
}};

template <>
inline constexpr std::array<Angle, 3> prime_angles<7> = {{
    {0.6234898018587336, 0.7818314824680298},
    {-0.22252093395631434, 0.9749279121818236},
    {-0.900968867902419, 0.43388373911755823},
}};

template <>
inline constexpr std::array<Angle, 5> prime_angles<11> = {{
    {0.8412535328311812, 0.5406408174555976},
    {0.41541501300188644, 0.9096319953545183},
    {-0.142314838273285, 0.9898214418809328},
    {-0.654860733945285, 0.7557495743542583},
    {-0.9594929736144974, 0.28173255684142967},
}};

template <>
inline constexpr std::array<Angle, 6> prime_angles<13> = {{
    {0.8854560256532099, 0.4647231720437685},
    {0.5680647467311559, 0.8229838658936564},
    {0.120536680255323, 0.992708874098054},
    {-0.35460488704253545, 0.9350162426854148},
    {-0.7485107481711012, 0.6631226582407952},
    {-0.970941817426052, 0.23931566428755768},
}};

/// The angle 2 pi k / N, for a k that is no multiple of the prime N.
template <int N>
constexpr Angle prime_angle(int k) {
  k %= N;
  if (k <= N / 2) return prime_angles<N>[k - 1];
  const Angle mirror = prime_angles<N>[N - k - 1];
  return {mirror.cos, -mirror.sin};
}

/// exp(-2 pi i k / 9) for the k that occur as twiddle factors.
inline constexpr ComplexD ninth_root_1 = {0.766044443118978, -0.6427876096865394};
inline constexpr ComplexD ninth_root_2 = {0.17364817766693036, -0.984807753012208};
inline constexpr ComplexD ninth_root_4 = {-0.9396926207859084, -0.3420201433256687};

/// The angles 2 pi k / 64 of the first octant.
inline constexpr std::array<Angle, 9> qpo_len64_base_constants = {{
    {1, 0},
    {0.9951847266721969, 0.0980171403295606},
    {0.9807852804032304, 0.19509032201612825},
    {0.9569403357322088, 0.29028467725446233},
    {0.9238795325112867, 0.3826834323650898},
    {0.881921264348355, 0.47139673682599764},
    {0.8314696123025452, 0.5555702330196022},
    {0.773010453362737, 0.6343932841636455},
    {sqrt_half, sqrt_half},
}};

/// exp(-2 pi i k / n) for an n that divides 64. A part that is zero is +0.
constexpr ComplexD binary_root(int k, int n) {
  const int step = k * (64 / n);
  const int within = step % 16;
  Angle angle = qpo_len64_base_constants[within <= 8 ? within : 16 - within];
  if (within > 8) angle = {angle.sin, angle.cos};
  for (int turns = step / 16; turns > 0; --turns) angle = {0 - angle.sin, angle.cos};
  return {angle.cos, 0 - angle.sin};
}

template <int K, int N>
inline constexpr ComplexD root_of = binary_root(K, N);

/// 1 as a root c - i s with s = +0, so that a product by it meets the sine pair (s, -s) = (+0, -0), as a product by any
/// other root meets its own. It can change only the sign of a zero, and that sign is part of the result.
inline constexpr ComplexD unit_root = {1, -0.0};

}  // namespace ryn::qpo
