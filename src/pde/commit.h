// What the commits of all shapes have in common.
#pragma once

#include <cmath>
#include <numbers>
#include <optional>

#include "pde/problem.h"
#include "pde/trig.h"

namespace ryn::pde {

/// The phases of a commit that the caller has not switched off.
struct Phases {
  bool set_up;
  bool boundaries;
  bool scaling;

  /// Nothing, unless the stage code has three digits of which each is 0 or 9.
  static std::optional<Phases> of(Int stage) {
    const Phases phases = {stage % 10 == 0, stage / 10 % 10 == 0, stage / 100 == 0};
    if (stage != 9 * !phases.set_up + 90 * !phases.boundaries + 900 * !phases.scaling) return std::nullopt;
    return phases;
  }

  bool none() const { return !set_up && !boundaries && !scaling; }
};

/// Divides the extents by the numbers of intervals, as long as they are positive.
template <class R>
Int make_steps(const Problem<R>& problem, const Int* intervals, const Int* codes) {
  for (int axis = 0; axis < problem.rank(); ++axis) {
    if (problem.step(axis) <= 0) return problem.fail(codes[axis]);
    problem.step(axis) /= static_cast<R>(intervals[axis]);
  }
  return status_ok;
}

/// Returns the status that the commit will end with if all goes well.
template <class R>
Int check_q(const Problem<R>& problem, Int code) {
  return problem.q() < 0 ? problem.fail(code, status_warning) : status_ok;
}

/// A transform checks the ends of its data at its commit, where the area of the spectrum stands in for them.
template <class R>
void clear_ends(R* spectrum, Int n, bool and_next) {
  spectrum[0] = spectrum[n] = 0;
  if (and_next) spectrum[n + 1] = 0;
}

/// Initialises a transform, which then takes over the problem's switches and threads.
template <class R>
Trig<R> init_transform(const Problem<R>& problem, Int n, TrigType type, TransformBlock& block, Area tables,
                       Handle* handle) {
  const Trig<R> trig = {block.parameters, problem.at(tables), handle};
  trig.init(n, type);
  trig.ipar.error_switch = problem.ipar.error_switch;
  trig.ipar.warning_switch = problem.ipar.warning_switch;
  trig.ipar.message_set = problem.ipar.message_set;
  trig.ipar.threads = problem.ipar.threads;
  return trig;
}

/// The modes of an axis, by its two sides.
enum class Modes {
  like_sides,   ///< Angles k pi / 2n.
  mixed_sides,  ///< Angles (2k + 1) pi / 4n.
  periodic,     ///< Angles k pi / n.
};

template <class R>
R rounded_sine(R angle) {
  return static_cast<R>(std::sin(double{angle}));
}

/// out[k] := root(sine of the angle of mode first + k)^2 + shift, for k = 0 to n.
template <class R, class Root>
void eigenvalues(Modes modes, Int n, Int first, R* out, Root root, R shift = 0) {
  const R part = modes == Modes::periodic ? 1 : modes == Modes::like_sides ? 2 : 4;
  const R step = std::numbers::pi_v<R> / part / static_cast<R>(n);
  for (Int k = 0; k <= n; ++k) {
    const Int multiple = modes == Modes::mixed_sides ? 2 * (first + k) + 1 : first + k;
    const R value = root(rounded_sine(static_cast<R>(multiple) * step));
    out[k] = value * value + shift;
  }
}

}  // namespace ryn::pde
