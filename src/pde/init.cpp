// The first stage of a Poisson problem, which only stores it, and the last, which releases its transforms.
#include <cmath>
#include <numbers>

#include "common/options.h"
#include "frame/core/pde.h"
#include "pde/problem.h"
#include "pde/trig.h"

namespace ryn::pde {
namespace {

template <class R>
struct Axis {
  R start;
  R end;
  Int intervals;
};

// Single precision gets the wide 1e-4 only on planes and spheres, whose rank is 2; a
// single-precision box gets 1e-10, as double precision does. The solver later measures the lowest
// eigenvalue, or q on a periodic sphere, against this value.
template <class R>
constexpr R tolerance_of(Shape shape) {
  return static_cast<R>(is_single<R> && rank_of(shape) == 2 ? 1e-4 : 1e-10);
}

Boundary boundary_of(char letter) {
  if (is_letter(letter, 'D')) return Boundary::dirichlet;
  if (is_letter(letter, 'N')) return Boundary::neumann;
  return is_letter(letter, 'P') ? Boundary::periodic : Boundary::unknown;
}

/// `store_rest` adds what belongs to the shape.
template <class R, class StoreRest>
void init(const Problem<R>& problem, std::array<Axis<R>, 3> axes, R q, Int* status, StoreRest store_rest) {
  PoissonParameters& ipar = problem.ipar;
  *status = ipar.stage = status_running;
  // These defaults replace what the caller had in the array: reports are printed, in the C set. To
  // silence or log them, the caller has to change the switches after this stage.
  ipar.error_switch = ipar.warning_switch = ipar.message_set = 1;
  for (int axis = 0; axis < problem.rank(); ++axis) {
    ipar.intervals[axis] = axes[axis].intervals;
    problem.step(axis) = axes[axis].end - axes[axis].start;
  }
  problem.q() = q;
  problem.tolerance() = tolerance_of<R>(problem.shape);
  // This follows the stores above because the callbacks read them: the sphere compares with the
  // tolerance, and reduce_grid starts from the intervals.
  store_rest();
  ryn_pdepl_pl_get_max_thread(&ipar.threads, status);
  *status = problem.leave(status_ok);
}

/// Keeps the given sizes, and counts only the intervals between the points solved for if the caller asks for that.
void reduce_grid(PoissonParameters& ipar) {
  for (int axis = 0; axis < 3; ++axis) {
    ipar.given_intervals[axis] = ipar.intervals[axis];
    // The caller must set reduced_grid before this stage, since nothing here gives it a default.
    if (ipar.reduced_grid == 0) continue;
    // With 10 intervals there are 11 points. Two Dirichlet sides remove both ends and leave 9
    // points, thus 8 intervals; a periodic pair drops the one repeated point and leaves 9
    // intervals; two Neumann sides keep all 10.
    ipar.intervals[axis] -= (ipar.sides[axis][0] != Boundary::neumann) + (ipar.sides[axis][1] == Boundary::dirichlet);
  }
}

template <class R>
void init_cartesian(const Problem<R>& problem, std::array<Axis<R>, 3> axes, const char* letters, R q, Int* status) {
  init(problem, axes, q, status, [&] {
    // Each axis takes two letters, start before end, so letters[5] is the end of z. The string
    // must hold at least four letters for a plane and six for a box, as its length is not checked.
    for (int k = 0; k < 2 * problem.rank(); ++k) problem.ipar.sides[k / 2][k % 2] = boundary_of(letters[k]);
    if (is_single<R> && problem.rank() == 3) reduce_grid(problem.ipar);
  });
}

template <class R>
void init_plane(RYN_PLANE_INIT_PARAMETERS(R)) {
  init_cartesian<R>({Shape::plane, ipar, par}, {{{*ax, *bx, *nx}, {*ay, *by, *ny}}}, letters, *q, status);
}

template <class R>
void init_box(RYN_BOX_INIT_PARAMETERS(R)) {
  init_cartesian<R>({Shape::box, ipar, par}, {{{*ax, *bx, *nx}, {*ay, *by, *ny}, {*az, *bz, *nz}}}, letters, *q,
                    status);
}

template <class R>
void init_sphere(Shape shape, RYN_SPHERE_INIT_PARAMETERS(R)) {
  const Problem<R> problem(shape, ipar, par);
  init<R>(problem, {{{*ap, *bp, *np}, {*at, *bt, *nt}}}, *q, status, [&] {
    const auto misses = [&](R latitude, R pole) { return std::abs(pole - latitude) > problem.tolerance(); };
    problem.first_latitude() = *at;
    // Cleared only for a periodic sphere that reaches from 0 to pi within the tolerance. In single
    // precision 0.00005 and 3.14159 pass, both being less than 1e-4 away. The solver picks its
    // latitude kernel by this flag.
    problem.ipar.without_poles = shape == Shape::sphere || misses(*at, 0) || misses(*bt, std::numbers::pi_v<R>);
  });
}

Int free_problem(Shape shape, std::array<Handle*, 2> handles, Int* ipar) {
  // No report of this stage shows a real.
  const Problem<double> problem(shape, ipar, nullptr);
  const auto released = [&](int k, TransformBlock& block) {
    return free_trig_transform(handles[k], block.parameters) == status_ok;
  };
  const auto failure = [&](Int code) { return problem.leave(problem.fail(code, status_transform_failed)); };

  const bool first_released = released(0, problem.ipar.transforms[0]);
  if (shape == Shape::box) {
    // The second release runs before the first result is tested, so a failure of one transform
    // does not keep the other from being tried. One code covers both.
    if (!released(1, problem.ipar.transforms[1]) || !first_released) return failure(code::box_free);
  } else if (!first_released) {
    // A periodic sphere gets to its second transform only after the first is released, so its two
    // codes tell which one failed.
    return failure(spherical(shape) ? code::sphere_free : code::plane_free);
  } else if (shape == Shape::periodic_sphere && !released(1, problem.ipar.second_transforms[0])) {
    return failure(code::sphere_second_free);
  }
  return problem.leave(status_ok);
}

}  // namespace
}  // namespace ryn::pde

namespace ryn {

using pde::Shape;

RYN_API void ryn_pdepl_avx_s_init_helmholtz_2d(RYN_PLANE_INIT_PARAMETERS(float)) {
  pde::init_plane(ax, bx, ay, by, nx, ny, letters, q, ipar, par, status);
}

RYN_API void ryn_pdepl_avx_d_init_helmholtz_2d(RYN_PLANE_INIT_PARAMETERS(double)) {
  pde::init_plane(ax, bx, ay, by, nx, ny, letters, q, ipar, par, status);
}

RYN_API void ryn_pdepl_avx_s_init_helmholtz_3d(RYN_BOX_INIT_PARAMETERS(float)) {
  pde::init_box(ax, bx, ay, by, az, bz, nx, ny, nz, letters, q, ipar, par, status);
}

RYN_API void ryn_pdepl_avx_d_init_helmholtz_3d(RYN_BOX_INIT_PARAMETERS(double)) {
  pde::init_box(ax, bx, ay, by, az, bz, nx, ny, nz, letters, q, ipar, par, status);
}

// Shares init_box because this stage uses the shape only for its rank and tolerance, which are the
// same for both kinds of box.
RYN_API void ryn_pdepl_avx_s_init_helmholtz_nonuniform_3d(RYN_BOX_INIT_PARAMETERS(float)) {
  pde::init_box(ax, bx, ay, by, az, bz, nx, ny, nz, letters, q, ipar, par, status);
}

RYN_API void ryn_pdepl_avx_s_init_sph_np(RYN_SPHERE_INIT_PARAMETERS(float)) {
  pde::init_sphere(Shape::sphere, ap, bp, at, bt, np, nt, q, ipar, par, status);
}

RYN_API void ryn_pdepl_avx_d_init_sph_np(RYN_SPHERE_INIT_PARAMETERS(double)) {
  pde::init_sphere(Shape::sphere, ap, bp, at, bt, np, nt, q, ipar, par, status);
}

RYN_API void ryn_pdepl_avx_s_init_sph_p(RYN_SPHERE_INIT_PARAMETERS(float)) {
  pde::init_sphere(Shape::periodic_sphere, ap, bp, at, bt, np, nt, q, ipar, par, status);
}

RYN_API void ryn_pdepl_avx_d_init_sph_p(RYN_SPHERE_INIT_PARAMETERS(double)) {
  pde::init_sphere(Shape::periodic_sphere, ap, bp, at, bt, np, nt, q, ipar, par, status);
}

// The second handle stays null, and free_problem does not touch it for a plane.
RYN_API void ryn_pdepl_avx_free_helmholtz_2d(pde::Handle* xhandle, Int* ipar, Int* status) {
  *status = pde::free_problem(Shape::plane, {xhandle}, ipar);
}

RYN_API void ryn_pdepl_avx_free_helmholtz_3d(pde::Handle* xhandle, pde::Handle* yhandle, Int* ipar, Int* status) {
  *status = pde::free_problem(Shape::box, {xhandle, yhandle}, ipar);
}

RYN_API void ryn_pdepl_avx_free_sph_np(pde::Handle* handle, Int* ipar, Int* status) {
  *status = pde::free_problem(Shape::sphere, {handle}, ipar);
}

RYN_API void ryn_pdepl_avx_free_sph_p(pde::Handle* handle_s, pde::Handle* handle_c, Int* ipar, Int* status) {
  *status = pde::free_problem(Shape::periodic_sphere, {handle_s, handle_c}, ipar);
}

}  // namespace ryn
