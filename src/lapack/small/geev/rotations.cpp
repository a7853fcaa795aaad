// The plane rotations of the eigenvalue driver: one that clears a component, and one that standardises a block.
#include "lapack/small/geev/steps.h"

namespace ryn::lapack::small {
namespace {

// Zero counts as nonnegative: 0 and -1 differ in sign, 0 and 1 do not.
bool opposite_signs(double x, double y) { return (x >= 0 && y < 0) || (x < 0 && y >= 0); }

/// Makes a block triangular whose eigenvalues are real and well apart; `offset` is the distance of the first from d.
Rotation<double> split_distinct(TwoByTwo& block, double offset, double larger, double smaller) {
  const auto [a, b, c, d] = block;
  const double length = safe_hypot(c, offset);
  // The eigenvalues' distances from d multiply to -b * c, so the second follows from the first by
  // division.
  block = {d + offset, b - c, 0, d - (larger / offset) * smaller};
  return {offset / length, c / length};
}

// Rotates the block until both diagonal elements equal their mean. `length` is nonzero because
// `standardise` has already returned for a = d with b = -c.
Rotation<double> equalise_diagonal(TwoByTwo& block) {
  const auto [a, b, c, d] = block;
  const double sigma = b + c;
  const double length = safe_hypot(sigma, a - d);
  const double cs = std::sqrt((std::abs(sigma) / length + 1) * 0.5);
  const double sine = -((a - d) * 0.5) / (length * cs);
  const double sn = sigma < 0 ? -sine : sine;
  const TwoByTwo half{a * cs + b * sn, b * cs - a * sn, c * cs + d * sn, d * cs - c * sn};
  const double diagonal = ((half.d + half.a) * cs + (half.c - half.b) * sn) * 0.5;
  block = {diagonal, half.d * sn + half.b * cs, half.c * cs - half.a * sn, diagonal};
  return {cs, sn};
}

/// Makes a block with a = d triangular, if its eigenvalues are real after all. Returns `first`, followed by that.
Rotation<double> split_if_real(TwoByTwo& block, Rotation<double> first) {
  const auto [a, b, c, d] = block;
  if (c == 0) return first;
  if (b == 0) {
    block = {a, -c, 0, d};
    // This is `first` followed by the quarter turn {0, 1}, which swaps the equal diagonal
    // elements.
    return {-first.s, first.c};
  }
  if (opposite_signs(b, c)) return first;
  const double root_b = std::sqrt(std::abs(b));
  const double root_c = std::sqrt(std::abs(c));
  // With a = d = 3, b = 4 and c = 1 the offset is 2, and the block becomes {5, 3, 0, 1}.
  const double offset = std::copysign(root_b * root_c, c);
  const double normaliser = 1 / std::sqrt(std::abs(b + c));
  const Rotation<double> second{root_b * normaliser, root_c * normaliser};
  block = {offset + a, b - c, 0, d - offset};
  return {first.c * second.c - first.s * second.s, first.s * second.c + first.c * second.s};
}

}  // namespace

// Leaves c = 0 if the eigenvalues are real, otherwise a = d with b and c of opposite signs, so
// that the imaginary part is the root of |b * c|. The caller must apply the returned rotation to
// the rest of its matrices.
Rotation<double> standardise(TwoByTwo& block) {
  const auto [a, b, c, d] = block;
  if (c == 0) return {};
  if (b == 0) {
    block = {d, -c, 0, a};
    return {0, 1};
  }
  if (a - d == 0 && opposite_signs(b, c)) return {};

  const double p = (a - d) * 0.5;
  const double larger = std::max(std::abs(b), std::abs(c));
  const double smaller = std::min(std::abs(b), std::abs(c)) * (opposite_signs(b, c) ? -1 : 1);
  const double size = std::max(std::abs(p), larger);
  // This is (p * p + b * c) / size, divided early so that no square overflows. For {4, 1, 2, 3} it
  // is 1.125, the root 1.5 and the offset 2, which gives the eigenvalues 5 and 2.
  const double discriminant = p * (p / size) + (larger / size) * smaller;
  if (discriminant >= 4 * ulp) {
    const double root = std::sqrt(size) * std::sqrt(discriminant);
    // Root takes the sign of p, so the sum cannot cancel.
    return split_distinct(block, p >= 0 ? p + root : p - root, larger, smaller);
  }
  return split_if_real(block, equalise_diagonal(block));
}

Rotation<double> dgeev_small_lartg(double f, double g) {
  constexpr double large = 0x1p484;
  constexpr int most_scalings = 20;
  if (g == 0) return {1, 0};
  if (f == 0) return {0, 1};

  ComplexD point{f, g};
  const auto size = [&] { return std::max(std::abs(point.im), std::abs(point.re)); };
  // Only the ratio matters, so the scaling is never undone. The count ends the loop for an
  // infinite component.
  for (int scalings = 0; size() >= large && scalings < most_scalings; ++scalings) point *= 1 / large;
  while (size() <= 1 / large) point *= large;
  const auto [c, s] = point / std::sqrt(point.re * point.re + point.im * point.im);
  if (std::abs(f) >= std::abs(g) && c < 0) return {-c, -s};
  return {c, s};
}

}  // namespace ryn::lapack::small
