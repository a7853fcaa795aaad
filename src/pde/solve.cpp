// The solve stage. The core's kernels do the passes; here they are put in order, and their outcome is judged.
#include <algorithm>
#include <cmath>

#include "common/lane_sum.h"
#include "common/scratch.h"
#include "frame/core/pde.h"
#include "pde/problem.h"

namespace ryn::pde {
namespace {

using Kernel = void (*)(StageBlock*);

/// The kernels of one pass by the code of a pair of sides, twice the first plus the second.
using Kernels = std::array<Kernel, 7>;

// The index is the pair code, with Dirichlet 0, Neumann 1 and periodic 2: `nd` sits at 2 * 1 + 0 =
// 2 and `pp` at 2 * 2 + 2 = 6. Codes 4 and 5, periodic first and another kind second, have no
// kernel.
#define RYN_KERNELS(stem) \
  Kernels { stem##_dd, stem##_dn, stem##_nd, stem##_nn, nullptr, nullptr, stem##_pp }
#define RYN_PASS(name) by_precision<R>(RYN_KERNELS(ryn_pdepl_s_##name), RYN_KERNELS(ryn_pdepl_d_##name))

constexpr std::int64_t dirichlet_pair = 0;
constexpr std::int64_t neumann_pair = 3;
constexpr std::int64_t periodic_pair = 6;

/// What the block holds after a pass for which there is no kernel.
constexpr Int status_skipped = 7;

struct Pass {
  Kernel kernel;  ///< Null if there is none for the sides.
  Int failure_code;
};

// Sums row by row: the unaligned head and the tail of a row go into `rest`, and its aligned blocks
// go into partial sums that are folded at the end. Each grid point counts equally, those on the
// boundary included.
template <class R>
RYN_FLATTEN void subtract_mean(Grid<R> grid) {
  const Index row = grid.points(0);
  PartialSums<R, 16> blocks;
  R rest = 0;
  for (const R* line = grid.f; line != grid.f + grid.size(); line += row) {
    const auto terms = [line](Index i, auto width) { return load(line + i, width); };
    // The cap keeps a row shorter than its distance to alignment from being read past its end.
    const Index head = std::min(elements_to_alignment(line), row);
    rest = add_in_order(rest, 0, head, terms);
    rest = add_in_order(rest, blocks.add_blocks(head, row, terms), row, terms);
  }
  const R mean = (blocks.fold(Tree<8, 4, 2, 1>{}) + rest) / static_cast<R>(grid.size());
  sweep_aligned<2>(grid.f, grid.size(), [&](Index i, auto width) {
    store(grid.f + i, load(grid.f + i, width) - Vec<R, width>::broadcast(mean));
  });
}

template <class R>
class Solver : Problem<R> {
 public:
  explicit Solver(const Problem<R>& problem) : Problem<R>(problem) {}

  Int run() const {
    const bool on_sphere = spherical(shape);
    // A warning stage counts as ready, so a solve can be repeated after one that only warned. A
    // failed solve stores its error status as the stage, and later calls then stop here.
    if (ipar.stage != status_ok && ipar.stage != status_warning) {
      return this->leave(fail(on_sphere ? code::sphere_wrong_stage : code::wrong_stage, status_wrong_stage));
    }
    ipar.stage = status_running;
    if (const Int status = this->check_intervals(on_sphere ? code::sphere_no_intervals : code::no_intervals)) {
      return this->leave(status);
    }
    // A changed layout does not stop the solve. The kernels still use the areas named in ipar, and
    // a solve that succeeds then returns a warning.
    const bool layout_changed = on_sphere && !layout_stands();
    if (layout_changed) this->report(code::layout_changed);

    const Int status = drive();
    if (status != status_ok && status != status_warning) return this->leave(status);
    if (on_sphere) return this->leave(layout_changed ? status_warning : status);
    // On a reduced nonuniform grid the intervals count only the points solved for, so the outer
    // layers hold results that the side values would overwrite.
    if (shape != Shape::nonuniform_box || ipar.reduced_grid == 0) write_dirichlet_sides();
    this->leave(status_ok);
    return status;
  }

 private:
  using Problem<R>::shape, Problem<R>::ipar, Problem<R>::at, Problem<R>::rank, Problem<R>::fail;

  bool layout_stands() const {
    const bool periodic = shape == Shape::periodic_sphere;
    // For np = nt = 8 on a periodic sphere the areas are 6 to 15, 16 to 25, 26 to 32 and 33 to 39,
    // since each table ends 3 * 8 / 4 = 6 elements after its first.
    const RingLayout layout(ipar.intervals[0], ipar.intervals[1], periodic);
    return ipar.spectra[0] == layout.spectrum && ipar.spectra[1] == layout.sines && ipar.tables[0] == layout.tables &&
           (!periodic || ipar.second_tables[0] == layout.second_tables);
  }

  void write_dirichlet_sides() const {
    const Grid<R> grid = this->grid();
    // Sides go in order of axis, so where two Dirichlet sides meet the later axis wins: a plane's
    // corner ends with the value given for the y side.
    this->for_each_side(Boundary::dirichlet, [&](int axis, int side) {
      const R* const g = this->side_values[axis][side];
      grid.for_each_in_layer(axis, grid.position_of(axis, side), [g](R& point, Index k) { point = g[k]; });
    });
  }

  std::int64_t pair_code(int axis) const {
    if (spherical(shape)) return shape == Shape::sphere ? dirichlet_pair : periodic_pair;
    // The sides come from the caller's array, so the first is widened before doubling to keep a
    // large value from overflowing.
    return 2 * static_cast<std::int64_t>(ipar.sides[axis][0]) + static_cast<Int>(ipar.sides[axis][1]);
  }

  Kernel kernel_for(int axis, const Kernels& kernels) const {
    const std::int64_t pair = pair_code(axis);
    return pair >= 0 && pair < std::ssize(kernels) ? kernels[pair] : nullptr;
  }

  Kernel latitude_kernel() const {
    if (shape == Shape::sphere || ipar.without_poles == 1)
      return by_precision<R>(ryn_pdepl_s_lu_sph_2d_dd, ryn_pdepl_d_lu_sph_2d_dd);
    return ipar.without_poles == 0 ? by_precision<R>(ryn_pdepl_s_lu_sph_2d_pp, ryn_pdepl_d_lu_sph_2d_pp) : nullptr;
  }

  // Transforms along all axes but one leave tridiagonal systems along the remaining axis, and the
  // inverse transforms then run in reverse order. The systems lie along the second axis in two
  // dimensions, along z on a box and along x on a nonuniform box.
  Int drive() const {
    const auto transform = [&](int axis, const Kernels& kernels) {
      return Pass{kernel_for(axis, kernels), rank() == 2 ? code::plane_transform : code::box_transform};
    };
    const auto systems = [](Kernel kernel) { return Pass{kernel, code::tridiagonal}; };

    if (rank() == 2) {
      return run_passes({transform(0, RYN_PASS(ft_2d)),
                         systems(spherical(shape) ? latitude_kernel() : kernel_for(1, RYN_PASS(lu_2d))),
                         transform(0, RYN_PASS(inv_ft_2d))});
    }
    if (shape == Shape::box) {
      return run_passes({transform(0, RYN_PASS(ft_3d_x)), transform(1, RYN_PASS(ft_3d_y)),
                         systems(kernel_for(2, RYN_PASS(lu_3d))), transform(1, RYN_PASS(inv_ft_3d_y)),
                         transform(0, RYN_PASS(inv_ft_3d_x))});
    }
    // The z and x kernels are named in single precision only, which suffices because the one solve
    // entry for this shape is float.
    return run_passes({transform(1, RYN_PASS(ft_3d_y)), transform(2, RYN_KERNELS(ryn_pdepl_s_ft_3d_z)),
                       systems(kernel_for(0, RYN_KERNELS(ryn_pdepl_s_lu_nonuniform_3d))),
                       transform(2, RYN_KERNELS(ryn_pdepl_s_inv_ft_3d_z)), transform(1, RYN_PASS(inv_ft_3d_y))});
  }

  /// Every pass runs whatever became of those before it. A later one may clear the status of the block, so failures
  /// are remembered here.
  Int run_passes(std::initializer_list<Pass> passes) const {
    const MallocScratch<StageBlock> memory(1, 64);
    // Without memory the stage stays at running, so a later solve is refused.
    if (!memory) return status_running;
    StageBlock& block = memory[0] = stage_block();

    bool skipped = false;
    bool failed = false;
    for (const Pass& pass : passes) {
      if (pass.kernel != nullptr) {
        pass.kernel(&block);
      } else {
        block.status = status_skipped;
      }
      skipped |= block.status == status_skipped;
      failed |= block.status < 0;
      if (block.status < 0) block.status = fail(pass.failure_code);
    }
    // A missing kernel takes precedence over failed passes, though both end with
    // status_bad_parameter.
    if (skipped) return fail(code::no_kernel);
    if (failed) return status_bad_parameter;
    if (block.status != status_ok || block.singular == 0) return block.status;
    // The solution of a singular problem is fixed only up to a constant, so the one with zero mean
    // is chosen and the caller gets a warning.
    this->report(code::normalised);
    subtract_mean(this->grid());
    return status_warning;
  }

  StageBlock stage_block() const {
    StageBlock block{};
    block.f.as<R>() = this->f;
    block.par.as<R>() = this->par;
    block.ipar = &ipar.stage;
    std::copy_n(ipar.intervals, rank(), block.intervals);
    block.singular = singular();
    if (rank() == 3) {
      for (int slot : {0, 1}) {
        block.box_eigenvalues[slot].as<R>() = at(ipar.spectra[slot]);
        block.box_handles[slot] = *this->handles[slot];
      }
      // Only single-precision kernels are told of a reduced grid, just as init reduces only
      // single-precision boxes.
      block.reduced_grid = is_single<R> && ipar.reduced_grid != 0;
    } else {
      block.eigenvalues.as<R>() = at(ipar.spectra[0]);
      block.handle = *this->handles[shape == Shape::periodic_sphere ? 1 : 0];
    }
    if (spherical(shape)) {
      block.sines.as<R>() = at(ipar.spectra[1]);
      block.*by_precision<R>(&StageBlock::q_single, &StageBlock::q_double) = this->q();
    }
    return block;
  }

  /// Whether a constant solves the homogeneous problem.
  bool singular() const {
    // A sphere that is not periodic counts as a Dirichlet pair, which rules out a constant. A
    // periodic one is singular only when q vanishes within the tolerance.
    if (spherical(shape)) return shape == Shape::periodic_sphere && std::abs(this->q()) < this->tolerance();
    for (int axis = 0; axis < rank(); ++axis) {
      if (pair_code(axis) != neumann_pair && pair_code(axis) != periodic_pair) return false;
    }
    return std::abs(lowest_eigenvalue()) <= this->tolerance();
  }

  double lowest_eigenvalue() const {
    const R first = *at(ipar.spectra[0]);
    if (shape == Shape::plane) return double{first} - 2;
    const R second = *at(ipar.spectra[1]);
    if (shape == Shape::nonuniform_box) return first + second + this->q();
    // Double precision takes off the 2 first, so that a tiny `second` is not rounded away against
    // it. Single precision adds in float and widens before subtracting.
    return is_single<R> ? double{first + second} - 2 : (first - 2) + second;
  }
};

template <class R>
Int solve(const Problem<R>& problem) {
  return Solver<R>(problem).run();
}

}  // namespace
}  // namespace ryn::pde

namespace ryn {

RYN_PLANE_ENTRY(ryn_pdepl_avx_s_helmholtz_2d, float, solve)
RYN_PLANE_ENTRY(ryn_pdepl_avx_d_helmholtz_2d, double, solve)
RYN_BOX_ENTRY(ryn_pdepl_avx_s_helmholtz_3d, float, box, solve)
RYN_BOX_ENTRY(ryn_pdepl_avx_d_helmholtz_3d, double, box, solve)
RYN_BOX_ENTRY(ryn_pdepl_avx_s_helmholtz_nonuniform_3d, float, nonuniform_box, solve)
RYN_SPHERE_ENTRY(ryn_pdepl_avx_s_sph_np, float, solve)
RYN_SPHERE_ENTRY(ryn_pdepl_avx_d_sph_np, double, solve)
RYN_PERIODIC_SPHERE_ENTRY(ryn_pdepl_avx_s_sph_p, float, solve)
RYN_PERIODIC_SPHERE_ENTRY(ryn_pdepl_avx_d_sph_p, double, solve)

}  // namespace ryn
