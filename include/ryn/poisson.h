// The fast solver for -laplace(u) + q * u = f on a rectangle, in a box, or on a sphere.
//
// A problem lives in the caller's memory: an integer array, a real array, and a handle for each transformed axis. It is
// initialised, committed, solved and freed; every stage leaves a status of trig_transform.h. The grid f has one point
// more than intervals along each axis, x fastest. The values on a side are laid out like f without that axis: u itself
// on a Dirichlet side, its outward derivative on a Neumann side.
#pragma once

#include <cstddef>

#include "ryn/trig_transform.h"

#define RYN_PLANE_INIT_PARAMETERS(R)                                                                                 \
  const R *ax, const R *bx, const R *ay, const R *by, const Int *nx, const Int *ny, const char *letters, const R *q, \
      Int *ipar, R *par, Int *status
#define RYN_BOX_INIT_PARAMETERS(R)                                                                            \
  const R *ax, const R *bx, const R *ay, const R *by, const R *az, const R *bz, const Int *nx, const Int *ny, \
      const Int *nz, const char *letters, const R *q, Int *ipar, R *par, Int *status
#define RYN_SPHERE_INIT_PARAMETERS(R)                                                                              \
  const R *ap, const R *bp, const R *at, const R *bt, const Int *np, const Int *nt, const R *q, Int *ipar, R *par, \
      Int *status

/// The parameters of commit and solve before the status.
#define RYN_PLANE_PARAMETERS(R) \
  R *f, const R *bd_ax, const R *bd_bx, const R *bd_ay, const R *bd_by, pde::Handle *xhandle, Int *ipar, R *par
#define RYN_BOX_PARAMETERS(R)                                                                           \
  R *f, const R *bd_ax, const R *bd_bx, const R *bd_ay, const R *bd_by, const R *bd_az, const R *bd_bz, \
      pde::Handle *xhandle, pde::Handle *yhandle, Int *ipar, R *par
#define RYN_SPHERE_PARAMETERS(R) R *f, pde::Handle *handle, Int *ipar, R *par
#define RYN_PERIODIC_SPHERE_PARAMETERS(R) R *f, pde::Handle *handle_s, pde::Handle *handle_c, Int *ipar, R *par

namespace ryn {

namespace pde {

enum class Boundary : Int { unknown = -1, dirichlet, neumann, periodic };

/// An area of the real array, by positions that count from 1.
struct Area {
  Int first;
  Int last;

  friend bool operator==(const Area&, const Area&) = default;
};

struct TransformBlock {
  TrigParameters parameters;
  Int unused[9];
};

/// The integer array, which the caller clears before init. Pairs are indexed by transformed axis: x and y, or z and y
/// in the non-uniform box. A periodic axis has a sine and a second, cosine transform of half its length.
struct PoissonParameters {
  /// The status of the last stage. Before a commit, a 9 as its units skips the set-up, as its tens the boundary values,
  /// and as its hundreds the scaling of f.
  Int stage;
  Int error_switch;  ///< As in a transform.
  Int warning_switch;
  Int unused_3;
  Int reduced_grid;   ///< Set by the caller: a single-precision box holds only the points that are solved for.
  Int without_poles;  ///< 0 for the whole periodic sphere, 1 for any other.
  Boundary sides[3][2];
  Int intervals[3];
  Area spectra[2];  ///< On the sphere the second holds the sines of the latitudes.
  Area tables[2];
  Int message_set;
  Int threads;
  Area second_tables[2];
  Int unused_29[11];
  TransformBlock transforms[2];
  TransformBlock second_transforms[2];
  Int reciprocal_steps;  ///< Where they start in the real array, counted from 0.
  Int unused_121;
  Int given_intervals[3];  ///< Those of a single-precision box before it was reduced.
};
static_assert(offsetof(PoissonParameters, message_set) == 23 * sizeof(Int) &&
              offsetof(PoissonParameters, transforms) == 40 * sizeof(Int) &&
              sizeof(PoissonParameters) == 125 * sizeof(Int));

// The head of the real array. Before these two come the extents of the axes, which a commit turns into steps; on the
// sphere the third is the first latitude.
inline constexpr int q_element = 3;
inline constexpr int tolerance_element = 4;  ///< Within which a problem counts as singular.

}  // namespace pde

/// Stores the problem, unchecked. `letters` has a 'D', 'N' or 'P' for each side, in the order of the bounds.
RYN_API void ryn_pdepl_avx_s_init_helmholtz_2d(RYN_PLANE_INIT_PARAMETERS(float));
RYN_API void ryn_pdepl_avx_d_init_helmholtz_2d(RYN_PLANE_INIT_PARAMETERS(double));
RYN_API void ryn_pdepl_avx_s_init_helmholtz_3d(RYN_BOX_INIT_PARAMETERS(float));
RYN_API void ryn_pdepl_avx_d_init_helmholtz_3d(RYN_BOX_INIT_PARAMETERS(double));
RYN_API void ryn_pdepl_avx_s_init_helmholtz_nonuniform_3d(RYN_BOX_INIT_PARAMETERS(float));

/// The same for longitudes ap to bp and latitudes at to bt, measured from the pole; _p is periodic in longitude.
RYN_API void ryn_pdepl_avx_s_init_sph_np(RYN_SPHERE_INIT_PARAMETERS(float));
RYN_API void ryn_pdepl_avx_d_init_sph_np(RYN_SPHERE_INIT_PARAMETERS(double));
RYN_API void ryn_pdepl_avx_s_init_sph_p(RYN_SPHERE_INIT_PARAMETERS(float));
RYN_API void ryn_pdepl_avx_d_init_sph_p(RYN_SPHERE_INIT_PARAMETERS(double));

/// Checks the problem, sets up its transforms and spectra, scales f and folds the boundary values into it. The real
/// array must reach one element beyond the largest position that is stored. A negative q gives a warning.
RYN_API void ryn_pdepl_avx_s_commit_helmholtz_2d(RYN_PLANE_PARAMETERS(float), Int* status);
RYN_API void ryn_pdepl_avx_d_commit_helmholtz_2d(RYN_PLANE_PARAMETERS(double), Int* status);
RYN_API void ryn_pdepl_avx_s_commit_helmholtz_3d(RYN_BOX_PARAMETERS(float), Int* status);
RYN_API void ryn_pdepl_avx_d_commit_helmholtz_3d(RYN_BOX_PARAMETERS(double), Int* status);
RYN_API void ryn_pdepl_avx_s_commit_sph_np(RYN_SPHERE_PARAMETERS(float), Int* status);
RYN_API void ryn_pdepl_avx_d_commit_sph_np(RYN_SPHERE_PARAMETERS(double), Int* status);
RYN_API void ryn_pdepl_avx_s_commit_sph_p(RYN_PERIODIC_SPHERE_PARAMETERS(float), Int* status);
RYN_API void ryn_pdepl_avx_d_commit_sph_p(RYN_PERIODIC_SPHERE_PARAMETERS(double), Int* status);

/// The same with the given steps along x. The first handle is that of z, and f is not scaled.
RYN_API void ryn_pdepl_avx_s_commit_helmholtz_nonuniform_3d(RYN_BOX_PARAMETERS(float), const float* steps, Int* status);

/// Replaces the committed f by the solution. That of a singular problem has mean zero, and comes with a warning.
RYN_API void ryn_pdepl_avx_s_helmholtz_2d(RYN_PLANE_PARAMETERS(float), Int* status);
RYN_API void ryn_pdepl_avx_d_helmholtz_2d(RYN_PLANE_PARAMETERS(double), Int* status);
RYN_API void ryn_pdepl_avx_s_helmholtz_3d(RYN_BOX_PARAMETERS(float), Int* status);
RYN_API void ryn_pdepl_avx_d_helmholtz_3d(RYN_BOX_PARAMETERS(double), Int* status);
RYN_API void ryn_pdepl_avx_s_helmholtz_nonuniform_3d(RYN_BOX_PARAMETERS(float), Int* status);
RYN_API void ryn_pdepl_avx_s_sph_np(RYN_SPHERE_PARAMETERS(float), Int* status);
RYN_API void ryn_pdepl_avx_d_sph_np(RYN_SPHERE_PARAMETERS(double), Int* status);
RYN_API void ryn_pdepl_avx_s_sph_p(RYN_PERIODIC_SPHERE_PARAMETERS(float), Int* status);
RYN_API void ryn_pdepl_avx_d_sph_p(RYN_PERIODIC_SPHERE_PARAMETERS(double), Int* status);

RYN_API void ryn_pdepl_avx_free_helmholtz_2d(pde::Handle* xhandle, Int* ipar, Int* status);
RYN_API void ryn_pdepl_avx_free_helmholtz_3d(pde::Handle* xhandle, pde::Handle* yhandle, Int* ipar, Int* status);
RYN_API void ryn_pdepl_avx_free_sph_np(pde::Handle* handle, Int* ipar, Int* status);
RYN_API void ryn_pdepl_avx_free_sph_p(pde::Handle* handle_s, pde::Handle* handle_c, Int* ipar, Int* status);

/// Shows or logs the report for a code, in the wording of the C or the F message set. The text is not read.
RYN_API void ryn_pdepl_avx_s_pl_print_diagnostics_c(const Int* code, const Int* ipar, const float* par, const char*,
                                                    Int);
RYN_API void ryn_pdepl_avx_s_pl_print_diagnostics_f(const Int* code, const Int* ipar, const float* par, const char*,
                                                    Int);
RYN_API void ryn_pdepl_avx_d_pl_print_diagnostics_c(const Int* code, const Int* ipar, const double* par, const char*,
                                                    Int);
RYN_API void ryn_pdepl_avx_d_pl_print_diagnostics_f(const Int* code, const Int* ipar, const double* par, const char*,
                                                    Int);

}  // namespace ryn
