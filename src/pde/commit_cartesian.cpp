// The commit of a rectangle or a box. All axes but one are transformed, which leaves tridiagonal systems along the
// last.
#include "blas/level1/level1.h"
#include "pde/commit.h"

namespace ryn::pde {
namespace {

// Prepares a finite-difference problem on a plane or box for its solve, in up to three phases that
// the stage code selects. Set-up checks the sides, turns extents into steps, places the work
// areas, commits the transforms and fills the eigenvalues. Scaling then multiplies the right-hand
// side by the last step squared, and folding moves the boundary values into it. Later phases rely
// on steps left by set-up, in this commit or an earlier one. The nonuniform box additionally
// stores reciprocal steps once its commit has succeeded.
template <class R>
class CartesianCommit : Problem<R> {
 public:
  explicit CartesianCommit(const Problem<R>& problem) : Problem<R>(problem) {}

  Int run() const {
    const auto phases = Phases::of(ipar.stage);
    if (!phases) return fail(code::wrong_stage, status_wrong_stage);
    if (phases->none()) return status_ok;
    if (const Int status = this->check_intervals(code::no_intervals)) return status;

    const Int outcome = phases->set_up ? set_up() : status_ok;
    // Only a negative outcome stops here; any other status from set-up is carried through the
    // remaining phases and returned at the end.
    if (outcome < 0) return outcome;
    // This has to precede the folding: fold_dirichlet and fold_neumann add terms that already
    // contain the last step squared, which a later scaling would apply twice.
    if (phases->scaling && uniform()) {
      // Set-up has already tested the extent, so the step needs a test only when that phase is
      // switched off.
      if (!phases->set_up && last_step() <= 0) return fail(rank() == 2 ? code::plane_step : code::box_step);
      blas::scal(grid().size(), last_step() * last_step(), Strided(this->f, 1));
    }
    if (phases->boundaries) {
      // A set-up in the same commit has been through check_sides already, though for a plane
      // without the variant test.
      if (const Int status = phases->set_up ? status_ok : check_sides(true)) return status;
      fold_boundaries();
    }
    return outcome;
  }

 private:
  using Problem<R>::ipar, Problem<R>::at, Problem<R>::step, Problem<R>::rank, Problem<R>::grid, Problem<R>::fail,
      Problem<R>::both_sides;

  bool uniform() const { return this->shape != Shape::nonuniform_box; }
  R last_step() const { return step(rank() - 1); }
  const Int* full_intervals() const { return uniform() ? ipar.intervals : ipar.given_intervals; }

  // The transformed axes, by their slot in the pairs of the integer array.
  int slots() const { return rank() - 1; }
  // On a uniform grid the slots are x, then y. On the nonuniform box they are z, then y, which
  // leaves x for the tridiagonal systems.
  int axis_of(int slot) const { return slot == 0 && !uniform() ? 2 : slot; }
  Int length(int slot) const { return full_intervals()[axis_of(slot)]; }
  bool periodic(int slot) const { return both_sides(axis_of(slot), Boundary::periodic); }

  Int check_sides(bool with_variant) const {
    // The limit is 16 for a plane and 64 for a box, two bits per axis. The cast turns a negative
    // value into a huge one, so a single comparison covers both ends.
    if (with_variant && static_cast<unsigned>(ipar.without_poles) >= 1U << 2 * rank()) {
      return fail(rank() == 2 ? code::plane_variant : code::box_variant);
    }
    for (int axis = 0; axis < rank(); ++axis) {
      for (int side : {0, 1}) {
        const Boundary kind = ipar.sides[axis][side];
        if (kind < Boundary::dirichlet || kind > Boundary::periodic) return fail(code::bad_side[axis][side]);
      }
    }
    return status_ok;
  }

  Int set_up() const {
    if (const Int status = check_sides(rank() == 3)) return status;
    for (int axis = 0; axis < rank(); ++axis) {
      const auto [lower, upper] = ipar.sides[axis];
      if ((lower == Boundary::periodic) != (upper == Boundary::periodic)) return fail(code::half_periodic[axis]);
    }
    // The extents are overwritten by steps: an extent of 2 over 8 intervals becomes 0.25.
    // Everything below, and the other two phases, expects the divided value.
    if (const Int status = make_steps<R>(*this, full_intervals(), code::no_extent)) return status;
    const Int outcome = check_q<R>(*this, code::negative_q);

    rank() == 2 ? lay_out_plane() : lay_out_box();
    for (int slot = 0; slot < slots(); ++slot) {
      // A periodic axis is served by transforms of half its length. With 8 intervals entries 0, 4
      // and 5 are cleared; on any other axis of 8, entries 0 and 8.
      clear_ends(at(ipar.spectra[slot]), periodic(slot) ? length(slot) / 2 : length(slot), periodic(slot));
    }
    for (int slot = 0; slot < slots(); ++slot) {
      if (const Int status = commit_transforms(slot)) return status;
    }
    // The spectra are written only after every transform is committed, since the commits read
    // these areas as their data and need the cleared ends.
    for (int slot = 0; slot < slots(); ++slot) {
      if (const Int status = make_spectrum(slot)) return status;
    }
    return outcome;
  }

  void lay_out_plane() const {
    const Int nx = length(0);
    if (periodic(0)) {
      // The periodic plane shares its layout with the periodic sphere, including the area for
      // sines.
      const RingLayout layout(nx, ipar.intervals[1], true);
      ipar.spectra[0] = layout.spectrum;
      ipar.spectra[1] = layout.sines;
      ipar.tables[0] = layout.tables;
      ipar.second_tables[0] = layout.second_tables;
    } else {
      ipar.spectra[0] = {6, nx + 6};
      ipar.tables[0] = RingLayout::following(ipar.spectra[0], 3 * nx / 2);
    }
  }

  void lay_out_box() const {
    Area last = {0, 5};
    // Each area is placed relative to the one requested before it, so the order of these calls is
    // the layout: both spectra first, then the tables slot by slot.
    const auto next = [&](Int distance) { return last = RingLayout::following(last, distance); };
    for (int slot : {0, 1}) ipar.spectra[slot] = next(length(slot));
    for (int slot : {0, 1}) {
      if (periodic(slot)) {
        ipar.tables[slot] = next(3 * length(slot) / 4);
        ipar.second_tables[slot] = next(3 * length(slot) / 4);
      } else {
        ipar.tables[slot] = next(3 * length(slot) / 2 + 1);
        if (slot == 0) ipar.second_tables[0] = {last.last, last.last};
      }
    }
  }

  Int commit_transforms(int slot) const {
    Handle* const handle = this->handles[slot];
    const auto commits = [&](Int n, TrigType type, TransformBlock& block, Area tables) {
      return init_transform<R>(*this, n, type, block, tables, handle).commit(at(ipar.spectra[slot])) == status_ok;
    };
    const Int n = length(slot);
    TransformBlock& block = ipar.transforms[slot];
    if (!periodic(slot)) {
      const TrigType type = both_sides(axis_of(slot), Boundary::dirichlet) ? TrigType::sine
                            : both_sides(axis_of(slot), Boundary::neumann) ? TrigType::cosine
                                                                           : TrigType::half_cosine;
      return commits(n, type, block, ipar.tables[slot]) ? status_ok
                                                        : fail(code::transform_commit, status_transform_failed);
    }
    // The two halves need the same descriptor, so the first keeps only its tables.
    if (!commits(n / 2, TrigType::sine, block, ipar.tables[slot]) ||
        free_trig_transform(handle, block.parameters) != status_ok) {
      return fail(code::sine_commit, status_transform_failed);
    }
    if (!commits(n / 2, TrigType::cosine, ipar.second_transforms[slot], ipar.second_tables[slot])) {
      return fail(code::cosine_commit, status_transform_failed);
    }
    return status_ok;
  }

  /// On a uniform grid the spectra add up to the diagonal of the systems, which are scaled by the last step squared.
  Int make_spectrum(int slot) const {
    const int axis = axis_of(slot);
    const auto [lower, upper] = ipar.sides[axis];
    const Modes modes = periodic(slot) ? Modes::periodic : lower == upper ? Modes::like_sides : Modes::mixed_sides;
    const R h = step(axis);
    R* const out = at(ipar.spectra[slot]);
    if (!uniform()) {
      // With Dirichlet values on both sides of a reduced grid the numbering starts at mode 1. For
      // 4 intervals the angles then run from pi/8 to 5 pi/8.
      const Int first = ipar.reduced_grid != 0 && both_sides(axis, Boundary::dirichlet) ? 1 : 0;
      eigenvalues(modes, length(slot), first, out, [h](R sine) { return sine * 2 / h; });
      return status_ok;
    }
    // make_steps tests the extent before dividing, so a tiny extent can still have been rounded to
    // a zero step.
    if (h == 0) return fail(code::tridiagonal, status_zero_step);
    const R factor = 2 * last_step() / h;
    // The spectra are summed, so q enters through one slot only and the constant 2 is shared out.
    // With a last step of 0.5 and q = 4 a plane has the shift 3; a box has 2 and 1, which add up
    // to the same.
    const R q = slot == 0 ? this->q() : 0;
    const R shift = R{2} / static_cast<R>(slots()) + last_step() * q * last_step();
    eigenvalues(
        modes, length(slot), 0, out, [factor](R sine) { return sine * factor; }, shift);
    return status_ok;
  }

  /// Moves the known values to the right-hand side, and halves the equations of the Neumann sides to make the systems
  /// symmetric. The order shows where sides meet, and on an axis of one interval.
  void fold_boundaries() const {
    if (rank() == 2) {
      // Both layers are cleared before either is folded. With one interval each side's neighbour
      // is the opposite side, so clearing later would erase a folded value. The loop below clears
      // and folds side by side instead: there, between two Dirichlet sides one interval apart,
      // clearing side 1 drops what side 0 has just added.
      for (int side : {0, 1}) clear_if_dirichlet(1, side);
      for (int side : {0, 1}) fold_side(1, side);
    }
    for (int axis = 0; axis < (rank() == 2 ? 1 : 3); ++axis) {
      for (int side : {0, 1}) {
        clear_if_dirichlet(axis, side);
        fold_side(axis, side);
      }
    }
    // Halving comes last so that it also covers the folded terms: the 2 * factor * g of
    // fold_neumann ends as factor * g. A point where two Neumann sides meet is halved twice.
    this->for_each_side(Boundary::neumann, [&](int axis, int side) {
      grid().for_each_in_layer(axis, grid().position_of(axis, side), [](R& point, Index) { point *= R{0.5}; });
    });
  }

  bool reduced() const { return !uniform() && ipar.reduced_grid != 0; }

  // On a reduced grid nothing is cleared, because fold_dirichlet treats layer 0 itself as the
  // neighbour of the lower side.
  void clear_if_dirichlet(int axis, int side) const {
    if (ipar.sides[axis][side] != Boundary::dirichlet || reduced()) return;
    grid().for_each_in_layer(axis, grid().position_of(axis, side), [](R& point, Index) { point = 0; });
  }

  void fold_side(int axis, int side) const {
    if (ipar.sides[axis][side] == Boundary::dirichlet) fold_dirichlet(axis, side);
    if (ipar.sides[axis][side] == Boundary::neumann) fold_neumann(axis, side);
  }

  void fold_dirichlet(int axis, int side) const {
    const R* const g = this->side_values[axis][side];
    // The boundary term g / h^2 times the last step squared. With a last step of 0.5 and h = 0.25
    // the ratio is 2, and 4 g is added.
    const R ratio = axis == rank() - 1 ? 1 : last_step() / step(axis);
    const Index neighbour = side == 1 ? grid().intervals[axis] - 1 : reduced() ? 0 : 1;
    grid().for_each_in_layer(axis, neighbour, [=](R& point, Index k) { point += ratio * ratio * g[k]; });
  }

  /// At the two ends of a side its value is averaged with the next: along the side in a plane, along z in a box.
  void fold_neumann(int axis, int side) const {
    const R* const g = this->side_values[axis][side];
    const R factor = axis == rank() - 1 ? last_step() : last_step() * last_step() / step(axis);
    const auto [fast, slow] = Grid<R>::across(axis);
    const Index count = grid().points(fast) * grid().points(slow);
    // The distance between a point and its partner in the average. In a plane with 5 points on the
    // side, k = 0 takes g[0] + g[1] and k = 4 takes g[4] + g[3]. In a box whole rows are paired;
    // for the z sides the width 0 makes both end cases unreachable.
    const Index end_width = rank() == 2 ? 1 : axis == 2 ? 0 : grid().points(fast);
    grid().for_each_in_layer(axis, grid().position_of(axis, side), [=](R& point, Index k) {
      point += k < end_width            ? factor * (g[k] + g[k + end_width])
               : k >= count - end_width ? factor * (g[k] + g[k - end_width])
                                        : 2 * factor * g[k];
    });
  }
};

template <class R>
Int commit(const Problem<R>& problem) {
  return problem.leave(CartesianCommit<R>(problem).run());
}

/// One for each interval of x, and the last one again.
void store_reciprocal_steps(const Problem<float>& problem, const float* steps) {
  const auto [nx, ny, nz] = problem.ipar.given_intervals;
  // The index in par where the nx + 1 reciprocals begin; 8 intervals in both y and z give 16 * 5 /
  // 2 + 13 = 53.
  problem.ipar.reciprocal_steps = (ny + nz) * 5 / 2 + 13;
  float* const reciprocals = problem.par + problem.ipar.reciprocal_steps;
  for (Int k = 0; k < nx; ++k) reciprocals[k] = 1 / steps[k];
  reciprocals[nx] = reciprocals[nx - 1];
}

}  // namespace
}  // namespace ryn::pde

namespace ryn {

using pde::Shape;

RYN_PLANE_ENTRY(ryn_pdepl_avx_s_commit_helmholtz_2d, float, commit)
RYN_PLANE_ENTRY(ryn_pdepl_avx_d_commit_helmholtz_2d, double, commit)
RYN_BOX_ENTRY(ryn_pdepl_avx_s_commit_helmholtz_3d, float, box, commit)
RYN_BOX_ENTRY(ryn_pdepl_avx_d_commit_helmholtz_3d, double, box, commit)

RYN_API void ryn_pdepl_avx_s_commit_helmholtz_nonuniform_3d(RYN_BOX_PARAMETERS(float), const float* steps,
                                                            Int* status) {
  const auto problem = pde::box(Shape::nonuniform_box, RYN_BOX_ARGUMENTS);
  *status = pde::commit(problem);
  // Reciprocals are written only after a commit without an error; a negative status leaves that
  // area as it was.
  if (*status >= pde::status_ok) pde::store_reciprocal_steps(problem, steps);
}

}  // namespace ryn
