// A Poisson problem, as a view of the caller's arrays, and the entry macros of the stages that take one.
#pragma once

#include <array>
#include <cstdint>

#include "common/scalar.h"
#include "ryn/poisson.h"

namespace ryn::pde {

enum class Shape { plane, box, nonuniform_box, sphere, periodic_sphere };

constexpr int rank_of(Shape shape) { return shape == Shape::box || shape == Shape::nonuniform_box ? 3 : 2; }
constexpr bool spherical(Shape shape) { return shape >= Shape::sphere; }

/// The diagnostic codes that the stages raise. Arrays are by axis, and then by side.
namespace code {
inline constexpr Int no_intervals[] = {0, 1, 11};
inline constexpr Int no_extent[] = {3, 4, 18};
inline constexpr Int bad_side[3][2] = {{6, 7}, {8, 9}, {20, 21}};
inline constexpr Int half_periodic[] = {10067, 10089, 10020};
inline constexpr Int plane_variant = 5;
inline constexpr Int box_variant = 19;
inline constexpr Int plane_step = 15;
inline constexpr Int box_step = 33;
inline constexpr Int wrong_stage = 12;
inline constexpr Int no_kernel = 13;
inline constexpr Int plane_free = 14;
inline constexpr Int box_free = 32;
inline constexpr Int transform_commit = 24;
inline constexpr Int sine_commit = 10024;
inline constexpr Int cosine_commit = 10030;
inline constexpr Int plane_transform = 25;
inline constexpr Int box_transform = 31;
inline constexpr Int tridiagonal = 26;  ///< The systems, or their diagonal.
inline constexpr Int normalised = 900;
inline constexpr Int layout_changed = 903;
inline constexpr Int negative_q = 904;

inline constexpr Int sphere_no_intervals[] = {10000, 10001};
inline constexpr Int sphere_no_extent[] = {10003, 10004};
inline constexpr Int sphere_switch = 10009;
inline constexpr Int sphere_wrong_stage = 10012;
inline constexpr Int sphere_free = 10014;
inline constexpr Int sphere_second_free = 10032;
inline constexpr Int sphere_step = 10015;
inline constexpr Int sphere_scaling = 10016;
inline constexpr Int sphere_spectrum = 10026;
inline constexpr Int sphere_odd = 10202;
inline constexpr Int sphere_negative_q = 10904;
}  // namespace code

/// The points of f. A plane has no intervals along z.
template <class R>
struct Grid {
  R* f;
  std::array<Index, 3> intervals;

  Index points(int axis) const { return intervals[axis] + 1; }
  Index size() const { return points(0) * points(1) * points(2); }
  Index stride(int axis) const { return axis == 0 ? 1 : points(axis - 1) * stride(axis - 1); }

  /// The other two axes, in the order in which the values of a side run along them.
  static std::array<int, 2> across(int axis) { return {axis == 0 ? 1 : 0, axis == 2 ? 1 : 2}; }

  /// Calls body(point, its index among the values of a side) for the layer at `position` along an axis.
  template <class Body>
  void for_each_in_layer(int axis, Index position, Body body) const {
    const auto [fast, slow] = across(axis);
    const Index step = stride(fast);
    for (Index v = 0; v < points(slow); ++v) {
      R* const line = f + position * stride(axis) + v * stride(slow);
      for (Index u = 0; u < points(fast); ++u) body(line[u * step], u + v * points(fast));
    }
  }

  /// Where side 0 or 1 of an axis lies.
  Index position_of(int axis, int side) const { return side * intervals[axis]; }
};

template <class R>
struct Problem {
  Problem(Shape kind, Int* integers, R* reals, R* grid_values = nullptr)
      : shape(kind), ipar(*reinterpret_cast<PoissonParameters*>(integers)), par(reals), f(grid_values) {}

  Shape shape;
  PoissonParameters& ipar;
  R* par;
  R* f;
  std::array<std::array<const R*, 2>, 3> side_values{};
  std::array<Handle*, 2> handles{};

  int rank() const { return rank_of(shape); }
  Grid<R> grid() const { return {f, {ipar.intervals[0], ipar.intervals[1], rank() == 3 ? ipar.intervals[2] : 0}}; }

  /// The extent of an axis until a commit divides it.
  R& step(int axis) const { return par[axis]; }
  R& first_latitude() const { return par[2]; }
  R& q() const { return par[q_element]; }
  R& tolerance() const { return par[tolerance_element]; }
  R* at(Area area) const { return par + (area.first - 1); }

  bool both_sides(int axis, Boundary kind) const { return ipar.sides[axis][0] == kind && ipar.sides[axis][1] == kind; }

  /// Calls body(axis, side) for the sides of one kind, in their order.
  template <class Body>
  void for_each_side(Boundary kind, Body body) const {
    for (int axis = 0; axis < rank(); ++axis) {
      for (int side : {0, 1}) {
        if (ipar.sides[axis][side] == kind) body(axis, side);
      }
    }
  }

  /// Shows or logs a diagnostic, unless its switch is off.
  void report(Int code) const;

  Int fail(Int code, Int status = status_bad_parameter) const {
    report(code);
    return status;
  }

  /// Requires an interval along each axis, with the given codes.
  Int check_intervals(const Int* codes) const {
    for (int axis = 0; axis < rank(); ++axis) {
      if (ipar.intervals[axis] < 1) return fail(codes[axis]);
    }
    return status_ok;
  }

  /// Ends a stage.
  Int leave(Int status) const { return ipar.stage = status; }
};

template <class R>
Problem<R> plane(RYN_PLANE_PARAMETERS(R)) {
  Problem<R> problem(Shape::plane, ipar, par, f);
  problem.side_values = {{{bd_ax, bd_bx}, {bd_ay, bd_by}}};
  problem.handles = {xhandle};
  return problem;
}

template <class R>
Problem<R> box(Shape shape, RYN_BOX_PARAMETERS(R)) {
  Problem<R> problem(shape, ipar, par, f);
  problem.side_values = {{{bd_ax, bd_bx}, {bd_ay, bd_by}, {bd_az, bd_bz}}};
  problem.handles = {xhandle, yhandle};
  return problem;
}

template <class R>
Problem<R> sphere(Shape shape, R* f, std::array<Handle*, 2> handles, Int* ipar, R* par) {
  Problem<R> problem(shape, ipar, par, f);
  problem.handles = handles;
  return problem;
}

/// The areas of the real array on a sphere, and on a plane that is periodic in x.
struct RingLayout {
  Area spectrum;
  Area sines;
  Area tables;
  Area second_tables;  ///< Only if periodic.

  RingLayout(Int np, Int nt, bool periodic) {
    const auto table_size = static_cast<Int>(3 * std::int64_t{np} / (periodic ? 4 : 2));
    spectrum = {6, np + 7};
    sines = following(spectrum, nt + 1);
    tables = following(sines, table_size);
    second_tables = following(tables, table_size);
  }

  static Area following(Area area, Int distance) { return {area.last + 1, area.last + 1 + distance}; }
};

}  // namespace ryn::pde

#define RYN_PLANE_ARGUMENTS f, bd_ax, bd_bx, bd_ay, bd_by, xhandle, ipar, par
#define RYN_BOX_ARGUMENTS f, bd_ax, bd_bx, bd_ay, bd_by, bd_az, bd_bz, xhandle, yhandle, ipar, par

// The exported commits and solves, one macro for each list of parameters. `stage` is the pde::commit or pde::solve of
// the file that expands the macro; the entry stores the status that it returns.
#define RYN_PLANE_ENTRY(name, R, stage) \
  RYN_API void name(RYN_PLANE_PARAMETERS(R), Int* status) { *status = pde::stage(pde::plane(RYN_PLANE_ARGUMENTS)); }
#define RYN_BOX_ENTRY(name, R, shape, stage)                              \
  RYN_API void name(RYN_BOX_PARAMETERS(R), Int* status) {                 \
    *status = pde::stage(pde::box(pde::Shape::shape, RYN_BOX_ARGUMENTS)); \
  }
#define RYN_SPHERE_ENTRY(name, R, stage)                                           \
  RYN_API void name(RYN_SPHERE_PARAMETERS(R), Int* status) {                       \
    *status = pde::stage(pde::sphere(pde::Shape::sphere, f, {handle}, ipar, par)); \
  }
#define RYN_PERIODIC_SPHERE_ENTRY(name, R, stage)                                                       \
  RYN_API void name(RYN_PERIODIC_SPHERE_PARAMETERS(R), Int* status) {                                   \
    *status = pde::stage(pde::sphere(pde::Shape::periodic_sphere, f, {handle_s, handle_c}, ipar, par)); \
  }
