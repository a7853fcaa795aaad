// The commit of a sphere. The longitude is transformed, which leaves tridiagonal systems along the latitude.
#include "blas/level1/level1.h"
#include "pde/commit.h"

namespace ryn::pde {
namespace {

// Prepares a problem on a sphere for its solve: it commits the longitude transforms, tabulates the
// sines of the latitudes and the longitude eigenvalues, and scales the right-hand side. The sine
// table joins the phases, as the grid set-up writes it and the scaling reads it. A periodic sphere
// uses a sine and a cosine transform of half length, any other a single sine transform of full
// length.
template <class R>
class SphereCommit : Problem<R> {
 public:
  explicit SphereCommit(const Problem<R>& problem)
      : Problem<R>(problem),
        np(ipar.intervals[0]),
        nt(ipar.intervals[1]),
        periodic(problem.shape == Shape::periodic_sphere) {}

  Int run() const {
    const auto phases = Phases::of(ipar.stage);
    if (!phases) return fail(code::sphere_wrong_stage, status_wrong_stage);
    // With every phase off the run still goes on, because a periodic sphere has its grid set up
    // regardless; only the interval checks are skipped.
    if (!phases->none()) {
      constexpr Int codes[] = {code::sphere_no_intervals[0], code::no_intervals[1]};
      if (const Int status = this->check_intervals(codes)) return status;
      // The periodic transforms have length np / 2, which must be exact.
      if (periodic && np % 2 != 0) return fail(code::sphere_odd);
    }

    const Int outcome = phases->set_up ? set_up_transforms() : status_ok;
    if (outcome < 0) return outcome;
    // The periodic sphere does this again on every commit, from the extents as they stand.
    if (const Int status = phases->set_up || periodic ? set_up_grid() : status_ok) return status;
    if (phases->scaling) {
      if (!phases->set_up && step(1) <= 0) return fail(code::sphere_step);
      if (const Int status = sph_scale_rhs()) return status;
    }
    return outcome;
  }

 private:
  using Problem<R>::ipar, Problem<R>::at, Problem<R>::step, Problem<R>::fail;

  Int set_up_transforms() const {
    if (ipar.warning_switch != 0 && ipar.warning_switch != 1) {
      return fail(is_single<R> ? code::sphere_switch : code::bad_side[1][1]);
    }
    const RingLayout layout(np, nt, periodic);
    ipar.spectra[0] = layout.spectrum;
    ipar.spectra[1] = layout.sines;
    ipar.tables[0] = layout.tables;
    (periodic ? ipar.second_tables[0] : ipar.tables[1]) = periodic ? layout.second_tables : Area{};

    const Int n = periodic ? np / 2 : np;
    R* const data = at(layout.spectrum);
    clear_ends(data, n, true);
    const Int outcome = check_q<R>(*this, code::sphere_negative_q);

    // Each transform has its own handle, so both can be initialised before either is committed,
    // with no release in between.
    const auto sine = init_transform<R>(*this, n, TrigType::sine, ipar.transforms[0], layout.tables, this->handles[0]);
    std::optional<Trig<R>> cosine;
    if (periodic) {
      cosine.emplace(init_transform<R>(*this, n, TrigType::cosine, ipar.second_transforms[0], layout.second_tables,
                                       this->handles[1]));
    }
    if (sine.commit(data) != status_ok) return fail(code::sine_commit, status_transform_failed);
    if (cosine && cosine->commit(data) != status_ok) return fail(code::cosine_commit, status_transform_failed);
    return outcome;
  }

  Int set_up_grid() const {
    const R first = this->first_latitude();
    // step(1) is still the whole extent here, so this must stay ahead of make_steps. Adding and
    // subtracting the first latitude rounds the extent to what the end latitude can represent.
    const R distance = ((first + step(1)) - first) / static_cast<R>(nt);
    for (Int j = 0; j <= nt; ++j) at(ipar.spectra[1])[j] = rounded_sine(static_cast<R>(j) * distance + first);

    if (const Int status = make_steps<R>(*this, ipar.intervals, code::sphere_no_extent)) return status;
    // np can be zero when a periodic sphere arrives with all phases off, and a tiny extent can
    // round to a zero step.
    if (np == 0 || step(0) == 0) return fail(code::sphere_spectrum, status_zero_step);
    const R factor = 2 * step(1) / step(0);
    eigenvalues(periodic ? Modes::periodic : Modes::like_sides, np, 0, at(ipar.spectra[0]),
                [factor](R sine) { return sine * factor; });
    return status_ok;
  }

  /// Each equation is multiplied by the square of the latitude step, and by the sine of its latitude.
  Int sph_scale_rhs() const {
    if (step(0) == 0) return fail(code::sphere_scaling, status_zero_step);
    const R square = step(1) * step(1);
    const Index row = this->grid().points(0);
    // q is scaled in place by the square alone, while the rows below also take their sine. A
    // latitude step of 0.5 multiplies q by 0.25, and a row whose sine is 0.5 by 0.125.
    this->q() *= square;
    for (Index j = 0; j <= nt; ++j) blas::scal(row, square * at(ipar.spectra[1])[j], Strided(this->f + j * row, 1));
    return status_ok;
  }

  const Int np;
  const Int nt;
  const bool periodic;
};

template <class R>
Int commit(const Problem<R>& problem) {
  return problem.leave(SphereCommit<R>(problem).run());
}

}  // namespace
}  // namespace ryn::pde

namespace ryn {

RYN_SPHERE_ENTRY(ryn_pdepl_avx_s_commit_sph_np, float, commit)
RYN_SPHERE_ENTRY(ryn_pdepl_avx_d_commit_sph_np, double, commit)
RYN_PERIODIC_SPHERE_ENTRY(ryn_pdepl_avx_s_commit_sph_p, float, commit)
RYN_PERIODIC_SPHERE_ENTRY(ryn_pdepl_avx_d_commit_sph_p, double, commit)

}  // namespace ryn
