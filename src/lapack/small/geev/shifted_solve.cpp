// The shifted systems of order 1 and 2 that the eigenvectors are built from, solved with complete pivoting and without
// overflow.
#include <limits>

#include "common/quotient.h"
#include "lapack/small/geev/steps.h"

namespace ryn::lapack::small {
namespace {

constexpr double solver_floor = 2 * smallest_normal;
constexpr double solver_ceiling = 1 / solver_floor;

using Pair = std::array<ComplexD, 2>;

double largest_of(const Pair& x) { return std::max(abs1(x[0]), abs1(x[1])); }

/// The scale that keeps a numerator over a denominator, given by their magnitudes, below the ceiling.
double scale_for_quotient(double numerator, double denominator) {
  return denominator < 1 && numerator > 1 && numerator > denominator * solver_ceiling ? 1 / numerator : 1;
}

/// The same after an elimination, where reaching the ceiling is enough.
double scale_for_substitution(double bound, double pivot) {
  return bound > 1 && pivot < 1 && bound >= solver_ceiling * pivot ? 1 / bound : 1;
}

ShiftedSolution solve_single(ComplexD pivot, ComplexD b, double floor, bool complex) {
  if (abs1(pivot) < floor) pivot = {floor, 0};
  const double scale = scale_for_quotient(abs1(b), abs1(pivot));
  const ComplexD x = complex ? quotient_by_scaled_smith(scale * b, pivot) : ComplexD{(scale * b.re) / pivot.re, 0};
  return {{x}, scale, abs1(x)};
}

/// A system of order 2 with its largest element in the corner.
struct Pivoted {
  ComplexD corner;
  ComplexD below;
  ComplexD right;
  ComplexD opposite;
  Pair b;
};

ShiftedSolution solve_real(const Pivoted& system, double floor) {
  const double reciprocal = 1 / system.corner.re;
  const double multiplier = reciprocal * system.below.re;
  double pivot = system.opposite.re - system.right.re * multiplier;
  if (std::abs(pivot) < floor) pivot = floor;
  const double b1 = system.b[0].re;
  const double b2 = system.b[1].re - multiplier * b1;
  const double scale =
      scale_for_substitution(std::max(std::abs(b1 * (pivot * reciprocal)), std::abs(b2)), std::abs(pivot));
  const double x2 = (b2 * scale) / pivot;
  const Pair x{{{(scale * b1 - x2 * system.right.re) * reciprocal, 0}, {x2, 0}}};
  return {x, scale, largest_of(x)};
}

struct Elimination {
  ComplexD reciprocal;  ///< Of the corner.
  ComplexD multiplier;
  ComplexD right;  ///< Divided by the corner.
  ComplexD pivot;
};

/// For a corner from the diagonal: the elements beside it are real.
Elimination eliminate_by_diagonal(const Pivoted& system) {
  const auto [re, im] = system.corner;
  ComplexD reciprocal;
  if (std::abs(re) > std::abs(im)) {
    const double ratio = im / re;
    reciprocal.re = 1 / (re * (1 + ratio * ratio));
    reciprocal.im = -(ratio * reciprocal.re);
  } else {
    const double ratio = re / im;
    reciprocal.im = -1 / (im * (ratio * ratio + 1));
    reciprocal.re = -(reciprocal.im * ratio);
  }
  const ComplexD multiplier = system.below.re * reciprocal;
  return {reciprocal, multiplier, system.right.re * reciprocal, system.opposite - system.right.re * multiplier};
}

/// For a corner from off the diagonal: it and the opposite element are real.
Elimination eliminate_by_off_diagonal(const Pivoted& system) {
  const double reciprocal = 1 / system.corner.re;
  const ComplexD l = system.below * reciprocal;
  const ComplexD u = system.right;
  const ComplexD pivot{(u.im * l.im + system.opposite.re) - u.re * l.re, -(u.re * l.im) - u.im * l.re};
  return {{reciprocal, 0}, l, u * reciprocal, pivot};
}

ShiftedSolution solve_complex(Elimination elimination, Pair b, double floor) {
  const auto [reciprocal, l, u, pivot] = elimination;
  const double pivot_size = abs1(pivot);
  b[1] += ComplexD{l.im * b[0].im - l.re * b[0].re, -(l.im * b[0].re) - l.re * b[0].im};
  const double bound = std::max(abs1(b[0]) * (pivot_size * abs1(reciprocal)), abs1(b[1]));
  const double scale = scale_for_substitution(bound, pivot_size);
  const ComplexD x2 = quotient_by_scaled_smith(scale * b[1], pivot_size < floor ? ComplexD{floor, 0} : pivot);
  const ComplexD y = reciprocal * (scale * b[0]);
  const Pair x{{{(y.re - u.re * x2.re) + u.im * x2.im, (y.im - u.im * x2.re) - u.re * x2.im}, x2}};
  return {x, scale, largest_of(x)};
}

}  // namespace

ShiftedSolution dgeev_small_laln2(const ShiftedSystem& system) {
  const auto& [order, a, transposed, complex, shift, smallest_pivot, b] = system;
  const double floor = std::max(smallest_pivot, solver_floor);
  const ComplexD first{a(0, 0) - shift.re, -shift.im};
  if (order == 1) return solve_single(first, b[0], floor, complex);

  // By columns, so that bit 0 of a position is its row, and bit 1 its column.
  std::array<ComplexD, 4> c{{first, {a(1, 0), 0}, {a(0, 1), 0}, {a(1, 1) - shift.re, -shift.im}}};
  if (transposed) std::swap(c[1], c[2]);
  const Index corner = first_largest(constant<4>, 0, 4, [&](Index k) { return abs1(c[k]); });
  const double largest = abs1(c[corner]);
  if (largest < floor) {
    const double scale = scale_for_quotient(largest_of(b), floor);
    const double factor = scale / floor;
    return {{factor * b[0], factor * b[1]}, scale, largest_of(b) * factor};
  }

  const Index row = corner % 2;
  const Index column = corner / 2;
  const Pivoted pivoted{c[corner], c[corner ^ 1], c[corner ^ 2], c[corner ^ 3], {b[row], b[1 - row]}};
  const auto eliminate_corner = row == column ? eliminate_by_diagonal : eliminate_by_off_diagonal;
  ShiftedSolution solution =
      complex ? solve_complex(eliminate_corner(pivoted), pivoted.b, floor) : solve_real(pivoted, floor);
  if (column == 1) std::swap(solution.x[0], solution.x[1]);
  if (solution.bound > 1 && largest > 1 && solution.bound > solver_ceiling / largest)
    solution.shrink(largest / solver_ceiling);
  return solution;
}

}  // namespace ryn::lapack::small
